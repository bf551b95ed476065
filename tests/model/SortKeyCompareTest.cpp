/*
 * Checks the order that compare gives two FileItems for a SortKey, and that the faster sorts agree
 * with it. Small builders make items that differ only in the field under test, and a table runs
 * them through compare in both directions. sortByKey and sortedOrder are then held against
 * std::stable_sort using compare, so items that compare the same must keep their order. Sizes
 * reach all of them through a SizeOf function supplied by the caller.
 */
#include "model/FileItem.h"
#include "model/SortKey.h"

#include "support/TestSupport.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace wf;
using wf::test::orderName;

namespace {

// Sets the name and the URL together, as sorting by name and by location look at different parts
// of an item. The folder defaults to one shared place so that it plays no part unless a test names
// it.
FileItem named(const QString &name, const QString &folder = QStringLiteral("/home/me"))
{
    FileItem item;
    item.url = QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
    item.name = name;
    return item;
}

// The name is the same for each item built this way, so only the size can decide. The builders
// below do likewise with their own field.
FileItem sized(std::optional<qint64> size)
{
    FileItem item = named(QStringLiteral("f"));
    item.size = size;
    return item;
}

FileItem typed(std::optional<QString> type)
{
    FileItem item = named(QStringLiteral("f"));
    item.utType = std::move(type);
    return item;
}

// Gives the three date fields the same value, so one row of the table can serve all three date
// keys.
FileItem dated(std::optional<qint64> msecs)
{
    FileItem item = named(QStringLiteral("f"));
    const std::optional<QDateTime> date =
        msecs ? std::optional(QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC)) : std::nullopt;
    item.modifiedDate = date;
    item.dateAdded = date;
    item.lastOpenedDate = date;
    return item;
}

// The four mail texts are equal for the same reason: one row covers sender, subject, account and
// mailbox.
FileItem mailed(const QString &text)
{
    FileItem item = named(QStringLiteral("f"));
    MailAttachmentInfo mail;
    mail.senderName = mail.subject = mail.accountName = mail.mailbox = text;
    item.mail = mail;
    return item;
}

FileItem tagged(std::optional<QStringList> tags)
{
    FileItem item = named(QStringLiteral("f"));
    item.tagNames = std::move(tags);
    return item;
}

// Reports the item's own size, or nothing where it has none. Tests that need other sizes pass
// their own function.
const SizeOf kSizeField = [](const FileItem &item) { return item.size; };

} // namespace

TEST(SortKeyCompare, TableOfEdgeCases)
{
    const auto less = std::weak_ordering::less;
    const auto same = std::weak_ordering::equivalent;
    const auto greater = std::weak_ordering::greater;
    // A row is run once for each of its keys and must give the same result for all of them.
    struct Case {
        const char *name;
        std::vector<SortKey> keys;
        FileItem a;
        FileItem b;
        std::weak_ordering expected;
    };
    const std::vector<SortKey> dateKeys{SortKey::modified, SortKey::dateAdded, SortKey::lastOpened};
    const std::vector<SortKey> mailKeys{SortKey::sender, SortKey::subject, SortKey::account, SortKey::mailbox};
    // Missing values come first, but a missing size counts as 0 and so ties with it. A missing
    // date is not 0: the negative date lies before the epoch and still comes after none. Size
    // 5,000,000,000 does not fit in 32 bits, which a narrowed comparison would get wrong. The
    // location rows have names in the opposite order to their folders, or different names in equal
    // folders, so the name cannot be what decides.
    const Case cases[] = {
        {"digit runs by value", {SortKey::name}, named(QStringLiteral("File 2")), named(QStringLiteral("File 10")), less},
        {"case-insensitive", {SortKey::name}, named(QStringLiteral("apple")), named(QStringLiteral("Banana")), less},
        {"case only", {SortKey::name}, named(QStringLiteral("Apple")), named(QStringLiteral("apple")), same},
        {"accent near its letter", {SortKey::name}, named(QStringLiteral("\u00e9t\u00e9")), named(QStringLiteral("fall")), less},
        {"NFD equals NFC", {SortKey::name}, named(QStringLiteral("Cafe\u0301")), named(QStringLiteral("Caf\u00e9")), same},
        {"no size equals 0", {SortKey::size}, sized(std::nullopt), sized(0), same},
        {"no size before 1", {SortKey::size}, sized(std::nullopt), sized(1), less},
        {"larger after", {SortKey::size}, sized(5'000'000'000LL), sized(4), greater},
        {"no date first", dateKeys, dated(std::nullopt), dated(-62135596800000LL), less},
        {"no dates same", dateKeys, dated(std::nullopt), dated(std::nullopt), same},
        {"earlier first", dateKeys, dated(1000), dated(1001), less},
        {"no type first", {SortKey::kind}, typed(std::nullopt), typed(QStringLiteral("application/pdf")), less},
        {"PDF before PNG", {SortKey::kind}, typed(QStringLiteral("application/pdf")), typed(QStringLiteral("image/png")), less},
        {"types plain, not localized", {SortKey::kind}, typed(QStringLiteral("text/x-c++src")), typed(QStringLiteral("text/X-a")), greater},
        {"folder by path", {SortKey::location}, named(QStringLiteral("z"), QStringLiteral("/a/2")), named(QStringLiteral("a"), QStringLiteral("/a/10")), less},
        {"folder case-insensitive", {SortKey::location}, named(QStringLiteral("z"), QStringLiteral("/a/B")), named(QStringLiteral("a"), QStringLiteral("/a/b")), same},
        {"tagged before untagged", {SortKey::tags}, tagged(QStringList{QStringLiteral("x")}), tagged(std::nullopt), less},
        {"two ordinary files", mailKeys, named(QStringLiteral("a")), named(QStringLiteral("b")), same},
        {"no mail first", mailKeys, named(QStringLiteral("z")), mailed(QStringLiteral("a")), less},
        {"mail texts localized", mailKeys, mailed(QStringLiteral("item 9")), mailed(QStringLiteral("Item 10")), less},
    };
    for (const Case &c : cases) {
        for (const SortKey key : c.keys) {
            SCOPED_TRACE(std::string(c.name) + " by " + rawValue(key).toStdString());
            // For the opposite direction, 0 <=> expected turns less into greater and leaves
            // equivalent as it is. A sort relies on this symmetry.
            EXPECT_EQ(orderName(compare(key, c.a, c.b, kSizeField)), orderName(c.expected));
            // The reverse must mirror it.
            EXPECT_EQ(orderName(compare(key, c.b, c.a, kSizeField)), orderName(0 <=> c.expected));
        }
    }
}

TEST(SortKeyCompare, SizeComesFromTheCallersFunction)
{
    // The folder has no size of its own, so with kSizeField it counts as 0 and comes before the
    // file of 10. The second function reports 100 for it, which puts it after.
    FileItem folder = named(QStringLiteral("folder"));
    folder.isDirectory = true;
    const FileItem file = sized(10);
    const SizeOf withFolderSizes = [](const FileItem &item) -> std::optional<qint64> {
        return item.isDirectory ? std::optional<qint64>(100) : item.size;
    };
    EXPECT_TRUE(compare(SortKey::size, folder, file, kSizeField) < 0);
    EXPECT_TRUE(compare(SortKey::size, folder, file, withFolderSizes) > 0);
}

TEST(SortKeyCompare, DigitRunsOrderLikeSortV)
{
    if (!wf::test::hasProgram(QStringLiteral("sort")))
        GTEST_SKIP() << "no sort";
    // Each list holds names of one shape that differ only in their runs of digits.
    QStringList singleRun;
    for (int n : {1, 2, 3, 9, 10, 11, 19, 20, 21, 99, 100, 101, 110, 999, 1000})
        singleRun << QStringLiteral("IMG_%1.jpg").arg(n);
    QStringList twoRuns;
    for (int n : {1, 2, 10, 20, 100})
        for (int m : {3, 30, 100, 7})
            twoRuns << QStringLiteral("Scan %1 page %2.png").arg(n).arg(m);

    // Takes each list by value, because the copy is shuffled. The names in a list are all
    // different, so there is exactly one right order whatever the shuffle gives.
    for (QStringList names : {singleRun, twoRuns}) {
        SCOPED_TRACE(names.first().toStdString());
        std::shuffle(names.begin(), names.end(), *QRandomGenerator::global());
        // The locale is set for the child process through env, so the result does not depend on
        // the one the tests run in. The names go in on standard input, one to a line.
        const auto result = wf::test::run(QStringLiteral("env"), {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("sort"), QStringLiteral("-V")},
                                          30000, names.join(QLatin1Char('\n')).toUtf8() + '\n');
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        const QStringList expected = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        QList<FileItem> items;
        for (const QString &name : names)
            items << named(name);
        sortByKey(items, SortKey::name, kSizeField);
        QStringList ours;
        for (const FileItem &item : items)
            ours << item.name;
        EXPECT_EQ(ours, expected);
    }
}

TEST(SortKeyCompare, KeyCachedSortGivesTheOrderOfCompare)
{
    QList<FileItem> items;
    // Mixes case, accents, numbers, an empty name and a sharp s, where a cached key could most
    // easily disagree with a direct comparison.
    const QStringList names{QStringLiteral("b"),        QStringLiteral("B"),           QStringLiteral("\u00c9cole"),
                            QStringLiteral("ecole"),    QStringLiteral("Ecole 10"),    QStringLiteral("ecole 9"),
                            QStringLiteral("z.txt"),    QStringLiteral("Z 2.TXT"),     QStringLiteral("_x"),
                            QStringLiteral("10"),       QStringLiteral("9"),           QStringLiteral(""),
                            QStringLiteral("\u00c5sa"), QStringLiteral("stra\u00dfe"), QStringLiteral("Strasse")};
    for (int round = 0; round < 3; ++round) {
        for (const QString &name : names) {
            // The folder differs by round, so the three copies of a name compare the same by name
            // but have distinct URLs, which reveal a swap.
            FileItem item = named(name, QStringLiteral("/r%1").arg(round));
            // Few distinct values mean many ties. "ecole" has five letters, so it gets size 2, a
            // date of 1 ms and a type; a name of even length gets no type.
            item.size = qint64(name.size() % 3);
            item.modifiedDate = QDateTime::fromMSecsSinceEpoch(name.size() % 2, Qt::UTC);
            item.utType = name.size() % 2 ? std::optional<QString>(QStringLiteral("text/plain")) : std::nullopt;
            items << item;
        }
    }
    for (const SortKey key : {SortKey::name, SortKey::size, SortKey::modified, SortKey::kind, SortKey::location}) {
        SCOPED_TRACE(rawValue(key).toStdString());
        QList<FileItem> expected = items;
        // The reference: compare decides, and stable_sort leaves ties in the order of the input.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const FileItem &a, const FileItem &b) { return compare(key, a, b, kSizeField) < 0; });
        QList<FileItem> sorted = items;
        sortByKey(sorted, key, kSizeField);
        ASSERT_EQ(sorted.size(), expected.size());
        for (qsizetype i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(sorted[i].url, expected[i].url) << "at " << i;
    }
}

TEST(SortKeyCompare, LongListsSortedOnSeveralThreadsStayStable)
{
    // Long enough to be keyed and merged on several threads; many names compare the same
    // (case only), so any instability across the parts shows.
    QList<FileItem> items;
    // The fixed seed gives the same list on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        QString name = QStringLiteral("Photo %1").arg(random.bounded(300));
        if (random.bounded(2))
            name = name.toUpper();
        // The folder number is unique, while 20000 items share 300 photo numbers and 50 sizes, so
        // long runs of ties arise for both keys.
        items << named(name, QStringLiteral("/p%1").arg(i));
        items.last().size = random.bounded(50);
    }
    for (const SortKey key : {SortKey::name, SortKey::size}) {
        SCOPED_TRACE(rawValue(key).toStdString());
        // sortedOrder returns positions in the list instead of moving items. The expected order is
        // therefore built by sorting the indices 0 to 19999, where tied items must keep ascending
        // indices.
        std::vector<qsizetype> expected(items.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](qsizetype a, qsizetype b) { return compare(key, items[a], items[b], kSizeField) < 0; });
        EXPECT_EQ(sortedOrder(items, key, kSizeField), expected);
    }
}

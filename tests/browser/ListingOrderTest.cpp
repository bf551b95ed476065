/*
 * Checks the order of file listings against hand-written cases, the `sort` tool and a plain
 * reference sort. ListingOrder::sortsBefore compares two items and ListingOrder::sorted sorts a
 * list by cached keys; the tests demand the same answer from both. The helpers build items in
 * memory from paths, so nothing has to exist on disk. referenceOrder() is checked against
 * written-out lists in one test and supplies the expected result for random listings in another.
 */
#include "browser/BrowserState.h"
#include "browser/ListingOrder.h"

#include "support/TestSupport.h"

#include <QtCore/QRandomGenerator>

#include "support/ItemNames.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf;
using wf::test::itemNames;

namespace {

// Passes no overrides, so an item sorts by the size it carries itself. An item without one yields
// no value, which the comparison counts as 0.
const SizeOf kOwnSize = [](const FileItem &item) { return BrowserState::sortSize(item); };

// The name is the last part of the path, so a path ending in a slash would leave it empty. Size,
// date, type and mail record aren't set, which the cases for missing values rely on.
FileItem item(const QString &path)
{
    FileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.name = item.url.fileName();
    return item;
}

FileItem folder(const QString &path)
{
    FileItem folder = item(path);
    folder.isDirectory = true;
    folder.utType = QStringLiteral("inode/directory");
    return folder;
}

FileItem sized(const QString &path, std::optional<qint64> size)
{
    FileItem file = item(path);
    file.size = size;
    return file;
}

// Without a value the date stays unset and sorts as the distant past, unlike 0, which is the start
// of 1970. Negative values lie before that: -5000 is five seconds earlier.
FileItem modified(const QString &path, std::optional<qint64> msecs)
{
    FileItem file = item(path);
    if (msecs)
        file.modifiedDate = QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
    return file;
}

FileItem typed(const QString &path, std::optional<QString> type)
{
    FileItem file = item(path);
    file.utType = std::move(type);
    return file;
}

FileItem mailed(const QString &path, const QString &sender)
{
    FileItem file = item(path);
    MailAttachmentInfo mail;
    mail.senderName = sender;
    file.mail = mail;
    return file;
}

// Folders on top is off in every order built here, so these orders test the keys alone.
ListingOrder by(SortKey key, bool ascending = true, std::optional<SortKey> then = std::nullopt, bool thenAscending = true)
{
    return {key, ascending, then, thenAscending, false};
}

QStringList paths(const QList<FileItem> &items)
{
    QStringList list;
    for (const FileItem &item : items)
        list << item.url.path();
    return list;
}


// The order by the comparator alone, folders split off first when the order keeps them on top.
QList<FileItem> referenceOrder(QList<FileItem> items, const ListingOrder &order)
{
    // std::sort doesn't keep equal items in input order, so the result is fixed only while no two
    // items compare equal. The final comparison by path ensures that as long as the paths differ.
    const auto less = [&](const FileItem &a, const FileItem &b) { return order.sortsBefore(a, b, kOwnSize); };
    if (!order.keepFoldersOnTop) {
        std::sort(items.begin(), items.end(), less);
        return items;
    }
    QList<FileItem> folders;
    QList<FileItem> rest;
    // The split comes before any comparison, so a descending order reverses each group but still
    // leaves the folders first.
    for (const FileItem &item : items)
        (ListingOrder::sortsWithFolders(item) ? folders : rest).append(item);
    std::sort(folders.begin(), folders.end(), less);
    std::sort(rest.begin(), rest.end(), less);
    return folders + rest;
}

} // namespace

TEST(ListingOrder, ComparatorOrdersByKeyThenKeyNameAndPath)
{
    struct Case {
        const char *name;
        FileItem a;
        FileItem b;
        ListingOrder order;
        bool aFirst;
    };
    // A direction applies to its own key, while the final path comparison stays ascending. Take
    // /f/report.txt and /f/Report.txt by descending name: the names tie apart from case, so the
    // paths decide, and `R` (0x52) precedes `r` (0x72), which puts the second item first. With
    // modified as then-key, the dates 1 and 2 settle the tie before the path is reached.
    const Case cases[] = {
        {"digit runs by value", item(QStringLiteral("/d/File 2")), item(QStringLiteral("/d/File 10")), by(SortKey::name), true},
        {"digit runs, descending", item(QStringLiteral("/d/File 2")), item(QStringLiteral("/d/File 10")), by(SortKey::name, false), false},
        {"same name in two folders: by path", item(QStringLiteral("/b/x/Report.txt")), item(QStringLiteral("/a/x/Report.txt")), by(SortKey::name), false},
        {"same name in two folders, descending: the path stays ascending", item(QStringLiteral("/a/Report.txt")),
         item(QStringLiteral("/b/Report.txt")), by(SortKey::name, false), true},
        {"names equal but for case, descending: by path", item(QStringLiteral("/f/report.txt")), item(QStringLiteral("/f/Report.txt")),
         by(SortKey::name, false), false},
        {"names equal but for case, descending: the then-key first", modified(QStringLiteral("/f/report.txt"), 1),
         modified(QStringLiteral("/f/Report.txt"), 2), by(SortKey::name, false, SortKey::modified), true},
        {"descending key, ties by then-key in its own direction", sized(QStringLiteral("/f/a"), 5), sized(QStringLiteral("/f/b"), 5),
         by(SortKey::size, false, SortKey::name, false), false},
        {"descending key, ties by ascending name", sized(QStringLiteral("/f/a"), 5), sized(QStringLiteral("/f/b"), 5), by(SortKey::size, false), true},
        {"no size counts as 0", sized(QStringLiteral("/f/z"), std::nullopt), sized(QStringLiteral("/f/a"), 1), by(SortKey::size), true},
        {"no date is the distant past, ascending", modified(QStringLiteral("/f/z"), std::nullopt), modified(QStringLiteral("/f/a"), -5000),
         by(SortKey::modified), true},
        {"no date is the distant past, descending", modified(QStringLiteral("/f/a"), std::nullopt), modified(QStringLiteral("/f/z"), 0),
         by(SortKey::modified, false), false},
        {"kind by MIME name, not by description", typed(QStringLiteral("/f/z.pdf"), QStringLiteral("application/pdf")),
         typed(QStringLiteral("/f/a.png"), QStringLiteral("image/png")), by(SortKey::kind), true},
        {"kind: no type first", typed(QStringLiteral("/f/z"), std::nullopt), typed(QStringLiteral("/f/a.pdf"), QStringLiteral("application/pdf")),
         by(SortKey::kind), true},
        {"sender: no mail record counts as empty", item(QStringLiteral("/f/z")), mailed(QStringLiteral("/f/a"), QStringLiteral("Anna")),
         by(SortKey::sender), true},
        {"sender: display names compared as names", mailed(QStringLiteral("/f/a"), QStringLiteral("bob")),
         mailed(QStringLiteral("/f/b"), QStringLiteral("Anna")), by(SortKey::sender), false},
        {"subject: no record on both sides goes by name", item(QStringLiteral("/f/b")), item(QStringLiteral("/f/a")), by(SortKey::subject), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.order.sortsBefore(c.a, c.b, kOwnSize), c.aFirst) << c.name;
        // Exactly one direction may hold: true both ways would break std::sort, and false both
        // ways would leave the order of the pair open.
        EXPECT_EQ(c.order.sortsBefore(c.b, c.a, kOwnSize), !c.aFirst) << c.name << " (swapped)";
        // The key-cached sort must agree with the comparator.
        const QList<FileItem> sorted = c.order.sorted({c.b, c.a}, kOwnSize);
        // The pair goes in as b, a, so a sort that left its input alone would fail wherever a
        // belongs first.
        EXPECT_EQ(sorted.constFirst().url, (c.aFirst ? c.a : c.b).url) << c.name << " (sorted)";
    }
}

TEST(ListingOrder, DigitRunsFollowSortVersion)
{
    if (!wf::test::hasProgram(QStringLiteral("sort")))
        GTEST_SKIP() << "the sort tool is the oracle";
    QStringList all;
    // Gives 33 distinct names with two digit runs each. By value, `Scan 2 page 30.png` precedes
    // `Scan 10 page 1.png`; character by character it would follow.
    for (int n : {1, 2, 3, 9, 10, 11, 20, 99, 100, 101, 1000})
        for (int m : {1, 7, 30})
            all << QStringLiteral("Scan %1 page %2.png").arg(n).arg(m);
    std::shuffle(all.begin(), all.end(), *QRandomGenerator::global());
    QList<FileItem> items;
    for (const QString &name : all)
        items << item(QStringLiteral("/scans/") + name);

    for (const bool ascending : {true, false}) {
        // `env` sets the locale for `sort`, so the expected order doesn't depend on the machine's
        // language settings.
        const QStringList flags{QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("sort"),
                                ascending ? QStringLiteral("-V") : QStringLiteral("-rV")};
        const auto result = wf::test::run(QStringLiteral("env"), flags, 30000, all.join(QLatin1Char('\n')).toUtf8() + '\n');
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        const QStringList expected = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // No two names tie, so descending is the exact reverse of ascending. A tie would go by
        // ascending path, which `sort -rV` knows nothing about.
        EXPECT_EQ(itemNames(by(SortKey::name, ascending).sorted(items, kOwnSize)), expected) << (ascending ? "ascending" : "descending");
    }
}

TEST(ListingOrder, FoldersOnTop)
{
    // The folders and beta.txt have no size. By ascending size these three tie at 0 and go by name
    // as alpha, beta.txt, Zeta, followed by gamma with 1 and Alpha.txt with 9. With size
    // descending and folders on top, the two folders still tie and keep ascending names.
    const QList<FileItem> items{item(QStringLiteral("/f/beta.txt")), folder(QStringLiteral("/f/Zeta")),
                                sized(QStringLiteral("/f/Alpha.txt"), 9), folder(QStringLiteral("/f/alpha")),
                                sized(QStringLiteral("/f/gamma"), 1)};
    struct Case {
        const char *name;
        ListingOrder order;
        QStringList expected;
    };
    const Case cases[] = {
        {"on, by name", {SortKey::name, true, std::nullopt, true, true},
         {QStringLiteral("alpha"), QStringLiteral("Zeta"), QStringLiteral("Alpha.txt"), QStringLiteral("beta.txt"), QStringLiteral("gamma")}},
        {"on, by name descending", {SortKey::name, false, std::nullopt, true, true},
         {QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("gamma"), QStringLiteral("beta.txt"), QStringLiteral("Alpha.txt")}},
        {"off, by name", {SortKey::name, true, std::nullopt, true, false},
         {QStringLiteral("alpha"), QStringLiteral("Alpha.txt"), QStringLiteral("beta.txt"), QStringLiteral("gamma"), QStringLiteral("Zeta")}},
        {"off, by size: sizeless folders count as 0", {SortKey::size, true, std::nullopt, true, false},
         {QStringLiteral("alpha"), QStringLiteral("beta.txt"), QStringLiteral("Zeta"), QStringLiteral("gamma"), QStringLiteral("Alpha.txt")}},
        {"on, by size descending", {SortKey::size, false, std::nullopt, true, true},
         {QStringLiteral("alpha"), QStringLiteral("Zeta"), QStringLiteral("Alpha.txt"), QStringLiteral("gamma"), QStringLiteral("beta.txt")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(itemNames(BrowserState::sortListing(items, c.order, kOwnSize)), c.expected) << c.name;
        EXPECT_EQ(itemNames(referenceOrder(items, c.order)), c.expected) << c.name << " (comparator)";
    }
}

TEST(ListingOrder, KeyCachedSortGivesTheComparatorsOrder)
{
    // Many ties on every key, so that every tie-break is reached; a long list also takes the
    // parallel path.
    QRandomGenerator random(7);
    // The names nearly collide: `a` and `A` differ in case, `b 2` and `b 10` in a digit run, `été`
    // and `ete` in accents.
    const QStringList stems{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b 2"), QStringLiteral("b 10"),
                            QStringLiteral("\u00e9t\u00e9"), QStringLiteral("ete"), QStringLiteral("Z")};
    const QStringList types{QStringLiteral("text/plain"), QStringLiteral("image/png"), QString()};
    // Draws from the one fixed-seed generator, so the two calls give different items but every run
    // of the test repeats the same sequence.
    const auto listing = [&](int count) {
        QList<FileItem> items;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/r%1/%2").arg(random.bounded(4)).arg(stems[random.bounded(stems.size())]) + QString::number(i % 3);
            FileItem entry = random.bounded(5) == 0 ? folder(path) : item(path);
            // The name was already taken from the shorter path, so the items share at most 21
            // names (7 stems times 3 endings). Only the URL becomes unique; with equal paths two
            // items could compare equal, and the two sorts might order them differently.
            entry.url = QUrl::fromLocalFile(path + QStringLiteral("-%1").arg(i)); // unique paths
            // About one item in three gets no size, the others 0, 1 or 2. A real 0 thus meets a
            // missing size, and the two must tie.
            if (random.bounded(3))
                entry.size = random.bounded(3);
            if (random.bounded(3))
                entry.modifiedDate = QDateTime::fromMSecsSinceEpoch(random.bounded(3), Qt::UTC);
            // A folder that draws an empty type keeps inode/directory; one that draws another type
            // loses it, so folders and files can share a kind.
            if (const QString type = types[random.bounded(types.size())]; !type.isEmpty())
                entry.utType = type;
            items << entry;
        }
        return items;
    };
    // Sender and subject are left out: the generated items carry no mail record, so both keys
    // would tie throughout.
    const SortKey keys[] = {SortKey::name, SortKey::size, SortKey::modified, SortKey::kind, SortKey::location};
    for (const int count : {300, 20000}) {
        const QList<FileItem> items = listing(count);
        for (int round = 0; round < (count > 1000 ? 3 : 40); ++round) {
            ListingOrder order;
            order.sortKey = keys[random.bounded(int(std::size(keys)))];
            order.sortAscending = random.bounded(2);
            if (random.bounded(2))
                order.secondarySortKey = keys[random.bounded(int(std::size(keys)))];
            order.secondarySortAscending = random.bounded(2);
            order.keepFoldersOnTop = random.bounded(2);
            // Compares paths because names repeat, and a list of names would hide two swapped
            // items.
            ASSERT_EQ(paths(order.sorted(items, kOwnSize)), paths(referenceOrder(items, order)))
                << count << " items, key " << rawValue(order.sortKey).toStdString() << (order.sortAscending ? " asc" : " desc")
                << ", then " << (order.secondarySortKey ? rawValue(*order.secondarySortKey).toStdString() : "none")
                << (order.secondarySortAscending ? " asc" : " desc") << (order.keepFoldersOnTop ? ", folders on top" : "");
        }
    }
}

TEST(ListingOrder, OrdersAreTheSameOnlyWhenAllFiveFieldsAre)
{
    const ListingOrder base{SortKey::name, true, std::nullopt, true, false};
    EXPECT_TRUE(BrowserState::sameSortOrder(base, base));
    ListingOrder other = base;
    other.secondarySortAscending = false;
    EXPECT_FALSE(BrowserState::sameSortOrder(base, other)) << "the then-direction counts even without a then-key";
    // Starting again from base leaves a single field different, which shows that this field alone
    // is enough to tell the orders apart.
    other = base;
    other.keepFoldersOnTop = true;
    EXPECT_FALSE(BrowserState::sameSortOrder(base, other));
    other = base;
    other.secondarySortKey = SortKey::name;
    EXPECT_FALSE(BrowserState::sameSortOrder(base, other));
}

TEST(ListingOrder, SortSizeTakesTheOverrideOnlyForItsFolder)
{
    const FileItem big = folder(QStringLiteral("/f/Big"));
    const FileItem file = sized(QStringLiteral("/f/x"), 3);
    // Keyed by URL: the file has no entry and keeps its own 3. Without the entry the folder has no
    // value rather than 0, since a missing size becomes 0 only in the comparison.
    const QHash<QUrl, qint64> overrides{{big.url, 1000}};
    EXPECT_EQ(BrowserState::sortSize(big, overrides), 1000);
    EXPECT_EQ(BrowserState::sortSize(file, overrides), 3);
    EXPECT_EQ(BrowserState::sortSize(big, {}), std::nullopt);
}

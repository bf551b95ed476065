/*
 * Checks how two folder listings are paired by lower-cased name and how each name gets its status.
 * Small Entry descriptions become FileItems through itemOf and itemsOf, go through
 * FolderComparison::compare, and the Result is read back through byName, status, contains, size
 * and tally. Expectations come from hand-written tables, from an ordered map built independently
 * in the test, and from command-line tools run on a real folder tree. Item order matters
 * throughout, because the later of two same-named items on one side decides the status.
 */
#include "browser/DisplayedListing.h"
#include "model/FileItemReader.h"
#include "operations/FolderComparison.h"

#include "support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace wf::test {
namespace {

using Status = ComparisonStatus;

// Gives readable text for failure messages. The switch has no default, so a compiler that warns
// about unhandled enumerators will point here when a status is added.
const char *statusName(Status status)
{
    switch (status) {
    case Status::identical: return "identical";
    case Status::different: return "different";
    case Status::folderBoth: return "folderBoth";
    case Status::onlyLeft: return "onlyLeft";
    case Status::onlyRight: return "onlyRight";
    }
    return "?";
}

/// A listed item: a file with an optional size and a date, or a folder.
struct Entry {
    // UTF-8 text; itemOf decodes it, so names such as "Ünïcode" can be written directly.
    const char *name;
    bool folder;
    // Empty means the size is unknown, which differs from 0: an unknown size matches any file
    // size, while 0 against 1 is different.
    std::optional<qint64> size;
    // Day of January 2024, so it has to stay within 1 to 31 to give a valid date.
    int day;
};

Entry file(const char *name, std::optional<qint64> size, int day = 1)
{
    return {name, false, size, day};
}

Entry folder(const char *name)
{
    return {name, true, std::nullopt, 1};
}

// Puts the side into the URL as the top folder, so "a.txt" on side "l" becomes /l/a.txt. Items
// with the same name on two sides thus keep distinct URLs, which the tally test relies on.
FileItem itemOf(const Entry &entry, const char *side)
{
    FileItem item;
    item.name = QString::fromUtf8(entry.name);
    item.url = QUrl::fromLocalFile(QStringLiteral("/%1/%2").arg(QLatin1String(side), item.name));
    item.isDirectory = entry.folder;
    // A folder never carries a size here, whatever the entry says.
    item.size = entry.folder ? std::nullopt : entry.size;
    item.modifiedDate = QDateTime(QDate(2024, 1, entry.day), QTime(12, 0), QTimeZone::utc());
    return item;
}

// Keeps the order of the entries, which decides which of two same-named items wins.
QList<FileItem> itemsOf(const std::vector<Entry> &entries, const char *side)
{
    QList<FileItem> items;
    for (const Entry &entry : entries)
        items.append(itemOf(entry, side));
    return items;
}

// Goes through an ordered map because QHash iterates in no fixed order; the failure text then
// reads the same on every run.
std::string describe(const QHash<QString, Status> &byName)
{
    std::map<std::string, std::string> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted[it.key().toStdString()] = statusName(it.value());
    std::string text;
    for (const auto &[name, status] : sorted)
        text += name + "=" + status + " ";
    return text;
}

TEST(FolderComparisonTest, StatusesByLowerCasedName)
{
    struct Case {
        const char *name;
        std::vector<Entry> left;
        std::vector<Entry> right;
        // Keys are written in lower case, the form in which byName returns names.
        std::map<QString, Status> expected;
    };
    // Where a name occurs twice on one side, sizes or kinds are chosen so that the wrong winner
    // shows. With "a" of 1 and then "A" of 2 on the left against 2 on the right, the later item
    // gives identical; the earlier one would give different.
    const Case cases[] = {
        {"two empty lists", {}, {}, {}},
        {"a list against an empty list, left", {file("a.txt", 3), folder("Sub")}, {},
         {{"a.txt", Status::onlyLeft}, {"sub", Status::onlyLeft}}},
        {"a list against an empty list, right", {}, {file("a.txt", 3), folder("Sub")},
         {{"a.txt", Status::onlyRight}, {"sub", Status::onlyRight}}},
        {"names differing only in case, equal sizes", {file("Report.PDF", 10)}, {file("report.pdf", 10)},
         {{"report.pdf", Status::identical}}},
        {"equal sizes, different dates", {file("a", 5, 1)}, {file("a", 5, 20)}, {{"a", Status::identical}}},
        {"different sizes, equal dates", {file("a", 5)}, {file("a", 6)}, {{"a", Status::different}}},
        {"file left, folder right", {file("x", 0)}, {folder("X")}, {{"x", Status::different}}},
        {"folder left, file right", {folder("X")}, {file("x", 0)}, {{"x", Status::different}}},
        {"two folders", {folder("docs")}, {folder("Docs")}, {{"docs", Status::folderBoth}}},
        {"a file without a size, left", {file("a", std::nullopt)}, {file("a", 99)}, {{"a", Status::identical}}},
        {"a file without a size, right", {file("a", 1)}, {file("a", std::nullopt)}, {{"a", Status::identical}}},
        {"zero against a size", {file("a", 0)}, {file("a", 1)}, {{"a", Status::different}}},
        // A case-sensitive folder may hold both spellings: the later one stands for the name.
        {"later of two same-named items wins, left", {file("a", 1), file("A", 2)}, {file("a", 2)},
         {{"a", Status::identical}}},
        {"later of two same-named items wins, right", {file("a", 1)}, {file("A", 1), folder("a")},
         {{"a", Status::different}}},
        {"one side each and both",
         {file("both", 1), file("left only", 1), file("Ünïcode", 4)},
         {file("BOTH", 1), folder("right only"), file("üNÏCODE", 5)},
         {{"both", Status::identical}, {"left only", Status::onlyLeft}, {"right only", Status::onlyRight},
          {"ünïcode", Status::different}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<FileItem> left = itemsOf(c.left, "l");
        const QList<FileItem> right = itemsOf(c.right, "r");
        const FolderComparison::Result result = FolderComparison::compare(left, right);
        QHash<QString, Status> expected;
        for (const auto &[name, status] : c.expected)
            expected.insert(name, status);
        EXPECT_EQ(result.byName(), expected) << describe(result.byName());
        // A name present on both sides, or twice on one side, counts once.
        EXPECT_EQ(result.size(), expected.size());
        // The displayed form of the same listings answers the same.
        EXPECT_EQ(FolderComparison::compare(DisplayedListing(left), DisplayedListing(right)), result);
        // Each row reads its own name's status, in any letter case.
        for (const FileItem &item : left + right) {
            EXPECT_EQ(result.status(item), expected.value(item.name.toLower())) << item.name.toStdString();
            // Compares two lookups with each other, so that status by name and status by item are
            // both shown to ignore case.
            EXPECT_EQ(result.status(item.name.toUpper()), result.status(item)) << item.name.toStdString();
            EXPECT_TRUE(result.contains(item.name));
        }
    }
}

TEST(FolderComparisonTest, ManyNamesAgreeWithAPlainMap)
{
    // Thousands of names, so that the table fills, probes and wraps; the expectation comes from
    // an ordered map of lower-cased names with the later item of each side.
    QList<FileItem> left;
    QList<FileItem> right;
    // The left holds numbers 0 to 3999 and the right 2000 to 5999, so 2000 to 3999 are on both
    // sides. Multiples of 11 are folders on the left and multiples of 13 on the right: 2002 is a
    // folder on both. Among files, 2003 has size 1 on both sides and is identical, while 2005 has
    // 3 against 4 and is different.
    for (int i = 0; i < 6000; ++i) {
        const QString name = QStringLiteral("Entry %1.dat").arg(i);
        if (i < 4000)
            left.append(itemOf({"", i % 11 == 0, i % 7, 1}, "l"));
        if (i >= 2000)
            right.append(itemOf({"", i % 13 == 0, i % 5 == 0 ? i % 7 + 1 : i % 7, 1}, "r"));
        // The name is set after the item is built, with a spelling that depends on the side: 2004
        // is "ENTRY 2004.DAT" on the left and "entry 2004.dat" on the right.
        if (i < 4000)
            left.last().name = i % 3 == 0 ? name.toUpper() : name;
        if (i >= 2000)
            right.last().name = i % 4 == 0 ? name.toLower() : name;
    }
    // A later duplicate on each side.
    left.append(itemOf(file("ENTRY 2500.DAT", 123456), "l"));
    // Both duplicates repeat names already in their lists, so the number of distinct names stays
    // 6000.
    right.append(itemOf(file("entry 2600.dat", 654321), "r"));

    // The maps point into the two lists, so neither list may grow or be reordered until the
    // expectation is complete. Assigning by key lets a later duplicate replace the earlier
    // pointer.
    std::map<QString, const FileItem *> leftByName;
    std::map<QString, const FileItem *> rightByName;
    for (const FileItem &item : left)
        leftByName[item.name.toLower()] = &item;
    for (const FileItem &item : right)
        rightByName[item.name.toLower()] = &item;
    QHash<QString, Status> expected;
    for (const auto &[name, item] : leftByName) {
        const auto other = rightByName.find(name);
        Status status = Status::onlyLeft;
        if (other != rightByName.end()) {
            const FileItem &r = *other->second;
            // Kind is decided before size: one folder against one file is different, and sizes are
            // looked at only when both are files. A size missing on either side counts as
            // identical.
            if (item->isDirectory || r.isDirectory)
                status = item->isDirectory && r.isDirectory ? Status::folderBoth : Status::different;
            else
                status = item->size && r.size && *item->size != *r.size ? Status::different : Status::identical;
        }
        expected.insert(name, status);
    }
    // Names on both sides were settled by the first loop, so only those absent from the left are
    // added here.
    for (const auto &[name, item] : rightByName) {
        if (!leftByName.contains(name))
            expected.insert(name, Status::onlyRight);
    }
    const FolderComparison::Result result = FolderComparison::compare(left, right);
    EXPECT_EQ(result.byName(), expected);
    EXPECT_EQ(expected.value(QStringLiteral("entry 2500.dat")), Status::different);
    // Looks up each name singly as well, since byName walks the whole result while status has to
    // find one entry. ASSERT stops at the first mismatch instead of printing thousands.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        ASSERT_EQ(result.status(it.key()), it.value()) << it.key().toStdString();
}

TEST(FolderComparisonTest, NamesAreLoweredAsQStringLowersThem)
{
    // Every character of the basic plane on its own, and the names whose lower case needs more
    // than one unit at a time: a surrogate pair, a lone surrogate (an undecodable byte of a file
    // name), U+0130 (whose lower case is two units), Greek capital sigma and sharp s.
    QList<FileItem> left;
    QList<FileItem> right;
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        // Half of a surrogate pair is not a character by itself, so these values are left out of
        // the single-character names.
        if (QChar::isSurrogate(c))
            continue;
        FileItem item;
        item.name = QString(QChar(char16_t(c)));
        (c % 2 ? left : right).append(item);
    }
    // These go to the left only, and each is longer than one character, so none can meet a
    // single-character name from the right. That is why each must read onlyLeft below.
    const QString odd[] = {
        QString::fromUtf16(u"Deseret 𐐀 capital"), QString::fromUtf16(u"lone Ü80 byte.TXT"),
        QString::fromUtf16(u"İstanbul.MD"),          QString::fromUtf16(u"ΣΟΦΙΑ"),
        QString::fromUtf16(u"Straße ẞ"),         QString::fromUtf16(u"Ø00 high alone and ßFF low"),
    };
    for (const QString &name : odd) {
        FileItem item;
        item.name = name;
        left.append(item);
    }
    // Several characters can share one lower-case form, such as U+0100 on the right and U+0101 on
    // the left; the set folds them into one expected name.
    QSet<QString> expected;
    for (const FileItem &item : left + right)
        expected.insert(item.name.toLower());
    const FolderComparison::Result result = FolderComparison::compare(left, right);
    const QList<QString> names = result.byName().keys();
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()), expected);
    EXPECT_EQ(result.size(), expected.size());
    for (const FileItem &item : left + right)
        ASSERT_TRUE(result.contains(item.name.toLower())) << item.name.toStdString();
    for (const QString &name : odd) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(result.contains(name));
        // Upper-casing does not always reverse: sharp s becomes "SS", which lowers to "ss". The
        // upper-case spelling must be found only where it lowers back to the same name.
        EXPECT_TRUE(result.contains(name.toUpper()) || name.toUpper().toLower() != name.toLower());
        EXPECT_EQ(result.status(name), Status::onlyLeft);
    }
    // One letter longer than a name that is held, so a match on the beginning alone would be
    // caught.
    EXPECT_FALSE(result.contains(QString::fromUtf16(u"i̇stanbul.mdx")));
}

// The base result has "one" identical, "two" different and "three" onlyLeft. The unequal cases
// change one thing each: "two" becomes identical when its right size is 2, and "four" adds an
// onlyRight name.
TEST(FolderComparisonTest, ResultsAreEqualByNamesAndStatuses)
{
    const QList<FileItem> a = itemsOf({file("One", 1), file("two", 2), folder("Three")}, "a");
    const QList<FileItem> b = itemsOf({file("one", 1), file("TWO", 3)}, "b");
    const FolderComparison::Result result = FolderComparison::compare(a, b);
    struct Case {
        const char *name;
        FolderComparison::Result other;
        bool equal;
    };
    const Case cases[] = {
        {"itself", result, true},
        {"the same listings again", FolderComparison::compare(a, b), true},
        {"the same listings in another order and case",
         FolderComparison::compare(itemsOf({folder("THREE"), file("TWO", 2), file("one", 1)}, "a"),
                                   itemsOf({file("two", 3), file("ONE", 1)}, "b")),
         true},
        {"one status differs", FolderComparison::compare(a, itemsOf({file("one", 1), file("TWO", 2)}, "b")), false},
        {"one name more", FolderComparison::compare(a, b + itemsOf({file("four", 4)}, "b")), false},
        {"nothing compared", FolderComparison::Result(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared in both directions, because equality must not depend on which operand holds
        // more names.
        EXPECT_EQ(result == c.other, c.equal);
        EXPECT_EQ(c.other == result, c.equal);
    }
    EXPECT_EQ(FolderComparison::compare(QList<FileItem>(), QList<FileItem>()), FolderComparison::Result()) << "two empty lists";
    EXPECT_TRUE(FolderComparison::compare(QList<FileItem>(), QList<FileItem>()).isEmpty());
}

// A name that was never compared reads identical, also on a default-constructed Result. Code that
// has to tell the two apart must ask contains first.
TEST(FolderComparisonTest, UnknownNameReadsIdentical)
{
    const FolderComparison::Result result =
        FolderComparison::compare(itemsOf({file("a", 1)}, "l"), itemsOf({file("b", 1)}, "r"));
    EXPECT_EQ(result.status(itemOf(file("elsewhere", 1), "x")), Status::identical);
    EXPECT_EQ(FolderComparison::Result().status(itemOf(file("a", 1), "l")), Status::identical);
}

TEST(FolderComparisonTest, TallyCountsNamesAndDisplayedItems)
{
    // Two spellings of one name on the left both count as missing on the right.
    const QList<FileItem> left = itemsOf({file("same", 1), file("changed", 1), folder("dir"), file("Extra", 1),
                                          file("extra", 2), folder("lonely")},
                                         "l");
    const QList<FileItem> right = itemsOf({file("same", 1), file("changed", 2), folder("DIR"), file("new", 1)}, "r");
    const FolderComparison::Result result = FolderComparison::compare(left, right);
    // The displayed listing is the left items in another order, without "same".
    const DisplayedListing shownLeft(left, {5, 4, 3, 1, 2});
    const FolderComparison::Tally tally = FolderComparison::tally(result, shownLeft, DisplayedListing(right));
    // "same" is hidden in the left display yet still counts, and a folder on both sides counts as
    // identical.
    EXPECT_EQ(tally.identical, 2) << "same and dir";
    EXPECT_EQ(tally.modified, 1);
    // The URLs follow the displayed order 5, 4, 3, not the order of the original list.
    EXPECT_EQ(tally.onlyLeft, (QList<QUrl>{left[5].url, left[4].url, left[3].url}));
    EXPECT_EQ(tally.onlyRight, QList<QUrl>{right[3].url});
}

/// The names that only one folder holds, without case, as `comm -3` prints them for the two
/// listings lower-cased and sorted.
QSet<QString> commOneSided(const QString &a, const QString &b)
{
    // Needs bash for the <( ) process substitution. The argument after the script becomes $0, so
    // the two folders arrive as $1 and $2. comm requires sorted input, hence the sort after
    // lower-casing, under the same locale.
    const ProcessResult comm = run(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("export LC_ALL=C.UTF-8; lower() { ls \"$1\" | tr '[:upper:]' '[:lower:]' | sort; }; "
                        "comm -3 <(lower \"$1\") <(lower \"$2\")"),
         QStringLiteral("comm"), a, b});
    EXPECT_EQ(comm.exitCode, 0) << comm.err.toStdString();
    QSet<QString> names;
    for (const QByteArray &line : comm.out.split('\n')) {
        // comm indents names found only in the second listing with a tab; trimming removes it so
        // both columns land in one set.
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            names.insert(name.toLower());
    }
    return names;
}

TEST(FolderComparisonTest, OneSidedNamesAndSizesAgreeWithTools)
{
    if (!hasProgram(QStringLiteral("comm")) || !hasProgram(QStringLiteral("stat")))
        GTEST_SKIP() << "comm or stat missing";
    TempTree tree;
    // Mixed case on both sides; "Shared.TXT" and "shared.txt" are one name.
    tree.file(QStringLiteral("a/Shared.TXT"), "same size");
    // Nine bytes on each side, so this pair is identical; the Grown.log pair has 5 against 18
    // bytes and is different.
    tree.file(QStringLiteral("b/shared.txt"), "same size");
    tree.file(QStringLiteral("a/Grown.log"), "short");
    tree.file(QStringLiteral("b/GROWN.log"), "a good deal longer");
    tree.file(QStringLiteral("a/Alpha.md"), "x");
    tree.file(QStringLiteral("a/beta"), "");
    tree.dir(QStringLiteral("a/Photos"));
    // "inner" lies one level down and must not appear among the compared names, since only the
    // direct children of the two folders are listed.
    tree.dir(QStringLiteral("b/photos/inner"));
    tree.file(QStringLiteral("b/Zeta.md"), "z");
    tree.dir(QStringLiteral("b/Gamma"));
    tree.file(QStringLiteral("a/Mixed"), "file here");
    tree.dir(QStringLiteral("b/mixed"));

    const auto listing = [&](const char *side) {
        const FileItemReader::Listing items =
            FileItemReader::listFolderNow(QUrl::fromLocalFile(tree(QLatin1String(side))), false, false);
        // EXPECT rather than ASSERT, because the lambda returns a value and a fatal assertion can
        // only be used where the function returns void.
        EXPECT_TRUE(items.has_value());
        return items.value_or(QList<FileItem>());
    };
    const QList<FileItem> left = listing("a");
    const QList<FileItem> right = listing("b");
    const FolderComparison::Result result = FolderComparison::compare(left, right);

    // For this tree the set is alpha.md and beta from the left, zeta.md and gamma from the right.
    QSet<QString> oneSided;
    const QHash<QString, Status> byName = result.byName();
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.value() == Status::onlyLeft || it.value() == Status::onlyRight)
            oneSided.insert(it.key());
    }
    EXPECT_EQ(oneSided, commOneSided(tree(QStringLiteral("a")), tree(QStringLiteral("b"))));
    EXPECT_EQ(result.status(QStringLiteral("alpha.md")), Status::onlyLeft);
    EXPECT_EQ(result.status(QStringLiteral("gamma")), Status::onlyRight);
    EXPECT_EQ(result.status(QStringLiteral("photos")), Status::folderBoth);
    EXPECT_EQ(result.status(QStringLiteral("mixed")), Status::different);

    // The files on both sides differ exactly when stat gives them different sizes.
    const auto statSize = [&](const QString &path) {
        return run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%s"), path}).out.trimmed().toLongLong();
    };
    const std::pair<const char *, const char *> pairs[] = {{"a/Shared.TXT", "b/shared.txt"}, {"a/Grown.log", "b/GROWN.log"}};
    for (const auto &[a, b] : pairs) {
        SCOPED_TRACE(a);
        const bool differ = statSize(tree(QLatin1String(a))) != statSize(tree(QLatin1String(b)));
        // Drops the leading "b/" and lowers the rest, so "b/GROWN.log" is looked up as
        // "grown.log".
        EXPECT_EQ(result.status(QString::fromUtf8(b).mid(2).toLower()), differ ? Status::different : Status::identical);
    }
}

} // namespace
} // namespace wf::test

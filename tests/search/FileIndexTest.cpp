// The file-name index table: how names are stored and come back, lookups by path and name,
// removal and compaction, the substring scan, and columns read from a damaged file.

#include "search/FileIndex.h"
#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include "platform/Paths.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <random>

using namespace wf;
using namespace wf::test;
using Row = FileIndex::Row;

namespace {

// Builds small index tables in memory and checks what they give back: names, paths, sizes,
// lookups, scans and the columns a file would hold. A table is filled in a fixed order: addRoot(),
// then append() for a row, then link() to hang it under its parent. folderOf() does this for a
// flat folder and hands back the row numbers that the case tables refer to. The last part feeds
// damaged columns to fromColumns(), which must refuse them or give an index that can be read
// throughout. Random tests use fixed seeds, so a failure can be repeated.
const QString kNfc = QStringLiteral("caf\u00e9");
// The same text as kNfc, but with the accent as a mark of its own: 6 bytes of UTF-8 against 5. The
// two are canonically equivalent yet different names on disk.
const QString kNfd = QStringLiteral("cafe\u0301");

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

/// One folder "/d" holding `names` (bytes), in order.
FileIndex folderOf(const QList<QByteArray> &names, QList<Row> *rows = nullptr)
{
    FileIndex index;
    const Row root = index.addRoot(QStringLiteral("/d"));
    for (const QByteArray &name : names) {
        const Row row = index.append(name, root, 0, 1, 1);
        // An appended row has a name and a parent but is in no child list until it is linked;
        // child() would not find it.
        index.link(row, root);
        // The root is row 0, so the names get rows 1, 2, 3 and on, in the order given.
        if (rows)
            rows->append(row);
    }
    return index;
}

// Sorted, so that two indexes holding the same files compare equal even when their row numbers
// differ, as they do after compaction or a merge.
QStringList livePaths(const FileIndex &index)
{
    QStringList paths;
    for (Row row = 0; row < index.count(); ++row) {
        if (index.isLive(row))
            paths << index.path(row);
    }
    paths.sort();
    return paths;
}

/// Every chain lists its rows in descending order.
bool chainsDescend(const FileIndex &index)
{
    for (auto it = index.firstChild.cbegin(); it != index.firstChild.cend(); ++it) {
        const QList<Row> children = index.children(it.key());
        // Read from the back, a descending list is ascending: 9, 4, 2 becomes 2, 4, 9. Lookups
        // count on this order to meet the row added last before the others.
        if (!std::is_sorted(children.rbegin(), children.rend()))
            return false;
    }
    return true;
}

} // namespace

TEST(FileIndex, NamesAreStoredFoldedAndComeBackAsTheyWere)
{
    QList<Row> rows;
    const FileIndex index = folderOf({"Readme.TXT", utf8(kNfc), utf8(kNfd), utf8(QStringLiteral("日本語.txt")), "x-\xE9"}, &rows);
    struct Case {
        const char *label;
        Row row;
        QByteArray folded;
        bool exotic;
        QString name;
    };
    // A name is exotic when its folded form and capital bits cannot give it back. Readme.TXT
    // returns from "readme.txt" and four bits, and the Japanese name folds to itself, so neither
    // needs more. Both spellings of café fold to "cafe" and lose the accent, and E9 alone becomes
    // U+FFFD, so these keep their own bytes as well.
    const Case cases[] = {
        {"ASCII with capitals", rows[0], "readme.txt", false, QStringLiteral("Readme.TXT")},
        {"composed accent", rows[1], "cafe", true, kNfc},
        {"decomposed accent", rows[2], "cafe", true, kNfd},
        {"a caseless script", rows[3], utf8(QStringLiteral("日本語.txt")), false, QStringLiteral("日本語.txt")},
        {"not UTF-8", rows[4], utf8(QStringLiteral("x-\uFFFD")), true, platform::pathFromNative(QByteArray("x-\xE9"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(index.foldedName(c.row), QByteArrayView(c.folded));
        EXPECT_EQ(index.exoticName(c.row).has_value(), c.exotic);
        EXPECT_EQ(index.name(c.row), c.name);
    }
    // The offsets of R, T, X and T in Readme.TXT, counted in the folded name.
    const std::vector<quint32> capitals{0, 7, 8, 9};
    for (quint32 offset = 0; offset < 10; ++offset)
        EXPECT_EQ(index.isCapital(rows[0], offset), std::count(capitals.begin(), capitals.end(), offset) == 1) << offset;
    EXPECT_EQ(index.nameBytes(rows[4]), QByteArray("x-\xE9")) << "the bytes on disk, not U+FFFD";
    EXPECT_EQ(FileIndex::fold(QStringLiteral("Ｗｉｄｅ ÉTÉ")), utf8(QStringLiteral("ｗｉｄｅ ete"))) << "widths are not folded";
    // The mark takes two UTF-16 units. Folding unit by unit would miss it or leave half of it
    // behind.
    EXPECT_EQ(FileIndex::fold(QStringLiteral("A\U0001D167b")), QByteArray("ab")) << "a mark beyond the first plane";
    // E2 82 is the start of a three-byte sequence that breaks off, and FF occurs nowhere in UTF-8.
    const QByteArray twoBad("x\xE2\x82-\xFF");
    EXPECT_EQ(FileIndex::fold(QByteArrayView(twoBad)), FileIndex::fold(platform::displayText(platform::pathFromNative(twoBad))))
        << "bytes that are not UTF-8 fold as the name is shown";
    EXPECT_EQ(FileIndex::fold(QByteArrayView(twoBad)), FileIndex::fold(platform::pathFromNative(twoBad)));
    // There is one replacement character for each bad byte, so the broken pair E2 82 gives two and
    // not one.
    EXPECT_EQ(FileIndex::fold(QByteArrayView(twoBad)), utf8(QStringLiteral("x\uFFFD\uFFFD-\uFFFD")));
    EXPECT_EQ(FileIndex::fold(QStringLiteral("\U0001F600X")), utf8(QStringLiteral("\U0001F600x"))) << "a pair stays whole";
}

TEST(FileIndex, LookupsByName)
{
    struct Case {
        const char *name;
        QList<QByteArray> children;
        QString wanted;
        int found; ///< index into children, -1: none
    };
    // The order of preference is the exact spelling, then canonical equivalence, then the fold,
    // and among equals the row added last. "CAFE" and both spellings of café all fold to "cafe",
    // so asking for the composed form finds three kinds of match. The decomposed one wins over
    // CAFE because it is the same text. NOTES equals neither Notes nor notes, so the later row is
    // taken, and swapping the two swaps the answer. "Note" finds nothing, as a lookup compares
    // whole names.
    const Case cases[] = {
        {"composed, asked plain", {utf8(kNfc)}, QStringLiteral("cafe"), 0},
        {"composed, asked in capitals", {utf8(kNfc)}, QStringLiteral("CAF\u00c9"), 0},
        {"composed, asked composed", {utf8(kNfc)}, kNfc, 0},
        {"decomposed, asked composed", {utf8(kNfd)}, kNfc, 0},
        {"decomposed, asked in capitals", {utf8(kNfd)}, QStringLiteral("CAFE"), 0},
        {"the exact spelling wins over the equivalent one", {utf8(kNfc), utf8(kNfd)}, kNfc, 0},
        {"the exact spelling wins, either way", {utf8(kNfc), utf8(kNfd)}, kNfd, 1},
        {"equivalence wins over the fold", {"CAFE", utf8(kNfd)}, kNfc, 1},
        {"Notes and notes: the exact one", {"Notes", "notes"}, QStringLiteral("notes"), 1},
        {"Notes and notes: Notes", {"notes", "Notes"}, QStringLiteral("Notes"), 1},
        {"neither: the one added last", {"Notes", "notes"}, QStringLiteral("NOTES"), 1},
        {"neither, the other order", {"notes", "Notes"}, QStringLiteral("NOTES"), 1},
        {"missing", {"Notes"}, QStringLiteral("Note"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Row> rows;
        const FileIndex index = folderOf(c.children, &rows);
        // A lookup sees the children of one parent only, here those of the root.
        const std::optional<Row> found = index.child(c.wanted, index.roots.first());
        // The table gives positions among the children, which are turned into row numbers here; -1
        // stands for no match.
        EXPECT_EQ(found, c.found < 0 ? std::nullopt : std::optional<Row>(rows[c.found]));
    }
}

TEST(FileIndex, TwinNamesKeepTheirBytesOnDisk)
{
    TempTree tree;
    const QList<QByteArray> names{utf8(kNfc), utf8(kNfd), QByteArray("x-\xE9")};
    // The canonical path is used so that the root of the index and the paths made below agree even
    // if the temporary folder is reached through a link.
    const QByteArray folder = platform::nativePath(platform::canonicalPath(tree.path())).value();
    // QTemporaryDir removes by QString and cannot name the file that is not UTF-8.
    const auto removeFiles = qScopeGuard([&] {
        for (const QByteArray &name : names)
            ::unlink((folder + '/' + name).constData());
    });
    for (const QByteArray &name : names) {
        // O_EXCL makes the second open fail on a file system that takes both spellings for one
        // name. Without it both names would open the same file and the test would blame the index.
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << "this file system refuses " << name.toHex().toStdString();
        // Each file contains its own name, so reading it later tells which of the twins was
        // opened.
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    FileIndex index;
    const Row root = index.addRoot(platform::pathFromNative(folder));
    for (const QByteArray &name : names)
        index.link(index.append(name, root, 0, name.size(), 0), root);
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QString path = platform::pathFromNative(folder + '/' + name);
        // The two spellings of café match each other by equivalence and by fold, so only the
        // preference for the exact spelling leads to the right row.
        const std::optional<Row> row = index.row(path);
        ASSERT_TRUE(row);
        EXPECT_EQ(index.nameBytes(*row), name);
        // From row to path to bytes is the way a caller gets to open a file, so the bytes must
        // survive both steps.
        const QByteArray back = platform::nativePath(index.path(*row)).value_or(QByteArray());
        EXPECT_EQ(back, folder + '/' + name);
        const int fd = ::open(back.constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char buffer[64] = {};
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        // A failed read gives -1, which is raised to 0 here; the empty result then fails the
        // comparison.
        EXPECT_EQ(QByteArray(buffer, int(std::max<ssize_t>(read, 0))), name) << "opened the other twin";
    }
}

TEST(FileIndex, SizesAndTimesAreClamped)
{
    // The mark is 4 GiB less one byte, the largest value a 32-bit column can hold. It stands for
    // "look in hugeSizes", so a file of exactly this size must have its entry there too.
    constexpr qint64 k4G = 0xffffffffLL;
    struct Case {
        const char *name;
        qint64 size;
        qint64 time;
        quint32 storedSize;
        bool huge;
        quint32 storedTime;
    };
    // Negative sizes and times become 0. A terabyte is stored as the mark with the exact 2^40
    // beside it. The largest time that fits is 4294967295, and one second more is stored as the
    // same value.
    const Case cases[] = {
        {"negative", -5, -1, 0, false, 0},
        {"just below the mark", k4G - 1, 0, quint32(k4G - 1), false, 0},
        {"the mark", k4G, 1, quint32(k4G), true, 1},
        {"a terabyte", 1LL << 40, 4294967295LL, quint32(k4G), true, 0xffffffffu},
        {"after 2106", 0, 4294967296LL, 0, false, 0xffffffffu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileIndex index;
        const Row root = index.addRoot(QStringLiteral("/"));
        // The row is not linked, since sizes and times are read by row number and need no parent's
        // list.
        const Row row = index.append("f", root, 0, c.size, c.time);
        EXPECT_EQ(index.sizes[row], c.storedSize);
        EXPECT_EQ(index.hugeSizes.contains(row), c.huge);
        EXPECT_EQ(index.size(row), std::max<qint64>(c.size, 0));
        EXPECT_EQ(index.modified[row], c.storedTime);
        // The row may have been huge. If its entry stayed, the table would hold an exact size that
        // no longer belongs to the file.
        index.update(row, 10, 20);
        EXPECT_EQ(index.size(row), 10);
        EXPECT_FALSE(index.hugeSizes.contains(row)) << "update drops the exact size";
    }
}

TEST(FileIndex, PathsAndRoots)
{
    // One root lies inside the other, and Database begins with the same letters as Data. Both are
    // needed to show how a path is matched to its root.
    const FileIndex index = buildIndex({QStringLiteral("/"), QStringLiteral("/Volumes/Data")},
                                       {{QStringLiteral("/Users/anna/Docs/a.txt")},
                                        {QStringLiteral("/Volumes/Data/x")},
                                        {QStringLiteral("/Volumes/Database/y")}});
    const Row slash = index.roots[0];
    const Row data = index.roots[1];
    EXPECT_EQ(index.path(slash), QStringLiteral("/"));
    // The root's own name ends in a slash, so joining must not add another and give "//Users".
    EXPECT_EQ(index.path(*index.child(QStringLiteral("Users"), slash)), QStringLiteral("/Users"));
    // Both roots contain this path, and the deeper one has to win.
    EXPECT_EQ(index.root(QStringLiteral("/Volumes/Data/x"))->row, data);
    EXPECT_EQ(index.root(QStringLiteral("/Volumes/Data"))->row, data);
    // Roots are matched by whole components. As plain text "/Volumes/Data" begins this path as
    // well, which would put it under the wrong root.
    EXPECT_EQ(index.root(QStringLiteral("/Volumes/Database"))->row, slash);
    EXPECT_EQ(index.path(*index.row(QStringLiteral("/Volumes/Data/x"))), QStringLiteral("/Volumes/Data/x"));
    EXPECT_EQ(index.path(*index.row(QStringLiteral("/Volumes/Database/y"))), QStringLiteral("/Volumes/Database/y"));
    EXPECT_EQ(index.row(QStringLiteral("/Volumes/Data")), data);

    const Row anna = *index.row(QStringLiteral("/Users/anna"));
    // The answer is the deepest row on the way to the path, and the flag says whether that is the
    // path itself. Missing has no row, so the search stops at anna.
    EXPECT_EQ(index.nearestRow(QStringLiteral("/Users/anna/Missing/x")), (FileIndex::Nearest{anna, false}));
    EXPECT_EQ(index.nearestRow(QStringLiteral("/Users/anna")), (FileIndex::Nearest{anna, true}));
    EXPECT_EQ(index.row(QStringLiteral("/Users/anna/Missing")), std::nullopt);

    const FileIndex dataOnly = buildIndex({QStringLiteral("/Volumes/Data")}, {});
    EXPECT_EQ(dataOnly.root(QStringLiteral("/Volumes/Database")), std::nullopt);
    // With no root above the path there is no nearest row either, so callers must expect an empty
    // result.
    EXPECT_EQ(dataOnly.nearestRow(QStringLiteral("/elsewhere")), std::nullopt);
}

TEST(FileIndex, RemovalAndCompaction)
{
    // The table has nine rows: the root, a, one, b, two, keep, three, a2 and four. a2 begins like
    // a but is its sibling, so it must outlive the removal.
    FileIndex index = buildIndex({QStringLiteral("/r")}, {{QStringLiteral("/r/a/one"), false, 0xffffffffLL + 7},
                                                          {QStringLiteral("/r/a/b/two")},
                                                          {QStringLiteral("/r/keep/three")},
                                                          {QStringLiteral("/r/a2")},
                                                          {QStringLiteral("/r/keep/four")}});
    // Copied before the removal, and used below to show that the copy still has its rows.
    const FileIndex before = index;
    const Row a = *index.row(QStringLiteral("/r/a"));
    const Row one = *index.row(QStringLiteral("/r/a/one"));
    // Removal marks the folder and everything below it, however deep. The rows stay in the table,
    // so other row numbers do not move.
    index.remove(a);
    EXPECT_EQ(index.removedCount, 4) << "a, one, b and two";
    EXPECT_EQ(index.row(QStringLiteral("/r/a")), std::nullopt);
    EXPECT_EQ(index.name(one), QStringLiteral("one")) << "a removed row keeps its name";
    EXPECT_FALSE(index.hugeSizes.contains(one));
    const FileIndex once = index;
    index.remove(a);
    // This row went with its parent. Counting it again would make removedCount too high, and the
    // row counts after compaction would not add up.
    index.remove(one);
    EXPECT_EQ(index, once) << "removing again changes nothing";
    EXPECT_EQ(before.removedCount, 0) << "a copy never sees later changes";
    EXPECT_TRUE(before.row(QStringLiteral("/r/a/b/two")));

    // Compaction gives a new table without the tombstones, so row numbers taken from the old one
    // must not be used with it. Nine rows become five.
    const FileIndex compact = index.compacted();
    EXPECT_EQ(compact.removedCount, 0);
    EXPECT_EQ(compact.count(), index.count() - 4);
    EXPECT_EQ(livePaths(compact), livePaths(index));
    EXPECT_TRUE(chainsDescend(compact));
    // The names may keep at most a sixteenth of spare room, so the table does not hold on to
    // memory from building it.
    EXPECT_LE(compact.folded.capacity(), compact.folded.size() + compact.folded.size() / 16);

    FileIndex merged = buildIndex({QStringLiteral("/other")}, {{QStringLiteral("/other/z")}});
    merged.merge(index);
    // The two extra paths are /other and /other/z. The merged index still has its four tombstones,
    // and none of them may come back as a live path.
    EXPECT_EQ(livePaths(merged).size(), livePaths(index).size() + 2);
    EXPECT_EQ(merged.roots.size(), 2);
}

TEST(FileIndex, CopiesShareTheirColumnsUntilOneChanges)
{
    FileIndex index = buildIndex({QStringLiteral("/r")}, {{QStringLiteral("/r/a.txt"), false, 10, 100},
                                                          {QStringLiteral("/r/sub/b.txt"), false, 20, 200}});
    // Qt's containers share their data until one side writes. constData() is used for the
    // comparisons because data() on a list that is not const would detach it and spoil the test.
    const FileIndex copy = index;
    EXPECT_EQ(copy.folded.constData(), index.folded.constData()) << "a copy shares the names";
    EXPECT_EQ(copy.parents.constData(), index.parents.constData());

    const Row a = *index.row(QStringLiteral("/r/a.txt"));
    // A changed size and time touch their own columns only, so the cost of a copy does not include
    // the names.
    index.update(a, 11, 101);
    EXPECT_NE(copy.sizes.constData(), index.sizes.constData()) << "the changed column detaches";
    EXPECT_EQ(copy.folded.constData(), index.folded.constData()) << "the others stay shared";
    EXPECT_EQ(copy.parents.constData(), index.parents.constData());
    EXPECT_EQ(copy.foldedStart.constData(), index.foldedStart.constData());
    EXPECT_EQ(copy.size(a), 10) << "the copy never sees the change";
    EXPECT_EQ(copy.modified[a], 100u);

    // A new row lengthens several columns at once, and the copy must stay at its old length in
    // each of them.
    index.link(index.append("c.txt", index.roots.first(), 0, 1, 1), index.roots.first());
    EXPECT_EQ(copy.count(), index.count() - 1);
    EXPECT_FALSE(copy.row(QStringLiteral("/r/c.txt")));
    EXPECT_TRUE(index.row(QStringLiteral("/r/c.txt")));
}

TEST(FileIndex, SubstringScan)
{
    QList<Row> rows;
    FileIndex index = folderOf({"alpha", "beta", "alphabet", "gamma alpha", "delta"}, &rows);
    // Hits come back in ascending row order, which is what lets a limit keep the first ones.
    EXPECT_EQ(index.rows("alpha", 0, index.count(), 10), (QList<Row>{rows[0], rows[2], rows[3]}));
    EXPECT_EQ(index.rows("alpha", 0, index.count(), 2), (QList<Row>{rows[0], rows[2]}));
    EXPECT_EQ(index.rows("alpha", 0, index.count(), 0), QList<Row>()) << "limit 0";
    EXPECT_EQ(index.rows("alpha", rows[1], rows[3], 10), (QList<Row>{rows[2]})) << "the range's end is left out";
    // Names lie end to end with a zero after each, so "alpha" and "beta" meet as a, 0, b. The
    // length is given because the literal would otherwise end at its zero.
    EXPECT_EQ(index.rows(QByteArrayView("a\0b", 3), 0, index.count(), 10), QList<Row>()) << "a hit never spans two names";
    index.remove(rows[2]);
    EXPECT_EQ(index.rows("alpha", 0, index.count(), 10), (QList<Row>{rows[0], rows[3]})) << "a removed row is skipped";
    // The offset is into the name and not into the joined buffer: "gamma " is six bytes long. The
    // last argument is where to start, so from 7 on there is no further hit.
    EXPECT_EQ(index.offset("alpha", rows[3], 0), 6u);
    EXPECT_EQ(index.offset("alpha", rows[3], 7), std::nullopt);
    // An empty word has no hit at all, where QByteArray::indexOf would report one at the start.
    EXPECT_EQ(index.offset("", rows[3], 0), std::nullopt);
}

TEST(FileIndex, TheScanAgreesWithANameByNameSearch)
{
    // Long enough for the scan's wide steps, with hits at every place in a name and across
    // the steps' edges; compared with a search of each name on its own.
    std::mt19937 random(101);
    // Few letters, with a and b twice, make short words hit often. A wide alphabet would leave
    // nearly every expected list empty.
    const QByteArray letters("abcab.-_ 0123xyz");
    FileIndex index;
    const Row root = index.addRoot(QStringLiteral("/r"));
    for (int i = 0; i < 6000; ++i) {
        QByteArray name;
        const int length = 1 + int(random() % 40);
        for (int k = 0; k < length; ++k)
            name += letters[qsizetype(random() % letters.size())];
        index.link(index.append(name, root, 0, 0, 0), root);
    }
    for (int i = 0; i < 300; ++i)
        index.remove(Row(1 + random() % 6000));
    for (int i = 0; i < 400; ++i) {
        QByteArray word;
        const int length = 1 + int(random() % 5);
        for (int k = 0; k < length; ++k)
            word += letters[qsizetype(random() % letters.size())];
        const Row from = Row(random() % index.count());
        // The end can be anything from `from` up to count(), so empty ranges and ranges reaching
        // the last row both occur.
        const Row to = from + Row(random() % (index.count() - from + 1));
        // A quarter of the searches get a limit from 0 to 19, so stopping early is tested as well;
        // the rest are unlimited.
        const qsizetype limit = random() % 4 == 0 ? qsizetype(random() % 20) : std::numeric_limits<qsizetype>::max();
        QList<Row> expected;
        // The plain search is the reference: it looks at one name at a time, skips removed rows
        // and stops at the limit, so it cannot find a hit across two names.
        for (Row row = from; row < to && expected.size() < limit; ++row) {
            if (index.isLive(row) && index.foldedName(row).contains(QByteArrayView(word)))
                expected.append(row);
        }
        ASSERT_EQ(index.rows(word, from, to, limit), expected) << word.constData() << " " << from << ".." << to << " limit " << limit;
        // Forty rows at most are checked for each word to keep the test short. Removed rows are
        // included, since they keep their names.
        for (Row row = from; row < std::min<Row>(to, from + 40); ++row) {
            const qsizetype at = index.foldedName(row).indexOf(QByteArrayView(word));
            ASSERT_EQ(index.offset(word, row, 0), at < 0 ? std::nullopt : std::optional<quint32>(quint32(at))) << word.constData();
        }
    }
}

TEST(FileIndex, SearchChunks)
{
    EXPECT_TRUE(FileIndex().searchChunks().isEmpty());
    // The root "/" takes 2 bytes; 16 names fill the rest of 4 MiB but one byte, and a 17th
    // name of one letter makes exactly 4 MiB.
    FileIndex index;
    const Row root = index.addRoot(QStringLiteral("/"));
    // What is left of 4 MiB after "/" (2 bytes), "y" (2 bytes) and one empty name (1 byte),
    // counting the zero after each.
    constexpr qsizetype kRest = 0x400000 - 2 - 2 - 1;
    for (int i = 0; i < 16; ++i) {
        // kRest is 4194299, so fifteen names take 262143 bytes each and the last takes the
        // remaining 262154. The 1 subtracted is the zero that append() adds.
        const qsizetype length = (i < 15 ? kRest / 16 : kRest - 15 * (kRest / 16)) - 1;
        index.link(index.append(QByteArray(length, char('a' + i)), root, 0, 0, 0), root);
    }
    index.link(index.append("y", root, 0, 0, 0), root);
    // An empty name still costs its closing zero, which makes it a way to add exactly one byte.
    index.link(index.append("", root, 0, 0, 0), root);
    ASSERT_EQ(index.folded.size(), 0x400000);
    // At exactly 4 MiB there is still one chunk. The 19 rows are the root, the sixteen long names,
    // "y" and the empty one.
    EXPECT_EQ(index.searchChunks(), (QList<FileIndex::Range>{{0, 19}}));

    index.link(index.append("", root, 0, 0, 0), root); // one byte more: over the mark
    ASSERT_EQ(index.folded.size(), 0x400001);
    const QList<FileIndex::Range> chunks = index.searchChunks();
    // The number of chunks follows the machine's threads, from 1 to 8, so the test works out the
    // bound instead of fixing a number.
    const int expected = std::clamp(QThread::idealThreadCount(), 1, 8);
    EXPECT_LE(chunks.size(), expected);
    EXPECT_EQ(chunks.size() > 1, expected > 1);
    Row next = 0;
    // Each chunk must begin where the one before ended and the last must end at count(), or a
    // search would skip rows or report some twice.
    for (const FileIndex::Range &chunk : chunks) {
        EXPECT_EQ(chunk.from, next);
        next = chunk.to;
    }
    EXPECT_EQ(next, index.count());
}

// ---- Columns read from a file -------------------------------------------------------------------

namespace {

FileIndex::Columns validColumns()
{
    // Three sizes reach the mark. Readme.TXT loses its entry when it is removed, so two huge rows
    // remain, as many as the damage cases need.
    FileIndex index = buildIndex({QStringLiteral("/r")}, {{QStringLiteral("/r/Caf\u00e9/x-\u00e9t\u00e9.txt"), false, 1LL << 40},
                                                          {QStringLiteral("/r/ascii/Readme.TXT"), false, 0xffffffffLL},
                                                          {QStringLiteral("/r/\u00fcber"), true},
                                                          {QStringLiteral("/r/big.iso"), false, 5LL << 32}});
    // Only the file goes and its folder stays, so there is one tombstone.
    index.remove(*index.row(QStringLiteral("/r/ascii/Readme.TXT")));
    index.link(index.append("x-\xE9", index.roots.first(), 0, 1, 1), index.roots.first());
    return index.columns();
}

/// Reads everything a search or a listing would read; crashes or sanitizer reports if any
/// read leaves its buffer.
void touchEverything(const FileIndex &index)
{
    // The sum gives the reads a use, so that they are not left out as having no effect. Its value
    // means nothing.
    qsizetype total = 0;
    // Removed rows are read too, since their names and parents are still in the columns.
    for (Row row = 0; row < index.count(); ++row) {
        total += index.name(row).size() + index.path(row).size() + index.children(row).size();
        total += index.nameBytes(row).size() + qsizetype(index.size(row) & 1);
    }
    total += index.rows("e", 0, index.count(), 1000).size();
    EXPECT_GE(total, 0);
}

} // namespace

TEST(FileIndexColumns, RoundTripAndDamage)
{
    const FileIndex::Columns valid = validColumns();
    // The cases below change the second exotic and the second huge entry. Without these two checks
    // a smaller sample would make them write outside the lists.
    ASSERT_FALSE(valid.exoticRows.isEmpty());
    ASSERT_GE(valid.hugeRows.size(), 2);
    const std::optional<FileIndex> read = FileIndex::fromColumns(valid);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->columns(), valid);
    EXPECT_EQ(read->removedCount, 1) << "Readme.TXT, as a tombstone";
    // Twelve empty columns are a valid index with no rows, and not damage.
    EXPECT_TRUE(FileIndex::fromColumns(FileIndex::Columns()));

    struct Case {
        const char *name;
        std::function<void(FileIndex::Columns &)> damage;
    };
    // Each case breaks one rule of the columns. The first row has no parent, and a parent comes
    // before its child, so a walk upward always ends. The capital bits fit the folded names
    // exactly. Names end in 0, and a name starts right after one: moving a start by one puts it
    // inside a name or on the zero before it. Exotic starts ascend, exotic and huge rows do not
    // repeat, and the last row is the row count less one. Columns with one entry per row have
    // equal lengths.
    const Case cases[] = {
        {"a first row with a parent", [](FileIndex::Columns &c) { c.parents[0] = 1; }},
        {"a parent after its child", [](FileIndex::Columns &c) { c.parents[2] = 3; }},
        {"capitals one byte short", [](FileIndex::Columns &c) { c.capitals.chop(1); }},
        {"capitals one byte long", [](FileIndex::Columns &c) { c.capitals.append('\0'); }},
        {"folded not ending in 0", [](FileIndex::Columns &c) { c.folded.back() = 'x'; }},
        {"a name start not after a 0", [](FileIndex::Columns &c) { c.foldedStart[2] += 1; }},
        {"exotic starts descending", [](FileIndex::Columns &c) { std::swap(c.exoticStart[0], c.exoticStart[1]); }},
        {"an exotic start past the end", [](FileIndex::Columns &c) { c.exoticStart.last() = quint32(c.exoticNames.size()) + 5; }},
        {"an exotic start not after a 0", [](FileIndex::Columns &c) { c.exoticStart[1] -= 1; }},
        {"an exotic row repeated", [](FileIndex::Columns &c) { c.exoticRows[1] = c.exoticRows[0]; }},
        {"a huge row repeated", [](FileIndex::Columns &c) { c.hugeRows[1] = c.hugeRows[0]; }},
        {"a huge row past the end", [](FileIndex::Columns &c) { c.hugeRows.last() = quint32(c.parents.size()); }},
        {"a column short", [](FileIndex::Columns &c) { c.modified.removeLast(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one kind of damage cannot hide behind another.
        FileIndex::Columns columns = valid;
        c.damage(columns);
        EXPECT_FALSE(FileIndex::fromColumns(columns).has_value());
    }
}

TEST(FileIndexColumns, RandomDamageIsRefusedOrStaysInBounds)
{
    const FileIndex::Columns valid = validColumns();
    std::mt19937 random(143);
    // An empty list gives position 0 instead of a division by zero.
    const auto pick = [&](qsizetype size) { return qsizetype(random() % quint32(std::max<qsizetype>(size, 1))); };
    // Values just below, at and just above a buffer's length are where a wrong bound would show,
    // and small ones are likely to be real rows. Numbers from the full range would rarely hit
    // either.
    const auto value = [&]() -> quint32 {
        switch (random() % 4) {
        case 0: return random() % 8;
        case 1: return quint32(valid.folded.size()) - 1 + random() % 3;
        case 2: return quint32(valid.exoticNames.size()) - 1 + random() % 3;
        default: return quint32(random());
        }
    };
    const auto mutate32 = [&](QList<quint32> &list) {
        // About one change in eight alters the length instead of a value, adding or dropping an
        // entry. An empty list can only grow.
        if (list.isEmpty() || random() % 8 == 0) {
            if (random() % 2 || list.isEmpty())
                list.append(value());
            else
                list.removeLast();
        } else {
            list[pick(list.size())] = value();
        }
    };
    const auto mutateBytes = [&](QByteArray &bytes) {
        if (bytes.isEmpty() || random() % 8 == 0) {
            if (random() % 2 || bytes.isEmpty())
                bytes.append(char(random()));
            else
                bytes.chop(1);
        } else {
            // Half the bytes written are 0, since that value decides where a name ends.
            bytes[pick(bytes.size())] = char(random() % 2 ? 0 : random());
        }
    };
    int accepted = 0;
    for (int i = 0; i < 10'000; ++i) {
        FileIndex::Columns c = valid;
        // One column is changed in each round and the others still agree with one another, so the
        // damage gets past checks that would stop a wholly random file.
        switch (random() % 12) {
        case 0: mutate32(c.parents); break;
        case 1: mutateBytes(c.flags); break;
        case 2: mutate32(c.sizes); break;
        case 3: mutate32(c.modified); break;
        case 4: mutate32(c.foldedStart); break;
        case 5: mutateBytes(c.folded); break;
        case 6: mutateBytes(c.capitals); break;
        case 7: mutate32(c.exoticRows); break;
        case 8: mutate32(c.exoticStart); break;
        case 9: mutateBytes(c.exoticNames); break;
        case 10: mutate32(c.hugeRows); break;
        // The new size lies between -2147483647 and 2147483648, below the mark that huge sizes
        // start at and often negative.
        default: c.hugeSizes[pick(c.hugeSizes.size())] = qint64(random()) - 0x7fffffff; break;
        }
        if (const std::optional<FileIndex> index = FileIndex::fromColumns(c)) {
            ++accepted;
            // An index that is accepted must bear being read in full, which shows whether
            // fromColumns() let through a row or start outside its buffer.
            touchEverything(*index);
        }
    }
    // If nothing were accepted, touchEverything() would never run and the test would pass without
    // having read anything.
    EXPECT_GT(accepted, 0) << "some mutations leave valid columns (names, sizes, flags)";
}

// The file the file-name index is saved in: round trips, the checksum, every way a file can be
// refused, random damage, and what a write leaves behind when it works and when the disk fills.

#include "search/FileIndexFile.h"

#include "platform/Paths.h"
#include "support/ChildTest.h"
#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

using namespace wf;
using namespace wf::test;
using Failure = FileIndexFile::Failure;

namespace {

// Saves file-name indexes, reads them back and checks three things: a round trip loses nothing, a
// bad file is refused with the right Failure, and a save leaves no temporary of its own. Tests of
// damage take the bytes of a good file, edit them, and use resummed() or handMade() to give them a
// right checksum, so that the reader must find the damage itself. The layout is a 24-byte header
// (magic, version, metadata length), JSON metadata, twelve counted columns and an 8-byte checksum.
// The helpers spell this layout out and must change with it. The full-disk test runs in a child
// process with private mounts.
FileIndexFile::Metadata metadataFor(const QStringList &roots)
{
    FileIndexFile::Metadata metadata;
    metadata.scope = IndexScope{roots, false};
    // The odd 123 milliseconds are there so that a save rounding to whole seconds would fail the
    // comparison after a round trip.
    metadata.savedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    // This is 2^64 - 1. A double has 53 bits of precision and would round it to 2^64, so a number
    // parsed that way cannot come back equal.
    metadata.eventIDs.insert(QStringLiteral("host"), 18'446'744'073'709'551'615ULL);
    for (const QString &root : roots)
        metadata.volumeLogs.insert(root, QStringLiteral("0F3C2A1B-0000-4000-8000-00000000ABCD"));
    metadata.walkedAt = FileIndexFile::distantPast();
    metadata.fold = FileIndexFile::currentFoldVersion();
    return metadata;
}

/// An index of everything a column can hold: removed rows, exotic and non-UTF-8 names, sizes
/// of 4 GiB and more.
FileIndex fullIndex()
{
    // The first size is 20 GiB. The second, 0xffffffff, is the smallest one the 32-bit column
    // cannot hold by itself, so both rows need an entry in the huge columns.
    FileIndex index = buildIndex({QStringLiteral("/home/ann")},
                                 {{QStringLiteral("/home/ann/Caf\u00e9/r\u00e9sum\u00e9.pdf"), false, 5LL << 32, 1'700'000'000},
                                  {QStringLiteral("/home/ann/big.iso"), false, 0xffffffffLL, 1},
                                  {QStringLiteral("/home/ann/gone/a.txt"), false, 3, 2},
                                  {QStringLiteral("/home/ann/Readme.TXT"), false, 10, 3}});
    // Removing the folder takes a.txt with it, which leaves two tombstones for the file to carry.
    index.remove(*index.row(QStringLiteral("/home/ann/gone")));
    const FileIndex::Row root = index.roots.first();
    // E9 opens a three-byte UTF-8 sequence and nothing follows it, so this name is not UTF-8.
    // append() only makes the row; link() is what lets its parent list it.
    index.link(index.append("x-\xE9", root, 0, 1, 4), root);
    return index;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so compare the
// result with bytes that are not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT returns from this function only, and the calling test goes on. The QFile flushes
// and closes as it goes out of scope, so a read right after the call sees the bytes.
void store(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

/// The bytes with their checksum made right again.
QByteArray resummed(QByteArray bytes)
{
    // The last eight bytes are overwritten whatever they hold, so callers must pass at least eight
    // and append word(0) where the sum has no room yet.
    const qsizetype body = bytes.size() - 8;
    qToLittleEndian(FileIndexFile::checksum(QByteArrayView(bytes.constData(), body)), bytes.data() + body);
    return bytes;
}

// Eight little-endian bytes, the form of the version, the metadata length, the column counts and
// the checksum. word(2) is 02 followed by seven zero bytes.
QByteArray word(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

/// A file made by hand: header, `json`, then `rest`, then a right checksum.
QByteArray handMade(quint64 version, const QByteArray &json, const QByteArray &rest)
{
    // The closing word(0) only makes room, and resummed() writes the sum over it. The length is
    // taken from `json` as passed, so shortened metadata still has a matching length.
    return resummed(QByteArray("WFLDIDX1") + word(version) + word(quint64(json.size())) + json + rest + word(0));
}

QByteArray emptyColumns()
{
    // A column without elements is still written as its count, so twelve empty ones take 96 bytes.
    QByteArray bytes;
    for (int i = 0; i < 12; ++i)
        bytes += word(0);
    return bytes;
}

QStringList temporaries(const QString &folder)
{
    // The pattern needs a leading dot, so names.wfindex itself never matches. Without QDir::Hidden
    // the dot files would not be listed, and checks for leftovers would pass on an unclean folder.
    return QDir(folder).entryList({QStringLiteral(".*.wfindex")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

/// Where each column of a written file ends (and the first begins), from the index's columns.
QList<qsizetype> columnBoundaries(const FileIndex &index, qsizetype metadataLength)
{
    const FileIndex::Columns c = index.columns();
    // These are byte lengths in file order. Counts in the file are of elements, so 32-bit columns
    // are multiplied by 4 and the exact sizes by 8, while flags, names and capital bits are bytes
    // already.
    const qsizetype sizes[] = {c.parents.size() * 4,     c.flags.size(),          c.sizes.size() * 4,
                               c.modified.size() * 4,    c.foldedStart.size() * 4, c.folded.size(),
                               c.capitals.size(),        c.exoticRows.size() * 4,  c.exoticStart.size() * 4,
                               c.exoticNames.size(),     c.hugeRows.size() * 4,    c.hugeSizes.size() * 8};
    // The list has thirteen entries for twelve columns. With 10 bytes of metadata and three
    // parents it begins 34, 54: the header and metadata, then an 8-byte count and 12 bytes of
    // data.
    QList<qsizetype> boundaries{24 + metadataLength};
    for (const qsizetype size : sizes)
        boundaries.append(boundaries.last() + 8 + size);
    return boundaries;
}

} // namespace

TEST(FileIndexFile, TheChecksumTakesWholeWords)
{
    // Byte-wise FNV-1a of "abc": no whole word, so the same.
    EXPECT_EQ(FileIndexFile::checksum("abc"), 0xe71fa2190541574bULL);
    // Read as little-endian whatever the machine, because the sum of a file must not depend on
    // where it was computed.
    const quint64 word = qFromLittleEndian<quint64>("abcdefgh");
    // One whole word is one step: xor the word in, then multiply once. Byte by byte it would be
    // eight such steps.
    EXPECT_EQ(FileIndexFile::checksum("abcdefgh"), (0xcbf29ce484222325ULL ^ word) * 0x100000001b3ULL);
    EXPECT_NE(FileIndexFile::checksum("abcdefgh"), 0x3d3b2e7bd8c2a53aULL) << "not the byte-wise sum";
    // With no input no step is taken, and the starting value comes back as it is.
    EXPECT_EQ(FileIndexFile::checksum(""), 0xcbf29ce484222325ULL);
}

TEST(FileIndexFile, RoundTrips)
{
    TempTree tree;
    const QString path = tree(QStringLiteral("SearchIndex/names.wfindex"));
    struct Case {
        const char *name;
        FileIndex index;
    };
    const Case cases[] = {{"no rows", FileIndex()}, {"every kind of column", fullIndex()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The quotes in the second root have to be escaped in the JSON, both in the scope and
        // where the root is a key.
        const FileIndexFile::Metadata metadata = metadataFor({QStringLiteral("/home/ann"), QStringLiteral("/media/ann/USB \"1\"")});
        // The second case saves over the file of the first, so replacing an existing file is
        // covered too.
        ASSERT_TRUE(FileIndexFile::write(c.index, metadata, path));
        const auto read = FileIndexFile::read(path);
        ASSERT_TRUE(read) << int(read.error());
        EXPECT_EQ(read->index.columns(), c.index.columns());
        // Neither this count nor the roots are among the twelve columns, so read() has to work
        // them out again. The full index has two removed rows.
        EXPECT_EQ(read->index.removedCount, c.index.removedCount);
        EXPECT_EQ(read->index.roots, c.index.roots);
        EXPECT_EQ(read->metadata, metadata);
        EXPECT_EQ(read->metadata.eventIDs.value(QStringLiteral("host")), 18'446'744'073'709'551'615ULL)
            << "read as a 64-bit integer, not through a double";
        EXPECT_TRUE(temporaries(tree(QStringLiteral("SearchIndex"))).isEmpty());
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(tree(QStringLiteral("SearchIndex"))).constData(), &status), 0);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "the folder is private";
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // After the loop the file is the one from the last case, the full index.
    const QByteArray bytes = contents(path);
    EXPECT_TRUE(bytes.startsWith("WFLDIDX1"));
    EXPECT_EQ(qFromLittleEndian<quint64>(bytes.constData() + 8), 2u);
    // The length is at offset 16, after the magic and the version, and the metadata begins at 24.
    const QByteArray json = bytes.mid(24, qsizetype(qFromLittleEndian<quint64>(bytes.constData() + 16)));
    for (const char *key : {"\"scope\"", "\"savedAt\"", "\"eventIDs\"", "\"volumeLogs\"", "\"walkedAt\"", "\"fold\""})
        EXPECT_TRUE(json.contains(key)) << key;
    // This is searched for as text, so the same number written with an exponent would not pass.
    EXPECT_TRUE(json.contains("-63114076800")) << json.constData();

    // A file without the fold's version reads, and says so.
    FileIndexFile::Metadata older = metadataFor({QStringLiteral("/home/ann")});
    older.fold.reset();
    ASSERT_TRUE(FileIndexFile::write(FileIndex(), older, path));
    // The absent version must stay absent. Filling in the current one would claim a fold the file
    // never recorded.
    EXPECT_EQ(FileIndexFile::read(path)->metadata.fold, std::nullopt);
    // Only the end is compared, since the front of the path depends on the account and environment
    // the test runs in.
    EXPECT_TRUE(FileIndexFile::defaultURL().endsWith(QStringLiteral("/com.fenwickery.wrenfold/SearchIndex/names.wfindex")));
}

TEST(FileIndexFile, RefusedFiles)
{
    TempTree tree;
    const QString good = tree(QStringLiteral("good.wfindex"));
    const FileIndex index = fullIndex();
    ASSERT_TRUE(FileIndexFile::write(index, metadataFor({QStringLiteral("/home/ann")}), good));
    const QByteArray valid = contents(good);
    const qsizetype metadataLength = qsizetype(qFromLittleEndian<quint64>(valid.constData() + 16));
    const QByteArray json = valid.mid(24, metadataLength);
    // What lies between the metadata and the checksum: the whole size less 8 for the sum, 24 for
    // the header, and the metadata.
    const QByteArray columns = valid.mid(24 + metadataLength, valid.size() - 8 - 24 - metadataLength);

    QByteArray noWalkedAt = json;
    const qsizetype at = noWalkedAt.indexOf("\"walkedAt\"");
    ASSERT_GE(at, 0);
    // Both spellings are 10 bytes and the result is still valid JSON, so the missing key is the
    // one thing left to refuse.
    noWalkedAt.replace(at, 10, "\"walkedAx\"");
    QByteArray lastByte = valid;
    // This byte belongs to the checksum. The body is whole, and the stored sum alone is off by one
    // bit.
    lastByte.back() = char(lastByte.back() ^ 1);

    struct Case {
        const char *name;
        std::optional<QByteArray> bytes; ///< none: no file at all
        std::optional<Failure> failure;  ///< none: read
    };
    // Under 32 bytes (header and sum) a file is unreadable; a wrong magic or version is
    // wrongFormat even with a right sum; the rest is damaged. A count of 2^62 times 4 bytes wraps
    // to 0 in 64 bits, so a bound checked after multiplying would let it pass. A count of 3 needs
    // 12 bytes where 11 are left, and the twelfth would come from the checksum. One parent beside
    // full-length columns parses but makes no index. Spare bytes after the last column are
    // accepted.
    QList<Case> cases = {
        {"missing", std::nullopt, Failure::unreadable},
        {"31 bytes", valid.left(31), Failure::unreadable},
        {"32 bytes, no room for metadata", resummed(QByteArray("WFLDIDX1") + word(2) + word(0) + word(0)), Failure::damaged},
        {"another magic", resummed(QByteArray("WFLDIDX0") + valid.mid(8)), Failure::wrongFormat},
        {"version 1", handMade(1, json, columns), Failure::wrongFormat},
        {"version 3", handMade(3, json, columns), Failure::wrongFormat},
        {"the last byte changed", lastByte, Failure::damaged},
        {"a byte of the body changed", [&] { QByteArray b = valid; b[30] = char(b[30] ^ 0x40); return b; }(), Failure::damaged},
        {"metadata without walkedAt", handMade(2, noWalkedAt, columns), Failure::damaged},
        {"metadata that is not JSON", handMade(2, json.left(json.size() - 1), columns), Failure::damaged},
        {"metadata past the end", resummed(QByteArray("WFLDIDX1") + word(2) + word(1000) + json + word(0)), Failure::damaged},
        {"a count of 2^62", handMade(2, json, word(1ULL << 62) + columns.mid(8)), Failure::damaged},
        {"a count ending inside the checksum", handMade(2, json, word(3) + QByteArray(11, '\0')), Failure::damaged},
        {"columns that do not form an index", handMade(2, json, word(1) + word(0).left(4) + columns.mid(8 + index.count() * 4)),
         Failure::damaged},
        {"extra bytes before the checksum", handMade(2, json, columns + "spare bytes"), std::nullopt},
        {"twelve empty columns", handMade(2, json, emptyColumns()), std::nullopt},
    };
    const QList<qsizetype> boundaries = columnBoundaries(index, metadataLength);
    // If this fails, the layout repeated in columnBoundaries() no longer matches what write()
    // produces, and the cuts below would fall in the wrong places.
    ASSERT_EQ(boundaries.last(), valid.size() - 8);
    // The last boundary is left out because a cut there drops no column: with a new sum it would
    // be the valid file again. The cut four bytes further on splits a column's 8-byte count in
    // half.
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i) {
        // Cut at a column's start and just inside it, with the checksum made right again.
        for (const qsizetype cut : {boundaries[i], boundaries[i] + 4})
            cases.append({"truncated at a column", resummed(valid.left(cut) + word(0)), Failure::damaged});
        // Here the reader takes the last eight bytes that remain for the sum, and they do not
        // match. The file is still longer than 32 bytes, so it counts as damaged and not as
        // unreadable.
        cases.append({"truncated, checksum gone", valid.left(boundaries[i]), Failure::damaged});
    }

    const QString path = tree(QStringLiteral("names.wfindex"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the bytes of the case before would remain, and the case with no file would
        // read them. There may be nothing to remove, so the result is not looked at.
        QFile::remove(path);
        if (c.bytes)
            store(path, *c.bytes);
        const auto read = FileIndexFile::read(path);
        if (c.failure) {
            // This has to stop the case, because error() may only be asked of a result that holds
            // no value.
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), *c.failure);
        } else {
            EXPECT_TRUE(read);
        }
        if (c.bytes) {
            EXPECT_EQ(contents(path), *c.bytes) << "reading never changes the file";
        }
    }
}

TEST(FileIndexFile, RandomDamageFailsCleanly)
{
    TempTree tree;
    const QString path = tree(QStringLiteral("names.wfindex"));
    ASSERT_TRUE(FileIndexFile::write(fullIndex(), metadataFor({QStringLiteral("/home/ann")}), path));
    const QByteArray valid = contents(path);
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back on the next run.
    std::mt19937 random(109);
    int accepted = 0;
    for (int i = 0; i < 1000; ++i) {
        QByteArray bytes = valid;
        const int changes = 1 + int(random() % 3);
        for (int k = 0; k < changes; ++k) {
            // The last eight bytes are spared, as resummed() would overwrite a change there.
            const qsizetype at = qsizetype(random() % quint32(bytes.size() - 8));
            // Zeros are drawn more often than chance would give, since a zero ends a name in the
            // columns and a stray one moves where names stop.
            bytes[at] = char(random() % 4 == 0 ? 0 : random());
        }
        // With the old sum nearly every round would end at the checksum and never reach the
        // parsing under test.
        store(path, resummed(bytes));
        const auto read = FileIndexFile::read(path);
        // A refusal is a good outcome for a damaged file, whatever the reason given.
        if (!read)
            continue;
        ++accepted;
        // Some damage, such as another size or letter, still leaves a valid index. Building each
        // path follows the parents up to a root, so a bad parent let through would show here.
        for (FileIndex::Row row = 0; row < read->index.count(); ++row)
            EXPECT_FALSE(read->index.path(row).isEmpty());
    }
    // At least one round must be refused, or the reader would be checking nothing.
    EXPECT_LT(accepted, 1000);
}

TEST(FileIndexFile, WritesLeaveNothingBehind)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("SearchIndex"));
    const QString path = folder + QStringLiteral("/names.wfindex");
    // A dot, a UUID and the extension make a name that a save clears away, in small letters here
    // and in capitals below.
    const QString stale = folder + QStringLiteral("/.0b3c8a52-0cd2-4c39-9f5d-2c0f6b7e1a44.wfindex");
    const QString staleUpper = folder + QStringLiteral("/.0B3C8A52-0CD2-4C39-9F5D-2C0F6B7E1A45.wfindex");
    const QString notes = tree.file(QStringLiteral("SearchIndex/notes.wfindex"), "mine");
    // This has the dot and the extension but no UUID between them, so it is not taken for a
    // temporary.
    const QString shortName = tree.file(QStringLiteral("SearchIndex/.1234.wfindex"), "mine too");
    const QString target = tree.file(QStringLiteral("elsewhere.txt"), "keep");
    // The name fits in full, so being a link is all that protects it.
    const QString link = tree.symlink(QStringLiteral("SearchIndex/.7d1e9f3a-1111-4222-8333-944445555666.wfindex"), target);
    tree.file(QStringLiteral("SearchIndex/.0b3c8a52-0cd2-4c39-9f5d-2c0f6b7e1a44.wfindex"), "stale");
    tree.file(QStringLiteral("SearchIndex/.0B3C8A52-0CD2-4C39-9F5D-2C0F6B7E1A45.wfindex"), "stale");

    ASSERT_TRUE(FileIndexFile::write(fullIndex(), metadataFor({QStringLiteral("/home/ann")}), path));
    EXPECT_FALSE(QFile::exists(stale)) << "a temporary an earlier save left is removed";
    EXPECT_FALSE(QFile::exists(staleUpper));
    EXPECT_EQ(contents(notes), "mine");
    EXPECT_EQ(contents(shortName), "mine too");
    EXPECT_TRUE(platform::existsWithoutFollowingLinks(link)) << "a link named like a temporary is left alone";
    EXPECT_EQ(contents(target), "keep");
    // The two left are .1234.wfindex and the link; notes.wfindex has no leading dot and is not
    // listed.
    EXPECT_EQ(temporaries(folder).size(), 2) << temporaries(folder).join(u' ').toStdString();
    EXPECT_TRUE(FileIndexFile::read(path));
}

// Another process saving into the same folder holds its temporary locked while it writes: a
// save here leaves that one alone, unless it is over an hour old; one nobody holds is removed.
TEST(FileIndexFile, ASaveKeepsTheTemporaryAnotherWriterHolds)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("SearchIndex"));
    const QString path = folder + QStringLiteral("/names.wfindex");
    const QString held = folder + QStringLiteral("/.5f0c1e2d-3a4b-4c5d-8e6f-708192a3b4c5.wfindex");
    // This one is as new as the held one and named in the same way. The lock is the only
    // difference, so age cannot explain why one goes and the other stays.
    const QString left = tree.file(QStringLiteral("SearchIndex/.6a1d2e3f-4b5c-4d6e-9f70-8192a3b4c5d6.wfindex"), "left");
    tree.file(QStringLiteral("SearchIndex/.5f0c1e2d-3a4b-4c5d-8e6f-708192a3b4c5.wfindex"), "being written");

    QProcess writer;
    // flock runs the shell only once it has the lock, so the word "held" proves that the lock is
    // taken. exec puts sleep in the shell's place, and the inherited descriptor keeps the lock for
    // up to two minutes.
    writer.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), held, QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("echo held; exec sleep 120")});
    // Set up before the first assertion, so a failing one does not leave the other process
    // running.
    const auto stop = qScopeGuard([&] {
        signalChild(writer, SIGKILL);
        writer.waitForFinished(10000);
    });
    // The second condition ends the wait early if flock is not installed or fails; the next
    // assertion then reports it.
    ASSERT_TRUE(waitUntil([&] { return writer.readAllStandardOutput().contains("held") || writer.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(writer.state(), QProcess::Running);

    ASSERT_TRUE(FileIndexFile::write(fullIndex(), metadataFor({QStringLiteral("/home/ann")}), path));
    EXPECT_EQ(contents(held), "being written") << "the other writer's temporary stays";
    EXPECT_FALSE(QFile::exists(left)) << "a temporary whose writer is gone is removed";

    // Held still, but older than an hour: left behind by a writer that hangs.
    const std::optional<QByteArray> native = platform::nativePath(held);
    ASSERT_TRUE(native);
    // Two hours is well past the one-hour limit, so the seconds the test takes do not matter.
    const timespec twoHoursAgo{::time(nullptr) - 2 * 60 * 60, 0};
    const timespec times[2] = {twoHoursAgo, twoHoursAgo};
    // Setting the times leaves the lock alone, so age is the only thing that changes between the
    // two saves.
    ASSERT_EQ(::utimensat(AT_FDCWD, native->constData(), times, 0), 0);
    ASSERT_TRUE(FileIndexFile::write(fullIndex(), metadataFor({QStringLiteral("/home/ann")}), path));
    EXPECT_FALSE(QFile::exists(held));
    EXPECT_TRUE(temporaries(folder).isEmpty()) << temporaries(folder).join(u' ').toStdString();
    EXPECT_TRUE(FileIndexFile::read(path));
}

// The DISABLED_ prefix keeps this out of a normal run, because it has to mount a file system.
// AFullDiskLeavesTheOldFile below starts it by name.
TEST(FileIndexFileChild, DISABLED_AFullDiskLeavesTheOldFile)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("SearchIndex"));
    ASSERT_TRUE(mountTmpfs(folder, QStringLiteral("size=1m,mode=0700")));
    // Declared after the tree, so it runs before the tree is deleted, while the folder can still
    // be unmounted.
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {folder}); });
    const QString path = folder + QStringLiteral("/names.wfindex");
    ASSERT_TRUE(FileIndexFile::write(fullIndex(), metadataFor({QStringLiteral("/home/ann")}), path));
    const QByteArray old = contents(path);

    // Each name is at least 46 bytes, so the names alone come to over 2.7 MB on a disk of 1 MiB,
    // while the small index saved before fits.
    QList<IndexRow> rows;
    for (int i = 0; i < 60'000; ++i)
        rows.append({QStringLiteral("/home/ann/a-rather-long-file-name-to-fill-the-disk-%1.txt").arg(i)});
    const FileIndex big = buildIndex({QStringLiteral("/home/ann")}, rows);
    const auto written = FileIndexFile::write(big, metadataFor({QStringLiteral("/home/ann")}), path);
    ASSERT_FALSE(written);
    // The caller gets the system's own error number, so it can tell a full disk from other
    // failures.
    EXPECT_EQ(written.error().code, ENOSPC);
    // cmp takes the earlier bytes from its standard input and ends with 0 only if no byte differs.
    EXPECT_EQ(run(QStringLiteral("cmp"), {path, QStringLiteral("-")}, 30000, old).exitCode, 0) << "the old file, byte for byte";
    EXPECT_TRUE(temporaries(folder).isEmpty()) << "no temporary is left";
    EXPECT_TRUE(FileIndexFile::read(path));
}

TEST(FileIndexFile, AFullDiskLeavesTheOldFile)
{
    // An answer that is not empty is the reason the child could not be run, and it becomes the
    // message of the skip.
    const QString refused = runWithPrivateMounts(QStringLiteral("FileIndexFileChild.DISABLED_AFullDiskLeavesTheOldFile"));
    if (!refused.isEmpty())
        GTEST_SKIP() << qPrintable(refused);
}

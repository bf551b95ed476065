/*
 * Builds temporary trees on disk, reads them with BulkDirectoryReader, and compares the answers
 * with what the find and stat commands say about the same tree. findOracle() turns the output of
 * find into rows keyed by name, which the first test matches entry by entry. The walk tests use
 * very deep trees made through descriptors. Since a descriptor limit belongs to a process,
 * walkInChild() starts this same binary again under prlimit. The child learns its root and mode
 * from environment variables, runs one disabled helper test, and hands its answer back as a
 * WFRESULT line on standard output.
 */
#include "model/BulkDirectoryReader.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

using wf::BulkDirectoryReader;
using wf::test::TempTree;
using Type = BulkDirectoryReader::Type;
using Stage = BulkDirectoryReader::Error::Stage;

namespace {

// One row of `find -printf '%f\0%i\0%n\0%s\0%b\0%T@\0%A@\0%y\0'`.
struct FindRow {
    std::uint64_t inode = 0;
    std::uint32_t links = 0;
    std::uint64_t size = 0;
    std::uint64_t blocks = 0;
    BulkDirectoryReader::Time modified;
    BulkDirectoryReader::Time accessed;
    char type = '?';
};

// "%T@" prints seconds, a dot and ten fraction digits; the first nine are the nanoseconds.
BulkDirectoryReader::Time parseFindTime(const QByteArray &text)
{
    // Without a dot this is -1, and left(-1) returns the whole text, so a whole number of seconds
    // still parses.
    const qsizetype dot = text.indexOf('.');
    const qint64 seconds = text.left(dot).toLongLong();
    // Padding on the right keeps the place value: "12.5" gives "500000000", half a second, where
    // the bare digit would mean 5 ns.
    const qint64 nanos = dot < 0 ? 0 : text.mid(dot + 1, 9).leftJustified(9, '0').toLongLong();
    return BulkDirectoryReader::Time(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos));
}

// Fields are separated by NUL because a file name may hold a newline or a space but never a NUL.
// The depth options leave out the folder itself and whatever lies inside its sub-folders, which
// matches what entries() returns.
std::map<std::string, FindRow> findOracle(const QString &dir)
{
    const auto result = wf::test::run(QStringLiteral("find"),
                                      {dir, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                                       QStringLiteral("1"), QStringLiteral("-printf"),
                                       QStringLiteral("%f\\0%i\\0%n\\0%s\\0%b\\0%T@\\0%A@\\0%y\\0")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QList<QByteArray> fields = result.out.split('\0');
    // For an empty folder split() yields one empty field, so this leaves an empty list and the
    // result has no rows.
    fields.removeLast(); // after the final NUL
    EXPECT_EQ(fields.size() % 8, 0);
    std::map<std::string, FindRow> rows;
    // Testing i + 7 keeps the reads inside the list even when the count check above has failed, as
    // EXPECT does not stop the function.
    for (qsizetype i = 0; i + 7 < fields.size(); i += 8) {
        FindRow row;
        row.inode = fields[i + 1].toULongLong();
        row.links = fields[i + 2].toUInt();
        row.size = fields[i + 3].toULongLong();
        row.blocks = fields[i + 4].toULongLong();
        row.modified = parseFindTime(fields[i + 5]);
        row.accessed = parseFindTime(fields[i + 6]);
        row.type = fields[i + 7].at(0);
        rows[fields[i].toStdString()] = row;
    }
    return rows;
}

// Sockets, pipes and devices share Type::Other, and so does the '?' of a row that was never
// filled.
Type typeOfFindLetter(char letter)
{
    switch (letter) {
    case 'f': return Type::Regular;
    case 'd': return Type::Directory;
    case 'l': return Type::Symlink;
    default: return Type::Other;
    }
}

// The order of a listing is up to the file system, so the tests compare names as sets.
std::set<std::string> namesIn(const std::vector<BulkDirectoryReader::Entry> &entries)
{
    std::set<std::string> names;
    for (const auto &entry : entries)
        names.insert(entry.name);
    return names;
}

} // namespace

namespace wf {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// type it prints. In the unnamed namespace above, failed comparisons would show raw bytes.
inline void PrintTo(const BulkDirectoryReader::Error &error, std::ostream *os)
{
    *os << (error.stage == Stage::Open ? "open: " : "read: ") << error.message().toStdString();
}
} // namespace wf

TEST(BulkDirectoryReader, EntriesMatchFindAndStat)
{
    TempTree tree;
    const QString plain = tree.file(QStringLiteral("plain.txt"), QByteArray(10000, 'x'));
    // A second name for the same inode: "plain.txt" and "hard" must both report a link count of 2.
    ASSERT_EQ(::link(plain.toUtf8().constData(), tree(QStringLiteral("hard")).toUtf8().constData()), 0);
    // truncate sets the length without writing data, so the logical size of 1 GiB and the
    // allocated size lie far apart. A reader that mixed up the two fields would be caught here.
    ASSERT_EQ(wf::test::run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("1G"), tree(QStringLiteral("sparse"))}).exitCode, 0);
    tree.dir(QStringLiteral("empty"));
    // This makes "sub" as well. Just "sub" belongs in the listing; inside.txt lies one level too
    // deep.
    tree.file(QStringLiteral("sub/inside.txt"), "abc");
    tree.symlink(QStringLiteral("link"), QStringLiteral("plain.txt"));
    tree.file(QStringLiteral("with space"), "s");
    tree.file(QStringLiteral("new\nline"), "n");
    tree.file(QStringLiteral(".hidden"), "h");

    const auto oracle = findOracle(tree.path());
    // The rows of find carry no device number here. One number serves for the whole listing, since
    // none of the entries is a mount point.
    const auto device = wf::test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%d"), tree.path()})
                            .out.trimmed().toULongLong();

    BulkDirectoryReader reader;
    const auto entries = reader.entries(tree.path());
    ASSERT_TRUE(entries.has_value()) << entries.error().message().toStdString();
    ASSERT_EQ(entries->size(), oracle.size());
    // Guards the fixture itself: plain.txt, hard, sparse, empty, sub, link, "with space", the name
    // with a newline and .hidden make nine.
    EXPECT_EQ(oracle.size(), 9u);
    for (const auto &entry : *entries) {
        SCOPED_TRACE(entry.name);
        const auto row = oracle.find(entry.name);
        ASSERT_NE(row, oracle.end());
        const FindRow &want = row->second;
        EXPECT_EQ(entry.type, typeOfFindLetter(want.type));
        EXPECT_EQ(entry.fileID, want.inode);
        EXPECT_EQ(entry.device, device);
        // Both times are optional, so they are checked with ASSERT before being dereferenced
        // below.
        ASSERT_TRUE(entry.modified && entry.accessed);
        EXPECT_EQ(*entry.modified, want.modified);
        EXPECT_EQ(*entry.accessed, want.accessed);
        // Folders are expected to carry fixed values, one link and no sizes, whatever find prints
        // for them. The link counts and sizes in the oracle hold for the other types.
        if (entry.type == Type::Directory) {
            EXPECT_EQ(entry.linkCount, 1u);
            EXPECT_EQ(entry.allocSize, 0u);
            EXPECT_EQ(entry.dataSize, 0u);
        } else {
            EXPECT_EQ(entry.linkCount, want.links);
            // %b counts units of 512 bytes whatever the block size of the file system: 8 blocks
            // are 4096 bytes.
            EXPECT_EQ(entry.allocSize, want.blocks * 512);
            EXPECT_EQ(entry.dataSize, want.size);
        }
    }
    // The fixture's point: these really differ from the defaults.
    const auto byName = [&](const char *name) {
        // The result is dereferenced without comparing it with end(), so the name must be one the
        // fixture made.
        return *std::find_if(entries->begin(), entries->end(), [&](const auto &e) { return e.name == name; });
    };
    EXPECT_EQ(byName("hard").linkCount, 2u);
    EXPECT_EQ(byName("sparse").dataSize, 1ull << 30);
    EXPECT_LT(byName("sparse").allocSize, 1ull << 20);
    EXPECT_EQ(byName("new\nline").displayName(), QStringLiteral("new\nline"));
}

TEST(BulkDirectoryReader, EntryRemovedBeforeItsStatIsLeftOut)
{
    TempTree tree;
    for (const char *name : {"a", "victim", "b"})
        tree.file(QString::fromLatin1(name), "x");
    BulkDirectoryReader reader;
    int removed = 0;
    // The hook receives the open folder and the name about to be examined. Unlinking there puts
    // the removal exactly between listing and stat, a race that could not be hit reliably from
    // outside.
    reader.setBeforeStatHookForTesting([&](int dirFd, const char *name) {
        if (std::string_view(name) == "victim" && ::unlinkat(dirFd, name, 0) == 0)
            ++removed;
    });
    const auto entries = reader.entries(tree.path());
    ASSERT_TRUE(entries.has_value());
    // Shows that the victim had been listed and was still there when the hook ran, so its absence
    // below comes from the failed stat.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(namesIn(*entries), (std::set<std::string>{"a", "b"}));
}

TEST(BulkDirectoryReader, FolderLargerThanOneBufferIsReadWhole)
{
    TempTree tree;
    std::set<std::string> made;
    // ~140 bytes per record: 3000 of them need two getdents64 calls of 256 KiB.
    for (int i = 0; i < 3000; ++i) {
        // The name is 5 digits plus 115 letters, 120 bytes, within the usual limit of 255. With a
        // 19-byte header, the closing NUL and rounding up to 8, a record takes 144 bytes: 3000 of
        // them are 432,000 bytes, more than one buffer of 262,144 and less than two.
        const QString name = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')) + QString(115, QLatin1Char('n'));
        tree.file(name);
        made.insert(name.toStdString());
    }
    BulkDirectoryReader reader;
    const auto entries = reader.entries(tree.path());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(namesIn(*entries), made);
}

TEST(BulkDirectoryReader, FailuresToOpenOrReadAreReturned)
{
    TempTree tree;
    tree.dir(QStringLiteral("folder"));
    tree.file(QStringLiteral("file"), "x");
    tree.symlink(QStringLiteral("link"), QStringLiteral("folder"));

    struct Case {
        const char *name;
        QString path;
        BulkDirectoryReader::PathLink link;
        int code; // 0: opens
    };
    // The last two rows belong together. A lone surrogate has no UTF-8 form and must give EILSEQ,
    // rather than being swapped for U+FFFD and looked up under another name. A real U+FFFD encodes
    // normally, so its path is looked up and is simply not there.
    const Case cases[] = {
        {"missing", tree(QStringLiteral("missing")), BulkDirectoryReader::PathLink::Refuse, ENOENT},
        {"a file", tree(QStringLiteral("file")), BulkDirectoryReader::PathLink::Refuse, ENOTDIR},
        // O_DIRECTORY with O_NOFOLLOW answers a link with ENOTDIR.
        {"a link is refused", tree(QStringLiteral("link")), BulkDirectoryReader::PathLink::Refuse, ENOTDIR},
        {"a link may be followed", tree(QStringLiteral("link")), BulkDirectoryReader::PathLink::Follow, 0},
        {"a path that names no file", tree(QStringLiteral("f")) + QChar(0xD800), BulkDirectoryReader::PathLink::Refuse, EILSEQ},
        {"a valid U+FFFD is an ordinary character", tree(QStringLiteral("f\uFFFDlder")), BulkDirectoryReader::PathLink::Refuse, ENOENT},
    };
    BulkDirectoryReader reader;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = reader.read(c.path, [](const auto &) { return true; }, c.link);
        if (c.code == 0) {
            EXPECT_TRUE(result.has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), (BulkDirectoryReader::Error{Stage::Open, c.code}));
        }
    }

    // An open descriptor that is no folder fails at the read.
    const int fd = ::open(tree(QStringLiteral("file")).toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // This overload gets a descriptor that is already open, so the error carries Stage::Read. The
    // descriptor stays with the caller, who closes it before the assertions so that a failing one
    // cannot leak it.
    const auto result = reader.read(fd, [](const auto &) { return true; });
    ::close(fd);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (BulkDirectoryReader::Error{Stage::Read, ENOTDIR}));
}

TEST(BulkDirectoryReader, WalkStaysInTheTreeAndVisitsFoldersBeforeTheirContents)
{
    TempTree outside;
    // Reachable solely through the link "out". The expected sets hold "out" itself but not this
    // name.
    outside.file(QStringLiteral("secret.txt"), "s");
    TempTree tree;
    tree.file(QStringLiteral("a.txt"));
    tree.file(QStringLiteral(".h.txt"));
    // x.txt has no leading dot, so it drops out of the second case because its folder is skipped,
    // not because of its own name.
    tree.file(QStringLiteral(".hid/x.txt"));
    tree.file(QStringLiteral("d1/b.txt"));
    tree.file(QStringLiteral("d1/d2/c.txt"));
    tree.symlink(QStringLiteral("to-d1"), QStringLiteral("d1"));
    tree.symlink(QStringLiteral("out"), outside.path());

    struct Case {
        const char *name;
        bool skipHidden;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"all entries", false, {"a.txt", ".h.txt", ".hid", "x.txt", "d1", "b.txt", "d2", "c.txt", "to-d1", "out"}},
        {"no dot-entries", true, {"a.txt", "d1", "b.txt", "d2", "c.txt", "to-d1", "out"}},
    };
    BulkDirectoryReader reader;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> order;
        const auto result = reader.walk(tree.path(), {.skipHidden = c.skipHidden}, [&](const auto &entry) {
            order.push_back(entry.name);
            return true;
        });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), c.expected);
        EXPECT_EQ(order.size(), c.expected.size()); // nothing twice, nothing through a link
        // A name that was not visited gets the position past the end, so it compares as later than
        // all visited ones.
        const auto at = [&](const char *name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
        // a.txt and to-d1 lie in the root, b.txt in d1 and c.txt in d1/d2. The whole of a folder
        // is reported before anything from its sub-folders, wherever d1 stood in the listing.
        EXPECT_LT(at("a.txt"), at("b.txt"));
        EXPECT_LT(at("to-d1"), at("b.txt"));
        EXPECT_LT(at("b.txt"), at("c.txt"));
    }

    int visited = 0;
    // The callback returns true at the first entry (1 < 2) and false at the second. Stopping this
    // way counts as success, not as an error.
    const auto stopped = reader.walk(tree.path(), {}, [&](const auto &) { return ++visited < 2; });
    EXPECT_TRUE(stopped.has_value());
    EXPECT_EQ(visited, 2);

    const auto missing = reader.walk(tree(QStringLiteral("missing")), {}, [](const auto &) { return true; });
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), (BulkDirectoryReader::Error{Stage::Open, ENOENT}));
}

TEST(BulkDirectoryReader, TimesConvertToDatesAtMillisecondPrecision)
{
    using namespace std::chrono;
    // 1.500999999 s becomes 1500 ms: the rest is cut off, not rounded up to 1501.
    const BulkDirectoryReader::Time t(seconds(1) + nanoseconds(500'999'999));
    EXPECT_EQ(BulkDirectoryReader::toDateTime(t), QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC));
    // One nanosecond before the epoch becomes -1 ms, so times round down. A plain duration_cast
    // cuts towards zero and would give 0.
    const BulkDirectoryReader::Time before(-nanoseconds(1));
    EXPECT_EQ(BulkDirectoryReader::toDateTime(before), QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC));
    EXPECT_EQ(BulkDirectoryReader::fromDateTime(QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC)),
              BulkDirectoryReader::Time(milliseconds(1500)));
}

namespace {

// A tree `depth` folders deep: every level holds two folders and a file "f", and goes on in
// the folder the file system lists first, so that a walk leaves a sibling waiting at every
// level on its way down. Made with descriptors, since its paths run long. Returns the path,
// relative to the root, of the folder that goes on from the top.
std::string makeDeepTree(const QString &root, int depth)
{
    std::string top;
    int fd = ::open(root.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // ASSERT cannot be used in a function that returns a value, so failures are recorded with
    // EXPECT and the loop condition ends the work once fd is negative.
    EXPECT_GE(fd, 0);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        EXPECT_EQ(::mkdirat(fd, "a", 0755), 0);
        EXPECT_EQ(::mkdirat(fd, "b", 0755), 0);
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        EXPECT_GE(file, 0);
        ::close(file);
        std::string first;
        // closedir() also closes the descriptor the stream was made from. The stream gets a
        // duplicate, because fd is still needed to open the next level.
        DIR *listing = ::fdopendir(::dup(fd));
        while (const dirent *entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, "a") == 0 || std::strcmp(entry->d_name, "b") == 0) {
                first = entry->d_name;
                break;
            }
        }
        ::closedir(listing);
        if (level == 0)
            top = first;
        const int next = ::openat(fd, first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        // fd moves down one level at a time, so building takes a handful of descriptors at any
        // depth.
        fd = next;
        EXPECT_GE(fd, 0);
    }
    ::close(fd);
    return top;
}

// Counts one NUL for each entry below the root, which makes names with newlines harmless. The root
// itself is not counted.
qsizetype findCount(const QString &root)
{
    const auto found = wf::test::run(QStringLiteral("find"), {root, QStringLiteral("-xdev"), QStringLiteral("-mindepth"),
                                                             QStringLiteral("1"), QStringLiteral("-print0")});
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    return found.out.count('\0');
}

// Runs the walk helper below in a child whose descriptor limit is `limit`; returns its answer:
// "count N" or "error CODE".
QByteArray walkInChild(const QString &root, int limit, bool spendDescriptors)
{
    wf::test::ScopedEnvironment env;
    env.set("WF_WALK_ROOT", root);
    if (spendDescriptors)
        env.set("WF_WALK_SPEND_DESCRIPTORS", QStringLiteral("1"));
    // Giving the same number twice, as in --nofile=128:128, sets the soft and the hard limit, so
    // the child cannot simply raise its own. The filter alone would not run the helper: a
    // DISABLED_ test also needs the flag.
    const auto child = wf::test::run(
        QStringLiteral("prlimit"),
        {QStringLiteral("--nofile=%1:%1").arg(limit), QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=BulkDirectoryReaderHelper.DISABLED_WalkAndPrint")},
        120000);
    // The child's GoogleTest prints its own lines to the same output, hence the prefix. It is nine
    // characters long, so "WFRESULT count 3300" gives "count 3300".
    for (const QByteArray &line : child.out.split('\n')) {
        if (line.startsWith("WFRESULT "))
            return line.mid(9);
    }
    ADD_FAILURE() << "helper gave no result: " << child.err.toStdString();
    return {};
}

} // namespace

// The walk under a lowered descriptor limit needs its own process: the test binary runs this
// helper under prlimit and prints what the walk found.
TEST(BulkDirectoryReaderHelper, DISABLED_WalkAndPrint)
{
    std::vector<int> spent;
    if (qEnvironmentVariableIsSet("WF_WALK_SPEND_DESCRIPTORS")) {
        // Leaves one descriptor free: enough for the root, none for a sub-folder.
        for (int fd; (fd = ::dup(0)) >= 0;)
            spent.push_back(fd);
        // back() on an empty vector is undefined, so the helper stops here if not even one
        // duplicate could be made.
        ASSERT_FALSE(spent.empty());
        ::close(spent.back());
        spent.pop_back();
    }
    BulkDirectoryReader reader;
    qsizetype count = 0;
    const auto walked = reader.walk(qEnvironmentVariable("WF_WALK_ROOT"), {}, [&](const auto &) {
        ++count;
        return true;
    });
    for (const int fd : spent)
        ::close(fd);
    if (walked)
        printf("WFRESULT count %lld\n", static_cast<long long>(count));
    else
        printf("WFRESULT error %d\n", walked.error().code);
    fflush(stdout);
}

TEST(BulkDirectoryReader, DeepWalkNeverRunsOutOfDescriptors)
{
    if (wf::test::run(QStringLiteral("prlimit"), {QStringLiteral("--version")}).exitCode != 0)
        GTEST_SKIP() << "prlimit lowers the child's descriptor limit";
    TempTree tree;
    makeDeepTree(tree.path(), 1100);
    const qsizetype expected = findCount(tree.path());
    // Each level adds "a", "b" and "f". Checking the number first keeps an incomplete tree from
    // being taken for a correct count.
    ASSERT_EQ(expected, 3 * 1100);

    // Deeper than the usual desktop limit of 1,024 descriptors, and than a much lower one.
    for (const int limit : {1024, 128}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(walkInChild(tree.path(), limit, false), QByteArray("count " + QByteArray::number(expected)));
    }

    // A walk that cannot open a sub-folder for want of descriptors fails instead of passing it over.
    EXPECT_EQ(walkInChild(tree.path(), 1024, true), QByteArray("error " + QByteArray::number(EMFILE)));
}

TEST(BulkDirectoryReader, WalkFailsWhenAFolderItMustReopenWasReplaced)
{
    TempTree tree;
    // Absolute path of the root's child that leads down to the bottom. It is the folder both cases
    // rename.
    const std::string top = tree.path().toStdString() + '/' + makeDeepTree(tree.path(), 200);

    struct Case {
        const char *name;
        bool replace; // else only moved away
        int code;
    };
    // Both cases share one tree, so each must put it back before the next starts. Another folder
    // under the old name must be noticed as such and give ESTALE; no folder at all gives ENOENT.
    for (const Case c : {Case{"replaced by another folder", true, ESTALE}, Case{"moved away", false, ENOENT}}) {
        SCOPED_TRACE(c.name);
        BulkDirectoryReader reader;
        bool changed = false;
        // At the bottom, every folder near the top has long been closed; the walk must open them
        // again to enter their "b", and finds another folder (or none) in their place.
        const auto walked = reader.walkWithPaths(tree.path(), {}, [&](const std::string &folder, const auto &) {
            // The tree is 200 levels deep, so 190 slashes are met close to the bottom. The flag
            // makes the rename happen once, as later callbacks down there meet the same condition.
            if (!changed && std::count(folder.begin(), folder.end(), '/') >= 190) {
                changed = true;
                EXPECT_EQ(::rename(top.c_str(), (top + "-old").c_str()), 0);
                if (c.replace) {
                    EXPECT_EQ(::mkdir(top.c_str(), 0755), 0);
                }
            }
            return true;
        });
        // If the rename never took place, undoing it below would fail too, so the test ends here.
        ASSERT_TRUE(changed);
        ASSERT_FALSE(walked.has_value());
        EXPECT_EQ(walked.error().code, c.code);
        // Back as it was, for the next case.
        if (c.replace) {
            // rmdir() refuses a folder with contents, so this also confirms that nothing was put
            // into the replacement. It frees the name for the rename back.
            ASSERT_EQ(::rmdir(top.c_str()), 0);
        }
        ASSERT_EQ(::rename((top + "-old").c_str(), top.c_str()), 0);
    }
}

// Walking folders into the file-name index: the rows a walk makes (checked against find on a
// real tree, as another user too), mount points and nested roots, cancelling, progress, one
// folder's listing and the sample of folder rows.

#include "search/IndexCrawler.h"

#include "model/BulkDirectoryReader.h"
#include "platform/Paths.h"
#include "FindFacts.h"
#include "support/ChildTest.h"
#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

using namespace wf;
using namespace wf::test;
using Row = FileIndex::Row;

namespace {

// Creates the file or empties an existing one, then writes `contents`; the default writes zero
// bytes, which still satisfies the check. ASSERT macros need a void function and return from this
// helper alone, so after a failure the calling test runs on.
void writeFile(const QByteArray &path, const QByteArray &contents = {})
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    ::close(fd);
}

// The parent must exist already and the folder must not, since mkdir makes a single level and
// fails on an existing path. Callers therefore build from the top down.
void makeDir(const QByteArray &path, mode_t mode = 0755)
{
    ASSERT_EQ(::mkdir(path.constData(), mode), 0) << path.constData();
    ::chmod(path.constData(), mode); // past the umask
}

/// A tree of everything a walk must tell apart, about 2,100 entries, built with the kernel's
/// calls so that names that are not UTF-8 are made too.
void buildTree(const QByteArray &root)
{
    // 40 folders, each with 5 subfolders of 9 files, give 40 × (1 + 5 × 10) = 2,040 entries, which
    // alone carries the tree past the 2,000 that the comparison with find demands.
    for (int i = 0; i < 40; ++i) {
        const QByteArray folder = root + "/d" + QByteArray::number(i);
        makeDir(folder);
        for (int j = 0; j < 5; ++j) {
            const QByteArray sub = folder + "/sub" + QByteArray::number(j);
            makeDir(sub);
            // Sizes run from 0 for f0 to 56 for f8, so a size attached to the wrong name shows up
            // as a difference.
            for (int k = 0; k < 9; ++k)
                writeFile(sub + "/f" + QByteArray::number(k) + ".txt", QByteArray(k * 7, 'x'));
        }
    }
    makeDir(root + "/.hidden");
    writeFile(root + "/.hidden/inside");
    writeFile(root + "/.env", "A=1");
    // Both targets are relative to the link's own folder. One link leads to a real folder, which
    // the walk must not enter, and the other to nothing; lstat-like facts exist for both.
    ASSERT_EQ(::symlink("d0", (root + "/link-to-d0").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (root + "/dangling").constData()), 0);
    // Neither folder nor link, so findFacts and indexFacts both report the pipe as type f.
    ASSERT_EQ(::mkfifo((root + "/pipe").constData(), 0644), 0);
    // Two folders named build follow: this one gets package.json beside it, the one under notes
    // does not. The scope's rules are handed the sibling names, so the same folder name can be
    // judged differently in the two places.
    makeDir(root + "/web");
    makeDir(root + "/web/node_modules");
    writeFile(root + "/web/node_modules/left-pad.js");
    writeFile(root + "/web/package.json", "{}");
    makeDir(root + "/web/build");
    writeFile(root + "/web/build/bundle.js");
    makeDir(root + "/notes");
    makeDir(root + "/notes/build");
    writeFile(root + "/notes/build/plan.txt");
    writeFile(root + "/.DS_Store");
    // Mode 0700 shuts out other users, which the walk as another user depends on. The owner still
    // sees the file inside.
    makeDir(root + "/closed", 0700);
    writeFile(root + "/closed/secret", "s");
    // The first two names look alike but differ in bytes: one has a single accented character (5
    // bytes in all), the other an e with a combining accent (6 bytes). The third is not valid
    // UTF-8. Each file holds its own name, so its size tells which one a row describes.
    for (const QByteArray &name : {QString(QStringLiteral("caf\u00e9")).toUtf8(), QString(QStringLiteral("cafe\u0301")).toUtf8(),
                                  QByteArray("x-\xE9")})
        writeFile(root + '/' + name, name);
    // Times from before the epoch's first second and far ahead, whole and not.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 999'999'999}};
    ::utimensat(AT_FDCWD, (root + "/d1/sub1/f1.txt").constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Walks with no cancel check and no progress callback, so the 0.4 second report interval has
// nothing to call. The tests of cancelling and progress call IndexCrawler::walk themselves.
FileIndex walk(const QStringList &roots, int threads = 2, bool everything = false)
{
    return IndexCrawler::walk(IndexScope{roots, everything}, threads, {}, 0.4, {});
}

/// Removes a tree holding names that are not UTF-8, which QTemporaryDir cannot name.
auto removeAtEnd(const QString &path)
{
    // The path is captured by value, so the guard does not depend on the caller's string. The
    // result must be kept in a named variable: a discarded guard would run rm at once.
    return qScopeGuard([path] { run(QStringLiteral("rm"), {QStringLiteral("-rf"), path}); });
}

/// Every folder row has a chain that only holds its own children, newest first.
void expectConsistentChains(const FileIndex &index)
{
    // Row numbers grow as rows are added, so newest first means descending. A chain 9, 5, 2 read
    // backwards is 2, 5, 9, which is what is_sorted accepts.
    for (auto it = index.firstChild.cbegin(); it != index.firstChild.cend(); ++it) {
        const QList<Row> children = index.children(it.key());
        EXPECT_TRUE(std::is_sorted(children.rbegin(), children.rend()));
        for (const Row child : children)
            EXPECT_EQ(index.parents[child], it.key());
    }
}

} // namespace

// Compares the index with find for both scope settings and three thread counts. The tree is built
// once and left unchanged, so one find listing per setting serves all three walks.
TEST(IndexCrawler, AWalkHoldsWhatFindSees)
{
    TempTree tree;
    const QString rootPath = platform::canonicalPath(tree(QStringLiteral("root")));
    const QByteArray root = platform::nativePath(rootPath).value();
    // Declared after `tree`, so it is destroyed first: the names QTemporaryDir cannot handle are
    // gone by the time the temporary folder itself is removed.
    const auto cleanup = removeAtEnd(rootPath);
    makeDir(root);
    buildTree(root);

    for (const bool everything : {false, true}) {
        const std::set<Fact> expected = findFacts(root, everything);
        // Without this, a find that failed and an index that came out empty would agree with each
        // other and pass.
        ASSERT_GT(expected.size(), 2000u);
        std::optional<std::set<Fact>> first;
        for (const int threads : {1, 2, 8}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, everything " << everything);
            const FileIndex index = walk({rootPath}, threads, everything);
            const std::set<Fact> facts = indexFacts(index);
            expectSameFacts(facts, expected);
            expectConsistentChains(index);
            if (first) {
                EXPECT_EQ(facts, *first) << "every thread count gives the same rows";
            }
            // Replaced after each walk, so 2 threads are compared with 1, and 8 with 2. Equality
            // carries over, which makes all three the same.
            first = facts;
            const quint8 link = quint8(index.flags[*index.row(rootPath + QStringLiteral("/link-to-d0"))]);
            // The link's target is a folder, yet the directory bit must stay clear: the row
            // describes the link itself, and having no children shows that it was not followed.
            EXPECT_EQ(link & (FileIndex::symlink | FileIndex::directory), FileIndex::symlink);
            EXPECT_TRUE(index.children(*index.row(rootPath + QStringLiteral("/link-to-d0"))).isEmpty());
            // The row of web/build, which has package.json beside it. It is marked as skipped
            // under the normal rules and loses that mark when everything is included.
            const Row web = *index.row(rootPath + QStringLiteral("/web/build"));
            EXPECT_EQ(bool(quint8(index.flags[web]) & FileIndex::skipped), !everything);
            // Allows spare capacity of one sixteenth: 32,000 bytes of folded names may occupy at
            // most 34,000.
            EXPECT_LE(index.folded.capacity(), index.folded.size() + index.folded.size() / 16) << "trimmed";
        }
    }
}

// Disabled so that an ordinary run passes it over. AFolderAnotherUserCannotReadKeepsItsRow starts
// it in a child process under another user and passes the tree through WF_CRAWL_ROOT.
TEST(IndexCrawlerHelper, DISABLED_WalkAsThisUser)
{
    const QString rootPath = qEnvironmentVariable("WF_CRAWL_ROOT");
    const QByteArray root = platform::nativePath(rootPath).value();
    ASSERT_NE(::access((root + "/closed").constData(), R_OK), 0) << "runs as a user who may not read the closed folder";
    const FileIndex index = walk({rootPath}, 4);
    // find runs as the same user here, so it too lists the closed folder without its contents, and
    // the two sets can still be equal.
    expectSameFacts(indexFacts(index), findFacts(root, false));
    const std::optional<Row> closed = index.row(rootPath + QStringLiteral("/closed"));
    ASSERT_TRUE(closed);
    EXPECT_TRUE(index.children(*closed).isEmpty());
    EXPECT_EQ(quint8(index.flags[*closed]), FileIndex::directory) << "no mark: the folder is simply unread";
}

// Builds the tree as the current user, then has this test program run the disabled helper as
// another user on it. Skipped where the runner gives a reason why it cannot do so.
TEST(IndexCrawler, AFolderAnotherUserCannotReadKeepsItsRow)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString rootPath = nobody.folder() + QStringLiteral("/tree");
    const QByteArray root = platform::nativePath(rootPath).value();
    const auto cleanup = removeAtEnd(rootPath);
    makeDir(root);
    buildTree(root);
    const ProcessResult child =
        nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=IndexCrawlerHelper.DISABLED_WalkAsThisUser")},
                       {{QStringLiteral("WF_CRAWL_ROOT"), rootPath}});
    EXPECT_EQ(child.exitCode, 0) << child.out.constData() << child.err.constData();
    // The exit code is not enough: by default GoogleTest also returns 0 when the filter matches no
    // test, for instance after the helper is renamed.
    EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.constData();
}

// Needs the right to mount, so it is disabled here and started by
// IndexCrawler.AnotherVolumeInsideARoot with private mounts.
TEST(IndexCrawlerChild, DISABLED_AnotherVolumeInsideARoot)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    const QString point = tree.dir(QStringLiteral("usb"));
    tree.file(QStringLiteral("outside.txt"));
    ASSERT_TRUE(mountTmpfs(point, QStringLiteral("size=1m")));
    // Runs before `tree` is destroyed, because it is declared later; a folder that is still a
    // mount point could not be removed.
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {point}); });
    // Written after the mount, so the file lies on the other volume and not in the folder beneath
    // it.
    writeFile(platform::nativePath(point).value() + "/on-the-stick.txt", "x");

    const FileIndex outer = walk({root});
    const std::optional<Row> row = outer.row(point);
    ASSERT_TRUE(row);
    EXPECT_EQ(quint8(outer.flags[*row]), FileIndex::directory | FileIndex::skipped)
        << "a mount point is kept, marked, and not entered";
    EXPECT_TRUE(outer.children(*row).isEmpty());
    EXPECT_TRUE(outer.row(root + QStringLiteral("/outside.txt")));

    const FileIndex own = walk({point});
    EXPECT_TRUE(own.row(point + QStringLiteral("/on-the-stick.txt"))) << "as a root of its own it is walked";
}

TEST(IndexCrawler, AnotherVolumeInsideARoot)
{
    // A non-empty answer is the reason the private mounts were refused, and the test is then
    // skipped and not failed.
    const QString refused = runWithPrivateMounts(QStringLiteral("IndexCrawlerChild.DISABLED_AnotherVolumeInsideARoot"));
    if (!refused.isEmpty())
        GTEST_SKIP() << qPrintable(refused);
}

TEST(IndexCrawler, EdgesOfTheScope)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    tree.file(QStringLiteral("inner/deep/a.txt"));
    tree.file(QStringLiteral("inner/b.txt"));
    tree.file(QStringLiteral("c.txt"));

    // Nested roots: the inner tree is walked once, by its own root.
    const QString inner = root + QStringLiteral("/inner");
    const FileIndex nested = walk({root, inner});
    ASSERT_EQ(nested.roots.size(), 2);
    int copies = 0;
    // Scans all rows by name, since a lookup by path gives one row at most and would hide a second
    // copy.
    for (Row row = 0; row < nested.count(); ++row)
        copies += nested.name(row) == QStringLiteral("a.txt") ? 1 : 0;
    EXPECT_EQ(copies, 1);
    // The inner folder has two rows: a child of the outer root, and a root of its own. Asking for
    // the child by name under roots[0] picks the first, which must be marked as skipped so that
    // its contents are not indexed twice.
    const Row innerRow = *nested.child(QStringLiteral("inner"), nested.roots[0]);
    EXPECT_EQ(quint8(nested.flags[innerRow]), FileIndex::directory | FileIndex::skipped);
    EXPECT_EQ(nested.path(*nested.row(inner + QStringLiteral("/deep/a.txt"))), inner + QStringLiteral("/deep/a.txt"));

    // Roots that are missing or not folders get no row.
    const FileIndex odd = walk({root + QStringLiteral("/missing"), root + QStringLiteral("/c.txt"), inner});
    ASSERT_EQ(odd.roots.size(), 1);
    // A root's row is named by its whole path, where other rows hold just their last component.
    EXPECT_EQ(odd.name(odd.roots[0]), inner);
    EXPECT_EQ(walk({root + QStringLiteral("/missing")}).count(), 0u);
    EXPECT_EQ(walk({}).count(), 0u);
}

// Lists one folder directly and walks it too, then compares the orders. This relies on the folder
// staying unchanged between the two readings.
TEST(IndexCrawler, AListingKeepsTheFileSystemsOrder)
{
    TempTree tree;
    const QByteArray folder = platform::nativePath(platform::canonicalPath(tree.dir(QStringLiteral("many")))).value();
    for (int i = 0; i < 10'000; ++i)
        writeFile(folder + "/file-" + QByteArray::number(i));
    BulkDirectoryReader reader;
    const std::optional<std::vector<IndexCrawler::Listed>> listed = IndexCrawler::list(folder, false, reader);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 10'000u);

    const FileIndex index = walk({platform::pathFromNative(folder)}, 1);
    const QList<Row> chain = index.children(index.roots.first());
    ASSERT_EQ(chain.size(), 10'000);
    for (qsizetype i = 0; i < chain.size(); ++i) {
        // With 10,000 entries chain[0] is matched with listed[9999] and chain[9999] with
        // listed[0]. Names are compared as bytes, without sorting, so any reordering in the walk
        // fails.
        ASSERT_EQ(index.nameBytes(chain[i]).toStdString(), (*listed)[listed->size() - 1 - std::size_t(i)].name)
            << "the chain runs from the last listed to the first, at " << i;
    }
    // Failure is an empty optional and not an empty list, so a caller can tell it apart from a
    // successful listing.
    EXPECT_FALSE(IndexCrawler::list(folder + "/file-1", false, reader)) << "not a folder";
    EXPECT_FALSE(IndexCrawler::list(folder + "/missing", false, reader));
}

TEST(IndexCrawler, ListedEntriesCarryTheirFacts)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("f")));
    tree.file(QStringLiteral("f/seven"), "1234567");
    tree.dir(QStringLiteral("f/sub"));
    tree.file(QStringLiteral("f/.DS_Store"));
    const QByteArray seven = platform::nativePath(folder + QStringLiteral("/seven")).value();
    // Just short of the next second: the expected time is 1'234'567'890, so a time rounded to the
    // nearest second, 1'234'567'891, would fail.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'234'567'890, 999'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, seven.constData(), times, 0), 0);
    struct stat status {};
    ::stat(seven.constData(), &status);

    BulkDirectoryReader reader;
    const auto listed = IndexCrawler::list(folder, {folder}, false, reader);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u) << "junk has no row";
    for (const IndexCrawler::Listed &entry : *listed) {
        if (entry.name == "seven") {
            // Compares name, flags, size, whole-second time and device in one go; a plain file has
            // flags 0.
            EXPECT_EQ(entry, (IndexCrawler::Listed{"seven", 0, 7, 1'234'567'890, quint64(status.st_dev)}));
        } else {
            EXPECT_EQ(entry.name, "sub");
            EXPECT_EQ(entry.flags, FileIndex::directory);
            // Folders report size 0 whatever the file system says, and findFacts sets the same for
            // its d lines.
            EXPECT_EQ(entry.size, 0);
        }
    }
}

// An interval of 0 lets the first report come as soon as the root has been listed, and that report
// cancels the walk. One thread keeps other folders from being listed meanwhile.
TEST(IndexCrawler, CancellingKeepsWhatWasListed)
{
    TempTree tree;
    for (int i = 0; i < 20; ++i)
        tree.file(QStringLiteral("d%1/e/f.txt").arg(i));
    const QString root = platform::canonicalPath(tree.path());
    std::atomic<bool> cancel = false;
    int reports = 0;
    const FileIndex index = IndexCrawler::walk(
        IndexScope{{root}, false}, 1, [&] { return cancel.load(); }, 0,
        [&](const FileIndex &) {
            ++reports;
            cancel = true;
        });
    EXPECT_EQ(reports, 1) << "no report once cancelled";
    // The full walk has 61 rows: the root and, for each of 20 folders, the folder, its e and the
    // file.
    EXPECT_LT(index.count(), walk({root}).count());
    int childless = 0;
    for (int i = 0; i < 20; ++i) {
        const std::optional<Row> folder = index.row(root + QStringLiteral("/d%1").arg(i));
        ASSERT_TRUE(folder) << "the root's listing was added";
        childless += index.children(*folder).isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(childless, 20) << "folders never listed have no children";
}

TEST(IndexCrawler, ProgressComesAtMostEveryInterval)
{
    TempTree tree;
    for (int i = 0; i < 12; ++i)
        tree.file(QStringLiteral("d%1/f.txt").arg(i));
    const QString root = platform::canonicalPath(tree.path());
    // The delay makes the walk outlast the interval: the root takes 80 ms, then 12 folders on 2
    // threads take about 480 ms, some 560 ms against 300.
    IndexCrawler::setBeforeListHookForTesting([](const QByteArray &) { std::this_thread::sleep_for(std::chrono::milliseconds(80)); });
    // The hook is not tied to one walk, so it must be cleared even when an ASSERT leaves the test
    // early, or later tests would be slowed.
    const auto unhook = qScopeGuard([] { IndexCrawler::setBeforeListHookForTesting({}); });

    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> reports; // start and end of each
    const auto started = Clock::now();
    std::atomic<bool> returned = false;
    std::atomic<bool> lateReport = false;
    const FileIndex index = IndexCrawler::walk(IndexScope{{root}, false}, 2, {}, 0.3, [&](const FileIndex &snapshot) {
        const auto begin = Clock::now();
        lateReport = lateReport || returned;
        EXPECT_GT(snapshot.count(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The callback runs during a walk with two threads, so the list is guarded. The end time
        // is taken after the sleep and marks when the report was finished.
        std::lock_guard guard(lock);
        reports.emplace_back(begin, Clock::now());
    });
    returned = true;
    ASSERT_FALSE(reports.empty()) << "13 folders at 80 ms each take longer than one interval";
    EXPECT_GE(reports.front().first - started, std::chrono::milliseconds(300));
    // The interval counts from the end of one report to the start of the next: after a report from
    // 320 to 340 ms, the next may not start before 640 ms.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first - reports[i - 1].second, std::chrono::milliseconds(300)) << "report " << i;
    EXPECT_FALSE(lateReport);
    // The root, 12 folders and 12 files: reporting along the way must not lose or repeat rows.
    EXPECT_EQ(index.count(), 25u);

    // Cleared before the second walk so that it runs at full speed; the guard clearing it again at
    // the end does no harm.
    IndexCrawler::setBeforeListHookForTesting({});
    int quick = 0;
    IndexCrawler::walk(IndexScope{{root}, false}, 2, {}, 3600, [&](const FileIndex &) { ++quick; });
    EXPECT_EQ(quick, 0) << "a walk shorter than the interval reports nothing";
}

TEST(IndexCrawler, Sample)
{
    QList<IndexRow> rows;
    for (int i = 0; i < 30; ++i)
        rows.append({QStringLiteral("/r/folder%1").arg(i), true, 0, 1000 + i});
    // Its time is later than any folder's, so it would come first if files were eligible.
    rows.append({QStringLiteral("/r/file.txt"), false, 0, 9999});
    FileIndex index = buildIndex({QStringLiteral("/r")}, rows);
    index.flags[*index.row(QStringLiteral("/r/folder29"))] |= char(FileIndex::skipped);
    index.remove(*index.row(QStringLiteral("/r/folder28")));

    // Sorted, because the test fixes which rows are sampled and not the order they come in.
    const auto times = [&](const QList<Row> &sample) {
        QList<qint64> list;
        for (const Row row : sample)
            list.append(index.modified[row]);
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_TRUE(IndexCrawler::sample(index, 0, 0).isEmpty());
    // Folder times run from 1000 to 1029. With 1029 skipped and 1028 removed, the three newest
    // left are 1027, 1026 and 1025.
    EXPECT_EQ(times(IndexCrawler::sample(index, 3, 0)), (QList<qint64>{1025, 1026, 1027}))
        << "the most recent walked, live folders; files, skipped and removed rows are not eligible";
    EXPECT_EQ(IndexCrawler::sample(index, 0, 100).size(), 28) << "fewer eligible than asked: all of them";
    const QList<Row> some = IndexCrawler::sample(index, 4, 5);
    // The 4 most recent and the 5 others may overlap: 5 rows if all the recent ones are among the
    // others, 9 if none are.
    EXPECT_GE(some.size(), 5);
    EXPECT_LE(some.size(), 9);
    EXPECT_EQ(IndexCrawler::sample(index, 4, 5), some) << "the same index, the same rows";
    EXPECT_FALSE(some.contains(index.roots.first()));
}

TEST(IndexCrawler, AMountPointThatMayHangIsNeverLookedAt)
{
    TempTree tree;
    const QByteArray folder = platform::nativePath(platform::canonicalPath(tree.dir(QStringLiteral("home")))).value();
    tree.file(QStringLiteral("home/nas/inside.txt"));
    tree.file(QStringLiteral("home/local.txt"), "abc");
    BulkDirectoryReader reader;
    // Here nas is an ordinary folder on the same device. The placeholder device and the zero time
    // below can therefore come only from the list of paths to leave alone, not from looking at the
    // folder.
    const auto listed = IndexCrawler::list(folder, false, reader, {folder + "/nas"});
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    for (const IndexCrawler::Listed &entry : *listed) {
        if (entry.name == "nas") {
            EXPECT_EQ(entry.flags, FileIndex::directory);
            EXPECT_EQ(entry.device, ~quint64(0)) << "another device: the walk keeps it as a skipped row";
            EXPECT_EQ(entry.modified, 0);
        } else {
            EXPECT_EQ(entry.name, "local.txt");
            EXPECT_EQ(entry.size, 3);
            EXPECT_GT(entry.modified, 0);
        }
    }
}

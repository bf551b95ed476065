// The disk scanner against `du` on real trees: totals, hard links, sparse files, other mounts,
// folders it may not read, its events, cancelling and its worker threads.

#include "diskspace/DiskScanner.h"

#include "platform/Paths.h"
#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

using namespace wf;
using namespace wf::test;

namespace {

struct Outcome {
    QList<DiskScanner::Progress> progress;
    std::shared_ptr<DiskScanResult> result;
    int finishedCount = 0;
    bool progressAfterFinished = false;
};

// Connects to a scan's events; the outcome fills in as they arrive.
void listen(DiskScan *scan, Outcome &out)
{
    QObject::connect(scan, &DiskScan::progress, scan, [&out](const DiskScanner::Progress &progress) {
        out.progressAfterFinished = out.progressAfterFinished || out.finishedCount > 0;
        out.progress << progress;
    });
    QObject::connect(scan, &DiskScan::finished, scan, [&out](const std::shared_ptr<DiskScanResult> &result) {
        out.result = result;
        ++out.finishedCount;
    });
}

Outcome scanned(const QString &root, const QSet<QString> &excluding = {}, int workers = 4)
{
    Outcome out;
    const std::unique_ptr<DiskScan> scan = DiskScanner::scan(QUrl::fromLocalFile(root), excluding, workers);
    listen(scan.get(), out);
    EXPECT_TRUE(waitUntil([&] { return out.result != nullptr; }, 120000));
    return out;
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// `du` with the given options over `root`, NUL-separated: byte counts by path.
std::map<QByteArray, qint64> du(const QString &root, const QStringList &options)
{
    const ProcessResult result = run(QStringLiteral("du"), QStringList{QStringLiteral("-x0B1")} + options + QStringList{root}, 120000);
    std::map<QByteArray, qint64> out;
    for (const QByteArray &line : result.out.split('\0')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            out[line.mid(tab + 1)] = line.left(tab).toLongLong();
    }
    return out;
}

qint64 duTotal(const QString &root, bool apparent)
{
    QStringList options{QStringLiteral("-s")};
    if (apparent)
        options << QStringLiteral("--apparent-size");
    const std::map<QByteArray, qint64> lines = du(root, options);
    return lines.empty() ? -1 : lines.begin()->second;
}

// Writes a file whose name holds any bytes.
void writeRaw(const QByteArray &path, qsizetype size = 0)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    const QByteArray bytes(size, 'x');
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

bool shell(const QString &command)
{
    return run(QStringLiteral("sh"), {QStringLiteral("-c"), command}).exitCode == 0;
}

QString quoted(const QString &path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}

// One line per node: everything a scan decides about it.
QStringList dump(const DiskNode *root)
{
    QStringList lines;
    std::vector<const DiskNode *> pending{root};
    while (!pending.empty()) {
        const DiskNode *node = pending.back();
        pending.pop_back();
        lines << QStringLiteral("%1 %2 %3 %4 %5").arg(node->path()).arg(node->size).arg(node->apparentSize).arg(node->fileCount).arg(node->unreadable);
        for (const DiskNode *child : node->children)
            pending.push_back(child);
    }
    lines.sort();
    return lines;
}

class DiskScannerTest : public ::testing::Test
{
protected:
    void TearDown() override { DiskScanner::setBeforeFolderHookForTesting({}); }
    TempTree tree;
};

} // namespace

TEST_F(DiskScannerTest, TotalsEqualDuOnEveryKindOfEntry)
{
    struct Fixture {
        const char *what;
        std::function<void(const QString &root)> make;
        bool hardLinks = false;
        std::function<void(const DiskNode *root)> check;
    };
    const QList<Fixture> fixtures{
        {"a nested tree of a few hundred files",
         [](const QString &root) {
             for (int a = 0; a < 5; ++a) {
                 for (int b = 0; b < 4; ++b) {
                     const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(a).arg(b);
                     QDir().mkpath(folder);
                     for (int f = 0; f < 15; ++f)
                         writeRaw(QStringLiteral("%1/f%2").arg(folder).arg(f).toUtf8(), (a * 7919 + b * 104729 + f * 1299709) % 20000);
                 }
             }
         },
         false,
         [](const DiskNode *root) {
             EXPECT_EQ(root->fileCount, 300);
             EXPECT_EQ(root->children.size(), 5u);
         }},
        {"allocations around the threshold",
         [](const QString &root) {
             // 4 KiB blocks: 244 blocks is the most below 1,000,000 bytes, 245 the first above.
             ASSERT_TRUE(shell(QStringLiteral("fallocate -l 999424 %1 && fallocate -l 1003520 %2")
                                   .arg(quoted(root + QStringLiteral("/below")), quoted(root + QStringLiteral("/above")))));
         },
         false,
         [](const DiskNode *root) {
             ASSERT_EQ(root->children.size(), 1u) << "only the large one gets a node";
             EXPECT_EQ(root->children[0]->name, "above");
             EXPECT_EQ(root->looseCount, 1);
         }},
        {"a sparse file",
         [](const QString &root) { ASSERT_TRUE(shell(QStringLiteral("truncate -s 10G %1").arg(quoted(root + QStringLiteral("/sparse"))))); },
         false,
         [](const DiskNode *root) {
             EXPECT_TRUE(root->children.empty());
             EXPECT_GE(root->apparentSize, 10LL * 1024 * 1024 * 1024);
         }},
        {"three hard links in three folders",
         [](const QString &root) {
             for (const char *folder : {"/a", "/b", "/c"})
                 QDir().mkpath(root + QLatin1String(folder));
             writeRaw((root + QStringLiteral("/a/linked")).toUtf8(), 2000000);
             ASSERT_EQ(::link((root + QStringLiteral("/a/linked")).toUtf8().constData(), (root + QStringLiteral("/b/linked")).toUtf8().constData()), 0);
             ASSERT_EQ(::link((root + QStringLiteral("/a/linked")).toUtf8().constData(), (root + QStringLiteral("/c/linked")).toUtf8().constData()), 0);
         },
         true,
         [](const DiskNode *root) {
             EXPECT_EQ(root->fileCount, 3) << "every link is an item";
             int nodes = 0;
             qint64 looseLinks = 0;
             for (const DiskNode *folder : root->children) {
                 nodes += int(folder->children.size());
                 looseLinks += folder->looseCount;
             }
             EXPECT_EQ(nodes, 1) << "the file's bytes count once";
             EXPECT_EQ(looseLinks, 2) << "the other links are loose files of 0 bytes";
         }},
        {"a link to a large file outside the tree",
         [this](const QString &root) {
             const QString outside = tree(QStringLiteral("outside-big"));
             writeRaw(outside.toUtf8(), 3000000);
             ASSERT_EQ(::symlink(outside.toUtf8().constData(), (root + QStringLiteral("/link")).toUtf8().constData()), 0);
         },
         false,
         [](const DiskNode *root) {
             EXPECT_TRUE(root->children.empty());
             EXPECT_LT(root->size, 1000000);
         }},
        {"a FIFO",
         [](const QString &root) { ASSERT_EQ(::mkfifo((root + QStringLiteral("/fifo")).toUtf8().constData(), 0644), 0); },
         false,
         [](const DiskNode *root) { EXPECT_EQ(root->fileCount, 1); }},
        {"an empty folder",
         [](const QString &root) { QDir().mkpath(root + QStringLiteral("/empty")); },
         false,
         [](const DiskNode *root) {
             ASSERT_EQ(root->children.size(), 1u);
             const DiskNode *empty = root->children[0];
             EXPECT_TRUE(empty->children.empty());
             EXPECT_EQ(empty->fileCount, 0);
             EXPECT_GT(empty->size, 0) << "its own blocks";
         }},
        {"names with a space, a newline and a byte that is no UTF-8",
         [](const QString &root) {
             const QByteArray folder = root.toUtf8() + QByteArray("/caf\xE9 new\nline");
             ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
             writeRaw(folder + "/big \xE9", 1500000);
         },
         false,
         [](const DiskNode *root) {
             ASSERT_EQ(root->children.size(), 1u);
             ASSERT_EQ(root->children[0]->children.size(), 1u);
             for (const DiskNode *node : {root->children[0], root->children[0]->children[0]}) {
                 const std::optional<QByteArray> back = platform::nativePath(platform::localPathOrEmpty(node->url()));
                 ASSERT_TRUE(back);
                 struct stat status {};
                 EXPECT_EQ(::lstat(back->constData(), &status), 0) << back->constData();
             }
         }},
    };
    for (const Fixture &fixture : fixtures) {
        SCOPED_TRACE(fixture.what);
        const QString root = tree.dir(QString::fromLatin1(fixture.what).replace(u' ', u'-'));
        fixture.make(root);
        if (::testing::Test::HasFatalFailure())
            continue;
        const Outcome out = scanned(root);
        ASSERT_TRUE(out.result);
        const DiskNode *node = out.result->root;
        EXPECT_EQ(node->size, duTotal(root, false));
        EXPECT_EQ(node->apparentSize, duTotal(root, true));
        EXPECT_TRUE(node->checkInvariants());
        EXPECT_EQ(out.result->skippedCount, 0);
        fixture.check(node);
        const auto removeRoot = qScopeGuard([&] {
            // Names that are no UTF-8 are beyond QTemporaryDir's clean-up.
            run(QStringLiteral("rm"), {QStringLiteral("-rf"), root});
        });
        if (fixture.hardLinks)
            continue;
        // Every folder's line of du, too.
        for (const bool apparent : {false, true}) {
            const std::map<QByteArray, qint64> lines = du(root, apparent ? QStringList{QStringLiteral("--apparent-size")} : QStringList{});
            ASSERT_FALSE(lines.empty());
            for (const auto &[path, bytes] : lines) {
                DiskNode *folder = out.result->root->node(platform::fileUrl(platform::pathFromNative(path)));
                ASSERT_TRUE(folder) << path.constData();
                EXPECT_EQ(apparent ? folder->apparentSize : folder->size, bytes) << path.constData();
            }
        }
    }
}

TEST_F(DiskScannerTest, ExclusionsAndRootsThatCannotBeScanned)
{
    const QString root = tree.dir(QStringLiteral("root"));
    tree.file(QStringLiteral("root/kept/a"), QByteArray(5000, 'a'));
    tree.file(QStringLiteral("root/left out/b"), QByteArray(50000, 'b'));
    const QString excluded = tree(QStringLiteral("root/left out"));
    const Outcome out = scanned(root, {excluded});
    ASSERT_TRUE(out.result);
    DiskNode *skipped = out.result->root->node(QUrl::fromLocalFile(excluded));
    ASSERT_TRUE(skipped);
    EXPECT_TRUE(skipped->unreadable);
    EXPECT_EQ(skipped->size, duTotal(excluded, false) - duTotal(excluded + QStringLiteral("/b"), false)) << "only its own blocks";
    EXPECT_EQ(out.result->skipped, QList<QUrl>{QUrl::fromLocalFile(excluded)});
    EXPECT_EQ(out.result->skippedCount, 1);

    // More than 200 skipped folders: the first 200 are named, all are counted.
    QSet<QString> many;
    for (int i = 0; i < 250; ++i)
        many.insert(tree.dir(QStringLiteral("many/%1").arg(i)));
    const Outcome crowded = scanned(tree(QStringLiteral("many")), many);
    ASSERT_TRUE(crowded.result);
    EXPECT_EQ(crowded.result->skipped.size(), 200);
    EXPECT_EQ(crowded.result->skippedCount, 250);

    tree.file(QStringLiteral("a file"), "x");
    tree.symlink(QStringLiteral("a link"), root);
    for (const QString &bad : {tree(QStringLiteral("missing")), tree(QStringLiteral("a file")), tree(QStringLiteral("a link"))}) {
        SCOPED_TRACE(bad.toStdString());
        const int threads = threadCount();
        Outcome early;
        const std::unique_ptr<DiskScan> scan = DiskScanner::scan(QUrl::fromLocalFile(bad), {}, 4);
        EXPECT_EQ(threadCount(), threads) << "no thread is started";
        listen(scan.get(), early);
        ASSERT_TRUE(waitUntil([&] { return early.result != nullptr; }, 30000));
        EXPECT_TRUE(early.progress.isEmpty());
        EXPECT_TRUE(early.result->root->unreadable);
        EXPECT_EQ(early.result->skipped, QList<QUrl>{QUrl::fromLocalFile(bad)});
        EXPECT_EQ(early.result->skippedCount, 1);
        EXPECT_EQ(early.result->duration, 0);
    }
}

TEST_F(DiskScannerTest, ProgressComesInOrderOffTheGuiThreadThenOneFinished)
{
    for (int i = 0; i < 12; ++i)
        tree.file(QStringLiteral("slow/%1/f").arg(i), QByteArray(3000, 'f'));
    std::mutex mutex;
    std::set<QThread *> readers;
    DiskScanner::setBeforeFolderHookForTesting([&](const QString &) {
        {
            const std::lock_guard lock(mutex);
            readers.insert(QThread::currentThread());
        }
        QThread::msleep(50);
    });
    const Outcome out = scanned(tree(QStringLiteral("slow")), {}, 2);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.finishedCount, 1);
    EXPECT_FALSE(out.progressAfterFinished);
    ASSERT_GE(out.progress.size(), 2) << "at least one tick and the last progress";
    // Ticks are 0.15 s apart, never bunched: no more of them than the scan had time for.
    EXPECT_LE(out.progress.size(), int(out.result->duration / 0.15) + 2);
    for (qsizetype i = 1; i < out.progress.size(); ++i)
        EXPECT_GE(out.progress[i].bytes, out.progress[i - 1].bytes);
    EXPECT_EQ(out.progress.last().bytes, out.result->root->size);
    EXPECT_EQ(out.progress.last().byTopLevel.size(), 12);
    EXPECT_FALSE(readers.contains(QThread::currentThread()));
    EXPECT_FALSE(readers.empty());
}

TEST_F(DiskScannerTest, ACancelledScanStillFinishesWithATidyTree)
{
    for (int i = 0; i < 20; ++i)
        tree.file(QStringLiteral("held/%1/%2/f").arg(i).arg(i), QByteArray(2000000, 'f'));
    QSemaphore gate;
    std::atomic<int> waiting = 0;
    std::atomic<bool> open = false;
    DiskScanner::setBeforeFolderHookForTesting([&](const QString &path) {
        if (open || path == tree(QStringLiteral("held")))
            return;
        ++waiting;
        gate.acquire();
    });
    {
        Outcome out;
        const std::unique_ptr<DiskScan> scan = DiskScanner::scan(QUrl::fromLocalFile(tree(QStringLiteral("held"))), {}, 4);
        listen(scan.get(), out);
        ASSERT_TRUE(waitUntil([&] { return waiting >= 1; }, 30000));
        scan->cancel();
        open = true;
        gate.release(1000);
        ASSERT_TRUE(waitUntil([&] { return out.result != nullptr; }, 60000));
        EXPECT_EQ(out.finishedCount, 1);
        EXPECT_TRUE(out.result->root->checkInvariants());
        EXPECT_LT(out.result->root->fileCount, 20) << "the scan stopped early";
    }

    // Destroying the handle instead: nothing arrives, and the threads leave on their own.
    open = false;
    waiting = 0;
    const int threads = threadCount();
    bool heard = false;
    {
        std::unique_ptr<DiskScan> scan = DiskScanner::scan(QUrl::fromLocalFile(tree(QStringLiteral("held"))), {}, 4);
        QObject::connect(scan.get(), &DiskScan::finished, [&] { heard = true; });
        ASSERT_TRUE(waitUntil([&] { return waiting >= 1; }, 30000));
        scan.reset();
    }
    open = true;
    gate.release(1000);
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= threads; }, 30000));
    EXPECT_FALSE(heard);
}

TEST_F(DiskScannerTest, OneWorkerAndEightBuildTheSameTree)
{
    const QString root = tree.dir(QStringLiteral("wide"));
    for (int a = 0; a < 40; ++a) {
        for (int b = 0; b < 5; ++b) {
            const QString folder = QStringLiteral("%1/%2/%3").arg(root).arg(a).arg(b);
            QDir().mkpath(folder);
            for (int f = 0; f < 100; ++f)
                writeRaw(QStringLiteral("%1/%2").arg(folder).arg(f).toUtf8(), f == 7 && b == 2 ? 1200000 : f * 13);
        }
    }
    // Blocks of files just written are counted once the disk has placed them: written out
    // first, so both scans count what stays.
    const int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::syncfs(folder), 0);
    ::close(folder);
    const Outcome one = scanned(root, {}, 1);
    const Outcome eight = scanned(root, {}, 8);
    ASSERT_TRUE(one.result && eight.result);
    EXPECT_EQ(one.result->root->fileCount, 20000);
    EXPECT_EQ(dump(one.result->root), dump(eight.result->root));
    EXPECT_EQ(one.result->root->size, duTotal(root, false));
}

// Mounts below the root, as root in a mount namespace of the test's own.
TEST_F(DiskScannerTest, OtherMountsAreOneItemAndNeverRead)
{
    const QString skip = runWithPrivateMounts(QStringLiteral("DiskScannerMounts.DISABLED_InAPrivateNamespace"));
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(DiskScannerMounts, DISABLED_InAPrivateNamespace)
{
    TempTree tree;
    const QString root = tree.dir(QStringLiteral("root"));
    tree.file(QStringLiteral("root/own/a"), QByteArray(40000, 'a'));
    const QString mounted = tree.dir(QStringLiteral("root/mounted"));
    ASSERT_TRUE(mountTmpfs(mounted, QStringLiteral("size=8m")));
    writeRaw((mounted + QStringLiteral("/inside")).toUtf8(), 3000000);

    const Outcome out = scanned(root);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->root->size, duTotal(root, false));
    EXPECT_FALSE(out.result->root->node(QUrl::fromLocalFile(mounted))) << "another mount gets no node";
    EXPECT_EQ(out.result->root->fileCount, 1);
    const qint64 before = out.result->root->size;

    // A bind mount of the tree inside itself, of the same file system: a loop by device number.
    const QString loop = tree.dir(QStringLiteral("root/loop"));
    ASSERT_EQ(run(QStringLiteral("mount"), {QStringLiteral("--rbind"), root, loop}).exitCode, 0);
    const Outcome looped = scanned(root);
    ASSERT_TRUE(looped.result);
    EXPECT_FALSE(looped.result->root->node(QUrl::fromLocalFile(loop)));
    EXPECT_EQ(looped.result->root->size, before) << "nothing of the loop is added";
}

// Folders another user may not open, scanned as that user, against `du` run as the same user.
TEST_F(DiskScannerTest, FoldersThatCannotBeReadAreSkippedButTheirOwnBlocksCount)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    for (const int closed : {1, 250}) {
        SCOPED_TRACE(closed);
        const QString root = nobody.folder() + QStringLiteral("/scan%1").arg(closed);
        QDir().mkpath(root + QStringLiteral("/open"));
        writeRaw((root + QStringLiteral("/open/a")).toUtf8(), 30000);
        for (int i = 0; i < closed; ++i) {
            const QString folder = root + QStringLiteral("/closed%1").arg(i);
            QDir().mkpath(folder);
            writeRaw((folder + QStringLiteral("/secret")).toUtf8(), 50000);
            ASSERT_EQ(::chmod(folder.toUtf8().constData(), 0700), 0);
        }
        const ProcessResult child = nobody.runSelf(
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=DiskScannerAsNobody.DISABLED_ScanUnreadable")},
            {{QStringLiteral("WF_SCAN_ROOT"), root}, {QStringLiteral("WF_SCAN_CLOSED"), QString::number(closed)}}, 120000);
        EXPECT_EQ(child.exitCode, 0) << child.out.constData() << child.err.constData();
        EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.constData();
    }
}

TEST(DiskScannerAsNobody, DISABLED_ScanUnreadable)
{
    const QString root = qEnvironmentVariable("WF_SCAN_ROOT");
    const int closed = qEnvironmentVariableIntValue("WF_SCAN_CLOSED");
    const ProcessResult du = run(QStringLiteral("du"), {QStringLiteral("-sxB1"), root});
    EXPECT_EQ(du.exitCode, 1) << "du cannot read the closed folders either";
    EXPECT_TRUE(du.err.contains("closed0")) << du.err.constData();
    const Outcome out = scanned(root);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->root->size, du.out.left(du.out.indexOf('\t')).toLongLong());
    EXPECT_EQ(out.result->skippedCount, closed);
    EXPECT_EQ(out.result->skipped.size(), std::min(closed, 200));
    DiskNode *first = out.result->root->node(QUrl::fromLocalFile(root + QStringLiteral("/closed0")));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->unreadable);
    EXPECT_GT(first->size, 0) << "its own blocks, from its entry in the root";
    EXPECT_EQ(first->fileCount, 0);
    EXPECT_TRUE(out.result->skipped.contains(QUrl::fromLocalFile(root + QStringLiteral("/closed0"))) || closed > 200);
    EXPECT_TRUE(out.result->root->checkInvariants());
}

// btrfs subvolumes have devices of their own but belong to their mount, and their inode numbers
// repeat.
TEST_F(DiskScannerTest, BtrfsSubvolumesAreScannedAndTheirLinkedFilesCountOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a btrfs loop image needs root";
    if (!hasProgram(QStringLiteral("mkfs.btrfs")) || !hasProgram(QStringLiteral("btrfs")))
        GTEST_SKIP() << "btrfs-progs is not installed";
    const QString skip = runWithPrivateMounts(QStringLiteral("DiskScannerMounts.DISABLED_Btrfs"));
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(DiskScannerMounts, DISABLED_Btrfs)
{
    TempTree images;
    const QString image = images.path() + QStringLiteral("/btrfs.img");
    const QString mountPoint = images.dir(QStringLiteral("mnt"));
    ASSERT_EQ(run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("128M"), image}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q"), image}).exitCode, 0);
    const ProcessResult mounted = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, mountPoint});
    if (mounted.exitCode != 0)
        GTEST_SKIP() << "the loop mount was refused here: " << mounted.err.constData();
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {mountPoint}); });
    for (const QString &volume : {QStringLiteral("one"), QStringLiteral("two")}) {
        const QString folder = mountPoint + u'/' + volume;
        ASSERT_EQ(run(QStringLiteral("btrfs"), {QStringLiteral("-q"), QStringLiteral("subvolume"), QStringLiteral("create"), folder}).exitCode, 0);
        writeRaw((folder + QStringLiteral("/data")).toUtf8(), 2000000);
        ASSERT_EQ(::link((folder + QStringLiteral("/data")).toUtf8().constData(), (folder + QStringLiteral("/again")).toUtf8().constData()), 0);
    }
    run(QStringLiteral("sync"), {});
    const Outcome out = scanned(mountPoint);
    ASSERT_TRUE(out.result);
    for (const QString &volume : {QStringLiteral("one"), QStringLiteral("two")}) {
        const DiskNode *folder = out.result->root->node(QUrl::fromLocalFile(mountPoint + u'/' + volume));
        ASSERT_TRUE(folder) << "a subvolume is part of its mount";
        EXPECT_GE(folder->size, 2000000) << volume.toStdString() << ": its file counts, whatever its inode number";
        EXPECT_EQ(folder->fileCount, 2);
    }
    // du -x stops at subvolumes (their own device numbers); without -x it counts them.
    const ProcessResult du = run(QStringLiteral("du"), {QStringLiteral("-sB1"), mountPoint});
    EXPECT_EQ(out.result->root->size, du.out.left(du.out.indexOf('\t')).toLongLong());
}

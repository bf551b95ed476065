// The folder locks that keep the app's passes and the background agent's apart, with
// util-linux flock as the other process.

#include "rules/BackgroundTidy.h"
#include "rules/RulesLockSet.h"

#include "platform/Paths.h"

#include "rules/RulesTestSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using namespace wf::test;
using LockFailure = BackgroundTidy::LockFailure;

namespace {

constexpr char kDataVariable[] = "WF_LOCKS_DATA";

/// Whether flock can take the lock file now, without waiting.
bool flockCanTake(const QString &lockFile, bool exclusive)
{
    return run(QStringLiteral("flock"), {QStringLiteral("-n"), exclusive ? QStringLiteral("-x") : QStringLiteral("-s"), lockFile,
                                         QStringLiteral("true")}).exitCode == 0;
}

QString describe(const std::expected<RulesLock, LockFailure> &lock)
{
    if (lock)
        return QStringLiteral("held");
    return lock.error() == LockFailure::busy ? QStringLiteral("busy") : QStringLiteral("noLockFile");
}

} // namespace

TEST(RulesLocks, NamesOfLockFiles)
{
    EXPECT_EQ(BackgroundTidy::pathHash(""), QStringLiteral("cbf29ce484222325"));
    EXPECT_EQ(BackgroundTidy::pathHash("foobar"), QStringLiteral("85944171f73967e8"));
    EXPECT_EQ(BackgroundTidy::pathHash("a"), QStringLiteral("af63dc4c8601ec8c"));

    const QString one = BackgroundTidy::lockFilePath(platform::fileUrl(QStringLiteral("/home/a/Downloads")));
    EXPECT_EQ(one, BackgroundTidy::locksFolder() + u'/' + BackgroundTidy::pathHash("/home/a/Downloads") + QStringLiteral(".lock"));
    EXPECT_EQ(BackgroundTidy::lockFilePath(QUrl(QStringLiteral("file:///home/a/Downloads/"))), one);
    EXPECT_EQ(BackgroundTidy::lockFilePath(QUrl(QStringLiteral("file:///home/a/./Downloads"))), one);
    EXPECT_EQ(BackgroundTidy::locksFolder(), platform::dataDir() + QStringLiteral("/RulesLocks"));

    // A name that is not UTF-8 is hashed by its bytes: not the same lock as its shown text.
    const QString raw = platform::pathFromNative(QByteArray("/home/a/caf\xff"));
    const QString shown = QStringLiteral("/home/a/caf\uFFFD");
    EXPECT_NE(BackgroundTidy::lockFilePath(platform::fileUrl(raw)), BackgroundTidy::lockFilePath(platform::fileUrl(shown)));
    EXPECT_EQ(BackgroundTidy::lockFilePath(platform::fileUrl(raw)),
              BackgroundTidy::locksFolder() + u'/' + BackgroundTidy::pathHash("/home/a/caf\xff") + QStringLiteral(".lock"));
}

TEST(RulesLocks, SharedAndExclusiveAgainstAnotherProcess)
{
    if (!hasProgram(QStringLiteral("flock")))
        GTEST_SKIP() << "needs flock from util-linux";
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("Downloads")));
    {
        // Made on the first attempt, mode 0600, empty.
        ASSERT_TRUE(BackgroundTidy::lock(folder, false).has_value());
        const QFileInfo made(BackgroundTidy::lockFilePath(folder));
        EXPECT_TRUE(made.isFile());
        EXPECT_EQ(made.size(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(made.filePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    const QString lockFile = BackgroundTidy::lockFilePath(folder);
    struct Case {
        const char *name;
        bool peerExclusive;
        const char *ourExclusive;
        const char *ourShared;
    };
    const Case cases[] = {
        {"the app holds it shared", false, "busy", "held"},
        {"the agent holds it", true, "busy", "busy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FlockPeer peer(lockFile, c.peerExclusive);
        ASSERT_TRUE(peer.held());
        EXPECT_EQ(describe(BackgroundTidy::lock(folder, true)), QString::fromLatin1(c.ourExclusive));
        EXPECT_EQ(describe(BackgroundTidy::lock(folder, false)), QString::fromLatin1(c.ourShared));
    }
    {
        // Two shared holders in one process coexist; an exclusive one excludes them.
        auto first = BackgroundTidy::lock(folder, false);
        auto second = BackgroundTidy::lock(folder, false);
        EXPECT_TRUE(first && second);
        EXPECT_EQ(describe(BackgroundTidy::lock(folder, true)), QStringLiteral("busy"));
        EXPECT_FALSE(flockCanTake(lockFile, true));
    }
    EXPECT_TRUE(flockCanTake(lockFile, true)) << "the locks went with their handles";
    EXPECT_TRUE(QFileInfo::exists(lockFile)) << "never removed";
}

TEST(RulesLocks, NoLockFile)
{
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("Inbox")));
    // A link planted where the lock file goes is not followed.
    QDir().mkpath(BackgroundTidy::locksFolder());
    const QString target = tree.file(QStringLiteral("elsewhere"), "keep");
    ASSERT_TRUE(QFile::link(target, BackgroundTidy::lockFilePath(folder)));
    EXPECT_EQ(describe(BackgroundTidy::lock(folder, false)), QStringLiteral("noLockFile"));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    QFile::remove(BackgroundTidy::lockFilePath(folder));

    // A data folder this user may not write in.
    NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << nobody.skipReason().toStdString();
    const QString data = nobody.folder() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const ProcessResult result = nobody.runSelf({QStringLiteral("--gtest_filter=RulesLocksChild.DISABLED_NoLockFolder"),
                                                 QStringLiteral("--gtest_also_run_disabled_tests")},
                                                {{QString::fromLatin1(kDataVariable), data}});
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    EXPECT_TRUE(result.out.contains("[  PASSED  ] 1 test")) << result.out.constData();
}

TEST(RulesLocksChild, DISABLED_NoLockFolder)
{
    qputenv("XDG_DATA_HOME", qgetenv(kDataVariable));
    const QUrl folder = platform::fileUrl(QStringLiteral("/tmp"));
    EXPECT_EQ(describe(BackgroundTidy::lock(folder, true)), QStringLiteral("noLockFile"));
    EXPECT_EQ(describe(BackgroundTidy::lock(folder, false)), QStringLiteral("noLockFile"));
}

// A set takes all its locks or none: when one is busy, the others are let go at once.
TEST(RulesLocks, ASetWithOneBusyFolderHoldsNothing)
{
    if (!hasProgram(QStringLiteral("flock")))
        GTEST_SKIP() << "needs flock from util-linux";
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.dir(QStringLiteral("a")));
    const QUrl b = platform::fileUrl(tree.dir(QStringLiteral("b")));
    const QUrl c = platform::fileUrl(tree.dir(QStringLiteral("c")));
    ASSERT_TRUE(BackgroundTidy::lock(b, false).has_value()); // makes the lock files
    {
        FlockPeer agent(BackgroundTidy::lockFilePath(b), true);
        ASSERT_TRUE(agent.held());
        const auto set = RulesLockSet::tryLock({c, b, a}, false);
        ASSERT_FALSE(set.has_value());
        EXPECT_EQ(set.error(), LockFailure::busy);
        EXPECT_TRUE(flockCanTake(BackgroundTidy::lockFilePath(a), true)) << "the first folder's lock was let go";
        EXPECT_TRUE(flockCanTake(BackgroundTidy::lockFilePath(c), true));
    }
    const auto set = RulesLockSet::tryLock({c, b, a, platform::fileUrl(tree(QStringLiteral("a/")))}, true);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->size(), 3) << "each folder once";
    EXPECT_TRUE(set->isComplete());
    EXPECT_FALSE(flockCanTake(BackgroundTidy::lockFilePath(b), false));
}

/*
 * Checks when a watcher of a volume's folder tree calls back, and when it declines to watch. Real
 * file changes are heard through inotify, while a manual clock decides when the one-second window
 * between calls ends. The first change after a quiet second must call at once; later ones in that
 * window share one call at its end. Tests wait for the asynchronous set-up before they change
 * files. Where a missing call has to be shown, settle() comes first, since silence alone proves
 * nothing.
 */
#include "network/VolumeChangeWatcher.h"

#include "platform/FolderEventSource.h"
#include "platform/Paths.h"

#include "support/SshfsMount.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

// A watcher on a temp tree with a clock the test moves. "Nothing was called" is shown with a
// second watcher on another tree: once it has heard two changes made after the ones under
// test, each in a read of its own, every call those would have made has been made.
struct VolumeChangeWatcherTest : ::testing::Test {
    void SetUp() override
    {
        root = platform::canonicalPath(tree.dir(QStringLiteral("vol")));
        watcher = std::make_unique<VolumeChangeWatcher>(platform::fileUrl(root), [this] { ++calls; }, time);
        // Set-up ends some time after the constructor. Waiting for any other state and then
        // asserting the right one makes a root that is not watched fail at once instead of at the
        // time limit.
        ASSERT_TRUE(test::waitUntil([&] { return watcher->state() != VolumeChangeWatcher::State::settingUp; }));
        ASSERT_EQ(watcher->state(), VolumeChangeWatcher::State::watching);
        barrierRoot = platform::canonicalPath(barrierTree.dir(QStringLiteral("b")));
        barrierWatcher = std::make_unique<VolumeChangeWatcher>(platform::fileUrl(barrierRoot), [this] { ++barrierCalls; }, barrierTime);
        ASSERT_TRUE(test::waitUntil([&] { return barrierWatcher->state() == VolumeChangeWatcher::State::watching; }));
    }

    // A trailing slash asks for a folder; anything else becomes a file with one byte in it,
    // written again if it exists.
    QString make(const QString &relative)
    {
        if (relative.endsWith(u'/'))
            return tree.dir(QStringLiteral("vol/") + relative.chopped(1));
        return tree.file(QStringLiteral("vol/") + relative, "x");
    }
    /// Waits until the changes made so far have all been heard.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            barrierTime->advanceBy(2s); // the barrier's own window is over: its next change calls at once
            const int before = barrierCalls;
            barrierTree.file(QStringLiteral("b/f%1").arg(barrierFiles++), "x");
            ASSERT_TRUE(test::waitUntil([&] { return barrierCalls > before; }));
        }
    }

    test::TempTree tree;
    test::TempTree barrierTree;
    QString root;
    QString barrierRoot;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    // A clock of its own lets settle() move the barrier's time without ending the window under
    // test.
    std::shared_ptr<platform::ManualTimeSource> barrierTime = std::make_shared<platform::ManualTimeSource>();
    int calls = 0;
    int barrierCalls = 0;
    int barrierFiles = 0;
    // Declared after the counters and clocks, so the watchers are destroyed first and no callback
    // meets a dead counter.
    std::unique_ptr<VolumeChangeWatcher> watcher;
    std::unique_ptr<VolumeChangeWatcher> barrierWatcher;
};

} // namespace

TEST_F(VolumeChangeWatcherTest, WhatCountsAsAChange)
{
    struct Case {
        const char *name;
        QStringList made;
        int calls;
    };
    // The cases share one tree and depend on their order: the last one writes the a.jpg that the
    // first one made.
    const Case cases[] = {
        {"a file", {"a.jpg"}, 1},
        {"only bookkeeping", {".fseventsd/", ".fseventsd/x", ".Spotlight-V100/", ".Spotlight-V100/y", "._z"}, 0},
        {"bookkeeping and a file", {"._b.jpg", "b.jpg"}, 1},
        {"a folder named like the Windows one", {"System Volume Information/", "System Volume Information/a"}, 0},
        {"a name that only begins like one", {".DS_Storex"}, 1},
        {"the Trash a Linux desktop keeps", {".Trash-1000/", ".Trash-1000/files/", ".Trash/", ".Trash/x"}, 0},
        {"a name that only begins like the Trash", {".Trashy"}, 1},
        {"a file written again", {"a.jpg"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the window the last case opened, so the next change is a first one and calls at
        // once.
        time->advanceBy(2s);
        calls = 0;
        for (const QString &path : c.made)
            make(path);
        settle();
        EXPECT_EQ(calls, c.calls) << "at once";
        // A file's creation and its writing may come in two reads: the second is a further
        // change of the same second, called for when it ends. Bookkeeping never calls.
        time->advanceBy(2s);
        EXPECT_LE(calls, 2 * c.calls);
    }
}

TEST_F(VolumeChangeWatcherTest, ABurstCallsAtOnceAndOnceMoreWhenTheSecondEnds)
{
    // The clock stands still meanwhile, so all 500 files fall into one window however long the
    // writing takes.
    for (int i = 0; i < 500; ++i)
        make(QStringLiteral("f%1.jpg").arg(i));
    ASSERT_TRUE(test::waitUntil([&] { return calls >= 1; }));
    settle();
    EXPECT_EQ(calls, 1) << "the first change of a quiet second calls at once, the rest wait";
    time->advanceBy(999ms);
    EXPECT_EQ(calls, 1);
    time->advanceBy(1ms);
    EXPECT_EQ(calls, 2) << "one more call for the rest when the second ends";
    time->advanceBy(5s);
    EXPECT_EQ(calls, 2);
}

TEST_F(VolumeChangeWatcherTest, FoldersMadeLaterAreWatchedAndRemovedOnesEnd)
{
    EXPECT_EQ(watcher->watchedFolderCount(), 1);
    make(QStringLiteral("DCIM/"));
    // The next folder is made inside DCIM, so DCIM has to be watched before the test goes on.
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1 && watcher->watchedFolderCount() == 2; }));
    time->advanceBy(2s);
    make(QStringLiteral("DCIM/100CANON/"));
    ASSERT_TRUE(test::waitUntil([&] { return calls == 2 && watcher->watchedFolderCount() == 3; }));
    time->advanceBy(2s);
    make(QStringLiteral("DCIM/100CANON/IMG_0001.JPG"));
    EXPECT_TRUE(test::waitUntil([&] { return calls == 3; })) << "a file two folders down";

    time->advanceBy(2s);
    // Several removals, but the clock stands still, so one call is expected at once. The folder
    // count falls back to the root alone.
    ASSERT_TRUE(QDir(root + QStringLiteral("/DCIM")).removeRecursively());
    EXPECT_TRUE(test::waitUntil([&] { return calls == 4 && watcher->watchedFolderCount() == 1; }));
}

TEST_F(VolumeChangeWatcherTest, AnOverflowCountsAsAChange)
{
    inotify_event overflow{};
    // An overflow event belongs to no watch, hence -1. It says that events were lost, so a watcher
    // cannot know what it missed and has to call.
    overflow.wd = -1;
    overflow.mask = IN_Q_OVERFLOW;
    platform::FolderEventSource::shared().deliverForTesting(
        QByteArrayView(reinterpret_cast<const char *>(&overflow), sizeof overflow));
    EXPECT_TRUE(test::waitUntil([&] { return calls == 1; }));
}

TEST_F(VolumeChangeWatcherTest, NothingAfterStop)
{
    make(QStringLiteral("a"));
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));
    make(QStringLiteral("b")); // inside the window: due when it ends
    // Makes sure b has been heard, so a call is due when stop() comes. The 5 s further down would
    // bring that call if stop() did not drop it.
    settle();
    watcher->stop();
    watcher->stop();
    EXPECT_EQ(watcher->watchedFolderCount(), 0);
    make(QStringLiteral("c"));
    settle();
    time->advanceBy(5s);
    EXPECT_EQ(calls, 1);
    watcher.reset(); // destroying a stopped watcher is harmless
}

TEST(VolumeChangeWatcherRoots, AFolderThatCannotBeOpenedIsNotWatched)
{
    test::TempTree tree;
    int calls = 0;
    VolumeChangeWatcher watcher(platform::fileUrl(tree(QStringLiteral("missing"))), [&] { ++calls; });
    ASSERT_TRUE(test::waitUntil([&] { return watcher.state() != VolumeChangeWatcher::State::settingUp; }));
    EXPECT_EQ(watcher.state(), VolumeChangeWatcher::State::notWatched);
    EXPECT_EQ(watcher.watchedFolderCount(), 0);
    // stop() has to be harmless on a watcher that never watched, and twice in a row.
    watcher.stop();
    watcher.stop();
}

TEST(VolumeChangeWatcherRoots, AnSshfsRootIsNeverWatched)
{
    test::SshfsMount mount;
    if (!mount.skipReason.isEmpty())
        GTEST_SKIP() << mount.skipReason.toStdString();
    int calls = 0;
    VolumeChangeWatcher watcher(platform::fileUrl(mount.mountDir), [&] { ++calls; });
    ASSERT_TRUE(test::waitUntil([&] { return watcher.state() != VolumeChangeWatcher::State::settingUp; }));
    EXPECT_EQ(watcher.state(), VolumeChangeWatcher::State::notWatched);
    EXPECT_EQ(watcher.watchedFolderCount(), 0);
    // Made on the served side, past the mount, where inotify on the mounted folder reports
    // nothing. The folder made next goes through the mount, and neither may call.
    QFile file(mount.exportDir + QStringLiteral("/made-on-the-server"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir().mkdir(mount.mountDir + QStringLiteral("/made-here"));
    EXPECT_EQ(calls, 0);
}

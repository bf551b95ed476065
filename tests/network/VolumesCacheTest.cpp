/*
 * Follows VolumesCache from its first list through later refreshes, which read on a pool thread
 * and deliver on the GUI thread. Each test rewrites the mountinfo fixture or the label folder,
 * gives the cache its cue and then waits with waitUntil, because no result is there when refresh
 * returns. The read hook counts or holds back single refreshes, told apart by a generation number.
 * Media roots are process-wide, so the fixture sets them in SetUp and resets them in TearDown.
 */
#include "network/VolumesCache.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QMetaObject>
#include <QtCore/QSemaphore>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

using namespace wf;

namespace {

// Volumes on real folders of a temp tree (so that their sizes are the temp file system's), a
// mountinfo fixture naming them, and a by-label folder of links.
struct VolumesCacheTest : ::testing::Test {
    void SetUp() override
    {
        // Temp folders may lie behind a symbolic link, so the paths are resolved first; the media
        // root and the mount points then share one spelling.
        media = platform::canonicalPath(tree.dir(QStringLiteral("media")));
        setMediaRoots(QStringList{media});
        one = platform::canonicalPath(tree.dir(QStringLiteral("media/one")));
        two = platform::canonicalPath(tree.dir(QStringLiteral("media/two")));
        three = platform::canonicalPath(tree.dir(QStringLiteral("media/three")));
        labels = tree.dir(QStringLiteral("by-label"));
        sources.labelFolder = labels;
        sources.sysRoot = tree.dir(QStringLiteral("sys"));
        // The folder for three exists from the start but is not listed, so a test mounts it just
        // by rewriting this file.
        mountInfo = tree.file(QStringLiteral("mountinfo"), lines({one, two}));
    }
    void TearDown() override
    {
        // Refreshes still on the pool end before the media roots change under them.
        test::drainPools();
        setMediaRoots(std::nullopt);
    }

    QByteArray lines(const QStringList &points) const
    {
        QByteArray text = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
        // one is /dev/sdc1 (8:33), two /dev/sdd1, three /dev/sde1.
        for (const QString &point : points) {
            // For two, the index is 1, the minor number 33 + 16 = 49 and the letter d, which gives
            // "8:49" and "/dev/sdd1".
            const int index = point == one ? 0 : point == two ? 1 : 2;
            text += "2 1 8:" + QByteArray::number(33 + 16 * index) + " / " + point.toUtf8() + " rw - ext4 /dev/sd"
                + char('c' + index) + "1 rw\n";
        }
        return text;
    }
    // The root appears under a fixed mark, so the expected lists do not depend on what it is
    // called. The order is the cache's own.
    QStringList names(const VolumesCache &cache) const
    {
        QStringList out;
        for (const VolumesCache::Volume &volume : cache.volumes())
            out << (volume.isRoot ? QStringLiteral("(root)") : volume.name);
        return out;
    }
    // Both halves are needed: a cache that is idle but empty has not delivered its first list.
    static bool settled(const VolumesCache &cache) { return !cache.isRefreshing() && !cache.volumes().isEmpty(); }

    test::TempTree tree;
    QString media, one, two, three, labels, mountInfo;
    VolumesCache::Sources sources;
};

void postMount(const QString &point)
{
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount), platform::fileUrl(point));
}

} // namespace

TEST_F(VolumesCacheTest, FirstListComesFromThePoolAndEqualListsStaySilent)
{
    // Atomic because the hook can count on a pool thread while the test reads the number here.
    std::atomic<int> reads{0};
    MountTable table(mountInfo);
    VolumesCache cache(&table, sources);
    EXPECT_TRUE(cache.volumes().isEmpty()) << "nothing is read on the GUI thread";
    ASSERT_TRUE(test::waitUntil([&] { return settled(cache); }));
    EXPECT_EQ(names(cache), (QStringList{"(root)", "one", "two"}));
    // Set after the first list has arrived, so that reading is not counted.
    cache.setReadHookForTesting([&reads](quint64) { ++reads; });

    // Two volumes mounted at once: two notices, two refreshes, one change.
    QSignalSpy changed(&cache, &VolumesCache::volumesChanged);
    // Written before either notice goes out, so both refreshes find three volumes. The second list
    // equals the first, and no second signal follows.
    tree.file(QStringLiteral("mountinfo"), lines({one, two, three}));
    postMount(three);
    postMount(three);
    ASSERT_TRUE(test::waitUntil([&] { return reads == 2 && !cache.isRefreshing(); }));
    EXPECT_EQ(names(cache), (QStringList{"(root)", "one", "three", "two"}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(VolumesCacheTest, ALateRefreshWritesNothing)
{
    MountTable table(mountInfo);
    VolumesCache cache(&table, sources);
    ASSERT_TRUE(test::waitUntil([&] { return settled(cache); }));
    QSemaphore gate;
    std::atomic<quint64> held{0};
    std::atomic<bool> holding{false};
    // Blocks only the refresh whose number equals held. That is 0 at first, so nothing stops until
    // the test names a generation.
    cache.setReadHookForTesting([&](quint64 generation) {
        if (generation == held) {
            holding = true;
            gate.acquire();
        }
    });
    // The held refresh read a table with three volumes; the newer one, with one.
    tree.file(QStringLiteral("mountinfo"), lines({one, two, three}));
    // The first list was generation 1, so the refresh started next is number 2. It has to be named
    // before refresh is called, or the hook could run past the gate.
    held = 2;
    cache.refresh();
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));

    // The GUI thread keeps turning meanwhile.
    bool ran = false;
    // A queued call runs only when the GUI thread returns to its event loop, so it shows that the
    // held reading does not block that thread.
    QMetaObject::invokeMethod(&cache, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(test::waitUntil([&] { return ran; }));
    EXPECT_TRUE(cache.isRefreshing());

    tree.file(QStringLiteral("mountinfo"), lines({one}));
    cache.refresh();
    // The newer list arrives while the older refresh still waits at the gate, so the two finish in
    // reverse order.
    ASSERT_TRUE(test::waitUntil([&] { return names(cache) == QStringList{"(root)", "one"}; }));
    gate.release();
    // The cache counts as refreshing until the held reading has ended too; checking the names
    // sooner would not show that its three volumes were dropped.
    ASSERT_TRUE(test::waitUntil([&] { return !cache.isRefreshing(); }));
    EXPECT_EQ(names(cache), (QStringList{"(root)", "one"})) << "the older reading came back late and was dropped";
}

TEST_F(VolumesCacheTest, ANewLabelRenamesAndResorts)
{
    // The link targets are the sources that the fixture gives for one and two, so the labels
    // replace the folder names in the list.
    tree.symlink(QStringLiteral("by-label/Alpha"), QStringLiteral("/dev/sdc1"));
    tree.symlink(QStringLiteral("by-label/Beta"), QStringLiteral("/dev/sdd1"));
    MountTable table(mountInfo);
    VolumesCache cache(&table, sources);
    ASSERT_TRUE(test::waitUntil([&] { return settled(cache) && names(cache).contains(QStringLiteral("Alpha")); }));
    EXPECT_EQ(names(cache), (QStringList{"(root)", "Alpha", "Beta"}));

    // udev renames the link when the file system gets a new label; no mount notice comes.
    ASSERT_TRUE(QFile::rename(labels + QStringLiteral("/Alpha"), labels + QStringLiteral("/Zulu")));
    // The test calls no refresh and posts no notice, so the cache has to notice the change in the
    // label folder itself. Zulu now sorts after Beta, where Alpha stood before it.
    EXPECT_TRUE(test::waitUntil([&] { return names(cache) == QStringList{"(root)", "Beta", "Zulu"}; }))
        << names(cache).join(u',').toStdString();
}

// The folder and package size caches: measured as du measures, at most four at once in the order
// asked, invalidated up the tree, and never left waiting for ever.

#include "diskspace/FolderSizeCache.h"
#include "diskspace/PackageSizeCache.h"

#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace wf;
using namespace wf::test;

namespace {

qint64 du(const QString &folder)
{
    const ProcessResult result = run(QStringLiteral("du"), {QStringLiteral("-sxB1"), folder});
    return result.out.left(result.out.indexOf('\t')).toLongLong();
}

class FolderSizeCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        cache.resetForTesting();
        platform::NotificationCenter::shared().addObserver(QStringLiteral("wrenfoldPackageSizeResolved"), &watch,
                                                           [this](const platform::Notification &notice) {
                                                               resolved << notice.object.toUrl();
                                                           });
        cache.setBeforeMeasureHookForTesting([this](const QUrl &folder) {
            {
                const std::lock_guard lock(mutex);
                started << folder.fileName();
            }
            if (hold)
                gate.acquire();
        });
    }
    void TearDown() override
    {
        hold = false;
        gate.release(100);
        drainPools();
        cache.setBeforeMeasureHookForTesting({});
        platform::NotificationCenter::shared().removeObservers(&watch);
        cache.resetForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }
    QUrl folder(const QString &name) { return platform::fileUrl(tree.dir(name)); }
    QStringList startedNames()
    {
        const std::lock_guard lock(mutex);
        return started;
    }
    void release(int count = 1) { gate.release(count); }

    platform::MemoryDefaultsStore store;
    FolderSizeCache &cache = FolderSizeCache::shared();
    TempTree tree;
    QObject watch;
    QList<QUrl> resolved;
    std::mutex mutex;
    QStringList started;
    std::atomic<bool> hold = true;
    QSemaphore gate;
};

} // namespace

TEST_F(FolderSizeCacheTest, FourRunAtOnceInTheOrderAsked)
{
    QList<QUrl> folders;
    for (int i = 0; i < 6; ++i)
        folders << folder(QStringLiteral("f%1").arg(i));
    for (const QUrl &url : folders)
        EXPECT_EQ(cache.cachedSize(url, std::nullopt), std::nullopt);
    EXPECT_EQ(cache.cachedSize(folders[0], std::nullopt), std::nullopt) << "asked twice, queued once";
    ASSERT_TRUE(waitUntil([&] { return startedNames().size() == 4; }, 30000));
    EXPECT_EQ(cache.runningForTesting(), 4);
    release();
    ASSERT_TRUE(waitUntil([&] { return startedNames().size() == 5; }, 30000));
    EXPECT_EQ(startedNames().last(), QStringLiteral("f4")) << "the fifth, in request order";
    hold = false;
    release(10);
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 6; }, 30000));
    EXPECT_EQ(startedNames().size(), 6) << "f0 was measured once";
    EXPECT_EQ(cache.cachedSize(folders[5], std::nullopt), du(tree("f5")));

    // An entry and a request without a date: nothing starts.
    EXPECT_TRUE(cache.cachedSize(folders[0], std::nullopt).has_value());
    // A later date: the old size answers, one measurement is queued, then the new size.
    const qint64 before = *cache.cachedSize(folders[0], std::nullopt);
    tree.file(QStringLiteral("f0/new.bin"), QByteArray(300000, 'n'));
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);
    EXPECT_EQ(cache.cachedSize(folders[0], later), before);
    EXPECT_EQ(cache.cachedSize(folders[0], later), before);
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 7; }, 30000));
    EXPECT_EQ(startedNames().size(), 7);
    EXPECT_EQ(cache.cachedSize(folders[0], later), du(tree("f0")));
}

TEST_F(FolderSizeCacheTest, AChangeDropsTheFolderAndWhatHoldsIt)
{
    hold = false;
    const QStringList paths{QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/c"), QStringLiteral("a/c")};
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << (path == QLatin1String("/") ? QUrl::fromLocalFile(QStringLiteral("/")) : folder(path));
    // Sizes for each, without measuring "/": scripted through a measurement of an empty folder.
    for (qsizetype i = 1; i < urls.size(); ++i)
        cache.cachedSize(urls[i], std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 4; }, 30000));
    cache.invalidate(urls[2]);
    struct Case {
        qsizetype index;
        bool kept;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(paths[c.index].toStdString());
        hold = true; // a dropped entry queues a measurement, held so it cannot fill the entry again
        EXPECT_EQ(cache.cachedSize(urls[c.index], std::nullopt).has_value(), c.kept);
    }
}

TEST_F(FolderSizeCacheTest, SwitchingOffForgetsWhatRunsAndOnAgainMeasuresEverything)
{
    store.setBool(QStringLiteral("Wrenfold.settings.calculateFolderSizes"), true);
    QList<QUrl> folders;
    for (int i = 0; i < 6; ++i)
        folders << folder(QStringLiteral("g%1").arg(i));
    // Four held (the four places), two queued.
    for (const QUrl &url : folders)
        cache.cachedSize(url, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return startedNames().size() == 4; }, 30000));
    cache.setCalculatesFolderSizes(false);
    cache.setCalculatesFolderSizes(true);
    for (const QUrl &url : folders)
        EXPECT_EQ(cache.cachedSize(url, std::nullopt), std::nullopt);
    hold = false;
    release(100);
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 6; }, 30000));
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(resolved.size(), 6) << "the four old results arrive late and are dropped";
    for (const QUrl &url : folders)
        EXPECT_TRUE(cache.cachedSize(url, std::nullopt).has_value()) << url.fileName().toStdString();
}

TEST_F(FolderSizeCacheTest, AChangeDuringAMeasurementIsMeasuredAgain)
{
    const QUrl a = folder(QStringLiteral("a"));
    const QUrl b = folder(QStringLiteral("a/b"));
    cache.cachedSize(a, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return startedNames().size() == 1; }, 30000));
    cache.invalidate(b);
    tree.file(QStringLiteral("a/b/added.bin"), QByteArray(400000, 'a'));
    hold = false;
    release();
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 1; }, 30000));
    // Stored as stale: shown, and measured again at the next request.
    EXPECT_TRUE(cache.cachedSize(a, std::nullopt).has_value());
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 2; }, 30000));
    EXPECT_EQ(cache.cachedSize(a, std::nullopt), du(tree("a")));
    EXPECT_EQ(startedNames().size(), 2);
}

// A snapshot answers as the cache did when it was taken, whatever the cache learns or drops
// after, and tells which folders a lookup would have queued; the cache tells whether a size
// inside a folder changed since.
TEST_F(FolderSizeCacheTest, ASnapshotAnswersAsTheCacheDidWhenItWasTaken)
{
    hold = false;
    const QUrl kept = folder(QStringLiteral("p/kept"));
    const QUrl dropped = folder(QStringLiteral("p/dropped"));
    const QUrl queued = folder(QStringLiteral("p/queued"));
    const QUrl later = folder(QStringLiteral("p/later"));
    const QUrl elsewhere = folder(QStringLiteral("q/other"));
    tree.file(QStringLiteral("p/dropped/a.bin"), QByteArray(200000, 'd'));
    cache.cachedSize(kept, std::nullopt);
    cache.cachedSize(dropped, std::nullopt);
    cache.cachedSize(elsewhere, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 3; }, 30000));
    hold = true;
    cache.cachedSize(queued, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return startedNames().contains(QStringLiteral("queued")); }, 30000));

    const std::optional<SizeCacheSnapshot> snapshot = cache.snapshot();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(cache.sharedWithSnapshotForTesting());
    EXPECT_FALSE(cache.changedInside(platform::fileUrl(tree("p")), snapshot->revision()));
    cache.invalidate(dropped);
    hold = false;
    release(10);
    cache.cachedSize(later, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return resolved.size() == 5; }, 30000));
    EXPECT_EQ(cache.cachedSize(dropped, std::nullopt), std::nullopt) << "dropped in the cache itself";

    const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
    struct Case {
        const char *name;
        QUrl url;
        std::optional<QDateTime> modified;
        std::optional<qint64> size;
        bool wantsMeasuring;
    };
    const Case cases[] = {
        {"known", kept, std::nullopt, du(tree("p/kept")), false},
        {"known for an older date: the size from before, and measured again", kept, tomorrow, du(tree("p/kept")), true},
        {"dropped after the snapshot", dropped, std::nullopt, du(tree("p/dropped")), false},
        {"being measured", queued, std::nullopt, std::nullopt, false},
        {"measured after the snapshot", later, std::nullopt, std::nullopt, true},
    };
    for (const Case &c : cases) {
        const SizeCacheSnapshot::Answer answer = snapshot->lookup(c.url, c.modified);
        EXPECT_EQ(answer.size, c.size) << c.name;
        EXPECT_EQ(answer.wantsMeasuring, c.wantsMeasuring) << c.name;
    }
    EXPECT_TRUE(cache.changedInside(platform::fileUrl(tree("p")), snapshot->revision()));
    EXPECT_FALSE(cache.changedInside(platform::fileUrl(tree("q")), snapshot->revision())) << "nothing inside it changed";
    EXPECT_FALSE(cache.changedInside(kept, snapshot->revision())) << "a folder beside it changed, nothing inside";
    store.setBool(QStringLiteral("Wrenfold.settings.calculateFolderSizes"), true);
    cache.setCalculatesFolderSizes(false);
    EXPECT_TRUE(cache.changedInside(platform::fileUrl(tree("q")), snapshot->revision())) << "every size forgotten";

    cache.setResponderForTesting([](const QUrl &, const std::optional<QDateTime> &) { return std::optional<qint64>(1); });
    EXPECT_FALSE(cache.snapshot().has_value()) << "scripted answers are asked where the script runs";
    cache.setResponderForTesting({});
}

TEST_F(FolderSizeCacheTest, TheSettingPostsOnlyWhenItChanges)
{
    int posts = 0;
    QObject counter;
    platform::NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.folderSizesSettingChanged"), &counter,
                                                       [&](const platform::Notification &) { ++posts; });
    cache.setCalculatesFolderSizes(false);
    EXPECT_EQ(posts, 0);
    cache.setCalculatesFolderSizes(true);
    EXPECT_EQ(posts, 1);
    cache.setCalculatesFolderSizes(true);
    EXPECT_EQ(posts, 1);
    platform::NotificationCenter::shared().removeObservers(&counter);
}

TEST_F(FolderSizeCacheTest, MeasuresAsDuAndACancelledMeasurementStopsEarly)
{
    tree.file(QStringLiteral("m/a.bin"), QByteArray(50000, 'a'));
    for (int i = 0; i < 200; ++i)
        tree.file(QStringLiteral("m/deep/%1/f").arg(i), QByteArray(5000, 'f'));
    ASSERT_EQ(::link(tree("m/a.bin").toUtf8().constData(), tree("m/deep/hard.bin").toUtf8().constData()), 0);
    tree.symlink(QStringLiteral("m/out"), QStringLiteral("/usr"));
    EXPECT_EQ(FolderSizeCache::measureSize(folder(QStringLiteral("m"))), du(tree("m")));
    platform::CancelToken cancelled;
    cancelled.cancel();
    EXPECT_LT(FolderSizeCache::measureSize(folder(QStringLiteral("m")), cancelled), du(tree("m")));
    EXPECT_EQ(FolderSizeCache::measureSize(platform::fileUrl(tree("missing"))), 0);
}

TEST_F(FolderSizeCacheTest, PackagesLeaveTheirHiddenItemsOut)
{
    hold = false;
    tree.file(QStringLiteral("App/visible.bin"), QByteArray(40000, 'v'));
    tree.file(QStringLiteral("App/.hidden"), QByteArray(60000, 'h'));
    tree.file(QStringLiteral("App/.cache/blob"), QByteArray(90000, 'c'));
    const QUrl app = folder(QStringLiteral("App"));
    const qint64 all = FolderSizeCache::measureSize(app);
    const qint64 package = PackageSizeCache::measure(app);
    EXPECT_EQ(all, du(tree("App")));
    EXPECT_EQ(all - package, du(tree("App/.cache")) + du(tree("App/.hidden")));

    PackageSizeCache::shared().resetForTesting();
    EXPECT_EQ(PackageSizeCache::shared().size(app, std::nullopt), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return resolved.contains(app); }, 30000));
    EXPECT_EQ(PackageSizeCache::shared().size(app, std::nullopt), package);
    PackageSizeCache::shared().resetForTesting();
}

// A tmpfs mounted inside the measured folder is left out, as du -x leaves it.
TEST_F(FolderSizeCacheTest, OtherMountsInsideAreNotEntered)
{
    const QString skip = runWithPrivateMounts(QStringLiteral("FolderSizeMounts.DISABLED_TmpfsInside"));
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(FolderSizeMounts, DISABLED_TmpfsInside)
{
    TempTree tree;
    tree.file(QStringLiteral("home/own.bin"), QByteArray(30000, 'o'));
    const QString mounted = tree.dir(QStringLiteral("home/share"));
    ASSERT_TRUE(mountTmpfs(mounted, QStringLiteral("size=16m")));
    tree.file(QStringLiteral("home/share/ten.bin"), QByteArray(10 * 1024 * 1024, 't'));
    const qint64 measured = FolderSizeCache::measureSize(platform::fileUrl(tree("home")));
    EXPECT_EQ(measured, du(tree("home")));
    EXPECT_LT(measured, 10 * 1024 * 1024);
}

#include "views/ThumbnailTestSupport.h"

#include "devices/DevicePhotosSession.h"
#include "model/MobileDeviceService.h"
#include "platform/FileUri.h"
#include "platform/MemoryPressureMonitor.h"
#include "platform/ThumbnailStore.h"
#include "support/ScriptedCameraDevice.h"
#include "support/TestSupport.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailGate.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

class ThumbnailCacheFixture : public ::testing::Test
{
protected:
    ThumbnailCacheFixture()
    {
        environment.set("XDG_CACHE_HOME", cacheHome.path());
        cache = std::make_unique<ThumbnailCache>(generator, &gate);
    }
    ~ThumbnailCacheFixture() override
    {
        generator->release();
        cache.reset();
        drainPools();
    }

    /// A fresh cache on the same folder and generator, with its memory empty.
    void restart() { cache = std::make_unique<ThumbnailCache>(generator, &gate); }

    TempTree files;
    TempTree cacheHome;
    ScopedEnvironment environment;
    ThumbnailGate gate{2};
    std::shared_ptr<CountingGenerator> generator = std::make_shared<CountingGenerator>();
    std::unique_ptr<ThumbnailCache> cache;
};

} // namespace

TEST(ThumbnailKeys, SizesRoundUpToBucketsOfThirtyTwo)
{
    const std::pair<double, int> cases[] = {{0, 32}, {20, 32}, {32, 32}, {33, 64}, {48, 64}, {64, 64}, {65, 96}, {512, 512}};
    for (const auto &[size, bucket] : cases)
        EXPECT_EQ(ThumbnailCache::bucket(size), bucket) << "size " << size;
}

TEST(ThumbnailKeys, StampsHoldTheExactTimeAndTheSize)
{
    EXPECT_EQ(ThumbnailCache::stamp(1'700'000'000.0, 12), QStringLiteral("1700000000.0-12"));
    EXPECT_EQ(ThumbnailCache::stamp(1'700'000'000.25, 0), QStringLiteral("1700000000.25-0"));
    EXPECT_EQ(ThumbnailCache::stamp(std::nullopt, std::nullopt), QStringLiteral("0.0--1"));
    const double precise = 1'700'000'000.123456789;
    EXPECT_EQ(ThumbnailCache::secondsText(precise).toDouble(), precise) << "the text reads back to the same time";
}

TEST_F(ThumbnailCacheFixture, SizesOfOneBucketShareOneImageAndAChangedFileIsMadeAgain)
{
    const QString path = files.file(QStringLiteral("a.png"), "pixels");
    ASSERT_TRUE(thumbnailOf(*cache, path, 60).has_value());
    ASSERT_TRUE(thumbnailOf(*cache, path, 64).has_value());
    EXPECT_EQ(generator->calls, 1) << "60 and 64 share the bucket 64";
    EXPECT_EQ(generator->jobs.first().pixels, 128) << "made at the box of the shared folder that holds 64 px";
    EXPECT_TRUE(cache->holdsImage(cacheKey(path, 64)));

    const QString stored = cacheHome.path() + QStringLiteral("/thumbnails/normal/")
                           + platform::ThumbnailStore::fileName(platform::glibFileUri(path));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(stored); }));
    ASSERT_TRUE(thumbnailOf(*cache, path, 65).has_value());
    EXPECT_EQ(generator->calls, 1) << "the stored 128 px thumbnail serves 96 px too";

    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2021-03-04 05:06:07"), path}).exitCode, 0);
    const std::optional<QImage> again = thumbnailOf(*cache, path, 64);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(generator->calls, 2) << "a new modification time is a new key";
}

TEST_F(ThumbnailCacheFixture, AFileThatCannotBeReadIsRememberedUnderTheUnknownStamp)
{
    const QString path = files(QStringLiteral("gone.png"));
    EXPECT_FALSE(thumbnailOf(*cache, path, 32).has_value());
    EXPECT_TRUE(cache->holdsFailure({QUrl::fromLocalFile(path).path(QUrl::FullyEncoded), 32, QStringLiteral("0.0--1"), 0, 0}));
    EXPECT_EQ(generator->calls, 0);
}

TEST_F(ThumbnailCacheFixture, TheLeastRecentlyUsedImageGoesFirstAndAHitProtectsIt)
{
    QStringList paths;
    for (int i = 0; i <= ThumbnailCache::kMaxEntries; ++i)
        paths.append(files.file(QStringLiteral("f%1.png").arg(i), "x"));
    for (int i = 0; i < ThumbnailCache::kMaxEntries; ++i)
        ASSERT_TRUE(thumbnailOf(*cache, paths[i], 32).has_value());
    ASSERT_TRUE(thumbnailOf(*cache, paths[0], 32).has_value()) << "a hit moves the first key to the back";
    ASSERT_TRUE(thumbnailOf(*cache, paths[200], 32).has_value());
    EXPECT_EQ(cache->imageCount(), ThumbnailCache::kMaxEntries);
    EXPECT_TRUE(cache->holdsImage(cacheKey(paths[0], 32)));
    EXPECT_FALSE(cache->holdsImage(cacheKey(paths[1], 32))) << "the least recently used one went";
    EXPECT_TRUE(cache->holdsImage(cacheKey(paths[200], 32)));
}

TEST_F(ThumbnailCacheFixture, PixelsBeyondTheByteLimitAreEvictedAndPressureEmptiesTheMemory)
{
    // 1024 points at scale 2: 2048 px squares of 16 MiB each, kept in memory only.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(thumbnailOf(*cache, files.file(QStringLiteral("big%1.png").arg(i), "x"), 1024, 2.0).has_value());
    EXPECT_LE(cache->pixelBytes(), ThumbnailCache::kMaxPixelBytes);
    EXPECT_EQ(cache->imageCount(), 8) << "eight 16 MiB images fit in 128 MiB";
    EXPECT_FALSE(QFileInfo::exists(cacheHome.path() + QStringLiteral("/thumbnails/xx-large"))) << "never stored beyond 1024 px";

    platform::MemoryPressureMonitor::shared().injectForTesting(platform::MemoryPressureMonitor::Level::warning);
    EXPECT_EQ(cache->imageCount(), 0);
    EXPECT_EQ(cache->pixelBytes(), 0);
}

TEST_F(ThumbnailCacheFixture, AFailedKeyIsNotTriedAgainUntilTwoHundredOthersPushedItOut)
{
    // Beyond 1024 px nothing is written to the shared folder, so only the memory remembers.
    const QString broken = files.file(QStringLiteral("broken.png"), "x");
    generator->failing.insert(broken);
    EXPECT_FALSE(thumbnailOf(*cache, broken, 1024, 2.0).has_value());
    EXPECT_FALSE(thumbnailOf(*cache, broken, 1024, 2.0).has_value());
    EXPECT_EQ(generator->calls, 1);
    for (int i = 0; i < ThumbnailCache::kMaxEntries; ++i) {
        const QString other = files.file(QStringLiteral("bad%1.png").arg(i), "x");
        generator->failing.insert(other);
        EXPECT_FALSE(thumbnailOf(*cache, other, 1024, 2.0).has_value());
    }
    EXPECT_FALSE(thumbnailOf(*cache, broken, 1024, 2.0).has_value());
    EXPECT_EQ(generator->calls, ThumbnailCache::kMaxEntries + 2) << "the oldest failure was forgotten and tried again";
}

TEST_F(ThumbnailCacheFixture, FailuresPersistInTheSharedFolderUntilTheFileChanges)
{
    const QString broken = files.file(QStringLiteral("broken.pdf"), "not a pdf");
    generator->failing.insert(broken);
    EXPECT_FALSE(thumbnailOf(*cache, broken, 64).has_value());
    const QString entry = cacheHome.path() + QStringLiteral("/thumbnails/") + platform::ThumbnailStore::failureFolder() + u'/'
                          + platform::ThumbnailStore::fileName(platform::glibFileUri(broken));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(entry); })) << entry.toStdString();

    restart();
    EXPECT_FALSE(thumbnailOf(*cache, broken, 64).has_value());
    EXPECT_EQ(generator->calls, 1) << "a fresh start does not retry a broken file";

    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2021-03-04 05:06:07"), broken}).exitCode, 0);
    EXPECT_FALSE(thumbnailOf(*cache, broken, 64).has_value());
    EXPECT_EQ(generator->calls, 2) << "another modification time is tried again";
}

TEST_F(ThumbnailCacheFixture, TheSameKeyAskedTwiceWhileBeingMadeIsMadeOnce)
{
    const QString path = files.file(QStringLiteral("a.png"), "x");
    generator->hold = true;
    const auto first = ask(*cache, path, 64);
    const auto second = ask(*cache, path, 60);
    ASSERT_TRUE(waitUntil([&] { return generator->held() == 1; }));
    waitUntil([] { return false; }, 100);
    generator->release();
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(generator->calls, 1);
    EXPECT_TRUE(first->image.has_value());
    EXPECT_TRUE(second->image.has_value());
}

TEST_F(ThumbnailCacheFixture, EverySlotComesBackOnceAfterAFailureACancellationAndASuccess)
{
    generator->hold = true;
    const QString failing = files.file(QStringLiteral("fails.png"), "x");
    generator->failing.insert(failing);
    const QString fine = files.file(QStringLiteral("fine.png"), "x");
    const QString cancelled = files.file(QStringLiteral("cancelled.png"), "x");

    const auto a = ask(*cache, failing, 32);
    const auto b = ask(*cache, fine, 32);
    ASSERT_TRUE(waitUntil([&] { return generator->held() == 2; }));
    platform::CancelToken token;
    const auto c = ask(*cache, cancelled, 32, 1.0, ThumbnailPriority::high, token);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; })) << "both slots are taken";
    token.cancel();
    generator->release();
    ASSERT_TRUE(waitUntil([&] { return a->done && b->done && c->done; }));
    EXPECT_FALSE(a->image.has_value());
    EXPECT_TRUE(b->image.has_value());
    EXPECT_FALSE(c->image.has_value());
    EXPECT_EQ(generator->calls, 2) << "the cancelled request never reached the generator";
    EXPECT_FALSE(cache->holdsFailure(cacheKey(cancelled, 32))) << "a cancellation remembers nothing";
    EXPECT_EQ(gate.entered(), 3);
    EXPECT_EQ(gate.left(), 3);
    EXPECT_EQ(gate.inFlight(), 0);
}

TEST(ThumbnailGateSlots, FollowTheUsableProcessors)
{
    const std::pair<int, int> cases[] = {{1, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {64, 4}};
    for (const auto &[cpus, slots] : cases)
        EXPECT_EQ(ThumbnailGate::slotCount(cpus), slots) << cpus << " CPUs";
    EXPECT_GE(ThumbnailGate::usableCpuCount(), 1);
}

TEST(ThumbnailGateOrder, AHighWaiterGoesBeforeLowOnesThatCameEarlier)
{
    ThumbnailGate gate(2);
    QStringList order;
    const auto enter = [&](ThumbnailPriority priority, QString name) {
        [](ThumbnailGate &gate, ThumbnailPriority priority, QString name, QStringList &order) -> QCoro::Task<> {
            QCoro::Task<> entering = gate.enter(priority);
            co_await entering;
            order.append(name);
        }(gate, priority, name, order);
    };
    enter(ThumbnailPriority::low, QStringLiteral("busy1"));
    enter(ThumbnailPriority::low, QStringLiteral("busy2"));
    enter(ThumbnailPriority::low, QStringLiteral("low1"));
    enter(ThumbnailPriority::low, QStringLiteral("low2"));
    enter(ThumbnailPriority::high, QStringLiteral("high"));
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(gate.waiting(), 3);
    gate.leave();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    gate.leave();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 4; }));
    gate.leave();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("busy1"), QStringLiteral("busy2"), QStringLiteral("high"), QStringLiteral("low1"),
                                  QStringLiteral("low2")}));
    EXPECT_EQ(gate.inFlight(), 2) << "each slot passed straight to a waiter";
    gate.leave();
    gate.leave();
    EXPECT_EQ(gate.inFlight(), 0);
}

namespace {

// A phone whose camera holds one photo; `list` makes the session know it.
struct ScriptedPhone {
    std::shared_ptr<ScriptedCameraDevice> camera = std::make_shared<ScriptedCameraDevice>();
    std::shared_ptr<DevicePhotosSession> session = std::make_shared<DevicePhotosSession>(QStringLiteral("phone1"));

    ScriptedPhone()
    {
        camera->files = {cameraFile(QStringLiteral("DCIM"), QStringLiteral("IMG_0001.HEIC"), 10, QStringLiteral("image/heic"))};
        session->attach(camera);
        const auto listing = session->list(QStringLiteral("/photos"));
        waitUntil([&] { return listing.isFinished(); }, 30000);
    }
    int calls() const { return int(camera->calls.filter(QStringLiteral("thumbnail")).size()); }
};

std::optional<QImage> deviceThumbnail(ThumbnailCache &cache, const QUrl &url, double size)
{
    Answer answer;
    [](ThumbnailCache &cache, QUrl url, double size, Answer &answer) -> QCoro::Task<> {
        QCoro::Task<std::optional<QImage>> asking = cache.thumbnail(url, size, 2.0);
        answer.image = co_await asking;
        answer.done = true;
    }(cache, url, size, answer);
    waitUntil([&] { return answer.done; });
    return answer.image;
}

} // namespace

TEST_F(ThumbnailCacheFixture, PhoneItemsComeFromTheDeviceSessionAtItsPixelSize)
{
    ScriptedPhone phone;
    MobileDeviceService::shared().setPhotosSessionsForTesting(
        [&](const QString &id) { return id == QStringLiteral("phone1") ? phone.session : nullptr; });
    const QUrl photo(QStringLiteral("wrenfold-device://phone1/photos/DCIM/IMG_0001.HEIC"));

    std::optional<QImage> none = deviceThumbnail(*cache, photo, 64);
    EXPECT_FALSE(none.has_value());
    EXPECT_FALSE(deviceThumbnail(*cache, photo, 64).has_value());
    EXPECT_EQ(phone.calls(), 2) << "a device without an image is asked again";

    phone.camera->thumbnailImage = QImage(300, 200, QImage::Format_RGB32);
    phone.camera->thumbnailImage->fill(Qt::green);
    const std::optional<QImage> image = deviceThumbnail(*cache, photo, 64);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(300, 200));
    EXPECT_EQ(image->devicePixelRatio(), 1.0);
    EXPECT_TRUE(deviceThumbnail(*cache, photo, 512).has_value());
    EXPECT_EQ(phone.calls(), 3) << "one image serves every size";
    EXPECT_EQ(gate.entered(), 0) << "device requests do not pass the gate";

    EXPECT_FALSE(deviceThumbnail(*cache, QUrl(QStringLiteral("wrenfold-device://other/DCIM/a.jpg")), 64).has_value())
        << "no session, no thumbnail";
    MobileDeviceService::shared().setPhotosSessionsForTesting({});
    EXPECT_EQ(generator->calls, 0);
}

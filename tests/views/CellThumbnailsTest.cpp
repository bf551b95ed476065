/*
 * Checks how cell thumbnails are chosen, remembered, requested and delivered. Most cases go
 * through loadCellThumbnail, which answers from ThumbnailMemo when it can and otherwise asks the
 * shared ThumbnailCache; a scripted cache records those requests and answers when a case tells it
 * to. Other cases test what that path relies on: the size and setting rule, the memo's keys and
 * budget, the focused pane check and the real cache reading files. The memo, the cache and the
 * settings store are process-wide, so the fixture replaces or empties them around each case.
 * Delivery after a miss is asynchronous, so cases wait for it.
 */
#include "model/CloudStateSupport.h"

#include "archives/ArchiveJobTracker.h"
#include "browser/BrowserState.h"
#include "model/FileItem.h"
#include "platform/DefaultsStore.h"
#include "platform/MemoryPressureMonitor.h"
#include "support/TestSupport.h"
#include "views/CellDecorations.h"
#include "views/CellThumbnails.h"
#include "views/FocusedPaneBrowser.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailMemo.h"
#include "views/ThumbnailTestSupport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QTimeZone>

#include <ranges>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// The setting that can turn image previews off. A missing value, or one that is not a bool, counts
// as on.
constexpr char kPreviews[] = "Wrenfold.settings.showImagePreviews";
constexpr qint64 kMiB = 1024 * 1024;

// The time is in milliseconds since 1970, UTC. Fixed defaults for size and time give two records
// of one URL the same memo key, and std::nullopt as the size makes a file of unknown size.
FileItem item(const QString &url, const QString &type, std::optional<qint64> size = 100,
              qint64 mtime = 1'700'000'000'000)
{
    FileItem record;
    record.url = QUrl(url);
    record.name = record.url.fileName();
    record.utType = type;
    record.size = size;
    record.modifiedDate = QDateTime::fromMSecsSinceEpoch(mtime, Qt::UTC);
    return record;
}

QImage solid(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

/// An image whose memo cost is `mib` MiB while taking little memory itself.
QImage costing(qint64 mib)
{
    // The memo counts four bytes a pixel whatever the format. For 60 MiB this makes 1024 × 15360
    // pixels, while Format_Mono keeps one bit for each and so takes less than 2 MiB.
    return QImage(1024, int(mib * kMiB / 4 / 1024), QImage::Format_Mono);
}

// Gives each case an empty memo, an in-memory settings store and a scripted cache of its own.
class CellThumbnails : public ::testing::Test
{
protected:
    CellThumbnails()
    {
        platform::DefaultsStore::setShared(&defaults);
        ThumbnailCache::setShared(cache);
        ThumbnailMemo::removeAll();
    }
    ~CellThumbnails() override
    {
        // A destructor's body runs before the members are destroyed, so the shared pointers are
        // cleared while the store and the cache still exist.
        ThumbnailMemo::removeAll();
        ThumbnailCache::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<ScriptedThumbnailCache> cache = std::make_shared<ScriptedThumbnailCache>();
};

} // namespace

TEST_F(CellThumbnails, SizeAndSettingDecideWhetherContentIsShown)
{
    const FileItem pdf = item(QStringLiteral("file:///d/a.pdf"), QStringLiteral("application/pdf"));
    const FileItem video = item(QStringLiteral("file:///d/a.mp4"), QStringLiteral("video/mp4"));
    const FileItem image = item(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png"));
    const FileItem text = item(QStringLiteral("file:///d/a.txt"), QStringLiteral("text/plain"));
    using Setting = std::optional<QVariant>;
    struct Case {
        const char *name;
        FileItem file;
        double size;
        Setting setting;
        bool wanted;
    };
    // PDFs and videos need at least 48, with 48 itself included, which 47.9 and 48 test from both
    // sides. Images are shown even at 16 unless the setting is a stored false; the text "no" is
    // not a bool and changes nothing. Plain text gets none even at 256.
    const Case cases[] = {
        {"a PDF under 48", pdf, 47.9, {}, false},
        {"a PDF at 48", pdf, 48, {}, true},
        {"a video under 48", video, 47.9, {}, false},
        {"a video at 48", video, 48, {}, true},
        {"an image, setting missing", image, 16, {}, true},
        {"an image, setting on", image, 16, QVariant(true), true},
        {"an image, setting off", image, 16, QVariant(false), false},
        {"an image, setting not a bool", image, 16, QVariant(QStringLiteral("no")), true},
        {"text never", text, 256, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use one store, so a value set by the case before has to go first.
        defaults.remove(QString::fromLatin1(kPreviews));
        if (c.setting)
            defaults.set(QString::fromLatin1(kPreviews), *c.setting);
        EXPECT_EQ(wantsContentThumbnail(c.file, c.size), c.wanted);
    }
}

TEST_F(CellThumbnails, KeysChangeWithBucketTimeAndSize)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("photo.png"), "x");
    // Reads the file's size and time again at each call, so a record made after the touch carries
    // the new time.
    const auto listed = [&] {
        const QFileInfo info(path);
        FileItem record = item(QUrl::fromLocalFile(path).toString(), QStringLiteral("image/png"), info.size());
        record.modifiedDate = info.lastModified().toUTC();
        return record;
    };
    const FileItem before = listed();
    // Sizes are rounded up to a bucket, and the bucket is part of the key. So 20 and 32 share one
    // entry, 33 gets another, 64.5 goes into 96, and 0 takes the smallest, 32.
    EXPECT_EQ(ThumbnailMemo::key(before, 20), ThumbnailMemo::key(before, 32));
    EXPECT_NE(ThumbnailMemo::key(before, 32), ThumbnailMemo::key(before, 33));
    EXPECT_TRUE(ThumbnailMemo::key(before, 64.5).contains(QStringLiteral("#96#")));
    EXPECT_TRUE(ThumbnailMemo::key(before, 0).contains(QStringLiteral("#32#")));

    // Changes the time but not the content, so nothing except the time can make the new key
    // differ.
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06"), path}).exitCode, 0);
    EXPECT_NE(ThumbnailMemo::key(listed(), 32), ThumbnailMemo::key(before, 32)) << "a touched file";

    FileItem unknown = before;
    unknown.size.reset();
    // An unknown size is written as -1, which no real file size can equal, not even that of an
    // empty file.
    EXPECT_TRUE(ThumbnailMemo::key(unknown, 32).endsWith(QStringLiteral("#-1")));
    EXPECT_TRUE(ThumbnailMemo::key(before, 32).startsWith(path + u'#'));
}

TEST_F(CellThumbnails, TheMemoKeepsTheRecentlyUsedWithinItsBudget)
{
    const QString keys[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    EXPECT_EQ(ThumbnailMemo::cost(costing(60)), 60 * kMiB);
    for (const QString &key : keys)
        ThumbnailMemo::store(costing(60), key);
    // Three entries of 60 MiB, 180 together, are within the limit. The fourth makes 240, which
    // starts a pass that drops the oldest until the low mark is met: 240, 180, 120. So a and b go,
    // and c and d stay.
    EXPECT_EQ(ThumbnailMemo::totalCost(), 120 * kMiB);
    EXPECT_FALSE(ThumbnailMemo::contains(keys[0]));
    EXPECT_FALSE(ThumbnailMemo::contains(keys[1]));
    EXPECT_TRUE(ThumbnailMemo::contains(keys[2]));
    EXPECT_TRUE(ThumbnailMemo::contains(keys[3]));

    // A lookup protects an older entry: the one not looked at goes first.
    ThumbnailMemo::removeAll();
    for (const QString &key : keys | std::views::take(3))
        ThumbnailMemo::store(costing(60), key);
    // Looking up a moves it behind b and c in the order of use. When d takes the total to 240, the
    // pass drops b and c.
    ASSERT_TRUE(ThumbnailMemo::image(keys[0]).has_value());
    ThumbnailMemo::store(costing(60), keys[3]);
    EXPECT_TRUE(ThumbnailMemo::contains(keys[0]));
    EXPECT_FALSE(ThumbnailMemo::contains(keys[1]));
    EXPECT_FALSE(ThumbnailMemo::contains(keys[2]));

    // Storing again counts only the new cost.
    ThumbnailMemo::removeAll();
    ThumbnailMemo::store(costing(60), keys[0]);
    ThumbnailMemo::store(costing(10), keys[0]);
    // The old 60 is taken off before the new 10 is added. Without that the total would be 70 for a
    // single entry.
    EXPECT_EQ(ThumbnailMemo::totalCost(), 10 * kMiB);
    EXPECT_EQ(ThumbnailMemo::count(), 1);

    // A thumbnail dearer than the low mark does not survive its own pass.
    ThumbnailMemo::store(costing(200), keys[1]);
    EXPECT_EQ(ThumbnailMemo::count(), 0);
    EXPECT_EQ(ThumbnailMemo::totalCost(), 0);

    // Memory pressure empties it.
    ThumbnailMemo::store(solid(4, 4), keys[2]);
    // The checks follow without a wait, so the memo has to be emptied before this call returns.
    platform::MemoryPressureMonitor::shared().injectForTesting(platform::MemoryPressureMonitor::Level::warning);
    EXPECT_FALSE(ThumbnailMemo::image(keys[2]).has_value());
    EXPECT_EQ(ThumbnailMemo::totalCost(), 0);
}

TEST_F(CellThumbnails, AHitDeliversAtOnceAndAMissStoresWhatArrives)
{
    const FileItem photo = item(QStringLiteral("file:///d/photo.png"), QStringLiteral("image/png"));
    QList<QImage> delivered;
    const auto deliver = [&](const QImage &image) { delivered.append(image); };

    CellThumbnailRequest first = loadCellThumbnail(photo, 32, deliver);
    EXPECT_TRUE(first.started);
    ASSERT_EQ(cache->requests.size(), 1);
    // The number is the request's place in the list. Nothing is delivered until this answer, and
    // the wait below gives the task time to pass it on.
    cache->answer(0, solid(32, 32, Qt::blue));
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 1; }));
    EXPECT_TRUE(ThumbnailMemo::contains(ThumbnailMemo::key(photo, 32)));

    // Size 20 falls in the same bucket as the 32 asked for before, so the stored image serves this
    // request although the sizes differ.
    CellThumbnailRequest second = loadCellThumbnail(photo, 20, deliver);
    EXPECT_FALSE(second.started) << "a hit needs no task";
    ASSERT_EQ(delivered.size(), 2) << "delivered before returning";
    EXPECT_EQ(delivered[1].pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(cache->requests.size(), 1);
}

TEST_F(CellThumbnails, ACancelledTaskNeitherStoresNorDelivers)
{
    const FileItem photo = item(QStringLiteral("file:///d/photo.png"), QStringLiteral("image/png"));
    int delivered = 0;
    CellThumbnailRequest request = loadCellThumbnail(photo, 32, [&](const QImage &) { ++delivered; });
    ASSERT_EQ(cache->requests.size(), 1);
    // The request is cancelled before the answer comes, and the answer is still given. The task
    // has to drop an image that arrives after it was cancelled.
    request.cancel();
    cache->answer(0, solid(8, 8));
    QCoreApplication::processEvents();
    // A condition that never holds turns the wait into a fixed pause, in which a wrong delivery
    // would have time to show up.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(ThumbnailMemo::count(), 0);

    // A receiver that went away stops the delivery too.
    auto receiver = std::make_unique<QObject>();
    // The last argument ties the delivery to an object's lifetime. It is destroyed here before the
    // answer arrives.
    loadCellThumbnail(photo, 32, [&](const QImage &) { ++delivered; }, receiver.get());
    receiver.reset();
    // The cancelled request still has place 0, so this one is number 1. That it was made at all
    // shows the first had left nothing in the memo.
    cache->answer(1, solid(8, 8));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(delivered, 0);
}

// Three outcomes are told apart. An item on a device is rendered, one on a server gets neither a
// rendering nor an icon, and an evicted file gets its icon without a request to the renderer.
TEST_F(CellThumbnails, WhichItemsReachTheRenderer)
{
    FileItem device = item(QStringLiteral("wrenfold-device://phone1/DCIM/IMG_1.png"), QStringLiteral("image/png"));
    FileItem server = item(QStringLiteral("sftp://me@host/photos/a.png"), QStringLiteral("image/png"));
    FileItem evicted = item(QStringLiteral("file:///d/cloud.png"), QStringLiteral("image/png"));
    evicted.isCloudEvicted = true;

    int delivered = 0;
    const auto count = [&](const QImage &) { ++delivered; };
    EXPECT_TRUE(loadCellThumbnail(device, 32, count).started);
    ASSERT_EQ(cache->requests.size(), 1);
    EXPECT_EQ(cache->requests[0].url, device.url);

    EXPECT_FALSE(loadCellThumbnail(server, 32, count).started);
    EXPECT_EQ(cache->requests.size(), 1);

    EXPECT_FALSE(loadCellThumbnail(evicted, 32, count).started);
    EXPECT_EQ(cache->requests.size(), 1) << "an evicted file keeps its icon";
    // All three items share one counter, and the device's request is never answered, so the single
    // delivery can only be the evicted file's icon.
    EXPECT_TRUE(waitUntil([&] { return delivered == 1; })) << "its icon is loaded and delivered";
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(delivered, 1) << "the server item got no icon load";
}

class EvictedThumbnails : public CloudStateTest
{
};

// Here the record itself says nothing about eviction. The scan has told the service, and
// loadCellThumbnail has to ask there as well as look at the item's own flag.
TEST_F(EvictedThumbnails, AFileTheCloudProbeCallsEvictedTakesTheIconPath)
{
    // This fixture installs no thumbnail cache, so the case brings its own and takes it out at the
    // end.
    auto cache = std::make_shared<ScriptedThumbnailCache>();
    ThumbnailCache::setShared(cache);
    const QString path = evictedFile(QStringLiteral("holiday.png"));
    scan();
    ASSERT_TRUE(service.evictedPaths().contains(path));
    FileItem photo = item(QUrl::fromLocalFile(path).toString(), QStringLiteral("image/png"));
    int delivered = 0;
    EXPECT_FALSE(loadCellThumbnail(photo, 32, [&](const QImage &) { ++delivered; }).started);
    EXPECT_TRUE(cache->requests.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return delivered == 1; }));
    ThumbnailCache::setShared(nullptr);
}

TEST(ThumbnailCacheImages, ReadsImagesNoLargerThanAskedFor)
{
    TempTree tree;
    const QString path = tree(QStringLiteral("red.png"));
    const ProcessResult made =
        run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("800x600"), QStringLiteral("xc:red"), path});
    if (made.exitCode != 0)
        GTEST_SKIP() << "no ImageMagick: " << made.err.toStdString();
    // The outer optional tells whether the request has finished, the inner one whether it gave an
    // image. A plain bool or a single optional could not tell "no image" from "not yet".
    std::optional<std::optional<QImage>> result;
    [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QImage>> asking =
            ThumbnailCache::shared().thumbnail(QUrl::fromLocalFile(path), 64, 2.0, ThumbnailPriority::high);
        result = co_await asking;
    }();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    const QImage &image = **result;
    // A size of 64 at a scale of 2.0 makes 128 pixels. The picture of 800 × 600 keeps its shape
    // and fits that as 128 × 96.
    EXPECT_LE(image.width(), 128);
    EXPECT_LE(image.height(), 128);
    EXPECT_EQ(image.width(), 128) << "the longer side fills the size";
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red)) << "a palette image keeps its colours";

    std::optional<std::optional<QImage>> text;
    const QString plain = tree.file(QStringLiteral("notes.txt"), "hello");
    [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QImage>> asking = ThumbnailCache::shared().thumbnail(QUrl::fromLocalFile(plain), 64, 2.0);
        text = co_await asking;
    }();
    ASSERT_TRUE(waitUntil([&] { return text.has_value(); }));
    // The request finished but has no image to give, since a text file is not an image.
    EXPECT_FALSE(text->has_value());
}

TEST(ThumbnailMemoKeys, TimesAreWrittenExactlyOnBothSidesOfNineteenSeventy)
{
    struct Case {
        qint64 ms;
        const char *written;
    };
    // Times are written as seconds with three digits for the milliseconds. Before 1970 the sign
    // needs care: -500 has 0 whole seconds, and a sign taken from those would be lost, giving the
    // same text as 500. Rounding -1500 down to -2 seconds would be wrong as well.
    const Case cases[] = {
        {1'700'000'000'123, "1700000000.123"}, {0, "0.000"}, {5, "0.005"}, {-500, "-0.500"}, {500, "0.500"},
        {-1'500, "-1.500"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        FileItem record = item(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png"), 7, c.ms);
        EXPECT_EQ(ThumbnailMemo::key(record, 32), QStringLiteral("/d/a.png#32#%1#7").arg(QLatin1StringView(c.written)));
    }
    // An item with no date is written as 0.000, just like one dated at the very start of 1970, and
    // its missing size becomes -1. The 64 is a bucket of its own and stays as it is.
    FileItem undated = item(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png"), std::nullopt);
    undated.modifiedDate.reset();
    EXPECT_EQ(ThumbnailMemo::key(undated, 64), QStringLiteral("/d/a.png#64#0.000#-1"));
}

TEST_F(CellThumbnails, AnArchiveStillBeingWrittenKeepsItsIcon)
{
    const FileItem output = item(QStringLiteral("file:///d/photos.png"), QStringLiteral("image/png"));
    // Marks the URL as being written. While the mark stands, no thumbnail may be asked for, since
    // the file's contents are not complete.
    ArchiveJobTracker::shared().begin(output.url);
    int delivered = 0;
    EXPECT_FALSE(loadCellThumbnail(output, 32, [&](const QImage &) { ++delivered; }).started);
    ArchiveJobTracker::shared().end(output.url);
    EXPECT_TRUE(cache->requests.isEmpty());
    // The same item starts a task as soon as the mark is lifted, so the earlier refusal is not
    // remembered.
    EXPECT_TRUE(loadCellThumbnail(output, 32, [&](const QImage &) { ++delivered; }).started) << "once written";
}

TEST(FocusedPaneFolder, OnlyTheFocusedPanesFolderIsUrgentWhileOneIsOnRecord)
{
    TempTree tree;
    const QString shown = tree.dir(QStringLiteral("shown"));
    const QString other = tree.dir(QStringLiteral("other"));
    // Drops whatever an earlier case left on record. With no pane on record, a file in any folder
    // counts as urgent.
    setFocusedPaneBrowser(nullptr);
    EXPECT_TRUE(isInFocusedPaneFolder(QUrl::fromLocalFile(other + QStringLiteral("/a.png")))) << "none on record";
    {
        // The pane is destroyed at the end of this block while it is still on record. The check
        // after the block expects the same answer as with none on record, so the record has to
        // notice that the pane is gone and must not keep pointing at it.
        BrowserState pane(QUrl::fromLocalFile(shown));
        setFocusedPaneBrowser(&pane);
        EXPECT_TRUE(isInFocusedPaneFolder(QUrl::fromLocalFile(shown + QStringLiteral("/a.png"))));
        EXPECT_FALSE(isInFocusedPaneFolder(QUrl::fromLocalFile(other + QStringLiteral("/a.png"))));
    }
    EXPECT_TRUE(isInFocusedPaneFolder(QUrl::fromLocalFile(other + QStringLiteral("/a.png")))) << "the pane went away";
    setFocusedPaneBrowser(nullptr);
}

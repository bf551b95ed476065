// The gallery's picture cache on real files: shared loads, decoding sizes and orientation, keys
// that follow a file's version, its bounds, the thumbnail road, retries and phone items.

#include "ThumbnailTestSupport.h"

#include "support/PngBytes.h"

#include "model/FileItemReader.h"
#include "platform/MemoryPressureMonitor.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteSessionRegistry.h"
#include "views/GalleryPreviewCache.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// The picture cache and the thumbnail cache are process-wide, so each test drops them before and
// after its run. Otherwise pictures kept by one test would answer the next, and exact counts such
// as loadsStarted() == 1 would fail.
class GalleryCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Real memory pressure on the machine would empty the cache in the middle of a test;
        // pressure injected by a test still works.
        platform::MemoryPressureMonitor::ignoreSystemForTesting();
        GalleryPreviewCache::setShared(nullptr);
        thumbnails = std::make_shared<ScriptedThumbnailCache>();
        ThumbnailCache::setShared(thumbnails);
    }
    void TearDown() override
    {
        // Loads still waiting for a thumbnail get a null image, so their coroutines can end
        // instead of staying suspended past the test.
        for (qsizetype at = 0; at < thumbnails->requests.size(); ++at)
            if (!thumbnails->requests[at].promise->future().isFinished())
                thumbnails->answer(at, QImage());
        // The answers resume their waiters through the event loop, so this turn has to come before
        // the caches are swapped out.
        QCoreApplication::processEvents();
        ThumbnailCache::setShared(nullptr);
        GalleryPreviewCache::setShared(nullptr);
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        RemoteSessionRegistry::shared().setDownloadScriptForTesting({});
    }

    // Writes a one-colour picture and returns its path. No format is passed to save(), so the
    // suffix of the name picks it: a.jpg becomes a JPEG, tall.png a PNG. Missing parent folders
    // are made first, as save() does not create them.
    QString photo(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 90, 40));
        const QString path = tree(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, nullptr, 80));
        return path;
    }
    static FileItem item(const QString &path) { return *FileItemReader::fromUrl(QUrl::fromLocalFile(path)); }

    // Shared between the test and the coroutine that fills it. An empty image alone could mean
    // either still loading or no picture, so done tells the two apart.
    struct Answer {
        bool done = false;
        std::optional<QImage> image;
    };
    // Starts a load without waiting for it. A QCoro task runs at once up to its first suspension,
    // so the cache has already been asked when this returns. Item and answer are passed as
    // parameters, not captured: parameters are copied into the coroutine's frame, while captures
    // would die with the temporary lambda.
    static std::shared_ptr<Answer> request(const FileItem &item)
    {
        auto answer = std::make_shared<Answer>();
        [](FileItem item, std::shared_ptr<Answer> answer) -> QCoro::Task<> {
            QCoro::Task<std::optional<QImage>> asking = GalleryPreviewCache::shared().image(item);
            answer->image = co_await asking;
            answer->done = true;
        }(item, answer);
        return answer;
    }
    // Gives an empty optional when no picture could be made. A load that takes longer than 20
    // seconds also fails the test here.
    static std::optional<QImage> load(const FileItem &item)
    {
        const std::shared_ptr<Answer> answer = request(item);
        EXPECT_TRUE(waitUntil([&] { return answer->done; }, 20000));
        return answer->image;
    }

    GalleryPreviewCache &cache() { return GalleryPreviewCache::shared(); }

    TempTree tree;
    std::shared_ptr<ScriptedThumbnailCache> thumbnails;
};

} // namespace

TEST_F(GalleryCache, TwoRequestsShareOneDecodeAndTheKeptPictureAnswersAtOnce)
{
    const FileItem shot = item(photo(QStringLiteral("a.jpg"), {640, 480}));
    // The decode waits until both requests are in.
    auto held = std::make_unique<HeldPool>(platform::ThreadPools::userInitiated());
    const std::shared_ptr<Answer> first = request(shot);
    const std::shared_ptr<Answer> second = request(shot);
    EXPECT_TRUE(cache().isLoading(GalleryPreviewCache::key(shot)));
    // Releases the pool so that the one decode can run; while it is held, neither request can
    // finish.
    held.reset();
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }, 20000));
    EXPECT_EQ(cache().loadsStarted(), 1);
    ASSERT_TRUE(first->image && second->image);
    EXPECT_EQ(first->image->size(), second->image->size());
    EXPECT_EQ(cache().imageCount(), 1);
    EXPECT_FALSE(cache().isLoading(GalleryPreviewCache::key(shot)));
    // A kept picture: no new load.
    EXPECT_TRUE(load(shot).has_value());
    // Still 1 after a third request, which shows that it was answered from memory.
    EXPECT_EQ(cache().loadsStarted(), 1);
}

TEST_F(GalleryCache, PhotosDecodeToAtMost1600UprightAndNeverEnlarged)
{
    // A camera's portrait photo: landscape pixels with "turn clockwise to show" (6).
    const QString sideways = photo(QStringLiteral("sideways.jpg"), {3200, 1600});
    // Sets the orientation tag without touching the pixels. A missing program gives a non-zero
    // result too, and the skip then leaves the whole test, including the cases that need no tag.
    if (QProcess::execute(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                       QStringLiteral("-Orientation#=6"), sideways})
        != 0)
        GTEST_SKIP() << "exiftool is missing";
    // The longer side is brought down to 1600 and the shape kept: 4000 × 3000 is scaled by 0.4 to
    // 1600 × 1200, and 1000 × 3200 by 0.5 to 500 × 1600. The sideways photo turns from 3200 × 1600
    // into 1600 × 3200 and is then halved to 800 × 1600.
    const struct {
        QString path;
        QSize expected;
    } cases[] = {
        {photo(QStringLiteral("big.jpg"), {4000, 3000}), {1600, 1200}},
        {photo(QStringLiteral("small.jpg"), {800, 600}), {800, 600}},
        {photo(QStringLiteral("tall.png"), {1000, 3200}), {500, 1600}},
        {sideways, {800, 1600}}, // turned as the tag says, and scaled by its long side
    };
    for (const auto &entry : cases) {
        const std::optional<QImage> picture = load(item(entry.path));
        ASSERT_TRUE(picture) << entry.path.toStdString();
        EXPECT_EQ(picture->size(), entry.expected) << entry.path.toStdString();
    }
    EXPECT_TRUE(thumbnails->requests.isEmpty()) << "photos never go through the thumbnailer";
}

TEST_F(GalleryCache, ATouchedFileHasANewKeyAndLoadsAgain)
{
    const QString path = photo(QStringLiteral("a.jpg"), {320, 240});
    const FileItem before = item(path);
    ASSERT_TRUE(load(before));
    // Changes the modification date alone; bytes and size stay, so a new key can come only from
    // the date.
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06"), path}), 0);
    // The item is read again because the first one holds the date from before the touch.
    const FileItem after = item(path);
    EXPECT_NE(GalleryPreviewCache::key(before), GalleryPreviewCache::key(after));
    ASSERT_TRUE(load(after));
    EXPECT_EQ(cache().loadsStarted(), 2);
}

// A key is the decoded path, the date in seconds with one decimal, and the size: 12500 ms and 42
// bytes give #12.5#42. A missing date counts as 0.0 and a missing size as -1. The server item's
// key has neither scheme nor host, and its size part is -1 although the item carries 9.
TEST_F(GalleryCache, KeysComeFromTheListedItem)
{
    FileItem local = FileItem::placeholderFor(QUrl::fromLocalFile(QStringLiteral("/photos/a b.jpg")));
    local.modifiedDate = QDateTime::fromMSecsSinceEpoch(12500, Qt::UTC);
    local.size = 42;
    EXPECT_EQ(GalleryPreviewCache::key(local), QStringLiteral("/photos/a b.jpg#12.5#42"));
    local.modifiedDate.reset();
    local.size.reset();
    EXPECT_EQ(GalleryPreviewCache::key(local), QStringLiteral("/photos/a b.jpg#0.0#-1"));
    FileItem server = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://host/srv/a.jpg")));
    server.size = 9;
    EXPECT_EQ(GalleryPreviewCache::key(server), QStringLiteral("/srv/a.jpg#0.0#-1"));
}

TEST_F(GalleryCache, BoundsByCountAndPixelsAndLetsGoUnderPressure)
{
    // 61 small photos: the first goes.
    QList<FileItem> shots;
    for (int at = 0; at < GalleryPreviewCache::kMaxImages + 1; ++at)
        shots.append(item(photo(QStringLiteral("many/%1.png").arg(at), {8, 8})));
    // Loaded one after the other, so that the first photo is the oldest when the limit is passed.
    for (const FileItem &shot : shots)
        ASSERT_TRUE(load(shot));
    EXPECT_EQ(cache().imageCount(), GalleryPreviewCache::kMaxImages);
    EXPECT_FALSE(cache().holds(GalleryPreviewCache::key(shots.front())));
    EXPECT_TRUE(cache().holds(GalleryPreviewCache::key(shots.back())));

    // Five 64 MiB pictures from the thumbnailer: never more than 256 MiB kept.
    for (int at = 0; at < 5; ++at) {
        const FileItem document = item(tree.file(QStringLiteral("docs/%1.pdf").arg(at), "%PDF-1.4"));
        const std::shared_ptr<Answer> answer = request(document);
        // The small photos asked for no thumbnails, so request number at belongs to this document.
        ASSERT_TRUE(waitUntil([&] { return thumbnails->requests.size() == at + 1; }));
        thumbnails->answer(at, QImage(4096, 4096, QImage::Format_ARGB32));
        ASSERT_TRUE(waitUntil([&] { return answer->done; }));
        EXPECT_LE(cache().pixelBytes(), GalleryPreviewCache::kMaxPixelBytes);
    }
    // One picture is 4096 × 4096 × 4 bytes, which is 64 MiB, so four fill the 256 MiB exactly. The
    // sum is equal only if the fifth pushed out the first and no small photo is left.
    EXPECT_EQ(cache().pixelBytes(), 4 * ImageMemory<QString>::pixelCost(QImage(4096, 4096, QImage::Format_ARGB32)));

    platform::MemoryPressureMonitor::shared().injectForTesting(platform::MemoryPressureMonitor::Level::warning);
    // No event loop turn lies between, so the cache is emptied within the warning itself.
    EXPECT_EQ(cache().imageCount(), 0);
    EXPECT_EQ(cache().pixelBytes(), 0);
}

TEST_F(GalleryCache, DocumentsAndImagesQtCannotReadAskTheThumbnailerAt512)
{
    const bool qtReadsHeif = QImageReader::supportedMimeTypes().contains("image/heif");
    const QString pdf = tree.file(QStringLiteral("a.pdf"), "%PDF-1.4");
    const QString heic = tree.file(QStringLiteral("b.heic"), "not really");
    const std::shared_ptr<Answer> document = request(item(pdf));
    ASSERT_TRUE(waitUntil([&] { return thumbnails->requests.size() == 1; }));
    EXPECT_EQ(thumbnails->requests[0].url, QUrl::fromLocalFile(pdf));
    EXPECT_EQ(thumbnails->requests[0].size, 512);
    thumbnails->answer(0, QImage(100, 140, QImage::Format_ARGB32));
    ASSERT_TRUE(waitUntil([&] { return document->done; }));
    EXPECT_EQ(document->image->size(), QSize(100, 140));
    // With a HEIF plugin Qt decodes such files itself and no second thumbnail request would come,
    // so the rest applies only without one.
    if (qtReadsHeif)
        GTEST_SKIP() << "Qt reads HEIF here";
    EXPECT_TRUE(GalleryPreviewCache::isImage(QUrl::fromLocalFile(heic)));
    // Left unanswered on purpose of the request count alone; TearDown ends it.
    const std::shared_ptr<Answer> photo = request(item(heic));
    ASSERT_TRUE(waitUntil([&] { return thumbnails->requests.size() == 2; }));
    EXPECT_EQ(thumbnails->requests[1].size, 512);
}

// Both broken loads come back empty and each one counts as started, so a failure leaves nothing
// behind in the cache. The huge file is just a header; at 4 bytes a pixel its picture would take
// about 3.6 GB.
TEST_F(GalleryCache, NothingIsNotRememberedAndAHugeImageGivesNone)
{
    const QString broken = tree.file(QStringLiteral("broken.jpg"), "not a jpeg at all");
    EXPECT_FALSE(load(item(broken)));
    EXPECT_FALSE(load(item(broken)));
    EXPECT_EQ(cache().loadsStarted(), 2) << "a failure is tried again";

    // A PNG that declares 30,000 × 30,000 pixels: refused before any decoding.
    EXPECT_FALSE(load(item(tree.file(QStringLiteral("huge.png"), pngHeader(30000, 30000)))));
}

TEST_F(GalleryCache, PhoneItemsAreDownloadedDecodedAndTheirCopyRemoved)
{
    const QUrl phone(QStringLiteral("wrenfold-device://phone1/DCIM/a.jpg"));
    FileItem remote = FileItem::placeholderFor(phone);
    int downloads = 0;
    QString copy;
    // Stands in for the phone: each call writes a real JPEG and hands back its local address. The
    // script refers to locals of this test, so TearDown clears it.
    RemoteSessionRegistry::shared().setDownloadScriptForTesting([&](const QUrl &) {
        ++downloads;
        copy = photo(QStringLiteral("session/copy-%1.jpg").arg(downloads), {2000, 1000});
        return QtFuture::makeReadyFuture(std::expected<QUrl, RemoteError>(QUrl::fromLocalFile(copy)));
    });
    EXPECT_FALSE(load(remote)) << "no session";
    EXPECT_EQ(downloads, 0);

    RemoteSessionRegistry::shared().openSessionForTesting(QStringLiteral("wrenfold-device://phone1"));
    // Compared with the listing after the load, so scratch files that were there before do not
    // matter.
    const QStringList before = QDir(platform::scratchDir()).entryList({QStringLiteral("gallery-*")});
    const std::optional<QImage> picture = load(remote);
    ASSERT_TRUE(picture);
    // The size limit holds for downloads too: 2000 × 1000 is scaled by 0.8.
    EXPECT_EQ(picture->size(), QSize(1600, 800));
    EXPECT_EQ(downloads, 1);
    EXPECT_FALSE(QFile::exists(copy)) << "the download was taken into the scratch folder";
    EXPECT_EQ(QDir(platform::scratchDir()).entryList({QStringLiteral("gallery-*")}), before) << "and removed after use";
}

#include "views/ThumbnailTestSupport.h"

#include "archives/ArchiveJobTracker.h"
#include "model/FileItem.h"
#include "platform/DefaultsStore.h"
#include "support/TestSupport.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailMemo.h"
#include "views/ThumbnailViewState.h"
#include "views/widgets/ThumbnailView.h"

#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

constexpr char kPreviews[] = "Wrenfold.settings.showImagePreviews";

FileItem fileItem(const QString &url, const QString &type, bool folder = false)
{
    FileItem record;
    record.url = QUrl(url);
    record.name = record.url.fileName();
    record.utType = type;
    record.isDirectory = folder;
    record.size = 2048;
    record.modifiedDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC);
    return record;
}

class ThumbnailViews : public ::testing::Test
{
protected:
    ThumbnailViews()
    {
        platform::DefaultsStore::setShared(&defaults);
        ThumbnailCache::setShared(cache);
    }
    ~ThumbnailViews() override
    {
        ThumbnailCache::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<ScriptedThumbnailCache> cache = std::make_shared<ScriptedThumbnailCache>();
};

QImage photo()
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor(20, 160, 60));
    return image;
}

} // namespace

TEST(ThumbnailViewIdentity, NamesPathSizeTimeAndTheSetting)
{
    const FileItem item = fileItem(QStringLiteral("file:///d/a%20b.png"), QStringLiteral("image/png"));
    EXPECT_EQ(ThumbnailViewState::identity(item, true), QStringLiteral("/d/a b.png#2048#1700000000.5#true"));
    FileItem unknown = item;
    unknown.size.reset();
    unknown.modifiedDate.reset();
    EXPECT_EQ(ThumbnailViewState::identity(unknown, false), QStringLiteral("/d/a b.png#-1#0.0#false"));
}

TEST_F(ThumbnailViews, AskTheCacheOnlyForWhatShowsItsContent)
{
    const FileItem pdf = fileItem(QStringLiteral("file:///d/a.pdf"), QStringLiteral("application/pdf"));
    const FileItem folder = fileItem(QStringLiteral("file:///d/sub"), QStringLiteral("inode/directory"), true);
    FileItem evicted = fileItem(QStringLiteral("file:///d/cloud.png"), QStringLiteral("image/png"));
    evicted.isCloudEvicted = true;
    const FileItem packing = fileItem(QStringLiteral("file:///d/out.zip"), QStringLiteral("image/png"));
    ArchiveJobTracker::shared().begin(packing.url);
    struct Case {
        const char *name;
        FileItem item;
        double size;
        int requests;
    };
    const Case cases[] = {
        {"PDF at 40", pdf, 40, 0},
        {"PDF at 48", pdf, 48, 1},
        {"folder", folder, 64, 0},
        {"cloud-evicted file", evicted, 64, 0},
        {"file an archive job writes", packing, 64, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cache->requests.clear();
        ThumbnailViewState state(c.size);
        state.setItem(c.item);
        EXPECT_EQ(cache->requests.size(), c.requests);
        EXPECT_EQ(state.thumbnailRequests(), c.requests);
    }
    ArchiveJobTracker::shared().end(packing.url);
}

TEST_F(ThumbnailViews, SwitchingImagePreviewsReloads)
{
    defaults.setBool(QString::fromLatin1(kPreviews), false);
    ThumbnailViewState state(48);
    state.setItem(fileItem(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png")));
    EXPECT_TRUE(cache->requests.isEmpty());
    defaults.setBool(QString::fromLatin1(kPreviews), true);
    ASSERT_EQ(cache->requests.size(), 1);
    cache->answer(0, photo());
    ASSERT_TRUE(waitUntil([&] { return state.contentPreview().has_value(); }));
    state.setItem(state.item());
    EXPECT_EQ(cache->requests.size(), 1) << "the same identity loads nothing";
}

TEST_F(ThumbnailViews, APhoneImageGetsTheDeviceThumbnailAndNoFileIcon)
{
    ThumbnailViewState state(48);
    state.setItem(fileItem(QStringLiteral("wrenfold-device://phone1/DCIM/a.jpg"), QStringLiteral("image/jpeg")));
    ASSERT_EQ(cache->requests.size(), 1);
    EXPECT_EQ(cache->requests[0].url.scheme(), QStringLiteral("wrenfold-device"));
    cache->answer(0, photo());
    ASSERT_TRUE(waitUntil([&] { return state.contentPreview().has_value(); }));
    EXPECT_FALSE(state.resolvedIcon().has_value());
}

TEST_F(ThumbnailViews, ALateIconOrThumbnailOfTheFormerItemIsDropped)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("notes.txt"), "words");
    ThumbnailViewState state(48);
    state.setItem(fileItem(QUrl::fromLocalFile(tree.file(QStringLiteral("a.png"), "x")).toString(), QStringLiteral("image/png")));
    ASSERT_EQ(cache->requests.size(), 1);
    state.setItem(fileItem(QStringLiteral("sftp://host/remote.txt"), QStringLiteral("text/plain")));
    cache->answer(0, photo());
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(state.contentPreview().has_value()) << "a cancelled load writes nothing";
    EXPECT_FALSE(state.resolvedIcon().has_value()) << "the first file's icon never lands on the second";
    state.setItem(fileItem(QUrl::fromLocalFile(path).toString(), QStringLiteral("text/plain")));
    EXPECT_TRUE(waitUntil([&] { return state.resolvedIcon().has_value(); })) << "a local file's own icon does land";
}

TEST_F(ThumbnailViews, AThumbnailHasRoundedCornersAndAnOutlineAndAnIconHasNeither)
{
    ThumbnailView view(48);
    view.setItem(fileItem(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png")));
    ASSERT_EQ(cache->requests.size(), 1);
    cache->answer(0, photo());
    ASSERT_TRUE(waitUntil([&] { return !view.thumbnail().isNull(); }));

    const auto render = [&] {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const QImage thumbnail = render();
    EXPECT_EQ(qAlpha(thumbnail.pixel(0, 0)), 0) << "the corner is clipped away";
    EXPECT_EQ(thumbnail.pixelColor(24, 24), QColor(20, 160, 60));
    // Along the top edge the outline darkens the picture a little.
    const QColor edge = thumbnail.pixelColor(24, 0);
    EXPECT_NE(edge, QColor(20, 160, 60)) << "the outline is drawn over the edge";

    view.setItem(fileItem(QStringLiteral("file:///d/notes.txt"), QStringLiteral("text/plain")));
    const QImage icon = render();
    EXPECT_TRUE(view.thumbnail().isNull());
    int opaqueCorners = 0;
    for (const QPoint corner : {QPoint(0, 0), QPoint(47, 0), QPoint(0, 47), QPoint(47, 47)})
        opaqueCorners += qAlpha(icon.pixel(corner)) > 0 ? 1 : 0;
    EXPECT_EQ(opaqueCorners, 0) << "an icon keeps its own shape, with no outline around it";
}

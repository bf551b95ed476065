// Two pictures of one size and one modification time swap names, as a rename batch does: a
// tile under one of the names draws the picture that has the name now, from every layer the
// thumbnail passes (the memo, the cache's memory, the shared thumbnail folder). A real folder,
// a real shared folder, a generator that paints what the file says.

#include "views/ThumbnailTestSupport.h"

#include "model/FileItemReader.h"
#include "model/ListedIdentities.h"
#include "platform/DefaultsStore.h"
#include "platform/FileUri.h"
#include "platform/Paths.h"
#include "platform/ThumbnailStore.h"
#include "support/TestSupport.h"
#include "views/CellThumbnails.h"
#include "views/GridCellView.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailGate.h"
#include "views/ThumbnailMemo.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace wf;
using namespace wf::test;

namespace {

/// Paints a thumbnail red for a file that begins with "R", blue for any other.
class ContentGenerator : public platform::ThumbnailGenerator
{
public:
    int calls = 0;

    QCoro::Task<std::optional<QImage>> generate(platform::ThumbnailJob job, QThreadPool *, platform::CancelToken) override
    {
        ++calls;
        QFile file(job.path);
        const bool red = file.open(QIODevice::ReadOnly) && file.read(1) == "R";
        QImage image(job.pixels, job.pixels, QImage::Format_ARGB32);
        image.fill(red ? QColor(Qt::red) : QColor(Qt::blue));
        co_return image;
    }
};

class SwappedNamesThumbnails : public ::testing::Test
{
protected:
    SwappedNamesThumbnails()
    {
        environment.set("XDG_CACHE_HOME", cacheHome.path());
        platform::DefaultsStore::setShared(&defaults);
        restart();
        listedIdentities::clear();
    }
    ~SwappedNamesThumbnails() override
    {
        ThumbnailMemo::removeAll();
        ThumbnailCache::setShared(nullptr);
        drainPools();
        platform::DefaultsStore::setShared(nullptr);
        listedIdentities::clear();
    }

    /// A fresh cache with its memory empty, as at the next start; the shared folder stays.
    void restart()
    {
        ThumbnailMemo::removeAll();
        ThumbnailCache::setShared(std::make_shared<ThumbnailCache>(generator, &gate));
    }
    QString path(const QString &name) const { return platform::canonicalPath(files.path()) + u'/' + name; }
    /// The folder's records as a pane lists them.
    QList<FileItem> listing() const
    {
        const auto listed = FileItemReader::listFolderNow(platform::fileUrl(platform::canonicalPath(files.path())), false, false);
        return listed ? *listed : QList<FileItem>();
    }
    FileItem listed(const QString &name) const
    {
        for (const FileItem &item : listing()) {
            if (item.name == name)
                return item;
        }
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return {};
    }
    void swapNames(const QString &a, const QString &b)
    {
        ASSERT_TRUE(QFile::rename(path(a), path(QStringLiteral("swap"))));
        ASSERT_TRUE(QFile::rename(path(b), path(a)));
        ASSERT_TRUE(QFile::rename(path(QStringLiteral("swap")), path(b)));
    }
    /// The colour a tile draws once its picture came.
    QColor drawn(const std::shared_ptr<GridCellView> &cell)
    {
        EXPECT_TRUE(waitUntil([&] { return !cell->image().isNull(); }, 20000));
        return cell->image().isNull() ? QColor() : cell->image().pixelColor(0, 0);
    }

    TempTree files;
    TempTree cacheHome;
    ScopedEnvironment environment;
    platform::MemoryDefaultsStore defaults;
    ThumbnailGate gate{2};
    std::shared_ptr<ContentGenerator> generator = std::make_shared<ContentGenerator>();
};

} // namespace

TEST_F(SwappedNamesThumbnails, TheTileDrawsThePictureThatHasTheNameNow)
{
    files.file(QStringLiteral("a.png"), "Red picture");
    files.file(QStringLiteral("b.png"), "Blu picture");
    const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    for (const char *name : {"a.png", "b.png"})
        ASSERT_EQ(::utimensat(AT_FDCWD, platform::nativePath(path(QString::fromLatin1(name)))->constData(), times, 0), 0);

    auto cell = std::make_shared<GridCellView>();
    cell->self = cell;
    const FileItem before = listed(QStringLiteral("a.png"));
    const QString identityBefore = GridCellView::thumbnailKey(before, 64).identity;
    cell->requestThumbnail(before, 64);
    EXPECT_EQ(drawn(cell), QColor(Qt::red));
    const QString stored = cacheHome.path() + QStringLiteral("/thumbnails/normal/")
                           + platform::ThumbnailStore::fileName(platform::glibFileUri(path(QStringLiteral("a.png"))));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(stored); })) << "the shared folder holds it too";

    swapNames(QStringLiteral("a.png"), QStringLiteral("b.png"));
    const FileItem after = listed(QStringLiteral("a.png"));
    ASSERT_EQ(after.size, before.size);
    ASSERT_EQ(after.modifiedDate, before.modifiedDate);
    EXPECT_NE(GridCellView::thumbnailKey(after, 64).identity, identityBefore) << "records alike, yet another file";
    cell->requestThumbnail(after, 64);
    EXPECT_EQ(drawn(cell), QColor(Qt::blue)) << "not the memo's, the cache's or the shared folder's picture of the other file";
    EXPECT_EQ(generator->calls, 2);

    // At the next start only the shared folder is left: it tells the two files apart as well,
    // once it holds the blue picture under the name.
    struct stat blue {};
    ASSERT_EQ(::stat(platform::nativePath(path(QStringLiteral("a.png")))->constData(), &blue), 0);
    const QByteArray blueKey = QByteArray("X-Wrenfold::Inode", 18) + QByteArray::number(quint64(blue.st_ino));
    ASSERT_TRUE(waitUntil([&] {
        QFile file(stored);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(blueKey);
    }, 20000));
    swapNames(QStringLiteral("a.png"), QStringLiteral("b.png"));
    restart();
    auto fresh = std::make_shared<GridCellView>();
    fresh->self = fresh;
    fresh->requestThumbnail(listed(QStringLiteral("a.png")), 64);
    EXPECT_EQ(drawn(fresh), QColor(Qt::red));
    EXPECT_EQ(generator->calls, 3);
}

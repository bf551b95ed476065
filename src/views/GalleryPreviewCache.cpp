#include "views/GalleryPreviewCache.h"

#include "model/ListedIdentities.h"
#include "platform/FileSystemCalls.h"
#include "platform/ImageFile.h"
#include "platform/MemoryPressureMonitor.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteSessionRegistry.h"
#include "views/ThumbnailCache.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QUuid>
#include <QtGui/QImageReader>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

const QString kDeviceScheme = QStringLiteral("wrenfold-device");

std::shared_ptr<GalleryPreviewCache> &slot()
{
    static std::shared_ptr<GalleryPreviewCache> cache;
    return cache;
}

QMimeType typeByName(const QString &path)
{
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

/// Whether Qt's own readers take the type, so that it decodes here rather than by a thumbnailer.
bool decodesInProcess(const QString &path)
{
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    const QMimeType type = typeByName(path);
    if (readable.contains(type.name().toLatin1()))
        return true;
    const QStringList aliases = type.aliases();
    return std::ranges::any_of(aliases, [](const QString &alias) { return readable.contains(alias.toLatin1()); });
}

/// Moves a session's download into our scratch folder, so that removing it after use is ours
/// to do; none when the scratch folder is missing or the move fails.
std::optional<QString> takeIntoScratch(const QString &downloaded)
{
    const QString folder = platform::scratchDir();
    if (folder.isEmpty())
        return std::nullopt;
    const QString suffix = QFileInfo(downloaded).suffix();
    const QString target = folder + QStringLiteral("/gallery-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                           + (suffix.isEmpty() ? QString() : u'.' + suffix);
    if (!QFile::rename(downloaded, target))
        return std::nullopt;
    return target;
}

} // namespace

GalleryPreviewCache::GalleryPreviewCache()
{
    QObject::connect(&platform::MemoryPressureMonitor::shared(), &platform::MemoryPressureMonitor::pressure, &m_context,
                     [this](platform::MemoryPressureMonitor::Level) { m_images.clear(); });
}

GalleryPreviewCache::~GalleryPreviewCache()
{
    // Requests still waiting resume with none.
    for (const auto &promise : std::as_const(m_inflight))
        promise->finish();
}

GalleryPreviewCache &GalleryPreviewCache::shared()
{
    if (!slot())
        slot() = std::make_shared<GalleryPreviewCache>();
    return *slot();
}

void GalleryPreviewCache::setShared(std::shared_ptr<GalleryPreviewCache> cache)
{
    slot() = std::move(cache);
}

QString GalleryPreviewCache::key(const FileItem &item)
{
    const bool local = item.url.isLocalFile();
    const std::optional<double> modified = local && item.modifiedDate && item.modifiedDate->isValid()
                                               ? std::optional<double>(item.modifiedDate->toMSecsSinceEpoch() / 1000.0)
                                               : std::nullopt;
    const qint64 size = local ? item.size.value_or(-1) : -1;
    return item.url.path() + u'#' + ThumbnailCache::secondsText(modified) + u'#' + QString::number(size)
         + (local ? listedIdentities::keyPart(item.url) : QString());
}

bool GalleryPreviewCache::isImage(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = url.path();
    if (QFileInfo(path).suffix().isEmpty())
        return false;
    const QMimeType type = typeByName(path);
    if (!type.isValid() || type.isDefault())
        return false;
    if (type.name().startsWith(u"image/"))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::ranges::any_of(ancestors, [](const QString &name) { return name.startsWith(u"image/"); });
}

std::optional<QImage> GalleryPreviewCache::downsample(const QString &path, int maxPixelSize)
{
    return platform::readImageFile(path, kDecodeLimitBytes, true, maxPixelSize);
}

QCoro::Task<std::optional<QImage>> GalleryPreviewCache::image(FileItem item)
{
    const QString itemKey = key(item);
    if (std::optional<QImage> hit = m_images.find(itemKey))
        co_return hit;
    const std::weak_ptr<bool> alive = m_alive;
    if (const auto running = m_inflight.constFind(itemKey); running != m_inflight.cend()) {
        QFuture<std::optional<QImage>> result = (*running)->future();
        QFuture<void> done(result);
        co_await done;
        if (alive.expired() || result.resultCount() == 0)
            co_return std::nullopt;
        co_return result.result();
    }
    // Looked up and registered in one turn, so that a second request in this turn joins.
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    promise->start();
    m_inflight.insert(itemKey, promise);
    ++m_loadsStarted;
    QCoro::Task<std::optional<QImage>> loading = load(item.url, isImage(item.url));
    std::optional<QImage> picture = co_await loading;
    if (alive.expired())
        co_return std::nullopt;
    if (m_inflight.value(itemKey) == promise)
        m_inflight.remove(itemKey);
    if (picture && picture->isNull())
        picture.reset();
    if (picture)
        m_images.insert(itemKey, *picture);
    promise->addResult(picture);
    promise->finish();
    co_return picture;
}

QCoro::Task<std::optional<QImage>> GalleryPreviewCache::load(QUrl url, bool image)
{
    if (url.scheme() == kDeviceScheme) {
        QCoro::Task<std::optional<QImage>> downloaded = loadDownloaded(url);
        co_return co_await downloaded;
    }
    QCoro::Task<std::optional<QImage>> local = loadLocal(url, image, QString());
    co_return co_await local;
}

QCoro::Task<std::optional<QImage>> GalleryPreviewCache::loadDownloaded(QUrl url)
{
    RemoteSessionRegistry &sessions = RemoteSessionRegistry::shared();
    if (!sessions.hasSession(url))
        co_return std::nullopt;
    QFuture<std::expected<QUrl, RemoteError>> download = sessions.download(url);
    QFuture<void> downloadDone(download);
    co_await downloadDone;
    if (download.resultCount() == 0 || !download.result() || !download.result()->isLocalFile())
        co_return std::nullopt;
    const QString downloaded = download.result()->toLocalFile();
    QFuture<std::optional<QString>> moving =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [downloaded] { return takeIntoScratch(downloaded); });
    QFuture<void> movingDone(moving);
    co_await movingDone;
    if (moving.resultCount() == 0 || !moving.result()) {
        // Nothing of ours to read from; the session's copy stays the session's.
        co_return std::nullopt;
    }
    const QUrl copy = QUrl::fromLocalFile(*moving.result());
    QCoro::Task<std::optional<QImage>> local = loadLocal(copy, isImage(copy), *moving.result());
    co_return co_await local;
}

QCoro::Task<std::optional<QImage>> GalleryPreviewCache::loadLocal(QUrl url, bool image, QString removeAfter)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (image && decodesInProcess(path)) {
        QFuture<std::optional<QImage>> decoding =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path, removeAfter] {
                std::optional<QImage> picture = downsample(path, kMaxPixelSize);
                if (!removeAfter.isEmpty())
                    QFile::remove(removeAfter);
                return picture;
            });
        QFuture<void> decoded(decoding);
        co_await decoded;
        co_return decoding.resultCount() ? decoding.result() : std::nullopt;
    }
    QCoro::Task<std::optional<QImage>> thumbnail = ThumbnailCache::shared().thumbnail(url, kThumbnailSize);
    std::optional<QImage> picture = co_await thumbnail;
    if (!removeAfter.isEmpty())
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [removeAfter] { QFile::remove(removeAfter); });
    co_return picture;
}

} // namespace wf

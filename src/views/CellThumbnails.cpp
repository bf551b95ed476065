#include "CellThumbnails.h"

#include "archives/ArchiveJobTracker.h"
#include "model/FileItem.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/icons/FileIcons.h"
#include "platform/DefaultsStore.h"
#include "platform/IconThemeLookup.h"
#include "platform/Paths.h"
#include "views/CellDecorations.h"
#include "views/FocusedPaneBrowser.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailMemo.h"

#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

#include <cmath>

namespace wf {

namespace {

constexpr double kDocumentThumbnailMinimum = 48;
const QString kDeviceScheme = QStringLiteral("wrenfold-device");

CellThumbnailLoader &scripted()
{
    static CellThumbnailLoader loader;
    return loader;
}

bool showsImagePreviews()
{
    const QVariant value = platform::DefaultsStore::shared().value(QStringLiteral("Wrenfold.settings.showImagePreviews"));
    return value.typeId() != QMetaType::Bool || value.toBool();
}

bool isEvicted(const FileItem &item)
{
    if (item.isCloudEvicted.value_or(false))
        return true;
    const QString path = platform::localPathOrEmpty(item.url);
    return !path.isEmpty() && ICloudStatusService::shared().evictedPaths().contains(platform::canonicalPath(path));
}

QImage iconImage(const IconImage &icon, double size)
{
    if (!icon.isFile())
        return icon.image;
    const int pixels = std::max(1, int(std::lround(size * screenScale())));
    QImage image = platform::IconThemeLookup::render(icon.file, pixels);
    image.setDevicePixelRatio(screenScale());
    return image;
}

QCoro::Task<> fetchThumbnail(QUrl url, double size, double scale, ThumbnailPriority priority, QString key,
                             CellThumbnailDelivery deliver, platform::CancelToken token, QPointer<QObject> receiver,
                             bool guarded)
{
    QCoro::Task<std::optional<QImage>> asking = ThumbnailCache::shared().thumbnail(url, size, scale, priority, token);
    const std::optional<QImage> image = co_await asking;
    // The cell may have moved on, or gone, while the image was made.
    if (!image || image->isNull() || token.isCancelled() || (guarded && !receiver))
        co_return;
    ThumbnailMemo::store(*image, key);
    deliver(*image);
}

} // namespace

bool wantsContentThumbnail(const FileItem &item, double size)
{
    switch (item.kind()) {
    case FileItem::Kind::pdf:
    case FileItem::Kind::video: return size >= kDocumentThumbnailMinimum;
    case FileItem::Kind::image: return showsImagePreviews();
    default: return false;
    }
}

bool mayAskForThumbnail(const FileItem &item, double size)
{
    if (!item.url.isLocalFile() && item.url.scheme() != kDeviceScheme)
        return false;
    return wantsContentThumbnail(item, size) && !ArchiveJobTracker::shared().active().contains(item.url) && !isEvicted(item);
}

CellThumbnailRequest loadCellThumbnail(const FileItem &item, double size, CellThumbnailDelivery deliver,
                                       QObject *receiver)
{
    if (const CellThumbnailLoader &loader = scripted())
        return loader(item, size, std::move(deliver));

    CellThumbnailRequest request;
    const bool local = item.url.isLocalFile();
    if (mayAskForThumbnail(item, size)) {
        const QString key = ThumbnailMemo::key(item, size);
        if (const std::optional<QImage> hit = ThumbnailMemo::image(key)) {
            deliver(*hit);
            return request;
        }
        request.started = true;
        fetchThumbnail(item.url, size, screenScale(),
                       isInFocusedPaneFolder(item.url) ? ThumbnailPriority::high : ThumbnailPriority::low, key, std::move(deliver),
                       request.token, QPointer<QObject>(receiver), receiver != nullptr);
        return request;
    }
    if (!local)
        return request;
    if (FileIcons::cachedIcon(platform::canonicalUrl(item.url)))
        return request;
    FileIcons::loadIcon(item.url, [deliver = std::move(deliver), token = request.token, size](const IconImage &icon) {
        if (!token.isCancelled())
            deliver(iconImage(icon, size));
    });
    return request;
}

void setCellThumbnailLoaderForTesting(CellThumbnailLoader loader)
{
    scripted() = std::move(loader);
}

} // namespace wf

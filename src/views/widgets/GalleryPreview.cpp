#include "views/widgets/GalleryPreview.h"

#include "model/ListedIdentities.h"
#include "model/icons/FileIcons.h"
#include "platform/Paths.h"
#include "views/GalleryPreviewCache.h"
#include "views/ThumbnailCache.h"

#include <QtGui/QPainter>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

QRectF fitted(QSizeF size, const QRectF &box)
{
    if (size.isEmpty() || box.isEmpty())
        return {};
    size.scale(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
}

QCoro::Task<> prefetch(FileItem item)
{
    QCoro::Task<std::optional<QImage>> asking = GalleryPreviewCache::shared().image(item);
    co_await asking; // the cache keeps what came
}

} // namespace

GalleryPreview::GalleryPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("galleryPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

GalleryPreview::~GalleryPreview() = default;

QString GalleryPreview::loadIdentity(const FileItem &item)
{
    const std::optional<double> modified = item.modifiedDate && item.modifiedDate->isValid()
                                               ? std::optional<double>(item.modifiedDate->toMSecsSinceEpoch() / 1000.0)
                                               : std::nullopt;
    return item.url.path() + u'#' + ThumbnailCache::secondsText(modified) + listedIdentities::keyPart(item.url);
}

void GalleryPreview::setItem(const FileItem &item, const QList<FileItem> &neighbors)
{
    const QString identity = loadIdentity(item);
    if (m_item && m_item->url == item.url && identity == m_identity) {
        m_item = item;
        return;
    }
    const bool sameFile = m_item && m_item->url == item.url;
    m_item = item;
    m_identity = identity;
    const int generation = ++m_generation;
    GalleryPreviewCache &cache = GalleryPreviewCache::shared();
    const QString key = GalleryPreviewCache::key(item);
    // Another item starts from its own icon; a new version of the same file keeps the old
    // picture until the new one comes.
    if (std::optional<QImage> hit = cache.cached(key))
        m_picture = std::move(hit);
    else if (!sameFile)
        m_picture.reset();
    if (!sameFile) {
        m_icon.reset();
        loadIcon();
    }
    update();

    for (const FileItem &neighbor : neighbors) {
        const QString neighborKey = GalleryPreviewCache::key(neighbor);
        if (cache.holds(neighborKey) || cache.isLoading(neighborKey))
            continue;
        ++m_prefetches;
        prefetch(neighbor);
    }
    if (m_picture && cache.holds(key)) {
        Q_EMIT settled();
        return;
    }
    [](GalleryPreview *self, std::weak_ptr<bool> alive, int generation, FileItem item) -> QCoro::Task<> {
        QCoro::Task<std::optional<QImage>> asking = GalleryPreviewCache::shared().image(item);
        std::optional<QImage> picture = co_await asking;
        // Overtaken by another item or by the view's end: nothing late is written.
        if (alive.expired() || generation != self->m_generation)
            co_return;
        if (picture && !picture->isNull())
            self->m_picture = std::move(picture);
        self->update();
        Q_EMIT self->settled();
    }(this, m_alive, generation, item);
}

void GalleryPreview::loadIcon()
{
    if (!m_item)
        return;
    const FileItem item = *m_item;
    if (!item.url.isLocalFile() || FileIcons::cachedIcon(platform::canonicalUrl(item.url))) {
        m_icon = FileIcons::icon(item);
        return;
    }
    // The type's icon at once; the item's own one (a folder's custom look) made off the GUI thread.
    m_icon = FileIcons::icon(std::nullopt, item.isDirectory);
    const std::weak_ptr<bool> alive = m_alive;
    FileIcons::loadIcon(item.url, [this, alive, url = item.url](const IconImage &icon) {
        if (alive.expired() || !m_item || m_item->url != url)
            return;
        m_icon = icon;
        update();
    });
}

QRect GalleryPreview::iconRect() const
{
    const int side = std::min({kIconSize, width(), height()});
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void GalleryPreview::paintEvent(QPaintEvent *)
{
    if (!m_item)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture) {
        const QRectF box = fitted(m_picture->deviceIndependentSize(), rect());
        // Scaled once per picture and size: a smooth scale of a 1,600 px picture at every
        // repaint would hold each step of the gallery.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (box.size() * ratio).toSize();
        if (m_scaled.isNull() || m_scaledFrom != m_picture->cacheKey() || m_scaled.size() != pixels) {
            m_scaled = QPixmap::fromImage(m_picture->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
            m_scaledFrom = m_picture->cacheKey();
        }
        painter.drawPixmap(box.topLeft(), m_scaled);
        return;
    }
    if (m_icon) {
        const QRect box = iconRect();
        m_icon->toIcon().paint(&painter, box);
    }
}

} // namespace wf

#include "views/widgets/ThumbnailView.h"

#include "model/icons/FileIcons.h"
#include "platform/Paths.h"

#include <QtGui/QPainter>

namespace wf {

ThumbnailView::ThumbnailView(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
}

ThumbnailView::~ThumbnailView()
{
    m_request.cancel();
}

void ThumbnailView::setItem(const std::optional<FileItem> &item)
{
    if (item == m_item)
        return;
    m_request.cancel();
    m_item = item;
    m_thumbnail = QImage();
    m_icon = QIcon();
    if (item) {
        const std::optional<IconImage> cached = FileIcons::cachedIcon(platform::canonicalUrl(item->url));
        m_icon = (cached ? *cached : FileIcons::icon(item->utType, item->isDirectory)).toIcon();
        const QUrl url = item->url;
        m_request = loadCellThumbnail(*item, m_size, [this, url](const QImage &image) {
            // A late picture of an item shown before is dropped.
            if (!m_item || m_item->url != url || image.isNull())
                return;
            m_thumbnail = image;
            update();
        }, this);
    }
    update();
}

void ThumbnailView::paintEvent(QPaintEvent *)
{
    if (!m_item)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box = rect();
    if (!m_thumbnail.isNull()) {
        const QSizeF fitted = QSizeF(m_thumbnail.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF(box.center().x() + 0.5 - fitted.width() / 2, box.center().y() + 0.5 - fitted.height() / 2), fitted);
        painter.drawImage(target, m_thumbnail);
        return;
    }
    m_icon.paint(&painter, box);
}

} // namespace wf

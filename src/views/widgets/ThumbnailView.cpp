/*
 * Shows a thumbnail state in a fixed square widget: setItem() hands it the file, its change
 * callback schedules a repaint, and paintEvent() lets it draw.
 */
#include "views/widgets/ThumbnailView.h"

#include <QtGui/QPainter>

namespace wf {

ThumbnailView::ThumbnailView(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_state(size)
{
    setFixedSize(size, size);
    m_state.setOnChange([this] { update(); });
}

void ThumbnailView::setItem(const std::optional<FileItem> &item)
{
    m_state.setItem(item);
}

void ThumbnailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_state.paint(painter, QRectF(rect()));
}

} // namespace wf

#include "views/widgets/ContextMenuTableView.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QMenu>

namespace wf {

ContextMenuTableView::ContextMenuTableView(QWidget *parent)
    : MarqueeTableView(parent)
{
    viewport()->setMouseTracking(true);
}

void ContextMenuTableView::mouseMoveEvent(QMouseEvent *event)
{
    MarqueeTableView::mouseMoveEvent(event);
    if (onHoverPoint)
        onHoverPoint(event->position().toPoint() + QPoint(horizontalOffset(), verticalOffset()));
}

bool ContextMenuTableView::viewportEvent(QEvent *event)
{
    const bool handled = MarqueeTableView::viewportEvent(event);
    if (event->type() == QEvent::Leave && onHoverPoint)
        onHoverPoint(std::nullopt);
    return handled;
}

void ContextMenuTableView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    const int row = rowAt(event->pos().y());
    if (row < 0) {
        if (backgroundMenuBuilder)
            backgroundMenuBuilder();
        return;
    }
    QMenu *menu = menuBuilder ? menuBuilder(row) : nullptr;
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace wf

#include "views/widgets/ColumnContextTableView.h"

#include "ui/SystemColors.h"
#include "views/widgets/ThemedColor.h"

#include "operations/PendingDrop.h"

#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>

namespace wf {

ColumnContextTableView::ColumnContextTableView(QWidget *parent)
    : ContextMenuTableView(parent)
{
}

void ColumnContextTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    ContextMenuTableView::mousePressEvent(event);
}

void ColumnContextTableView::focusInEvent(QFocusEvent *event)
{
    ContextMenuTableView::focusInEvent(event);
    if (onFocus)
        onFocus(true);
}

void ColumnContextTableView::focusOutEvent(QFocusEvent *event)
{
    ContextMenuTableView::focusOutEvent(event);
    if (onFocus)
        onFocus(false);
}

bool ColumnContextTableView::viewportEvent(QEvent *event)
{
    // The stripes lie under the cells, so they are painted before the table paints its rows.
    if (event->type() == QEvent::Paint)
        paintStripes(static_cast<QPaintEvent *>(event)->rect());
    return ContextMenuTableView::viewportEvent(event);
}

void ColumnContextTableView::paintStripes(const QRect &area)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    int first = rowAt(area.top());
    if (rows == 0 || first < 0)
        return;
    int last = rowAt(area.bottom());
    if (last < 0)
        last = rows - 1;
    if (first % 2 == 0)
        ++first;
    if (first > last)
        return;
    QColor fill = themedColor(&ThemeColors::text, SystemColors::text);
    fill.setAlphaF(float(kStripeAlpha));
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const double width = viewport()->width();
    for (int row = first; row <= last; row += 2) {
        const QRectF stripe(kStripeInsetX, rowViewportPosition(row) + kStripeInsetY, width - 2 * kStripeInsetX,
                            rowHeight(row) - 2 * kStripeInsetY);
        if (stripe.width() > 0 && stripe.height() > 0)
            painter.drawRoundedRect(stripe, kStripeRadius, kStripeRadius);
    }
}

// MARK: Drops

namespace {

Qt::DropAction dropActionOf(FileDropOperation operation)
{
    return operation == FileDropOperation::copy ? Qt::CopyAction : Qt::MoveAction;
}

} // namespace

void ColumnContextTableView::dragEnterEvent(QDragEnterEvent *event)
{
    ContextMenuTableView::dragEnterEvent(event);
    // Taken in, so that moves over the rows arrive; each move decides on its own row.
    event->setAccepted(event->mimeData() != nullptr);
}

void ColumnContextTableView::dragMoveEvent(QDragMoveEvent *event)
{
    ContextMenuTableView::dragMoveEvent(event); // spring loading and autoscroll
    decideDrop(event);
}

void ColumnContextTableView::decideDrop(QDropEvent *event)
{
    const int row = rowAt(event->position().toPoint().y());
    const std::optional<FileDropOperation> operation = event->mimeData() && validateDrop
        ? validateDrop(row, *event->mimeData(),
                       PendingDrop::allowedActions(*event->mimeData(), event->possibleActions()),
                       QGuiApplication::queryKeyboardModifiers())
        : std::nullopt;
    if (!operation) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(dropActionOf(*operation));
    event->accept();
}

void ColumnContextTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    ContextMenuTableView::dragLeaveEvent(event);
    if (onDragLeft)
        onDragLeft();
}

void ColumnContextTableView::dropEvent(QDropEvent *event)
{
    // The drop is decided here, not by the model: a leave ends the spring loading and the
    // drop indicator as the base table would.
    QDragLeaveEvent leave;
    ContextMenuTableView::dragLeaveEvent(&leave);
    const int row = rowAt(event->position().toPoint().y());
    const QMimeData *data = event->mimeData();
    const Qt::DropActions allowed = data ? PendingDrop::allowedActions(*data, event->possibleActions()) : Qt::DropActions();
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const std::optional<FileDropOperation> operation = data && validateDrop ? validateDrop(row, *data, allowed, keys) : std::nullopt;
    const bool accepted = operation && acceptDrop && acceptDrop(row, *data, allowed, keys);
    if (onDragLeft)
        onDragLeft();
    if (!accepted) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(dropActionOf(*operation));
    event->accept();
}

} // namespace wf

#include "views/widgets/ContextMenuTableView.h"

#include "operations/PendingDrop.h"
#include "model/SystemColors.h"
#include "views/widgets/FileViewMenus.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace wf {

namespace {

/// How far in from the row's (or the view's) corner a menu the keyboard asks for opens.
constexpr int kKeyboardMenuInset = 12;

} // namespace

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
    if (event->reason() != QContextMenuEvent::Mouse) {
        keyboardContextMenu();
        return;
    }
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

void ContextMenuTableView::keyboardContextMenu()
{
    // The selection's menu, at the row it is for: the current row when selected, else the
    // first selected row; only without a selection is it the folder's.
    int row = -1;
    if (QItemSelectionModel *selection = selectionModel()) {
        const QModelIndex current = selection->currentIndex();
        if (current.isValid() && selection->isRowSelected(current.row(), current.parent())) {
            row = current.row();
        } else {
            const QModelIndexList rows = selection->selectedRows();
            for (const QModelIndex &index : rows)
                row = row < 0 ? index.row() : std::min(row, index.row());
        }
    }
    if (row < 0) {
        const FileViewMenus::MenuPoint at(viewport()->mapToGlobal(QPoint(kKeyboardMenuInset, kKeyboardMenuInset)));
        if (backgroundMenuBuilder)
            backgroundMenuBuilder();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    scrollTo(index);
    const QRect rowFrame(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    const QPoint at = viewport()->mapToGlobal(QPoint(rowFrame.left() + kKeyboardMenuInset, rowFrame.center().y()));
    const FileViewMenus::MenuPoint held(at);
    QMenu *menu = menuBuilder ? menuBuilder(row) : nullptr;
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

// MARK: Drops

namespace {

Qt::DropAction dropActionOf(FileDropOperation operation)
{
    return operation == FileDropOperation::copy ? Qt::CopyAction : Qt::MoveAction;
}

} // namespace

void ContextMenuTableView::setDropHighlight(std::optional<int> row)
{
    if (m_dropHighlight == row)
        return;
    m_dropHighlight = row;
    viewport()->update();
}

void ContextMenuTableView::paintEvent(QPaintEvent *event)
{
    MarqueeTableView::paintEvent(event);
    if (!m_dropHighlight)
        return;
    const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF area = QRectF(viewport()->rect()).adjusted(1, 1, -1, -1);
    if (*m_dropHighlight >= 0) {
        area = QRectF(0, rowViewportPosition(*m_dropHighlight), viewport()->width(), rowHeight(*m_dropHighlight))
                   .adjusted(2, 1, -2, -1);
        QColor fill = accent;
        fill.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(area, 5, 5);
    }
    painter.setPen(QPen(accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area, 5, 5);
}

void ContextMenuTableView::dragEnterEvent(QDragEnterEvent *event)
{
    MarqueeTableView::dragEnterEvent(event);
    // Taken in, so that moves over the rows arrive; each move decides on its own row.
    event->setAccepted(event->mimeData() != nullptr);
}

void ContextMenuTableView::dragMoveEvent(QDragMoveEvent *event)
{
    MarqueeTableView::dragMoveEvent(event); // spring loading and autoscroll
    answerDrop(event, askDrop(*event, false));
}

std::optional<FileDropOperation> ContextMenuTableView::askDrop(const QDropEvent &event, bool accept)
{
    const QMimeData *data = event.mimeData();
    if (!data || !validateDrop)
        return std::nullopt;
    const int row = rowAt(event.position().toPoint().y());
    const Qt::DropActions allowed = PendingDrop::allowedActions(*data, event.possibleActions());
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const std::optional<FileDropOperation> operation = validateDrop(row, *data, allowed, keys);
    if (!accept || !operation)
        return operation;
    return acceptDrop && acceptDrop(row, *data, allowed, keys) ? operation : std::nullopt;
}

void ContextMenuTableView::answerDrop(QDropEvent *event, std::optional<FileDropOperation> operation)
{
    if (!operation) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(dropActionOf(*operation));
    event->accept();
}

void ContextMenuTableView::answerDropToSource(QDropEvent *event, std::optional<FileDropOperation> operation)
{
    const Qt::DropAction done = operation ? dropActionOf(*operation) : Qt::IgnoreAction;
    const Qt::DropAction answer = event->mimeData() ? PendingDrop::answerToSource(*event->mimeData(), done) : Qt::IgnoreAction;
    event->setDropAction(answer);
    event->setAccepted(answer != Qt::IgnoreAction);
}

void ContextMenuTableView::startDrag(Qt::DropActions supportedActions)
{
    // The base view's drag keeps what exec() answered to itself: the same drag, made here.
    QModelIndexList indexes;
    if (selectionModel() && model()) {
        for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
            if (model()->flags(index) & Qt::ItemIsDragEnabled)
                indexes << index;
        }
    }
    QMimeData *data = indexes.isEmpty() ? nullptr : model()->mimeData(indexes);
    if (!data) {
        // Nothing to carry: a drag that never ran still ends as a refused one.
        handleDragEnded(Qt::IgnoreAction, true);
        return;
    }
    QRect rows;
    for (const QModelIndex &index : std::as_const(indexes))
        rows |= visualRect(index) & viewport()->rect();
    QPixmap picture;
    QPoint hotSpot;
    if (!rows.isEmpty()) {
        picture = viewport()->grab(rows);
        hotSpot = viewport()->mapFromGlobal(QCursor::pos()) - rows.topLeft();
    }
    const Qt::DropAction fallback = (supportedActions & defaultDropAction()) ? defaultDropAction() : Qt::IgnoreAction;
    // The pane may go to another folder while the drag runs (a spring-loaded row): nothing of
    // this view is used after the drag.
    runViewDrag(this, data, picture, hotSpot, supportedActions, fallback);
}

void ContextMenuTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    MarqueeTableView::dragLeaveEvent(event);
    dragEnded();
}

void ContextMenuTableView::dragEnded()
{
    setDropHighlight(std::nullopt);
    if (onDragLeft)
        onDragLeft();
}

void ContextMenuTableView::dropEvent(QDropEvent *event)
{
    // The drop is decided here, not by the model: a leave ends the spring loading and the
    // drop indicator as the base table would.
    QDragLeaveEvent leave;
    MarqueeTableView::dragLeaveEvent(&leave);
    const std::optional<FileDropOperation> operation = askDrop(*event, true);
    dragEnded();
    answerDropToSource(event, operation);
}

} // namespace wf

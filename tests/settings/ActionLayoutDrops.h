#pragma once

// Drags over an action layout editor as the platform delivers them: QDrag::exec() blocks
// under the offscreen platform, so the tests send its events themselves.

#include "settings/widgets/ActionLayoutChips.h"
#include "settings/widgets/ActionLayoutEditor.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtWidgets/QApplication>

#include <optional>

namespace wf::test {

enum class DragKind { enter, move, leave, drop };

/// Sends one drag event at `position` of `area`, carrying `text` when given; answers whether
/// the area took it.
inline bool sendDrag(QWidget *area, DragKind kind, const QPoint &position, const std::optional<QString> &text)
{
    QMimeData data;
    if (text)
        data.setText(*text);
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    switch (kind) {
    case DragKind::enter: {
        QDragEnterEvent event(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
        return event.isAccepted();
    }
    case DragKind::move: {
        QDragMoveEvent event(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
        return event.isAccepted();
    }
    case DragKind::leave: {
        QDragLeaveEvent event;
        QApplication::sendEvent(area, &event);
        return true;
    }
    case DragKind::drop: {
        QDropEvent event(QPointF(position), actions, &data, Qt::LeftButton, Qt::NoModifier);
        event.setDropAction(Qt::MoveAction);
        event.setAccepted(false);
        QApplication::sendEvent(area, &event);
        return event.isAccepted();
    }
    }
    return false;
}

/// Drags `text` onto the editor's row and drops it: onto the chip `before`, or past the last
/// chip when there is none.
inline bool dropOnRow(ActionLayoutEditor &editor, const QString &text, const std::optional<QString> &before = std::nullopt)
{
    QWidget *row = editor.rowArea();
    const QPoint position = before && editor.rowChip(*before) ? editor.rowChip(*before)->geometry().center()
                                                              : QPoint(row->width() - 12, row->height() / 2);
    sendDrag(row, DragKind::enter, position, text);
    return sendDrag(row, DragKind::drop, position, text);
}

/// Drags `text` onto the editor's pool and drops it.
inline bool dropOnPool(ActionLayoutEditor &editor, const QString &text)
{
    QWidget *pool = editor.poolArea();
    sendDrag(pool, DragKind::enter, pool->rect().center(), text);
    return sendDrag(pool, DragKind::drop, pool->rect().center(), text);
}

} // namespace wf::test

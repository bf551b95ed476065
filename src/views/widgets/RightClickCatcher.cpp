/*
 * Filters the events of a widget and its descendants, so that a right click reaches one callback
 * and not the widgets. The constructor covers the whole subtree, and ChildAdded events extend it
 * to widgets that arrive later, along with their own children.
 */
#include "views/widgets/RightClickCatcher.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>

namespace wf {

RightClickCatcher::RightClickCatcher(QWidget *covered, std::function<void()> onRightClick)
    : QObject(covered)
    , onRightClick(std::move(onRightClick))
    , m_covered(covered)
{
    cover(covered);
}

void RightClickCatcher::cover(QWidget *widget)
{
    if (!widget)
        return;
    widget->installEventFilter(this);
    // findChildren() goes down through all levels. Qt moves a filter that is installed twice
    // instead of calling it twice, so covering a widget again does no harm.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool RightClickCatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            cover(child);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        // The press before a double click already ran the callback, so the double click is only
        // swallowed.
        if (event->type() == QEvent::MouseButtonPress && onRightClick)
            onRightClick();
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // A move names no button of its own, so the held buttons are tested; a released button is
        // no longer among them, so button() tells a release.
        return static_cast<QMouseEvent *>(event)->button() == Qt::RightButton
               || (static_cast<QMouseEvent *>(event)->buttons() & Qt::RightButton);
    case QEvent::ContextMenu:
        // The right press was the click; no menu of the covered widgets opens for it.
        return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse;
    default:
        Q_UNUSED(watched);
        return false;
    }
}

} // namespace wf

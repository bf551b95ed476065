#include "ui/widgets/ContextMenuKey.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace wf {

namespace {

class ContextMenuKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken as a key, so that no shortcut of the window acts on it first.
            event->accept();
            return false;
        }
        // A window sees the press before its focus widget does; a widget sent the key alone
        // goes through its own window. Either way the window hands the menu event to the
        // focus widget, as for the Menu key.
        QWindow *window = qobject_cast<QWindow *>(watched);
        if (!window && watched->isWidgetType())
            window = static_cast<QWidget *>(watched)->window()->windowHandle();
        if (!window)
            return false;
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos(), key->modifiers());
        QCoreApplication::sendEvent(window, &menu);
        return true;
    }
};

} // namespace

void installContextMenuKey()
{
    static ContextMenuKeyFilter *filter = [] {
        auto *made = new ContextMenuKeyFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(made);
        return made;
    }();
    Q_UNUSED(filter);
}

} // namespace wf

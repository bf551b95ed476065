#include "app/widgets/WindowAccessor.h"

#include "browser/PaneHost.h"
#include "browser/WindowRegistry.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace wf {

WindowAccessor::TrackingView::TrackingView(QWidget *topLevel, PaneHost *appState)
    : QObject(topLevel)
    , m_topLevel(topLevel)
    , m_appState(appState)
{
    topLevel->installEventFilter(this);
}

bool WindowAccessor::TrackingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_topLevel)
        return false;
    WindowRegistry &registry = WindowRegistry::shared();
    switch (event->type()) {
    case QEvent::Show:
        if (!m_entryID)
            m_entryID = registry.registerWindow(m_topLevel->windowHandle(), m_appState.data())->id();
        break;
    case QEvent::WindowActivate:
        if (m_entryID) {
            // The registry, not this view, is the context: the window may be gone by then.
            QTimer::singleShot(0, &registry, [id = *m_entryID] { WindowRegistry::shared().noteFocused(id); });
        }
        break;
    case QEvent::Close:
        if (m_entryID) {
            // The widget sees the event after this filter and may refuse it: a window still
            // shown at the next turn did not close.
            QTimer::singleShot(0, &registry, [id = *m_entryID, widget = QPointer<QWidget>(m_topLevel)] {
                if (!widget || !widget->isVisible())
                    WindowRegistry::shared().unregister(id);
            });
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace wf

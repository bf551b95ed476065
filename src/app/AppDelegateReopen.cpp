// The app activated again (a second start, the launcher) and the launcher's "New Window".

#include "app/AppDelegate.h"

#include "browser/WindowRegistry.h"
#include "platform/Log.h"

#include <QtGui/QWindow>

namespace wf {

WF_DEFINE_LOG(lcReopen, "reopen")

bool AppDelegate::hasVisibleWindows() const
{
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        const QWindow *window = entry->window();
        if (window && window->isVisible() && window->visibility() != QWindow::Minimized)
            return true;
    }
    return false;
}

bool AppDelegate::shouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows) {
        qCInfo(lcReopen) << "reopen: bringing the windows forward";
        WindowRegistry::shared().bringWindowsForward();
        // The launcher's token, where one came along, goes to the window activated last.
        if (const QList<WindowEntry *> order = WindowRegistry::shared().focusOrder(); !order.isEmpty())
            raise(order.first()->window());
        return false;
    }
    const WindowOpenerBridge::OpenWindowAction open = WindowOpenerBridge::shared().openWindow();
    if (!open)
        return true;
    qCInfo(lcReopen) << "reopen: opening a window";
    raise(open(std::nullopt)); // with the launcher's token, where one came along
    return false;
}

void AppDelegate::reopen()
{
    if (shouldHandleReopen(hasVisibleWindows()) && m_windowFactory) {
        qCInfo(lcReopen) << "reopen: opening a window";
        m_windowFactory();
    }
}

void AppDelegate::newWindowFromDock()
{
    const WindowOpenerBridge::OpenWindowAction open = WindowOpenerBridge::shared().openWindow();
    if (!open) {
        // Activating "the app" means activating its window on Linux: the one focused last.
        if (const QList<WindowEntry *> order = WindowRegistry::shared().focusOrder(); !order.isEmpty())
            raise(order.first()->window());
        return;
    }
    qCInfo(lcReopen) << "new window from the launcher";
    raise(open(std::nullopt)); // with the launcher's token, where one came along
}

} // namespace wf

#include "app/widgets/WindowOpener.h"

#include "app/AppDelegate.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/PaneHost.h"
#include "browser/WindowRegistry.h"
#include "platform/Log.h"
#include "settings/SettingsRouter.h"
#include "settings/widgets/SettingsRoot.h"
#include "window/widgets/SwitcherPanel.h"

#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace wf {

WF_DEFINE_LOG(lcWindows, "app")

namespace {

/// Shows the one window of a kind, raised, making it the first time.
QWidget *showSingle(QPointer<QWidget> &slot, const std::function<QWidget *()> &make)
{
    if (!slot)
        slot = make();
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

} // namespace

WrenfoldWindow *WindowOpener::openBrowser(const std::optional<QUrl> &folder)
{
    auto *window = new WrenfoldWindow(folder);
    window->show();
    qCInfo(lcWindows).noquote() << "opened window" << window->windowTitle()
                                << QStringLiteral("%1x%2").arg(window->width()).arg(window->height());
    return window;
}

bool WindowOpener::showInFirstWindow(const QUrl &url, const QString &activationToken)
{
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        PaneHost *host = entry->appState();
        if (!host)
            continue;
        host->addTab(url);
        AppDelegate::shared().useActivation(activationToken, {});
        if (QWindow *window = entry->window())
            AppDelegate::shared().raise(window);
        else
            host->raiseWindow();
        return true;
    }
    return false;
}

QWidget *WindowOpener::openSwitcher()
{
    static QPointer<QWidget> switcher;
    // Shown again while open, it comes forward as it is; closed, it is deleted, so the next
    // opening starts with an empty query on the first row.
    return showSingle(switcher, [] {
        auto *panel = new SwitcherPanel(WindowRegistry::shared());
        panel->setAttribute(Qt::WA_DeleteOnClose);
        return panel;
    });
}

QWidget *WindowOpener::openSettings()
{
    static QPointer<QWidget> settings;
    return showSingle(settings, [] {
        auto *window = new SettingsRoot;
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // On the screen of the window it was opened from, else where the pointer is.
        const QWidget *from = QApplication::activeWindow();
        QScreen *screen = from ? from->screen() : QGuiApplication::screenAt(QCursor::pos());
        window->placeOn(screen ? screen : QGuiApplication::primaryScreen());
        // The settings window counts as one of the app's windows: its close may be the last.
        QObject::connect(window, &QObject::destroyed, &AppDelegate::shared(), [] { AppDelegate::shared().windowClosed(); });
        return window;
    });
}

QWidget *WindowOpener::openSettings(SettingsSection section)
{
    SettingsRouter::shared().setRequested(section);
    return openSettings();
}

QWidget *WindowOpener::open(const QString &scene, const std::optional<QUrl> &folder)
{
    if (scene == u"switcher")
        return openSwitcher();
    if (scene == u"settings")
        return openSettings();
    return openBrowser(folder);
}

} // namespace wf

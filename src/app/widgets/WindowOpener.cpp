#include "app/widgets/WindowOpener.h"

#include "app/widgets/WrenfoldWindow.h"
#include "browser/WindowRegistry.h"
#include "platform/Log.h"
#include "settings/widgets/SettingsRoot.h"
#include "ui/widgets/ThemedRoot.h"
#include "window/widgets/SwitcherView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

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

QWidget *WindowOpener::openSwitcher()
{
    static QPointer<QWidget> switcher;
    return showSingle(switcher, [] {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Switch Window"));
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Sized by its content: the window cannot be resized.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new ThemedRoot(new SwitcherView(WindowRegistry::shared()), true));
        return window;
    });
}

QWidget *WindowOpener::openSettings()
{
    static QPointer<QWidget> settings;
    return showSingle(settings, [] {
        auto *window = new SettingsRoot;
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Settings"));
        return window;
    });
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

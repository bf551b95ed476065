#include "app/widgets/MenuBarController.h"

#include "app/widgets/WindowOpener.h"

#include "app/AppDelegate.h"
#include "app/AppIconService.h"
#include "window/CommandReadiness.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

#include <cmath>

namespace wf {

namespace {

const QString kShowInMenuBarKey = QStringLiteral("Wrenfold.settings.showInMenuBar");

/// `image` at `height`, its width in proportion, rounded half away from zero.
QPixmap sized(const QImage &image, int height)
{
    const double width = double(image.width()) / std::max(image.height(), 1) * height;
    return QPixmap::fromImage(image.scaled(int(std::lround(width)), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage drawnMenuBarIcon(int height)
{
    QSvgRenderer renderer(QStringLiteral(":/images/MenuBarIcon.svg"));
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize().scaled(QSize(height * 8, height), Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

MenuBarController &MenuBarController::shared()
{
    static MenuBarController *instance = new MenuBarController;
    return *instance;
}

MenuBarController::MenuBarController()
{
    // The icon service lives below the widgets and cannot reach the item itself.
    connect(&AppIconService::shared(), &AppIconService::iconApplied, this, [this] {
        if (m_statusItem)
            m_statusItem->setIcon(QIcon(menuBarIcon()));
    });
}

bool MenuBarController::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString MenuBarController::unavailableText()
{
    return QStringLiteral("Your desktop shows no status icons, so Wrenfold\u2019s icon can\u2019t appear.");
}

QPixmap MenuBarController::menuBarIcon() const
{
    // The design the person picked, not a season's stand-in.
    AppIconService &icons = AppIconService::shared();
    const AppIconService::Choice choice = icons.choice();
    if (AppIconService::resourceName(choice) && choice != AppIconService::Choice::noBackground2) {
        if (const QImage image = icons.image(choice); !image.isNull())
            return sized(image, 20);
    }
    if (const QImage drawn = drawnMenuBarIcon(18); !drawn.isNull())
        return sized(drawn, 18);
    return QApplication::windowIcon().pixmap(18, 18);
}

void MenuBarController::update()
{
    const bool on = platform::DefaultsStore::shared().boolValue(kShowInMenuBarKey).value_or(false);
    if (on && !m_statusItem) {
        m_statusItem = new QSystemTrayIcon(QIcon(menuBarIcon()), this);
        m_statusItem->setToolTip(QStringLiteral("Wrenfold"));
        connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                statusItemClicked();
        });
        auto *menu = new QMenu;
        connect(m_statusItem, &QObject::destroyed, menu, &QObject::deleteLater);
        // Built anew each time it opens.
        connect(menu, &QMenu::aboutToShow, this, &MenuBarController::rebuildMenu);
        m_statusItem->setContextMenu(menu);
        rebuildMenu();
        m_statusItem->show();
        // The app keeps running without windows while the item is shown, but only where a
        // person can see it: without a status area a windowless app could not be reached.
        AppDelegate::shared().statusItemShown = isAvailable();
    } else if (!on && m_statusItem) {
        delete m_statusItem;
        AppDelegate::shared().statusItemShown = false;
        // With no window open the item was the app's last way in: quit as a last window's
        // close would.
        AppDelegate::shared().windowClosed();
    }
}

void MenuBarController::rebuildMenu()
{
    if (!m_statusItem || !m_statusItem->contextMenu())
        return;
    QMenu *menu = m_statusItem->contextMenu();
    menu->clear();
    menu->addAction(tr("Open Settings…", "Menu bar item: open Settings"), this, &MenuBarController::openSettings)
        ->setEnabled(!missingSettingsWindow());
    menu->addSeparator();
    QAction *quitAction = menu->addAction(tr("Quit Wrenfold", "Menu bar item: quit the app"), this, &MenuBarController::quit);
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void MenuBarController::statusItemClicked()
{
    WindowRegistry &registry = WindowRegistry::shared();
    for (WindowEntry *entry : registry.windows()) {
        if (entry->window()) {
            registry.bringWindowsForward();
            return;
        }
    }
    if (const WindowOpenerBridge::OpenWindowAction open = WindowOpenerBridge::shared().openWindow())
        WindowRegistry::raiseAndActivate(open(std::nullopt));
}

void MenuBarController::openSettings()
{
    QTimer::singleShot(0, this, [] {
        // A run in which no browser window has handed its actions over yet opens it itself.
        if (const WindowOpenerBridge::OpenSettingsAction open = WindowOpenerBridge::shared().openSettings())
            open();
        else
            WindowOpener::openSettings();
    });
}

void MenuBarController::quit()
{
    AppDelegate::shared().requestQuit();
}

} // namespace wf

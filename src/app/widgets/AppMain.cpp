#include "AppMain.h"

#include "app/AppDelegate.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "inspect/PreviewPanelDefault.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "settings/IconSizeMigration.h"
#include "ui/IslandNoticeService.h"
#include "ui/ThemeService.h"
#include "ui/widgets/DialogAlertPresenter.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QIcon>
#include <QtWidgets/QApplication>

namespace wf {

WF_DEFINE_LOG(lcApp, "app")

void AppMain::configure(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Wrenfold"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wrenfold"));
    QApplication::setOrganizationName(QLatin1String(platform::kBundleIdentifier));
    QApplication::setOrganizationDomain(QStringLiteral("fenwickery.com"));
    QApplication::setDesktopFileName(QLatin1String(platform::kBundleIdentifier));
    QApplication::setApplicationVersion(QStringLiteral(WF_VERSION));

    // Without a desktop platform theme (offscreen, bare X sessions) Qt names no icon theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("breeze"));
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    // The light and dark sides are the app's own palettes, which Fusion draws faithfully.
    QApplication::setStyle(QStringLiteral("Fusion"));
    installThemeRedisplay();
    installDialogAlertPresenter();
    Q_UNUSED(app);
}

void AppMain::prepareApplication()
{
    AppDelegate::shared();
    AppDelegate::launchDate(); // fixed here, before anything else reads it
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    migrateIconSizeSetting(defaults);
    decidePreviewPanelDefault(defaults);
    // Installed before the first pane, whose notices are dropped until it is.
    IslandNoticeService::shared();
}

QWidget *AppMain::openFirstWindow()
{
    QWidget *window = WindowOpener::openBrowser();
    // TODO(stand-in): the launch sequence applies the appearance once launching has finished.
    ThemeService::shared().applyAppearance();
    return window;
}

void AppMain::quitOnTerminationSignals()
{
    platform::handleTerminationSignals([] {
        qCInfo(lcApp) << "termination signal: quitting";
        // Settings still waiting for their coalesced write go to disk before anything else
        // can stop the process.
        if (!platform::DefaultsStore::shared().flush())
            qCWarning(lcApp) << "settings could not be saved before quitting";
        QApplication::quit();
    });
}

int AppMain::run(QApplication &app)
{
    configure(app);
    quitOnTerminationSignals();
    prepareApplication();
    openFirstWindow();
    const int status = QApplication::exec();
    qCInfo(lcApp) << "event loop ended with status" << status;
    return status;
}

} // namespace wf

#include "AppMain.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "ui/ThemeService.h"
#include "ui/widgets/DialogAlertPresenter.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QSocketNotifier>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcApp, "app")

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] auto written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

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

QWidget *AppMain::openFirstWindow()
{
    // TODO(stand-in): the browser window of the app shell (tabs, panes, sidebar)
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Wrenfold"));
    window->resize(480, 360);
    window->show();
    // TODO(stand-in): the launch sequence applies the appearance once launching has finished.
    ThemeService::shared().applyAppearance();
    qCInfo(lcApp).noquote() << "opened window" << window->windowTitle()
                            << QStringLiteral("%1x%2").arg(window->width()).arg(window->height());
    return window;
}

void AppMain::quitOnTerminationSignals()
{
    if (g_signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] auto n = ::read(g_signalPipe[1], &byte, 1);
        qCInfo(lcApp) << "termination signal: quitting";
        // Settings still waiting for their coalesced write go to disk before anything else
        // can stop the process.
        if (!platform::DefaultsStore::shared().flush())
            qCWarning(lcApp) << "settings could not be saved before quitting";
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

int AppMain::run(QApplication &app)
{
    configure(app);
    quitOnTerminationSignals();
    openFirstWindow();
    const int status = QApplication::exec();
    qCInfo(lcApp) << "event loop ended with status" << status;
    return status;
}

} // namespace wf

#include "devices/widgets/DeviceImportPreview.h"
#include "settings/Language.h"
#include "AppMain.h"

#include "activity/ActivityLog.h"
#include "app/AccountHooks.h"
#include "activity/ActivityStore.h"
#include "app/WindowTabsObserver.h"
#include "app/AppDelegate.h"
#include "app/AppInstanceChannel.h"
#include "app/AppState.h"
#include "app/CoworkToolFamilies.h"
#include "app/GlobalHotkeyService.h"
#include "app/ServerStoreHooks.h"
#include "app/ShareHooks.h"
#include "app/widgets/MenuBarController.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserArchiveHooks.h"
#include "browser/BrowserState.h"
#include "devices/MobileDeviceDiscovery.h"
#include "diskspace/LowSpaceMonitor.h"
#include "drawer/DrawerService.h"
#include "drawer/widgets/DrawerContentView.h"
#include "drawer/widgets/DrawerPanel.h"
#include "drawer/widgets/DrawerPanelWindows.h"
#include "browser/QuickLookFollowing.h"
#include "browser/TypedPathRecorder.h"
#include "inspect/MediaFormats.h"
#include "network/InFlightMounts.h"
#include "inspect/PreviewPanelDefault.h"
#include "inspect/widgets/PropertiesWindowController.h"
#include "inspect/widgets/QuickLookWindow.h"
#include "operations/ActivityUndo.h"
#include "operations/ArchiveJobQueueService.h"
#include "operations/FileOperations.h"
#include "operations/InterruptedTransfers.h"
#include "operations/PendingDrop.h"
#include "operations/RemoteOperations.h"
#include "remote/RemoteEditService.h"
#include "rules/RulesDatabase.h"
#include "platform/DefaultsStore.h"
#include "platform/IconThemeLookup.h"
#include "platform/LaunchTrace.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "platform/ThreadPools.h"
#include "share/SharePayload.h"
#include "rules/BackgroundTidy.h"
#include "settings/IconSizeMigration.h"
#include "sidebar/TaggedFiles.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"
#include "terminal/TerminalSyncService.h"
#include "terminal/widgets/TerminalPanelGitModel.h"
#include "ui/IslandNoticeService.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ContextMenuKey.h"
#include "ui/widgets/DialogAlertPresenter.h"
#include "ui/widgets/DialogFileChooser.h"
#include "ui/widgets/MenuAccessibility.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/FileManagerReveal.h"
#include "window/TypedPathHistory.h"
#include "connector/widgets/CoworkApprovalWindow.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>
#include <QtGui/QFontDatabase>
#include <QtGui/QIcon>
#include <QtGui/QImageReader>
#include <QtWidgets/QDialog>
#include <QtWidgets/QApplication>

#include <cstdio>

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
    // The person's language, before the first text is made.
    LanguageManager::shared().applyTranslations(&app);

    // Without a desktop platform theme (offscreen, bare X sessions) Qt names no icon theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("breeze"));
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    // The light and dark sides are the app's own palettes, which Fusion draws faithfully.
    QApplication::setStyle(QStringLiteral("Fusion"));
    installThemeRedisplay();
    installDialogAlertPresenter();
    installCoworkApprovalPresenter();
    installDialogFileChooser();
    installQuickLookBridge();
    holdDropTargetsWhileDragging();
    QuickLookWindow::install();
    PropertiesWindowController::install();
    // The file model reaches the areas above it only through hooks; they are in place before
    // the first window.
    ActivityLog::installFileModelHooks();
    ArchiveBrowser::installFileModelHooks();
    FileOperations::installFileModelHooks();
    MobileDeviceDiscovery::installServiceHooks();
    DeviceImportPreview::install();
    BrowserState::installShareReconnectHooks();
    installArchivePaneHooks();
    installServerStoreHooks();
    installShareHooks();
    // The session registry connects shares through the network area's mounts.
    InFlightMounts::installShareConnect();
    installTerminalPanelGit();
    // An outside terminal follows a window through its active tab.
    TerminalSyncService::setWindowAccess({
        [](QObject *window) -> std::optional<QUrl> {
            const auto *state = qobject_cast<AppState *>(window);
            BrowserState *tab = state ? state->activeTab() : nullptr;
            return tab ? std::optional(tab->currentURL()) : std::nullopt;
        },
        [](QObject *window, const QUrl &folder) {
            const auto *state = qobject_cast<AppState *>(window);
            if (BrowserState *tab = state ? state->activeTab() : nullptr)
                tab->navigate(folder);
        },
    });
    // The assistant's tools reach the windows and the operations through the handlers the
    // families install here.
    installCoworkTools();
    // A click on the low-space notice opens Free Up Space in the first window that still lives.
    LowSpaceMonitor::setWindowOpener([](const QUrl &url, const QString &activationToken) {
        WindowOpener::showInFirstWindow(url, activationToken);
    });
    // The Drawer's panel shows its column, which says where it takes clicks. The column gives
    // its region in window coordinates as it stood when laid out; the panel wants it in the
    // column's own, as it slides the column sideways.
    DrawerPanel::setContentFactory([](DrawerService &drawer) {
        auto *view = new DrawerView(drawer);
        auto local = std::make_shared<QRegion>(view->interactiveRegion());
        return DrawerPanelContent{view, [local] { return *local; },
                                  [view, local](std::function<void()> changed) {
                                      QObject::connect(view, &DrawerView::interactiveRegionChanged, view,
                                                       [view, local, changed = std::move(changed)](const QRegion &region) {
                                                           *local = region.translated(-view->mapTo(view->window(), QPoint()));
                                                           changed();
                                                       });
                                  },
                                  [view] { return view->opaqueFrame(); }};
    });
    DrawerPanelWindows::install([](QWindow *panel) { AppDelegate::shared().raise(panel); },
                                [] { return GlobalHotkeyService::shared().isAvailable(); });
    // Edited server files are opened, shown and their panes reloaded from above the services.
    RemoteEditService::shared().openLocally = [](const QUrl &url) { FileOperations::open(url); };
    RemoteEditService::shared().revealCopy = [](const QUrl &url) { FileManagerReveal::showItems({url}); };
    RemoteOperations::revealHook() = [](const QList<QUrl> &urls) { FileManagerReveal::showItems(urls); };
    RemoteEditService::shared().reloadPane = [](const QPointer<BrowserState> &pane, const QUrl &folder) {
        if (pane && pane->currentURL().adjusted(QUrl::StripTrailingSlash) == folder)
            pane->reload();
    };
    ArchiveJobQueueService::install();
    ThemeService::installFileModelHooks();
    TaggedFiles::installTagsServiceQuery();
    ContextMenuPanel::installPresenters();
    // Before assistive tools first ask for the application: its popups are among its children.
    installMenuAccessibility();
    installContextMenuKey();
    // A file the media backend cannot open is previewed by its card, not a dead player.
    MediaFormats::chooseBackend();
    MediaFormats::installPlayableTypesFilter();
    // Tab groups, hidden files and the preview panel act in every open window when changed.
    WindowTabsObserver::installShared();

    // The last window closing quits through the delegate, which knows when the app stays.
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate &delegate = AppDelegate::shared();
    delegate.setQuitsAfterLastWindow(true);
    delegate.setWindowFactory([] { WindowOpener::openBrowser(); });
    Q_UNUSED(app);
}

void AppMain::prepareApplication()
{
    AppDelegate &delegate = AppDelegate::shared();
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    migrateIconSizeSetting(defaults);
    decidePreviewPanelDefault(defaults);
    TerminalApp::adoptOlderSetting(defaults);
    // The terminals found by their category are known before the first menu asks.
    DevApps::refreshTerminals();
    // Installed before the first pane, whose notices are dropped until it is.
    IslandNoticeService::shared();
    // The history is made before anything is recorded (it opens on its writer thread, so that
    // a lock another process holds never keeps the window back); a damaged one that is set
    // aside, then or later, is told.
    tellWhenHistoryIsSetAside(ActivityLog::shared().store());
    // An undo cut short last time is recorded with what it put back, once the history is open.
    ActivityActions::recoverInterruptedUndos();
    // And a Move to Trash cut short, with what it trashed.
    FileOperations::recoverInterruptedTrashes();
    // And a copy or move of the transfer queue, with what it did.
    InterruptedTransfers::recoverInterruptedTransfers();
    // Likewise the typed-path history: a pane's navigations are recorded only once it is there.
    TypedPathRecorder::setShared(&TypedPathHistory::recorder());
    // Sign-in callbacks may arrive with the launch; the keyring is read only at first use.
    installAccountHooks();
    // Scratch folders of links whose send a killed run never cleaned up; a day's grace for a
    // send another instance still runs.
    platform::ThreadPools::run(platform::ThreadPools::utility(),
                               [before = QDateTime::currentDateTimeUtc().addDays(-1)] { SharePayload::sweepScratch(before); });
    addInterfaceLaunchSteps();
    delegate.willFinishLaunching();
}

void AppMain::tellWhenHistoryIsSetAside(ActivityStore &store)
{
    const auto tell = [&store] {
        const std::optional<QString> kept = store.takeKeptDamaged();
        if (!kept)
            return;
        IslandNoticeService::Notice notice;
        notice.id = QUuid::createUuid();
        notice.tone = IslandNoticeService::Tone::warning;
        notice.symbol = QStringLiteral("exclamationmark.triangle");
        notice.title = ActivityStore::keptDamagedNotice(platform::displayText(platform::lastPathComponent(*kept)), store.carriedOver());
        notice.autoDismiss = 12;
        IslandNoticeService::shared().show(notice);
    };
    QObject::connect(&store, &ActivityStore::damagedFileKept, &store, tell);
    tell();
}

void AppMain::addInterfaceLaunchSteps()
{
    LaunchSteps &steps = AppDelegate::shared().launchSteps();
    if (steps.find(QStringLiteral("menuBar")))
        return;
    steps.insertAfter(QStringLiteral("appearance"), {QStringLiteral("menuBar"), LaunchStep::Run::task, {},
                                                      [] { MenuBarController::shared().update(); }});
}

QWidget *AppMain::openFirstWindow(const std::optional<QUrl> &folder)
{
    return WindowOpener::openBrowser(folder);
}

void AppMain::quitOnTerminationSignals()
{
    platform::handleTerminationSignals([] {
        qCInfo(lcApp) << "termination signal: asking to quit";
        // Settings still waiting for their coalesced write go to disk before anything else
        // can stop the process.
        if (!platform::DefaultsStore::shared().flush())
            qCWarning(lcApp) << "settings could not be saved before quitting";
        AppDelegate::shared().requestQuit();
    });
}

void AppMain::answerOpenQuestionsAtQuit()
{
    // Alerts first, through their service: a box told to close that way reports nothing, while
    // a box merely rejected would answer its first button when it has no cancel button.
    AppDelegate::answerOpenQuestions();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible()) {
            qCInfo(lcApp) << "quitting: an open sheet is dismissed";
            dialog->reject();
        }
    }
    QuickLookWindow::shared().close();
    // DeferredDelete (0 takes every other type) stays for the application's own teardown.
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

int AppMain::run(QApplication &app, const QByteArrayList &arguments)
{
    using platform::LaunchTrace;
    configure(app);
    LaunchTrace::mark("configured");
    OpenRequest request = AppInstanceChannel::requestFromArguments(arguments, platform::canonicalPath(QDir::currentPath()));
    const std::optional<QString> commandID = GlobalHotkeyService::commandArgument(request.arguments);
    const std::optional<CommandID> command = commandID ? GlobalHotkeyService::globalCommandNamed(*commandID) : std::nullopt;
    if (commandID && !command) {
        std::fprintf(stderr, "wrenfold: unknown command \"%s\"; --command takes global.newWindow, "
                             "global.revealDownload or global.drawer\n", qPrintable(*commandID));
        return 2;
    }
    switch (AppInstanceChannel::shared().claim(request)) {
    case AppInstanceChannel::Role::handedOver:
        return 0;
    case AppInstanceChannel::Role::failed:
        return 1;
    case AppInstanceChannel::Role::first:
        break;
    }
    LaunchTrace::mark("instance claimed");
    // The first window's icons come from the icon themes, whose folders hold thousands of
    // files: they are read on the pool while the services and that window are made (only now,
    // since a start that handed its request over ends here).
    platform::ThreadPools::userInitiated()->start([] { platform::IconThemeLookup::shared().preload(); });
    // Qt loads every image-format plug-in the first time anything asks which formats exist,
    // and the first window asks through the clipboard (whether it holds a picture to paste):
    // tens of libraries, each bound against all of ours. They are loaded on the pool instead,
    // and the window's question finds them there.
    platform::ThreadPools::userInitiated()->start([] { QImageReader::supportedMimeTypes(); });
    // Fontconfig reads its configuration and every installed font's description the first
    // time any text is measured: milliseconds of the first window's making, on the GUI thread. The
    // font database is shared by all threads and guarded by Qt, so it is filled on the pool
    // while the services start, and the window's first text finds it filled.
    platform::ThreadPools::userInitiated()->start([] { QFontDatabase::families(); });
    // Tests shrink the launch's waits to keep end-to-end runs short.
    if (const double scale = qEnvironmentVariable("WF_LAUNCH_TIME_SCALE").toDouble(); scale > 0)
        AppDelegate::shared().setTimeScale(scale);
    quitOnTerminationSignals();
    prepareApplication();
    LaunchTrace::mark("prepared");
    AppDelegate::shared().didFinishLaunching();
    LaunchTrace::mark("finished launching");
    openFirstWindow(command ? std::nullopt : AppDelegate::firstWindowFolder(request));
    LaunchTrace::mark("first window opened");
    // A new window asked for from a start that is the first one is that first window.
    if (command && *command != CommandID::globalNewWindow)
        AppDelegate::shared().deliverWhenWindowShown(request);
    // Started by a click on one of the background agent's notifications: its window shows it.
    if (!request.urls.isEmpty() || BackgroundTidy::responseFromArguments(request.arguments)) {
        request.isLaunchRequest = true;
        AppDelegate::shared().deliverWhenWindowShown(request);
    }
    LaunchTrace::watchTurns(7000);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, &AppMain::answerOpenQuestionsAtQuit);
    const int status = QApplication::exec();
    qCInfo(lcApp) << "event loop ended with status" << status;
    // A launch quit at once may still be scaling the app icon or drawing symbols on the pool.
    platform::ThreadPools::finishBeforeExit(std::chrono::seconds(2));
    // The rules history and the marks of undone passes reach their databases before the end.
    if (!rulesDatabase::waitForChanges(std::chrono::seconds(10)))
        qCWarning(lcApp) << "the rules' databases were still being written as Wrenfold quit";
    return status;
}

} // namespace wf

#include "app/AppDelegate.h"

#include "platform/AlertService.h"

#include "app/AppIconService.h"
#include "app/AppInstanceChannel.h"
#include "app/AppState.h"
#include "app/GlobalHotkeyService.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkConnector.h"
#include "model/MobileDeviceService.h"
#include "diskspace/LowSpaceMonitor.h"
#include "drawer/DrawerService.h"
#include "network/ServerAutoMount.h"
#include "network/ShareReconnect.h"
#include "app/DockProgress.h"
#include "platform/DefaultsStore.h"
#include "platform/LaunchTrace.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/WindowActivation.h"
#include "remote/RemoteEditService.h"
#include "rules/BackgroundTidy.h"
#include "rules/FolderRulesHistory.h"
#include "rules/FolderRulesService.h"
#include "search/SearchIndex.h"
#include "settings/FolderHandler.h"
#include "settings/ShortcutSettings.h"
#include "sidebar/FinderFavoritesImporter.h"
#include "sidebar/RecentsCache.h"
#include "ui/ThemeService.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWindow>

#include <cmath>

namespace wf {

using namespace std::chrono_literals;

namespace {
bool g_relaunched = false;
bool g_agent = false;
} // namespace

// ---- LaunchSteps -------------------------------------------------------------------------------

LaunchStep *LaunchSteps::find(const QString &name)
{
    for (QList<LaunchStep> *half : {&willFinish, &didFinish}) {
        for (LaunchStep &step : *half) {
            if (step.name == name)
                return &step;
        }
    }
    return nullptr;
}

bool LaunchSteps::setBody(const QString &name, std::function<void()> body)
{
    LaunchStep *step = find(name);
    if (!step)
        return false;
    step->body = std::move(body);
    return true;
}

bool LaunchSteps::insertAfter(const QString &name, LaunchStep step)
{
    for (QList<LaunchStep> *half : {&willFinish, &didFinish}) {
        for (qsizetype i = 0; i < half->size(); ++i) {
            if (half->at(i).name == name) {
                half->insert(i + 1, std::move(step));
                return true;
            }
        }
    }
    return false;
}

LaunchSteps standardLaunchSteps()
{
    using Run = LaunchStep::Run;
    LaunchSteps steps;
    // No counterpart on Linux: the cloud I/O policy, the activation policy and window tabbing.
    // The Services entry's logic serves ShowFolders, offered with the reveal.
    steps.willFinish = {
        {QStringLiteral("launchDate"), Run::now, 0ms, [] { AppDelegate::launchDate(); }},
        {QStringLiteral("lowSpaceNotifications"), Run::now, 0ms, [] { LowSpaceMonitor::shared().listenToNotificationActions(); }},
        {QStringLiteral("revealHandler"), Run::now, 0ms, [] { AppInstanceChannel::shared().offerFileManager(); }},
    };
    steps.didFinish = {
        {QStringLiteral("relaunchFlag"), Run::now, 0ms, [] {
             platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
             AppDelegate::setRelaunchedForAppManagement(defaults.boolValue(AppDelegate::relaunchedKey()).value_or(false));
             defaults.remove(AppDelegate::relaunchedKey());
         }},
        {QStringLiteral("dockProgress"), Run::now, 0ms, [] { DockProgress::shared().observe(); }},
        {QStringLiteral("removeOldEditCopies"), Run::utilityPool, 0ms, [] { RemoteEditService::shared().removeOldCopies(); }},
        {QStringLiteral("removeStaleExtractions"), Run::utilityPool, 0ms,
         [] { ArchiveBrowser::removeStaleTemporaryFiles(std::chrono::seconds(86400)); }},
        // Opening the index's store and watching the volumes holds the first frame back a few
        // milliseconds: the index starts after it, or at the first search that comes before.
        {QStringLiteral("searchIndex"), Run::now, 0ms, [] { SearchIndex::shared().startAtFirstSnapshot(); }},
        {QStringLiteral("mountSavedServers"), Run::now, 0ms, [] { ServerAutoMount::shared().mountSavedServersAtLaunch(); }},
        // Its connection to the system bus blocks for a moment: the first frame comes first.
        {QStringLiteral("shareReconnect"), Run::afterFirstPaint, 2000ms, [] { ShareReconnect::shared().start(); }},
        {QStringLiteral("getURLHandler"), Run::mainQueue, 5000ms, [] { AppDelegate::shared().installGetURLHandler(); }},
        {QStringLiteral("appearance"), Run::task, 0ms, [] { ThemeService::shared().applyAppearance(); }},
        // The icon's picture is read and scaled to its seven sizes on the pool (about 20 ms):
        // the window manager shows it as well a moment after the first frame.
        {QStringLiteral("searchIndexStart"), Run::afterFirstPaint, 2000ms, [] { SearchIndex::shared().start(); }},
        {QStringLiteral("appIcon"), Run::afterFirstPaint, 2000ms, [] { AppIconService::shared().applyWhenReady(); }},
        // The status-area item's step ("menuBar") is the UI layer's: it goes in here.
        // The first look at the free space, the desktop's bookmarks and the recent files shows
        // nothing in the first frame: they come after it.
        {QStringLiteral("lowSpaceMonitor"), Run::afterFirstPaint, 2000ms, [] { LowSpaceMonitor::shared().start(); }},
        {QStringLiteral("backgroundTidy"), Run::task, 5000ms, [] {
             BackgroundTidy::observe(BackgroundTidy::rulesChangedNotice(), [](bool postedByThisProcess) {
                 if (!postedByThisProcess)
                     FolderRulesService::shared().reloadRules();
                 BackgroundTidy::updateRegistration();
             });
             BackgroundTidy::observe(BackgroundTidy::historyChangedNotice(), [](bool postedByThisProcess) {
                 if (!postedByThisProcess)
                     FolderRulesHistory::shared().reload();
             });
             BackgroundTidy::updateRegistration();
         }},
        {QStringLiteral("folderRulesLaunchPasses"), Run::task, 4000ms, [] {
             BrowserState *active = nullptr;
             const QList<WindowEntry *> &windows = WindowRegistry::shared().windows();
             if (!windows.isEmpty()) {
                 if (auto *state = qobject_cast<AppState *>(windows.first()->appState()))
                     active = state->activeBrowser();
             }
             // Quitting stops the run before its next folder.
             const platform::CancelToken quitting;
             QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &AppDelegate::shared(),
                              [quitting] { quitting.cancel(); });
             FolderRulesService::shared().runLaunchPasses(active, quitting);
         }},
        // Its first look for cameras loads every camera driver (dozens of libraries), which
        // would take the loader and the processor from the first frame.
        {QStringLiteral("mobileDevices"), Run::afterFirstPaint, 2000ms, [] { MobileDeviceService::shared().start(); }},
        {QStringLiteral("coworkConnector"), Run::task, 0ms, [] { CoworkConnector::shared().syncWithSetting(); }},
        {QStringLiteral("favoritesImport"), Run::afterFirstPaint, 2000ms, [] { FinderFavoritesImporter::shared().start(); }},
        {QStringLiteral("folderHandler"), Run::now, 0ms, [] { FolderHandler::shared().restoreAtLaunch(); }},
        // Activating "the app" has no meaning apart from its windows on Linux: the next step does it.
        {QStringLiteral("activateFirstWindow"), Run::mainQueue, 0ms, [] { AppDelegate::shared().activateFirstWindow(); }},
        {QStringLiteral("recents"), Run::afterFirstPaint, 2000ms, [] { RecentsCache::shared().refresh(); }},
        // A grab per key and modifier, each a round trip to the display server: a key that
        // answers everywhere is not needed before the window is on screen.
        {QStringLiteral("globalHotkeys"), Run::afterFirstPaint, 2000ms, [] { GlobalHotkeyService::shared().registerAll(); }},
        {QStringLiteral("globalHotkeysTracking"), Run::afterFirstPaint, 2000ms, [] {
             static QMetaObject::Connection tracking;
             QObject::disconnect(tracking);
             tracking = QObject::connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, &AppDelegate::shared(),
                                         [] { GlobalHotkeyService::shared().registerAll(); }, Qt::QueuedConnection);
         }},
        {QStringLiteral("drawer"), Run::now, 0ms, [] { DrawerService::shared().start(); }},
    };
    return steps;
}

// ---- AppDelegate -------------------------------------------------------------------------------

AppDelegate::AppDelegate()
    : m_steps(standardLaunchSteps())
    , m_time(platform::TimeSource::system())
{
}

AppDelegate &AppDelegate::shared()
{
    static AppDelegate *delegate = new AppDelegate; // lives as long as the process
    return *delegate;
}

QDateTime AppDelegate::launchDate()
{
    static const QDateTime date = [] {
        shared().launchInstant();
        return QDateTime::currentDateTimeUtc();
    }();
    return date;
}

std::chrono::nanoseconds AppDelegate::launchInstant()
{
    if (!m_launchInstant)
        m_launchInstant = now();
    return *m_launchInstant;
}

bool AppDelegate::relaunchedForAppManagement()
{
    return g_relaunched;
}

void AppDelegate::setRelaunchedForAppManagement(bool relaunched)
{
    g_relaunched = relaunched;
}

QString AppDelegate::relaunchedKey()
{
    return QStringLiteral("Wrenfold.appManagement.relaunched.v1");
}

void AppDelegate::setBackgroundAgent(bool agent)
{
    g_agent = agent;
}

void AppDelegate::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    m_timers.clear(); // made by the old clock
    m_time = source ? std::move(source) : platform::TimeSource::system();
}

void AppDelegate::resetForTesting()
{
    m_timers.clear();
    m_firstWindowPainted = false;
    m_afterFirstPaint.clear();
    m_afterFirstPaintQueued = false;
    m_steps = standardLaunchSteps();
    m_launchInstant.reset();
    m_timeScale = 1.0;
    m_getURLHandlerInstalled = false;
    m_activationToken.clear();
    m_startupId.clear();
    m_routes = {};
    m_waiting.clear();
    ++m_quitGeneration;
    quitApproved = false;
    uploadsBeforeQuit.reset();
    m_quitTiming = {};
    m_terminateAction = nullptr;
    m_windowFactory = nullptr;
    m_quitsAfterLastWindow = false;
    statusItemShown = false;
    m_lastWindowCheckQueued = false;
    m_terminating = false;
    platform::AlertService::shared().resetAfterQuitForTesting();
}

std::chrono::nanoseconds AppDelegate::now() const
{
    return m_time->now();
}

std::chrono::nanoseconds AppDelegate::scaled(std::chrono::nanoseconds wait) const
{
    return std::chrono::nanoseconds(std::llround(double(wait.count()) * m_timeScale));
}

void AppDelegate::startTimer(std::chrono::nanoseconds wait, std::function<void()> fire)
{
    std::unique_ptr<platform::Timer> timer = m_time->makeTimer();
    timer->start(wait, std::move(fire));
    m_timers.push_back(std::move(timer)); // each fires once; the few of a launch are kept
}

void AppDelegate::willFinishLaunching()
{
    if (g_agent)
        return;
    for (const LaunchStep &step : std::as_const(m_steps.willFinish))
        runStep(step);
}

void AppDelegate::didFinishLaunching()
{
    if (g_agent)
        return;
    for (const LaunchStep &step : std::as_const(m_steps.didFinish))
        runStep(step);
}

void AppDelegate::runStep(const LaunchStep &step)
{
    if (!step.body)
        return;
    const std::function<void()> body = step.body;
    const std::chrono::nanoseconds wait = scaled(step.wait);
    using platform::LaunchTrace;
    switch (step.run) {
    case LaunchStep::Run::now: {
        const double started = LaunchTrace::elapsedMs();
        body();
        LaunchTrace::step("step", step.name, started);
        break;
    }
    case LaunchStep::Run::utilityPool:
        platform::ThreadPools::utility()->start(body);
        break;
    case LaunchStep::Run::task:
        // Queued calls run in the order they were made; a wait starts when the task does.
        QMetaObject::invokeMethod(this, [this, body, wait, name = step.name] {
            if (wait > 0ns) {
                startTimer(wait, body);
            } else {
                const double started = LaunchTrace::elapsedMs();
                body();
                LaunchTrace::step("task", name, started);
            }
        }, Qt::QueuedConnection);
        break;
    case LaunchStep::Run::mainQueue:
        if (wait > 0ns)
            startTimer(wait, body);
        else
            QMetaObject::invokeMethod(this, body, Qt::QueuedConnection);
        break;
    case LaunchStep::Run::afterFirstPaint:
        m_afterFirstPaint.append([body, name = step.name] {
            const double started = LaunchTrace::elapsedMs();
            body();
            LaunchTrace::step("task", name, started);
        });
        if (m_firstWindowPainted)
            firstWindowPainted();
        else if (wait > 0ns)
            startTimer(wait, [this] { firstWindowPainted(); });
        break;
    }
}

void AppDelegate::firstWindowPainted()
{
    m_firstWindowPainted = true;
    runNextAfterFirstPaint();
}

void AppDelegate::runNextAfterFirstPaint()
{
    if (m_afterFirstPaint.isEmpty() || std::exchange(m_afterFirstPaintQueued, true))
        return;
    // One a turn, in order: the event loop comes round between them, so that a click or the
    // first listing never waits for all of them together.
    QMetaObject::invokeMethod(this, [this] {
        m_afterFirstPaintQueued = false;
        if (m_afterFirstPaint.isEmpty())
            return;
        const std::function<void()> body = m_afterFirstPaint.takeFirst();
        body();
        runNextAfterFirstPaint();
    }, Qt::QueuedConnection);
}

bool AppDelegate::activateFirstWindow()
{
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        QWindow *window = entry->window();
        if (window && window->isVisible() && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
            raise(window);
            return true;
        }
    }
    return false;
}

void AppDelegate::raise(QWindow *window)
{
    platform::activateForRequest(window, std::exchange(m_activationToken, {}), std::exchange(m_startupId, {}));
}

} // namespace wf

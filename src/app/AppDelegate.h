#pragma once

#include "app/LaunchSteps.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace wf {

class PaneHost;

namespace platform {
struct Alert;
class CancelToken;
class TimeSource;
class Timer;
}

/// An outside request to show something, as a second start of the app or the desktop hands it
/// over: the URLs of its arguments, the activation token of the start, and its whole argument
/// list (for later requests that carry more than URLs).
struct OpenRequest {
    QList<QUrl> urls;
    QString activationToken; ///< Wayland's xdg-activation token
    QString startupId;       ///< X11's startup notification id
    QStringList arguments;
    /// The first start's own request: it counts as arriving just after launch whenever its
    /// window is shown, so that a slow start never sends it to a second window.
    bool isLaunchRequest = false;
};

/// The application's delegate: one for the whole process, made before the first window. It
/// runs the launch (two halves of named steps), takes the requests from outside to show
/// folders and files, is the one gate of every quit, and answers the launcher's reopen and
/// its "New Window" action. GUI thread.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    static AppDelegate &shared();

    /// Set once the quit wait has decided that the app may quit; every later quit is at once.
    bool quitApproved = false;
    /// The quit wait while it runs.
    std::optional<QCoro::Task<>> uploadsBeforeQuit;
    /// Whether the status-area item is shown where a person sees it; its controller, in the UI
    /// layer, keeps this current.
    bool statusItemShown = false;

    /// The launch time: fixed the first time it is read, which the app does first.
    static QDateTime launchDate();
    /// The same moment on the delegate's monotonic clock; fixed together with launchDate().
    std::chrono::nanoseconds launchInstant();
    /// Whether the app was just restarted after asking for the App Management permission.
    static bool relaunchedForAppManagement();
    static void setRelaunchedForAppManagement(bool relaunched);
    /// The stored flag that a relaunch for the App Management permission leaves behind.
    static QString relaunchedKey();

    // ---- Launch ------------------------------------------------------------------------------

    /// The steps of both halves. The UI layer fills the steps the core cannot call.
    LaunchSteps &launchSteps() { return m_steps; }
    /// The first half, before the first window: fixes the launch time, then offers the reveal.
    void willFinishLaunching();
    /// The second half: starts the long-lived services in their order, with their waits.
    void didFinishLaunching();
    /// The first window has been painted: the steps that follow the first paint run, one a
    /// queued call each, in order. Once; the window tells it.
    void firstWindowPainted();
    /// The background agent runs neither half; set by the agent before anything else.
    static void setBackgroundAgent(bool agent);

    /// Scales the launch's waits (the URL handler's 5 s, the two rule waits, and the 5 s in
    /// which a request counts as the launch's own). 1 unless a test shrinks it.
    void setTimeScale(double scale) { m_timeScale = scale; }
    double timeScale() const { return m_timeScale; }
    /// The clock of the launch time, the waits and "just launched"; system() unless a test
    /// sets one (null restores it). Set it before launchInstant() is first read.
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);
    /// Fixes the launch instant (tests).
    void setLaunchInstantForTesting(std::chrono::nanoseconds instant) { m_launchInstant = instant; }

    /// From now on scheme URLs come to handleGetURL() rather than to a window.
    void installGetURLHandler() { m_getURLHandlerInstalled = true; }
    bool getURLHandlerInstalled() const { return m_getURLHandlerInstalled; }
    /// Raises and activates the first visible browser window, in registration order, that
    /// accepts focus; false (nothing done) when none does.
    bool activateFirstWindow();

    // ---- Outside open requests ----------------------------------------------------------------

    /// Less than 5 s (scaled) since the launch instant, or handling the launch's own request.
    bool justLaunched();
    /// The folder of a route ("<scheme>://open?path=/absolute/folder"), or none: the host must be
    /// "open", the first "path" item an absolute path of an existing folder (links followed).
    static std::optional<QUrl> openRouteFolder(const QUrl &url);
    /// A URL of the app's scheme once the handler is installed: a route's folder opens, any
    /// other URL goes to the sign-in callback.
    void handleGetURL(const QUrl &url);
    /// Shows `folder` at a queued call, "just launched" judged now.
    void openFolder(const QUrl &folder);
    /// Reuses the most recently registered visible window when just launched or when its
    /// active tab shows Home, else opens a window, else leaves the folder pending.
    void showFolders(const QUrl &folder, bool justLaunched);
    /// The items of a reveal request: file URIs only, canonical, existing, in order.
    static QList<QUrl> fileURLs(const QStringList &uris);
    /// Shows the folders of `uris`, selecting the first file; false (nothing shown) when none
    /// of them exists.
    bool handleReveal(const QStringList &uris);
    /// Shows the folder of each item once (the folder itself for a folder).
    void openFromService(const QList<QUrl> &urls);
    /// Files and folders opened with the app: rules files import, folders open in a new
    /// window, files on their folder with the file selected; each claimed once in 0.5 s.
    void open(const QList<QUrl> &urls);
    /// WrenfoldWindow::handleOpenURL() of the window whose state is `window`.
    void handleWindowOpenURL(PaneHost *window, const QUrl &url);

    /// The activation token and startup id of the request being handled: the window it raises
    /// next uses them.
    void useActivation(const QString &activationToken, const QString &startupId)
    {
        m_activationToken = activationToken;
        m_startupId = startupId;
    }

    /// Hands a request to the handlers as the desktop would: scheme URLs to the most recently
    /// shown visible window until the URL handler is installed, then to handleGetURL(); file
    /// URLs to that window and then to open(). Waits until a browser window has been shown.
    void deliver(const OpenRequest &request);
    /// A click on one of the background agent's notifications, delivered: waits for a browser
    /// window (50 times 0.1 s on the delegate's clock; none by then: nothing happens), raises
    /// it, shows `folder` in its tab there (else a new tab) and, unless it was a "ready to
    /// tidy" notice (`waiting`), opens the organize sheet there on the rules history. GUI thread.
    QCoro::Task<> handleResponse(QUrl folder, bool waiting);
    /// How often and how long handleResponse() looks for a window.
    static constexpr int kResponseWindowTries = 50;
    static constexpr std::chrono::milliseconds kResponseWindowStep{100};

    /// The folder the first window opens on for the first start's own `request`: its one
    /// argument, when that is a local folder (links followed); none otherwise. The request is
    /// still delivered once the window is shown (showing the folder there again does nothing):
    /// opened on it, the window's first paint shows that folder, not the start folder it would
    /// leave at once.
    static std::optional<QUrl> firstWindowFolder(const OpenRequest &request);
    /// deliver() once a browser window has been shown in this run; until then the request
    /// waits, so that the first start's own request is shown in the window opened at launch.
    void deliverWhenWindowShown(const OpenRequest &request);
    /// A browser window has handed its actions over: the waiting requests are delivered.
    void browserWindowShown();

    /// Where deliver() hands URLs; tests put recorders there. Empty members: the real ones.
    struct Routes {
        std::function<void(PaneHost *window, const QUrl &url)> windowOpenURL;
        std::function<void(const QUrl &url)> getURL;
        std::function<void(const QList<QUrl> &urls)> openURLs;
    };
    void setRoutesForTesting(Routes routes) { m_routes = std::move(routes); }
    /// Back to the state of first use, launch table and quit state included (tests).
    void resetForTesting();

    // ---- Quit and termination -----------------------------------------------------------------

    enum class TerminateReply { cancel = 0, now = 1 };
    /// The gate every quit passes: now while the quit is approved or no edited server file is
    /// waiting for its upload; otherwise cancel, starting the wait for the uploads unless one
    /// runs already (which then quits by itself, or asks the person).
    TerminateReply shouldTerminate();
    /// A quit request, from any source (the menu's Quit, the termination signals, the last
    /// window closing, a relaunch): on "now" from shouldTerminate(), willTerminate() and the
    /// end of the event loop with status 0. Once the app is ending, further requests do nothing.
    void requestQuit();
    /// At exit: each window whose active workspace follows it is written back into it, and
    /// the activity history's queued writes are given at most 2 s (activityWriteCap), and the
    /// file-name index at most 3 s (indexStopCap) to stop, then abandoned.
    void willTerminate();
    /// Answers every open question with its cancel choice: the alerts (see
    /// AlertService::answerAllAtQuit()) and the transfer queue's question. Before the event
    /// loop is told to end (an alert without a cancel button refuses to close, which holds the
    /// loop open) and again as it ends.
    static void answerOpenQuestions();

    /// Whether the app stays without windows: only while its status-area item is shown.
    bool keepsRunningWithoutWindows() const;
    /// A browser window or the settings window has closed: when, at the next turn, no window
    /// that counts is shown (a browser or settings window; not the switcher, menus or
    /// popovers), the app quits through requestQuit() unless keepsRunningWithoutWindows().
    void windowClosed();
    /// Whether windowClosed() may quit: the app's own start turns it on (tests that build
    /// windows leave it off).
    void setQuitsAfterLastWindow(bool quits) { m_quitsAfterLastWindow = quits; }
    /// How many times windowClosed() has looked at the windows left, for tests that wait for it.
    int lastWindowChecksForTesting() const { return m_lastWindowChecks; }

    /// The waits of the quit: `steps` sleeps of `step` for the uploads before asking (about
    /// 20 s), the look again at an upload already running, and the index's time to stop.
    struct QuitTiming {
        std::chrono::nanoseconds step = std::chrono::milliseconds(100);
        int steps = 200;
        std::chrono::nanoseconds uploadPoll = std::chrono::milliseconds(50);
        std::chrono::milliseconds indexStopCap = std::chrono::milliseconds(3000);
        std::chrono::milliseconds activityWriteCap = std::chrono::milliseconds(2000);
        std::chrono::milliseconds sessionCloseCap = std::chrono::milliseconds(2000);
    };
    void setQuitTimingForTesting(const QuitTiming &timing) { m_quitTiming = timing; }
    /// What "now" does in place of willTerminate() and the end of the event loop (tests).
    void setTerminateActionForTesting(std::function<void()> action) { m_terminateAction = std::move(action); }

    /// The island's text while the quit waits for `names` (sorted).
    static QString quitNoticeTitle(const QStringList &names);
    /// The messages of the still-uploading and the failed-upload alerts.
    static QString stillUploadingMessage(const QStringList &names);
    static QString unsentFilesMessage(const QStringList &names);

    // ---- Reopen and the launcher's New Window ---------------------------------------------------

    /// The name of the desktop file's action that opens a new browser window.
    static QString newWindowActionName() { return QStringLiteral("new-window"); }
    /// A registered browser window is shown and not minimized.
    bool hasVisibleWindows() const;
    /// The app activated again: with visible windows they all come forward and none opens;
    /// else a browser window opens at the start folder. True when nothing was done because no
    /// browser window has been shown yet in this run.
    bool shouldHandleReopen(bool hasVisibleWindows);
    /// A start of the app with nothing to show: shouldHandleReopen(), and where it leaves the
    /// reopen to the platform, a browser window from the window factory (Linux has no fallback).
    void reopen();
    /// The launcher's "New Window": activates the app and opens a browser window, even when
    /// others are open; before any browser window has been shown in this run, only activates.
    void newWindowFromDock();
    /// Opens a browser window at the start folder when the opener bridge cannot yet; the UI
    /// layer installs it.
    void setWindowFactory(std::function<void()> factory) { m_windowFactory = std::move(factory); }
    /// Raises the window with the activation token of the request being handled, so that a
    /// window an outside request shows may take the focus.
    void raise(QWindow *window);

private:
    AppDelegate();
    void runStep(const LaunchStep &step);
    /// Queues the first of the steps waiting for the first paint, unless one is queued.
    void runNextAfterFirstPaint();
    std::chrono::nanoseconds scaled(std::chrono::nanoseconds wait) const;
    std::chrono::nanoseconds now() const;
    void startTimer(std::chrono::nanoseconds wait, std::function<void()> fire);
    PaneHost *mostRecentVisibleWindow() const;

    struct UploadResult;
    /// willTerminate(), then the end of the event loop (or the test's action), once.
    void terminateNow();
    /// The quit wait while it runs, then back to idle.
    QCoro::Task<> runQuitWait();
    QCoro::Task<> waitForUploadsThenQuit();
    /// Uploads every edit, one after the other; the names still pending when done or cancelled.
    QCoro::Task<QStringList> flushEditedFiles(platform::CancelToken token);
    QCoro::Task<> runUploads(std::shared_ptr<UploadResult> result, platform::CancelToken token);
    QCoro::Task<bool> confirmQuitWhileUploading(QStringList names, std::shared_ptr<UploadResult> result);
    QCoro::Task<bool> confirmQuitWithUnsentFiles(QStringList names);
    /// Shows the alert window-modal on the active window, else the first visible browser
    /// window, else application-modal; the index of the button chosen, or the abort answer.
    /// `id` receives the alert's id while it is shown.
    QCoro::Task<int> presentAlert(platform::Alert alert, std::shared_ptr<quint64> id);
    /// Whether a window that keeps the app running is shown.
    static bool hasWindowsThatCount();

    LaunchSteps m_steps;
    std::shared_ptr<platform::TimeSource> m_time;
    std::optional<std::chrono::nanoseconds> m_launchInstant;
    std::vector<std::unique_ptr<platform::Timer>> m_timers;
    bool m_firstWindowPainted = false;
    QList<std::function<void()>> m_afterFirstPaint; ///< the bodies waiting for the first paint
    bool m_afterFirstPaintQueued = false; ///< the next of them is queued
    double m_timeScale = 1.0;
    bool m_getURLHandlerInstalled = false;
    QString m_activationToken;
    QString m_startupId;
    Routes m_routes;
    QList<OpenRequest> m_waiting;
    bool m_deliveringLaunchRequest = false;

    QuitTiming m_quitTiming;
    std::function<void()> m_terminateAction;
    std::function<void()> m_windowFactory;
    bool m_quitsAfterLastWindow = false;
    bool m_lastWindowCheckQueued = false;
    int m_lastWindowChecks = 0;
    bool m_terminating = false;
    /// Counts resets: a wait left from before one ends without touching anything.
    quint64 m_quitGeneration = 0;
};

/// The standard steps of both halves, each calling its service.
LaunchSteps standardLaunchSteps();

} // namespace wf

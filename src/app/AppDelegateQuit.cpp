// Quitting: the one gate every quit request passes, the wait for edited server files to reach
// their servers, the two alerts, the last window, and what runs at exit.

#include "app/AppDelegate.h"

#include "activity/ActivityLog.h"

#include "app/AppState.h"
#include "browser/WindowRegistry.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/CancelToken.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSessionRegistry.h"
#include "search/SearchIndex.h"
#include "ui/IslandNoticeService.h"
#include "workspaces/WorkspacesService.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QSemaphore>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <thread>

namespace wf {

WF_DEFINE_LOG(lcQuit, "quit")

namespace {

/// "Quit Anyway", the second button of both alerts.
constexpr int kQuitAnyway = 1;

/// The first name in curly quotes, or the count formatted for the locale.
QString oneOrCount(const QStringList &names, const QString &one, const QString &several)
{
    if (names.size() == 1)
        return one.arg(names.first());
    return several.arg(QLocale().toString(names.size()));
}

platform::Alert quitAlert(const QString &title, const QString &message, const QString &stay)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = title;
    alert.message = message;
    alert.buttons = {stay, QObject::tr("Quit Anyway")};
    alert.cancelButton = 0; // Escape stays
    return alert;
}

} // namespace

/// What the upload task hands the quit wait: the names still pending once it has finished.
struct AppDelegate::UploadResult {
    std::optional<QStringList> names;
    /// Called once the names are in (the still-uploading alert closes itself).
    std::function<void()> filled;
};

QString AppDelegate::quitNoticeTitle(const QStringList &names)
{
    return oneOrCount(names, QObject::tr("Saving “%1” to the server before quitting…"),
                      QObject::tr("Saving %1 files to the server before quitting…"));
}

QString AppDelegate::stillUploadingMessage(const QStringList &names)
{
    return oneOrCount(names, QObject::tr("“%1” is still being saved to the server"),
                      QObject::tr("%1 files are still being saved to the server"));
}

QString AppDelegate::unsentFilesMessage(const QStringList &names)
{
    return oneOrCount(names, QObject::tr("“%1” was not saved to the server"),
                      QObject::tr("%1 files were not saved to the server"));
}

AppDelegate::TerminateReply AppDelegate::shouldTerminate()
{
    if (quitApproved)
        return TerminateReply::now;
    if (RemoteEditService::shared().pendingUploadNames().isEmpty())
        return TerminateReply::now;
    if (uploadsBeforeQuit) {
        qCInfo(lcQuit) << "quit refused: the wait for the uploads runs";
        return TerminateReply::cancel;
    }
    uploadsBeforeQuit.emplace(runQuitWait());
    // A wait that ended at once (it never does while uploads are pending) leaves no task behind.
    if (uploadsBeforeQuit && uploadsBeforeQuit->isReady())
        uploadsBeforeQuit.reset();
    return TerminateReply::cancel;
}

void AppDelegate::requestQuit()
{
    if (m_terminating)
        return;
    if (shouldTerminate() == TerminateReply::now)
        terminateNow();
}

void AppDelegate::terminateNow()
{
    m_terminating = true;
    qCInfo(lcQuit) << "quitting";
    if (m_terminateAction) {
        m_terminateAction();
        return;
    }
    willTerminate();
    answerOpenQuestions();
    QCoreApplication::quit();
}

void AppDelegate::answerOpenQuestions()
{
    platform::AlertService::shared().answerAllAtQuit();
    if (FileTransferService::shared().pendingConflict())
        FileTransferService::shared().answerConflict(FileOperations::CollisionChoice::cancel, true);
}

QCoro::Task<> AppDelegate::runQuitWait()
{
    const quint64 generation = m_quitGeneration;
    QCoro::Task<> wait = waitForUploadsThenQuit();
    co_await std::move(wait);
    if (generation == m_quitGeneration)
        uploadsBeforeQuit.reset(); // the frame lives on until it returns
}

QCoro::Task<> AppDelegate::waitForUploadsThenQuit()
{
    const quint64 generation = m_quitGeneration;
    const QStringList names = RemoteEditService::shared().pendingUploadNames();
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::accent;
    notice.symbol = QStringLiteral("arrow.up");
    notice.title = quitNoticeTitle(names);
    notice.autoDismiss = 120;
    IslandNoticeService::shared().show(notice);
    qCInfo(lcQuit) << "waiting for" << names.size() << "uploads before quitting";

    auto result = std::make_shared<UploadResult>();
    const platform::CancelToken uploadToken;
    QCoro::Task<> uploads = runUploads(result, uploadToken); // runs on its own from here
    const std::shared_ptr<platform::TimeSource> time = m_time;
    for (;;) {
        for (int i = 0; i < m_quitTiming.steps && !result->names; ++i) {
            QCoro::Task<> step = platform::delay(time, m_quitTiming.step);
            co_await std::move(step);
            if (generation != m_quitGeneration)
                co_return;
        }
        if (!result->names) {
            QCoro::Task<bool> asking = confirmQuitWhileUploading(RemoteEditService::shared().pendingUploadNames(), result);
            const bool quit = co_await std::move(asking);
            if (generation != m_quitGeneration)
                co_return;
            if (quit) {
                qCInfo(lcQuit) << "quitting while uploads run";
                uploadToken.cancel();
                quitApproved = true;
                requestQuit();
                co_return;
            }
            if (!result->names)
                continue; // Keep Waiting: another round
        }
        IslandNoticeService::shared().dismissNotice();
        if (result->names->isEmpty()) {
            quitApproved = true;
            requestQuit();
            co_return;
        }
        QCoro::Task<bool> asking = confirmQuitWithUnsentFiles(*result->names);
        const bool quit = co_await std::move(asking);
        if (generation != m_quitGeneration)
            co_return;
        if (quit) {
            quitApproved = true;
            requestQuit();
        } else {
            qCInfo(lcQuit) << "quit given up: uploads failed";
        }
        co_return;
    }
}

QCoro::Task<> AppDelegate::runUploads(std::shared_ptr<UploadResult> result, platform::CancelToken token)
{
    QCoro::Task<QStringList> flushing = flushEditedFiles(token);
    QStringList names = co_await std::move(flushing);
    result->names = std::move(names);
    if (const std::function<void()> filled = result->filled; filled)
        filled();
}

QCoro::Task<QStringList> AppDelegate::flushEditedFiles(platform::CancelToken token)
{
    RemoteEditService &service = RemoteEditService::shared();
    const std::shared_ptr<platform::TimeSource> time = m_time;
    const std::chrono::nanoseconds poll = m_quitTiming.uploadPoll;
    const QList<std::shared_ptr<RemoteEditService::Edit>> edits = service.edits();
    for (const std::shared_ptr<RemoteEditService::Edit> &edit : edits) {
        if (token.isCancelled())
            break;
        // The delayed upload after a save would come too late: this one replaces it.
        if (!edit->uploading && edit->settle) {
            edit->settle->cancel();
            edit->settle.reset();
        }
        while (edit->uploading && !token.isCancelled()) {
            QCoro::Task<> pause = platform::delay(time, poll);
            co_await std::move(pause);
        }
        if (token.isCancelled())
            break;
        QCoro::Task<> upload = service.upload(edit);
        co_await std::move(upload);
    }
    co_return service.pendingUploadNames();
}

QCoro::Task<bool> AppDelegate::confirmQuitWhileUploading(QStringList names, std::shared_ptr<UploadResult> result)
{
    platform::Alert alert = quitAlert(stillUploadingMessage(names),
                                      QObject::tr("Wrenfold quits by itself as soon as it finishes. If you quit now, your "
                                                  "latest changes are not saved to the server."),
                                      QObject::tr("Keep Waiting"));
    auto id = std::make_shared<quint64>(0);
    // Finished uploads end the alert, as long as it sits on a window (an application-modal
    // one waits for the person).
    result->filled = [id] {
        if (*id)
            platform::AlertService::shared().abort(*id);
    };
    QCoro::Task<int> presenting = presentAlert(alert, id);
    const int response = co_await std::move(presenting);
    result->filled = nullptr;
    co_return response == kQuitAnyway;
}

QCoro::Task<bool> AppDelegate::confirmQuitWithUnsentFiles(QStringList names)
{
    const platform::Alert alert = quitAlert(unsentFilesMessage(names),
                                            QObject::tr("If you quit now, the changes you made stay out of the server and "
                                                        "the copy on this computer is removed."),
                                            QObject::tr("Don’t Quit"));
    QCoro::Task<int> presenting = presentAlert(alert, nullptr);
    const int response = co_await std::move(presenting);
    co_return response == kQuitAnyway;
}

QCoro::Task<int> AppDelegate::presentAlert(platform::Alert alert, std::shared_ptr<quint64> id)
{
    QWindow *window = QGuiApplication::focusWindow();
    while (window && window->transientParent())
        window = window->transientParent();
    if (window && window->type() != Qt::Window)
        window = nullptr;
    if (!window) {
        for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
            QWindow *candidate = entry->window();
            if (candidate && candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    if (window) {
        WindowRegistry::raiseAndActivate(window);
        alert.window = window;
    }
    quint64 shown = 0;
    QFuture<int> answer = platform::AlertService::shared().ask(alert, &shown);
    if (id && window)
        *id = shown;
    const int response = co_await answer;
    if (id)
        *id = 0;
    co_return response;
}

void AppDelegate::willTerminate()
{
    const QList<WindowEntry *> windows = WindowRegistry::shared().windows();
    for (const WindowEntry *entry : windows) {
        auto *state = qobject_cast<AppState *>(entry->appState());
        if (!state)
            continue;
        if (state->workspaceSyncTask)
            state->workspaceSyncTask->stop();
        if (const std::optional<WorkspacesService::Workspace> workspace = state->activeWorkspace(); workspace && workspace->autoSync)
            state->syncActiveWorkspace(*workspace);
    }

    // The history's queued writes: what is not written in time stays in the pending journal,
    // which the next start replays.
    if (ActivityLog *log = ActivityLog::existing(); log && !log->waitForWritesAtQuit(m_quitTiming.activityWriteCap))
        qCWarning(lcQuit) << "the activity history's writes did not finish in time; the rest is kept for the next start";

    // Server connections are torn down while the crypto library is still there: left to the
    // exit handlers, their workers would sign off through a library already freed.
    if (!RemoteSessionRegistry::shared().closeSessionsAtQuit(m_quitTiming.sessionCloseCap))
        qCWarning(lcQuit) << "server connections did not close in time; quitting without them";

    std::shared_ptr<IndexStore> store = SearchIndex::shared().store();
    if (!store)
        return;
    // The worker owns what it touches: when it is abandoned, the process may end under it
    // without freeing anything it still uses. Not a pool thread, which exit would wait for.
    auto stopped = std::make_shared<QSemaphore>();
    std::thread([store = std::move(store), stopped] {
        store->stop();
        stopped->release();
    }).detach();
    if (!stopped->tryAcquire(1, int(m_quitTiming.indexStopCap.count())))
        qCWarning(lcQuit) << "the file-name index did not stop in time; quitting without it";
}

bool AppDelegate::keepsRunningWithoutWindows() const
{
    return statusItemShown;
}

bool AppDelegate::hasWindowsThatCount()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        // Tool panels (the switcher, menus), popups and dialogs do not hold the app open.
        if (window->isVisible() && window->type() == Qt::Window && !window->transientParent())
            return true;
    }
    return false;
}

void AppDelegate::windowClosed()
{
    if (!m_quitsAfterLastWindow || m_lastWindowCheckQueued)
        return;
    m_lastWindowCheckQueued = true;
    // A close the window refused, or a window just opened, is seen a turn later.
    QMetaObject::invokeMethod(this, [this] {
        m_lastWindowCheckQueued = false;
        ++m_lastWindowChecks;
        if (hasWindowsThatCount() || keepsRunningWithoutWindows())
            return;
        qCInfo(lcQuit) << "the last window closed";
        requestQuit();
    }, Qt::QueuedConnection);
}

} // namespace wf

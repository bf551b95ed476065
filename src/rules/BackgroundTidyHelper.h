#pragma once

#include "model/DirectoryWatcher.h"
#include "rules/FolderRulesService.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

class FolderRulesHistory;
class MountWatcher;

namespace platform {
class DefaultsStore;
class TimeSource;
class Timer;
} // namespace platform

/// The background tidy agent: the same executable started with "--tidy-in-background", with
/// no window and no display. It keeps its own rules service and history over the shared
/// defaults, watches the folders whose rules may run without the person (their subfolders too
/// where a rule reaches into them), and passes a changed folder 5 s after the first report,
/// one folder at a time, each queued at most once. The app and the agent keep apart through the
/// folders' rules locks (the agent's passes hold them exclusively) and in step through the
/// rules and history notices.
///
/// The watched folders are worked out again on the other process's rules notice, when a volume
/// comes or goes, when a watched folder's watch ends or its folder is gone, and every 5 minutes
/// while a background rule's folder is missing: a folder that went is dropped without a word,
/// and one that came back is watched and passed again.
///
/// GUI thread (the process's main thread) only: the watch, the notices, the drain and its
/// timers all run there.
class BackgroundTidyHelper : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.fenwickery.wrenfold.TidyAgent")
public:
    /// What the agent runs on. Tests give a memory store, a manual clock, a fake watcher
    /// environment, a mount table of their own and an answer to "does the app run".
    struct Environment {
        platform::DefaultsStore *defaults = nullptr; ///< none: the process's store
        std::shared_ptr<platform::TimeSource> time;
        DirectoryWatcher::Environment watcher;
        QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
        std::function<bool()> appRunning;

        /// The process's store, the system clock and watcher, the process's mount table and
        /// BackgroundTidy::isAppRunning().
        static Environment system();
    };

    /// How long reports are gathered after the first before folders are passed.
    static constexpr std::chrono::seconds kGatherDelay{5};
    /// When a folder that another process had locked is tried again.
    static constexpr std::chrono::seconds kBusyRetryDelay{10};
    /// How often missing rule folders are looked for, and roots with too many subfolders to
    /// watch are passed.
    static constexpr std::chrono::minutes kRecheckInterval{5};
    /// How long the pass under way may go on once the agent is asked to quit.
    static constexpr std::chrono::seconds kQuitGrace{30};
    /// The most subfolders of one root that are watched; a root with more is passed every
    /// kRecheckInterval instead.
    static constexpr int kMostWatchedSubfolders = 1000;

    explicit BackgroundTidyHelper(Environment environment, QObject *parent = nullptr);
    ~BackgroundTidyHelper() override;

    /// The agent's process: one agent per user (an exclusive flock on BackgroundTidy's
    /// agentLockPath(), which holds its pid; a second agent ends at once with status 0), the
    /// bus name "com.fenwickery.wrenfold.TidyAgent" where there is a session bus, the agent
    /// itself, and on Quit(), SIGTERM or SIGINT the end of the pass under way (30 s at most)
    /// and status 0. Never returns. No QGuiApplication is made, so no display is needed.
    [[noreturn]] static void runForever(int &argc, char **argv);
    /// Makes the process's agent over `environment` and begins it.
    static BackgroundTidyHelper &launch(Environment environment);
    /// The agent launch() made; none before.
    static BackgroundTidyHelper *shared();

    /// Starts observing the notices, watching, and passes every watched folder once.
    void begin();
    /// Works the watched folders out again: every folder added is passed.
    void refreshRoots();
    /// Queues the watched folders that changed paths concern.
    void handleEvents(const QStringList &paths);
    /// Queues a folder once (nothing while quitting) and makes sure the drain runs.
    void enqueue(const QUrl &folder);
    void rulesChanged(bool fromSelf);
    void historyChanged(bool fromSelf);
    /// Takes no new folder from now on; `done` runs at once without a pass under way, else
    /// when it ends or kQuitGrace later, whichever comes first.
    void quit(std::function<void()> done);

    FolderRulesService &service() { return *m_service; }
    FolderRulesHistory &history() { return *m_history; }
    MountWatcher &mountWatcher() { return *m_mounts; }
    /// The background folders at the last refresh, in the service's order.
    const QList<QUrl> &roots() const { return m_roots; }
    /// The folders waiting for a pass, first in first out.
    const QList<QUrl> &queued() const { return m_queued; }
    bool isDraining() const { return m_draining; }
    /// What the watch covers: the roots and the subfolders walked below them.
    const QList<QUrl> &watchedFolders() const { return m_watched; }
    /// Roots with too many subfolders to watch, passed every kRecheckInterval instead.
    const QList<QUrl> &polledRoots() const { return m_polledRoots; }

public Q_SLOTS:
    /// The bus method: quit() and the end of the process's event loop.
    Q_SCRIPTABLE void Quit();

Q_SIGNALS:
    /// A pass of `folder` came to `outcome` (the drain goes on).
    void passed(const QUrl &folder, const FolderRulesService::BackgroundOutcome &outcome);

private:
    void refresh(bool passAdded);
    QCoro::Task<> drain();
    QCoro::Task<> retryLater(QUrl folder);
    void watcherReported();
    void passGathered();
    /// Runs the 5-minute look while a rule's folder is missing or a root is too big to watch.
    void scheduleRecheck();
    /// Whether an enabled rule whose folder lies where background passes may run has no
    /// folder now.
    bool ruleFolderMissing() const;
    void finishQuit();

    Environment m_env;
    std::unique_ptr<FolderRulesHistory> m_history;
    std::unique_ptr<FolderRulesService> m_service;
    std::unique_ptr<DirectoryWatcher> m_watcher;
    std::unique_ptr<MountWatcher> m_mounts;
    QList<QUrl> m_roots;
    QList<QUrl> m_watched;
    QList<QUrl> m_polledRoots;
    QList<QUrl> m_queued;
    bool m_draining = false;
    bool m_begun = false;

    QStringList m_gathered;
    bool m_gatheredAll = false;
    std::unique_ptr<platform::Timer> m_gatherTimer;
    std::unique_ptr<platform::Timer> m_recheckTimer;

    bool m_quitting = false;
    std::function<void()> m_quitDone;
    std::unique_ptr<platform::Timer> m_quitTimer;
};

} // namespace wf

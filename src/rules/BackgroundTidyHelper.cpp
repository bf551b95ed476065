#include "rules/BackgroundTidyHelper.h"

#include "settings/Language.h"
#include "activity/ActivityLog.h"
#include "network/MountWatcher.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "platform/TimeSource.h"
#include "rules/BackgroundTidy.h"
#include "rules/FolderRulesHistory.h"
#include "rules/RulesDatabase.h"
#include "rules/RuleStore.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace wf {

WF_DEFINE_LOG(lcTidyAgent, "tidyagent")

using namespace std::chrono_literals;
using Scope = FolderRule::Scope;

namespace {

BackgroundTidyHelper *g_shared = nullptr;

bool isFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

/// The folders below `root` a watch covers, breadth first: neither hidden nor links, on the
/// root's own file system, at most `levels` deep. None when there are more than `most`.
/// Reads the disk (the roots are local folders).
std::optional<QStringList> subfoldersOf(const QString &root, int levels, int most)
{
    const std::optional<QByteArray> native = platform::nativePath(root);
    struct stat rootStatus {};
    if (!native || ::stat(native->constData(), &rootStatus) != 0)
        return QStringList();
    struct Entry {
        QByteArray path;
        int depth;
    };
    std::deque<Entry> queue{{*native, 0}};
    QStringList found;
    while (!queue.empty()) {
        const Entry entry = queue.front();
        queue.pop_front();
        // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
        const int fd = ::open(entry.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        DIR *folder = ::fdopendir(fd);
        if (!folder) {
            ::close(fd);
            continue;
        }
        while (const dirent *child = ::readdir(folder)) {
            if (child->d_name[0] == '.') // hidden, and "." and ".."
                continue;
            struct stat status {};
            if (::fstatat(fd, child->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)
                || status.st_dev != rootStatus.st_dev)
                continue;
            const QByteArray path = entry.path + '/' + child->d_name;
            found.append(platform::pathFromNative(path));
            if (found.size() > most) {
                ::closedir(folder);
                return std::nullopt;
            }
            if (entry.depth + 1 < levels)
                queue.push_back({path, entry.depth + 1});
        }
        ::closedir(folder);
    }
    return found;
}

QString outcomeName(const FolderRulesService::BackgroundOutcome &outcome)
{
    using Kind = FolderRulesService::BackgroundOutcome::Kind;
    switch (outcome.kind) {
    case Kind::skipped: return QStringLiteral("nothing to do");
    case Kind::ran: return QStringLiteral("tidied");
    case Kind::busy: return QStringLiteral("locked by another process, tried again in 10 s");
    case Kind::waiting: return QStringLiteral("%1 items wait for the person").arg(outcome.count);
    }
    return QString();
}

/// Resumes the awaiting coroutine at the next turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

/// Takes the agent's lock: its descriptor, kept open for the process's life; -1 when another
/// agent holds it; -2 when it cannot be opened at all.
int takeAgentLock()
{
    const std::optional<QByteArray> path = platform::nativePath(BackgroundTidy::agentLockPath());
    const int fd = path ? ::open(path->constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
    if (fd < 0) {
        qCWarning(lcTidyAgent) << "cannot open the agent's lock file:" << std::strerror(errno);
        return -2;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        qCWarning(lcTidyAgent) << "cannot write the agent's pid:" << std::strerror(errno);
    return fd;
}

} // namespace

BackgroundTidyHelper::Environment BackgroundTidyHelper::Environment::system()
{
    Environment environment;
    environment.time = platform::TimeSource::system();
    environment.watcher = DirectoryWatcher::Environment::system();
    environment.appRunning = [] { return BackgroundTidy::isAppRunning(); };
    return environment;
}

BackgroundTidyHelper::BackgroundTidyHelper(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.time)
        m_env.time = platform::TimeSource::system();
    if (!m_env.appRunning)
        m_env.appRunning = [] { return BackgroundTidy::isAppRunning(); };
    platform::DefaultsStore &defaults = m_env.defaults ? *m_env.defaults : platform::DefaultsStore::shared();
    // Passes that a killed agent cut short are recovered from their journals here.
    m_history = std::make_unique<FolderRulesHistory>(defaults);
    m_service = std::make_unique<FolderRulesService>(defaults, *m_history);
    m_watcher = std::make_unique<DirectoryWatcher>(m_env.watcher);
    m_watcher->setOnChange([this] { watcherReported(); });
    m_mounts = std::make_unique<MountWatcher>(m_env.mountInfoPath);
    m_gatherTimer = m_env.time->makeTimer();
    m_recheckTimer = m_env.time->makeTimer();
    m_quitTimer = m_env.time->makeTimer();
}

BackgroundTidyHelper::~BackgroundTidyHelper()
{
    if (g_shared == this)
        g_shared = nullptr;
}

BackgroundTidyHelper &BackgroundTidyHelper::launch(Environment environment)
{
    auto *agent = new BackgroundTidyHelper(std::move(environment), QCoreApplication::instance());
    g_shared = agent;
    agent->begin();
    return *agent;
}

BackgroundTidyHelper *BackgroundTidyHelper::shared()
{
    return g_shared;
}

void BackgroundTidyHelper::begin()
{
    if (std::exchange(m_begun, true))
        return;
    QPointer<BackgroundTidyHelper> self(this);
    BackgroundTidy::observe(BackgroundTidy::Change::rules, [self](bool fromSelf) {
        if (self)
            self->rulesChanged(fromSelf);
    });
    BackgroundTidy::observe(BackgroundTidy::Change::history, [self](bool fromSelf) {
        if (self)
            self->historyChanged(fromSelf);
    });
    // A volume that comes may bring a rule's folder back; one that goes may take one.
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
        platform::NotificationCenter::shared().addObserver(QLatin1String(name), this, [this](const platform::Notification &) {
            refreshRoots();
        });
    }
    refresh(false);
    for (const QUrl &root : std::as_const(m_roots))
        enqueue(root);
}

void BackgroundTidyHelper::refreshRoots()
{
    refresh(true);
}

void BackgroundTidyHelper::refresh(bool passAdded)
{
    if (m_quitting)
        return;
    const QList<QUrl> roots = m_service->backgroundFolders();
    QList<QUrl> added;
    for (const QUrl &root : roots) {
        if (!m_roots.contains(root))
            added.append(root);
    }
    m_roots = roots;

    // The watch, worked out again even for the same roots: a subfolder may have come or gone,
    // and a watch the kernel ended (a folder unmounted under the same path) is set up again.
    QList<QUrl> watched;
    QList<QUrl> polled;
    for (const QUrl &root : std::as_const(m_roots)) {
        watched.append(root);
        const bool reachesDown = std::ranges::any_of(m_service->rulesApplyingTo(root), [](const FolderRule &rule) {
            return rule.enabled && rule.scope.type != Scope::Type::folder;
        });
        if (!reachesDown)
            continue;
        const std::optional<QStringList> below =
            subfoldersOf(ruleStore::folderPath(root), FolderRulesService::kSubfolderLevels, kMostWatchedSubfolders);
        if (!below) {
            qCInfo(lcTidyAgent) << root << "has more than" << kMostWatchedSubfolders << "subfolders: it is passed every"
                                << kRecheckInterval.count() << "minutes instead";
            polled.append(root);
            continue;
        }
        for (const QString &path : *below)
            watched.append(platform::fileUrl(path));
    }
    m_watched = watched;
    m_polledRoots = polled;
    if (m_watched.isEmpty())
        m_watcher->stop();
    else
        m_watcher->watch(m_watched);
    qCInfo(lcTidyAgent) << "watching" << m_roots.size() << "folders," << (m_watched.size() - m_roots.size()) << "subfolders";
    scheduleRecheck();
    if (passAdded) {
        for (const QUrl &root : std::as_const(added))
            enqueue(root);
    }
}

void BackgroundTidyHelper::scheduleRecheck()
{
    if (m_recheckTimer->isActive() || m_quitting)
        return;
    if (m_polledRoots.isEmpty() && !ruleFolderMissing())
        return;
    m_recheckTimer->start(kRecheckInterval, [this] {
        for (const QUrl &root : std::as_const(m_polledRoots))
            enqueue(root);
        refreshRoots();
    });
}

bool BackgroundTidyHelper::ruleFolderMissing() const
{
    for (const FolderRule &rule : m_service->rules()) {
        if (rule.enabled && !m_service->resolvedPaths().contains(rule.id)
            && FolderRulesService::isBackgroundEligible(platform::canonicalPath(rule.folderPath), m_service->backgroundHome()))
            return true;
    }
    return false;
}

void BackgroundTidyHelper::watcherReported()
{
    if (m_quitting)
        return;
    const std::optional<QSet<QUrl>> &changed = m_watcher->changedFolders();
    bool gone = !m_watcher->endedWatches().isEmpty();
    if (!changed) {
        m_gatheredAll = true;
    } else {
        for (const QUrl &folder : *changed) {
            const QString path = ruleStore::folderPath(folder);
            m_gathered.append(path);
            gone = gone || !isFolder(path);
        }
    }
    // A watched folder that went is dropped (without a word), and its watch ends; one whose
    // watch the kernel ended under a path that still stands is watched again.
    if (gone)
        refreshRoots();
    if (!m_gatherTimer->isActive())
        m_gatherTimer->start(kGatherDelay, [this] { passGathered(); });
}

void BackgroundTidyHelper::passGathered()
{
    if (std::exchange(m_gatheredAll, false)) {
        m_gathered.clear();
        for (const QUrl &root : std::as_const(m_roots))
            enqueue(root);
        return;
    }
    const QStringList paths = std::exchange(m_gathered, {});
    handleEvents(paths);
}

void BackgroundTidyHelper::handleEvents(const QStringList &paths)
{
    QStringList canonical;
    for (const QString &path : paths)
        canonical.append(platform::canonicalPath(path));
    canonical.removeDuplicates();
    for (const QUrl &folder : m_service->folders(canonical, m_roots))
        enqueue(folder);
}

void BackgroundTidyHelper::enqueue(const QUrl &folder)
{
    if (m_quitting)
        return;
    if (!m_queued.contains(folder))
        m_queued.append(folder);
    if (m_draining)
        return;
    m_draining = true;
    drain();
}

QCoro::Task<> BackgroundTidyHelper::drain()
{
    using Kind = FolderRulesService::BackgroundOutcome::Kind;
    QPointer<BackgroundTidyHelper> self(this);
    while (!m_queued.isEmpty() && !m_quitting) {
        // A finished pass lets go of its exclusive locks only once its frames have unwound, at
        // the end of this turn: the next pass, of the same folder maybe, starts after it.
        co_await NextTurn{};
        if (!self)
            co_return;
        if (m_queued.isEmpty() || m_quitting)
            break;
        const QUrl folder = m_queued.takeFirst();
        QCoro::Task<FolderRulesService::BackgroundOutcome> passing = m_service->runBackgroundPass(folder);
        const FolderRulesService::BackgroundOutcome outcome = co_await std::move(passing);
        if (!self)
            co_return;
        qCInfo(lcTidyAgent).noquote() << "passed" << platform::displayText(ruleStore::folderPath(folder)) << ":" << outcomeName(outcome);
        switch (outcome.kind) {
        case Kind::busy: retryLater(folder); break;
        case Kind::waiting:
            // The app asks the person itself when its pane shows the folder.
            if (!m_env.appRunning())
                BackgroundTidy::notifyReady(folder, outcome.count);
            break;
        case Kind::skipped:
        case Kind::ran: break;
        }
        Q_EMIT passed(folder, outcome);
        if (!self)
            co_return;
        // A folder whose listing failed because it went is dropped now.
        if (outcome.kind == Kind::skipped && !isFolder(ruleStore::folderPath(folder)))
            refreshRoots();
    }
    m_draining = false;
    if (m_quitting)
        finishQuit();
}

QCoro::Task<> BackgroundTidyHelper::retryLater(QUrl folder)
{
    QPointer<BackgroundTidyHelper> self(this);
    QCoro::Task<> waiting = platform::delay(m_env.time, kBusyRetryDelay);
    co_await std::move(waiting);
    if (self)
        self->enqueue(folder);
}

void BackgroundTidyHelper::rulesChanged(bool fromSelf)
{
    if (fromSelf)
        return;
    m_service->reloadRules();
    refreshRoots();
}

void BackgroundTidyHelper::historyChanged(bool fromSelf)
{
    if (!fromSelf)
        m_history->reload();
}

void BackgroundTidyHelper::quit(std::function<void()> done)
{
    if (m_quitting) {
        if (!m_quitDone)
            m_quitDone = std::move(done);
        return;
    }
    m_quitting = true;
    m_queued.clear();
    m_watcher->stop();
    m_gatherTimer->stop();
    m_recheckTimer->stop();
    m_quitDone = std::move(done);
    if (!m_draining) {
        finishQuit();
        return;
    }
    qCInfo(lcTidyAgent) << "quitting once the pass under way has ended";
    m_quitTimer->start(kQuitGrace, [this] {
        qCWarning(lcTidyAgent) << "the pass under way did not end in" << kQuitGrace.count() << "s; its journal is recovered at the next start";
        finishQuit();
    });
}

void BackgroundTidyHelper::finishQuit()
{
    m_quitTimer->stop();
    if (std::function<void()> done = std::exchange(m_quitDone, {}))
        done();
}

void BackgroundTidyHelper::Quit()
{
    quit([] { QCoreApplication::exit(0); });
}

// ---- The agent's process -----------------------------------------------------------------------

void BackgroundTidyHelper::runForever(int &argc, char **argv)
{
    // The launch of the app belongs to the app alone, and so does its registration (main()
    // has put the app's delegate in its agent mode before calling here).
    BackgroundTidy::markAgentProcess();
    // A session of its own: neither the terminal nor the app that started it ends it.
    ::setsid();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Wrenfold"));
    QCoreApplication::setOrganizationName(QLatin1String(platform::kBundleIdentifier));

    const int lock = takeAgentLock();
    if (lock == -1) {
        qCInfo(lcTidyAgent) << "another background tidy agent runs: this one ends";
        std::exit(0);
    }
    if (lock == -2)
        std::exit(1);

    // From here on a termination signal ends the pass under way first.
    platform::handleTerminationSignals([] {
        if (BackgroundTidyHelper *agent = shared())
            agent->quit([] { QCoreApplication::exit(0); });
        else
            QCoreApplication::exit(0);
    });
    // Its own passes hold the folders' locks exclusively; its transfers take none beside them.
    FileTransferService::setHoldsRulesLocks(false);
    // Its notifications speak the app's language.
    LanguageManager::shared().applyTranslations(&app);
    ActivityLog::installFileModelHooks();
    FileOperations::installFileModelHooks();
    ActivityLog::shared();
    BackgroundTidy::listenForClicks();

    BackgroundTidyHelper &agent = launch(Environment::system());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.registerObject(QLatin1String(BackgroundTidy::kAgentBusPath), &agent, QDBusConnection::ExportScriptableSlots);
        if (bus.interface())
            bus.interface()->registerService(QLatin1String(BackgroundTidy::kAgentBusName), QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
    }
    qCInfo(lcTidyAgent) << "background tidy agent running";
    QCoreApplication::exec();
    qCInfo(lcTidyAgent) << "background tidy agent stopping";
    platform::DefaultsStore::shared().flush();
    if (!rulesDatabase::waitForChanges(10s))
        qCWarning(lcTidyAgent) << "the rules' databases were still being written as the agent stopped";
    if (ActivityLog *log = ActivityLog::existing(); log && !log->waitForWritesAtQuit(2000ms))
        qCWarning(lcTidyAgent) << "the activity history's writes did not finish in time; the rest is kept for the next start";
    std::fflush(stdout);
    std::fflush(stderr);
    // The services' threads and watches are not taken down one by one: everything that must
    // reach the disk is there.
    std::_Exit(0);
}

} // namespace wf

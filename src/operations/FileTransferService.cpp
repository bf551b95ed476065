#include "operations/FileTransferService.h"

#include "activity/ActivityContext.h"
#include "model/BulkDirectoryReader.h"
#include "operations/FileOperations.h"
#include "operations/TransferNotifier.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <QCoro/QCoroFuture>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {

FileTransferService *g_installed = nullptr;

// How many finished operations stay listed for the island and the activity rows.
constexpr int kKeptFinished = 20;

// Four ticks a second keep the island and the Dock tile live without redrawing per chunk.
constexpr std::chrono::milliseconds kSamplerInterval{250};
// 15 s of history at four ticks a second.
constexpr qsizetype kKeptSamples = 60;
// How long a finished island stays before it goes.
constexpr std::chrono::seconds kAutoDismissDelay{4};

QUrl parentURL(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return platform::fileUrl(platform::deletingLastPathComponent(*path));
    return url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

// How a promised destination is compared: a local path, else the URL's path.
QString promisedPath(const QUrl &destination)
{
    const std::optional<QString> path = platform::localPath(destination);
    return path ? *path : platform::urlPath(destination);
}

/// The failed operations that `completed`, listed after they failed, did again: the same kind
/// into the same folder, with every item they did not finish now done. Whether it was retried from the island, the
/// activity history or by pasting again, a failure that has since been mended is not shown.
QList<QUuid> mendedFailures(const QList<FileTransferOperation> &operations, const FileTransferOperation &completed,
                           const QSet<QUuid> &failedBefore)
{
    if (completed.status != FileTransferStatus::completed)
        return {};
    QSet<QString> done;
    for (const FileTransferItem &item : completed.items) {
        if (item.status == FileTransferItemStatus::completed)
            done.insert(promisedPath(item.source));
    }
    const QString folder = promisedPath(completed.destinationFolder);
    QList<QUuid> mended;
    for (const FileTransferOperation &operation : operations) {
        if (!failedBefore.contains(operation.id) || operation.status != FileTransferStatus::failed || operation.kind != completed.kind
            || promisedPath(operation.destinationFolder) != folder)
            continue;
        bool covered = true;
        for (const FileTransferItem &item : operation.items) {
            if (item.status != FileTransferItemStatus::completed && item.status != FileTransferItemStatus::skipped
                && !done.contains(promisedPath(item.source)))
                covered = false;
        }
        if (covered)
            mended.append(operation.id);
    }
    return mended;
}

QString lastComponent(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return platform::lastPathComponent(*path);
    return platform::urlFileName(url);
}

} // namespace

// Parks a waitIfPaused() caller; resume() and cancel() wake it.
struct FileTransferService::Park {
    FileTransferService *service;
    QUuid id;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { service->m_pauseContinuations.insert(id, waiter); }
    void await_resume() const noexcept { }
};

// Holds back islandStateChanged() until a call's writes are all made, so that a call that
// moves several fields (a collapse that marks failures seen and lingers) never shows the
// island blinking in between.
struct FileTransferService::IslandStateBatch {
    FileTransferService &service;

    explicit IslandStateBatch(FileTransferService &owner) : service(owner) { ++service.m_islandBatchDepth; }
    ~IslandStateBatch()
    {
        if (--service.m_islandBatchDepth == 0)
            service.updateIslandState();
    }
    IslandStateBatch(const IslandStateBatch &) = delete;
    IslandStateBatch &operator=(const IslandStateBatch &) = delete;
};

FileTransferService::FileTransferService(std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent), m_time(std::move(time)), m_startDate(QDateTime::currentDateTimeUtc()),
      m_startInstant(m_time->now())
{
    // Every field the island's state reads announces its own changes; the state follows them.
    for (auto changed : {&FileTransferService::operationsChanged, &FileTransferService::preparingCountChanged,
                         &FileTransferService::seenFailuresChanged, &FileTransferService::isIslandExpandedChanged,
                         &FileTransferService::islandLingerChanged, &FileTransferService::pendingConflictChanged})
        connect(this, changed, this, &FileTransferService::updateIslandState);
    connect(this, &FileTransferService::operationsChanged, this, &FileTransferService::holdRulesLocks);
}

FileTransferService::~FileTransferService()
{
    // A copy parked on the worker would hold the pool's destructor forever: it wakes cancelled,
    // removes what it made and ends.
    if (m_runnerTask)
        m_runnerTask->token.cancel();
    for (const QUuid &id : m_pauseGates.keys())
        setPauseGate(id, false);
    if (g_installed == this)
        g_installed = nullptr;
}

FileTransferService &FileTransferService::shared()
{
    if (g_installed)
        return *g_installed;
    // Lives as long as the process: operations outlast every window.
    static FileTransferService *own = new FileTransferService(platform::TimeSource::system());
    return *own;
}

void FileTransferService::setShared(FileTransferService *service)
{
    g_installed = service;
}

QDateTime FileTransferService::now() const
{
    return dateAt(m_time->now());
}

QDateTime FileTransferService::dateAt(std::chrono::nanoseconds instant) const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(instant - m_startInstant);
    return m_startDate.addMSecs(elapsed.count());
}

qsizetype FileTransferService::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_operations.size(); ++i) {
        if (m_operations.at(i).id == id)
            return i;
    }
    return -1;
}

const FileTransferOperation *FileTransferService::operation(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? nullptr : &m_operations.at(index);
}

// ---- Observed state ----------------------------------------------------------------------------

void FileTransferService::setPreparingCount(int count)
{
    if (std::exchange(m_preparingCount, count) != count)
        Q_EMIT preparingCountChanged();
}

void FileTransferService::setSeenFailures(QSet<QUuid> ids)
{
    if (m_seenFailures == ids)
        return;
    m_seenFailures = std::move(ids);
    Q_EMIT seenFailuresChanged();
}

void FileTransferService::setIslandExpanded(bool expanded)
{
    if (m_isIslandExpanded == expanded)
        return;
    const IslandStateBatch batch(*this);
    markFailuresSeen();
    m_isIslandExpanded = expanded;
    Q_EMIT isIslandExpandedChanged();
    // A collapsed island stays a while before it goes.
    if (!expanded && !m_operations.isEmpty() && !anyUnfinished()) {
        setIslandLinger(true);
        scheduleAutoDismiss();
    }
}

void FileTransferService::setIslandHosts(int count)
{
    if (std::exchange(m_islandHosts, count) != count)
        Q_EMIT islandHostsChanged();
}

void FileTransferService::setIslandLinger(bool linger)
{
    if (std::exchange(m_islandLinger, linger) != linger)
        Q_EMIT islandLingerChanged();
}

void FileTransferService::setPendingConflict(std::optional<TransferConflict> conflict)
{
    if (m_pendingConflict == conflict)
        return;
    m_pendingConflict = std::move(conflict);
    Q_EMIT pendingConflictChanged();
}

// ---- Island ------------------------------------------------------------------------------------

bool FileTransferService::islandState() const
{
    if (m_operations.isEmpty() && m_preparingCount == 0 && !m_pendingConflict)
        return false;
    if (m_preparingCount > 0 || m_pendingConflict || m_islandLinger)
        return true;
    if (m_isIslandExpanded && !m_operations.isEmpty())
        return true;
    if (anyUnfinished())
        return true;
    return unseenFailure() != nullptr;
}

void FileTransferService::updateIslandState()
{
    if (m_islandBatchDepth > 0)
        return;
    const bool shown = islandState();
    if (std::exchange(m_islandState, shown) != shown)
        Q_EMIT islandStateChanged();
}

const FileTransferOperation *FileTransferService::unseenFailure() const
{
    for (qsizetype i = m_operations.size() - 1; i >= 0; --i) {
        const FileTransferOperation &operation = m_operations.at(i);
        if (operation.status == FileTransferStatus::failed && !m_seenFailures.contains(operation.id))
            return &operation;
    }
    return nullptr;
}

void FileTransferService::markFailuresSeen()
{
    QSet<QUuid> seen = m_seenFailures;
    for (const FileTransferOperation &operation : m_operations) {
        if (operation.status == FileTransferStatus::failed)
            seen.insert(operation.id);
    }
    setSeenFailures(std::move(seen));
}

bool FileTransferService::anyUnfinished() const
{
    return std::any_of(m_operations.cbegin(), m_operations.cend(),
                       [](const FileTransferOperation &operation) { return !isFinished(operation.status); });
}

void FileTransferService::beginPreparing(bool link, std::function<void()> cancel)
{
    const IslandStateBatch batch(*this);
    if (link) {
        ++m_linkPreparingCount;
        m_cancelPreparing = std::move(cancel);
    }
    setPreparingCount(m_preparingCount + 1);
    setIslandLinger(true);
    cancelAutoDismiss();
}

void FileTransferService::endPreparing(bool link)
{
    const IslandStateBatch batch(*this);
    if (link) {
        m_linkPreparingCount = std::max(0, m_linkPreparingCount - 1);
        m_cancelPreparing = {};
    }
    setPreparingCount(std::max(0, m_preparingCount - 1));
    m_linkPreparingCount = std::min(m_linkPreparingCount, m_preparingCount);
    if (m_preparingCount == 0)
        scheduleAutoDismiss();
}

void FileTransferService::cancelPreparing()
{
    // Called after the button's own click: the share may end, and end its preparing, inside.
    if (const std::function<void()> cancel = m_cancelPreparing)
        cancel();
}

void FileTransferService::scheduleAutoDismiss()
{
    if (anyUnfinished())
        return;
    if (!m_autoDismissTimer)
        m_autoDismissTimer = m_time->makeTimer();
    // The timer is the service's own, so it cannot outlive it.
    m_autoDismissTimer->start(kAutoDismissDelay, [this] { setIslandLinger(false); });
}

void FileTransferService::cancelAutoDismiss()
{
    if (m_autoDismissTimer)
        m_autoDismissTimer->stop();
}

void FileTransferService::dismissIsland()
{
    const IslandStateBatch batch(*this);
    markFailuresSeen();
    if (anyUnfinished())
        return;
    cancelAutoDismiss();
    setIslandLinger(false);
}

// ---- Progress sampling ---------------------------------------------------------------------------

std::shared_ptr<TransferTally> FileTransferService::tally(const QUuid &id)
{
    if (indexOf(id) < 0)
        return std::make_shared<TransferTally>();
    std::shared_ptr<TransferTally> &entry = m_tallies[id];
    if (!entry)
        entry = std::make_shared<TransferTally>();
    return entry;
}

qint64 FileTransferService::pendingBytes(const QUuid &id) const
{
    const std::shared_ptr<TransferTally> entry = m_tallies.value(id);
    return entry ? entry->written.load(std::memory_order_relaxed) : 0;
}

void FileTransferService::startSampler()
{
    if (m_samplerTimer)
        return;
    m_lastSamplerTickAt = m_time->now();
    // Coarse: a tick a few milliseconds off is never seen, and the event loop may wake once
    // for it and its neighbours. One shot that each tick restarts: a slow tick delays the
    // next one instead of letting missed ticks pile up. The timer is the service's own, so it
    // cannot outlive it.
    m_samplerTimer = m_time->makeCoarseTimer();
    m_samplerTimer->start(kSamplerInterval, [this] { samplerFired(); });
}

void FileTransferService::samplerFired()
{
    samplerTick();
    // Whoever reacted to the tick may have stopped the sampler.
    if (m_samplerTimer && !m_samplerTimer->isActive())
        m_samplerTimer->start(kSamplerInterval, [this] { samplerFired(); });
}

void FileTransferService::stopSampler()
{
    const bool running = std::any_of(m_operations.cbegin(), m_operations.cend(), [](const FileTransferOperation &operation) {
        return operation.status == FileTransferStatus::running;
    });
    if (!running)
        m_samplerTimer.reset();
}

void FileTransferService::samplerTick()
{
    const std::chrono::nanoseconds instant = m_time->now();
    // In floating point: the first tick may measure from the distant past.
    const double dt = (double(instant.count()) - double(m_lastSamplerTickAt.count())) / 1e9;
    m_lastSamplerTickAt = instant;
    if (!(dt > 0))
        return;
    const QDateTime at = dateAt(instant);

    bool changed = false;
    for (FileTransferOperation &operation : m_operations) {
        const std::shared_ptr<TransferTally> counts = m_tallies.value(operation.id);
        if (operation.status != FileTransferStatus::running) {
            // Bytes reported while not running never reach the items; after a resume counting
            // goes on from where the items stood.
            if (counts)
                counts->written.store(0, std::memory_order_relaxed);
            continue;
        }
        const qint64 written = counts ? counts->written.exchange(0, std::memory_order_relaxed) : 0;
        const qint64 verified = counts ? counts->verified.exchange(0, std::memory_order_relaxed) : 0;
        const auto item = std::find_if(operation.items.begin(), operation.items.end(), [](const FileTransferItem &item) {
            return item.status == FileTransferItemStatus::copying || item.status == FileTransferItemStatus::verifying;
        });
        if (item != operation.items.end()) {
            const FileTransferItemStatus was = item->status;
            if (written > 0)
                item->bytesTransferred += written;
            if (verified > 0) {
                item->bytesVerified = std::min(item->bytesVerified + verified, std::max<qint64>(item->totalBytes, 0));
                if (written <= 0)
                    item->status = FileTransferItemStatus::verifying;
            }
            if (written > 0 && was == FileTransferItemStatus::verifying)
                item->status = FileTransferItemStatus::copying;
        }

        if (written > 0)
            operation.lastWrittenAt = at;
        const double rate = double(written) / dt;
        const double previous = operation.samples.isEmpty() ? rate : double(operation.samples.constLast().bytesPerSecond);
        operation.samples.append(ThroughputSample{at, qint64(0.8 * previous + 0.2 * rate)});
        if (operation.samples.size() > kKeptSamples)
            operation.samples.remove(0, operation.samples.size() - kKeptSamples);
        changed = true;
    }
    if (changed)
        Q_EMIT operationsChanged();
}

bool FileTransferService::hasActiveDelete() const
{
    return std::any_of(m_operations.cbegin(), m_operations.cend(), [](const FileTransferOperation &operation) {
        return operation.kind == FileTransferKind::delete_ && !isFinished(operation.status);
    });
}

// ---- Queue -------------------------------------------------------------------------------------

QUuid FileTransferService::start(FileTransferKind kind, const QList<QUrl> &sources, const QUrl &destination,
                                 std::optional<qint64> retrying)
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = kind;
    operation.sourceLabelURL = sources.isEmpty() ? destination : parentURL(sources.constFirst());
    operation.destinationFolder = destination;
    for (const QUrl &source : sources)
        operation.items.append(makeItem(source, destination, operation.items));
    operation.retrying = retrying;
    return listAndRun(std::move(operation));
}

QUuid FileTransferService::startMovingBack(const QList<std::pair<QUrl, QUrl>> &pairs)
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = FileTransferKind::move;
    if (!pairs.isEmpty()) {
        operation.sourceLabelURL = parentURL(pairs.constFirst().second);
        operation.destinationFolder = parentURL(pairs.constFirst().first);
    }
    for (const auto &[was, is] : pairs) {
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = is;
        // Its old name while free: the item was maybe renamed on its way out ("a copy.txt").
        const std::expected<QUrl, platform::PosixError> destination =
            uniqueDestination(lastComponent(was), parentURL(was), is, operation.items);
        if (destination) {
            item.destination = *destination;
        } else {
            item.status = FileTransferItemStatus::failed;
            item.error = destination.error().description;
        }
        operation.items.append(std::move(item));
    }
    return listAndRun(std::move(operation));
}

QUuid FileTransferService::listAndRun(FileTransferOperation operation)
{
    const QUuid id = operation.id;
    QList<QUrl> sources;
    sources.reserve(operation.items.size());
    for (const FileTransferItem &item : std::as_const(operation.items))
        sources.append(item.source);
    append(std::move(operation));
    TransferNotifier::requestAuthorizationIfNeeded();
    measureItems(id, sources);
    runNext();
    return id;
}

bool FileTransferService::hasEnded(const QUuid &id) const
{
    const FileTransferOperation *listed = operation(id);
    return !listed || (isFinished(listed->status) && !(m_runnerTask && m_runnerTask->operationID == id));
}

QCoro::Task<std::optional<FileTransferOperation>> FileTransferService::ended(QUuid id)
{
    if (hasEnded(id)) {
        const FileTransferOperation *listed = operation(id);
        co_return listed ? std::optional(*listed) : std::nullopt;
    }
    // The connection owns the promise: a service that goes first drops it, which cancels the
    // future and resumes this task with nothing.
    auto promise = std::make_shared<QPromise<void>>();
    auto snapshot = std::make_shared<std::optional<FileTransferOperation>>();
    auto connection = std::make_shared<QMetaObject::Connection>();
    promise->start();
    QFuture<void> finished = promise->future();
    *connection = connect(this, &FileTransferService::operationFinished, this,
                          [this, promise, snapshot, connection, id](const QUuid &finishedID) {
                              if (finishedID != id)
                                  return;
                              QObject::disconnect(*connection);
                              if (const FileTransferOperation *listed = operation(id))
                                  *snapshot = *listed;
                              promise->finish();
                          });
    co_await finished;
    // `this` may be gone here: only what the connection left is read.
    co_return *snapshot;
}

void FileTransferService::measureItems(const QUuid &id, const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                               [urls] {
                                   QList<qint64> sizes;
                                   sizes.reserve(urls.size());
                                   for (const QUrl &url : urls)
                                       sizes.append(totalBytes(url));
                                   return sizes;
                               }),
        this, [this, id](const QList<qint64> &sizes) {
            // Never right inside the caller's start(), even for a measurement that ended before
            // it was watched: the sizes come on a later turn, the same way every time.
            QMetaObject::invokeMethod(this, [this, id, sizes] { applySizes(id, sizes); }, Qt::QueuedConnection);
        });
}

void FileTransferService::applySizes(const QUuid &id, const QList<qint64> &sizes)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    FileTransferOperation &operation = m_operations[index];
    bool changed = false;
    for (qsizetype i = 0; i < sizes.size() && i < operation.items.size(); ++i) {
        FileTransferItem &item = operation.items[i];
        const qint64 size = sizes.at(i);
        changed |= std::exchange(item.totalBytes, size) != size;
        if (item.status == FileTransferItemStatus::completed)
            changed |= std::exchange(item.bytesTransferred, size) != size;
    }
    if (changed)
        Q_EMIT operationsChanged();
}

void FileTransferService::append(FileTransferOperation operation)
{
    if (indexOf(operation.id) >= 0)
        return;
    const IslandStateBatch batch(*this);
    operation.actor = ActivityContext::current().actor;
    // Its activity entry is written with the context of whoever listed it, whenever it ends.
    ListedContext listed{ActivityContext::current(), ActivityContext::current().group, {}};
    listed.context.group.reset();
    for (const FileTransferOperation &listedBefore : std::as_const(m_operations)) {
        if (listedBefore.status == FileTransferStatus::failed)
            listed.failedBefore.insert(listedBefore.id);
    }
    m_listedContexts.insert(operation.id, std::move(listed));
    const bool running = operation.status == FileTransferStatus::running;
    m_operations.append(std::move(operation));
    setIslandLinger(true);
    cancelAutoDismiss();
    prune();
    Q_EMIT operationsChanged();
    // An external transfer is listed already running: its progress is sampled from now on.
    if (running)
        startSampler();
}

void FileTransferService::prune()
{
    int finished = 0;
    for (qsizetype i = m_operations.size() - 1; i >= 0; --i) {
        if (isFinished(m_operations.at(i).status) && ++finished > kKeptFinished)
            m_operations.removeAt(i);
    }
    forgetUnlisted();
}

std::optional<QUuid> FileTransferService::recordCompleted(FileTransferKind kind,
                                                          const QList<std::pair<QUrl, QUrl>> &pairs,
                                                          qint64 bytesFreed)
{
    if (pairs.isEmpty())
        return std::nullopt;
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = kind;
    operation.sourceLabelURL = parentURL(pairs.constFirst().first);
    operation.destinationFolder = parentURL(pairs.constFirst().second);
    QList<QUrl> destinations;
    for (const auto &[source, destination] : pairs) {
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = source;
        item.destination = destination;
        item.status = FileTransferItemStatus::completed;
        operation.items.append(item);
        destinations.append(destination);
    }
    operation.status = FileTransferStatus::completed;
    operation.startedAt = now();
    operation.finishedAt = operation.startedAt;
    operation.bytesFreed = bytesFreed;
    operation.isExternal = true;
    operation.inActivity = true; // the caller writes its own entry
    const QUuid id = operation.id;

    append(std::move(operation));
    // A moved folder may be large or remote: its size is walked off the GUI thread.
    measureItems(id, destinations);
    scheduleAutoDismiss();
    return id;
}

QUuid FileTransferService::startExternal(FileTransferOperation operation)
{
    operation.status = FileTransferStatus::running;
    operation.startedAt = now();
    operation.isExternal = true;
    const QUuid id = operation.id;
    append(std::move(operation));
    TransferNotifier::requestAuthorizationIfNeeded();
    startSampler();
    return id;
}

void FileTransferService::runNext()
{
    if (m_runnerTask)
        return;
    const auto next = std::find_if(m_operations.begin(), m_operations.end(), [](const FileTransferOperation &operation) {
        return operation.status == FileTransferStatus::queued && !operation.isExternal;
    });
    if (next == m_operations.end()) {
        stopSampler();
        scheduleAutoDismiss();
        return;
    }
    next->status = FileTransferStatus::running;
    next->startedAt = now();
    const QUuid id = next->id;
    Q_EMIT operationsChanged();
    startSampler();

    // Set before the runner starts: a runner that ends without suspending clears it again and
    // starts the next operation from inside this call.
    m_runnerTask = RunnerTask{id, platform::CancelToken()};
    [](QPointer<FileTransferService> service, QUuid operationID, platform::CancelToken token) -> QCoro::Task<> {
        co_await service->run(operationID);
        if (!service)
            co_return;
        if (service->m_runnerTask && service->m_runnerTask->token == token)
            service->m_runnerTask.reset();
        service->runNext();
    }(QPointer<FileTransferService>(this), id, m_runnerTask->token);
}

void FileTransferService::pause(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || m_operations.at(index).status != FileTransferStatus::running)
        return;
    m_operations[index].status = FileTransferStatus::paused;
    setPauseGate(id, true);
    Q_EMIT operationsChanged();
    stopSampler();
}

void FileTransferService::resume(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || m_operations.at(index).status != FileTransferStatus::paused)
        return;
    m_operations[index].status = FileTransferStatus::running;
    Q_EMIT operationsChanged();
    wake(id);
    setPauseGate(id, false);
    startSampler();
}

void FileTransferService::wake(const QUuid &id)
{
    const std::coroutine_handle<> waiter = m_pauseContinuations.take(id);
    if (!waiter)
        return;
    // On the next turn, as a resumed task would: the caller finishes its own change first, so
    // the runner sees the operation's new status when it wakes.
    QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void FileTransferService::cancel(const QUuid &id)
{
    if (std::function<void()> cancelExternal = m_externalCancels.take(id))
        cancelExternal();
    wake(id);

    const qsizetype index = indexOf(id);
    // A finished operation keeps the outcome it had: cancelling it now would misreport it.
    if (index >= 0 && !isFinished(m_operations.at(index).status)) {
        FileTransferOperation &operation = m_operations[index];
        const bool wasQueued = operation.status == FileTransferStatus::queued;
        const bool wasRunners = !operation.isExternal
            && (operation.status == FileTransferStatus::running || operation.status == FileTransferStatus::paused);
        operation.status = FileTransferStatus::cancelled;
        operation.finishedAt = now();
        Q_EMIT operationsChanged();
        if (wasQueued) {
            logActivity(index); // no runner will ever finish it
            Q_EMIT operationFinished(id);
        }
        if (wasRunners && m_runnerTask && m_runnerTask->operationID == id)
            m_runnerTask->token.cancel();
    }
    setPauseGate(id, false); // a copy parked on the worker wakes and sees the cancel
    scheduleAutoDismiss();
}

std::optional<QUuid> FileTransferService::retry(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || !isFinished(m_operations.at(index).status))
        return std::nullopt;
    const FileTransferOperation operation = m_operations.at(index);
    if (operation.isExternal && !m_externalRetries.contains(id))
        return std::nullopt;
    QList<QUrl> sources;
    for (const FileTransferItem &item : operation.items) {
        if (item.status != FileTransferItemStatus::completed)
            sources.append(item.source);
    }
    if (sources.isEmpty())
        return std::nullopt;

    m_operations.removeAt(index);
    m_tallies.remove(id);
    m_pauseGates.remove(id);
    Q_EMIT operationsChanged();
    if (std::function<void(const QList<QUrl> &)> retryExternal = m_externalRetries.take(id)) {
        Q_EMIT externalRetriesChanged();
        retryExternal(sources); // the feature lists its own new operation
        return std::nullopt;
    }
    return start(operation.kind, sources, operation.destinationFolder);
}

void FileTransferService::advance(const QUuid &id)
{
    qsizetype index = indexOf(id);
    if (index < 0)
        return;
    FileTransferOperation &operation = m_operations[index];
    if (operation.status != FileTransferStatus::cancelled) {
        const auto &items = operation.items;
        auto any = [&](FileTransferItemStatus status) {
            return std::any_of(items.cbegin(), items.cend(), [status](const FileTransferItem &item) { return item.status == status; });
        };
        const bool allCancelled = std::all_of(items.cbegin(), items.cend(), [](const FileTransferItem &item) {
            return item.status == FileTransferItemStatus::cancelled;
        });
        operation.status = allCancelled ? FileTransferStatus::cancelled
            : any(FileTransferItemStatus::failed) ? FileTransferStatus::failed
                                                  : FileTransferStatus::completed;
    }
    operation.finishedAt = now();
    Q_EMIT operationsChanged();

    logActivity(index);
    index = indexOf(id);
    if (index >= 0) {
        TransferNotifier::notify(m_operations.at(index));
        const QSet<QUuid> failedBefore = m_listedContexts.value(id).failedBefore;
        for (const QUuid &mended : mendedFailures(m_operations, m_operations.at(index), failedBefore)) {
            TransferNotifier::withdraw(mended);
            dismiss(mended);
        }
    }
    removeEmptiedFolders();
    stopSampler();
    scheduleAutoDismiss();
    Q_EMIT operationFinished(id);
}

void FileTransferService::removeFolderWhenEmptied(const QUrl &folder)
{
    m_foldersToRemoveOnceEmptied.append(folder);
    Q_EMIT foldersToRemoveOnceEmptiedChanged();
}

void FileTransferService::dismiss(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || !isFinished(m_operations.at(index).status))
        return;
    const IslandStateBatch batch(*this);
    m_operations.removeAt(index);
    m_tallies.remove(id);
    forgetUnlisted();
    Q_EMIT operationsChanged();
    if (m_operations.isEmpty()) {
        setIslandLinger(false);
        setIslandExpanded(false);
    }
}

FileTransferItem FileTransferService::makeItem(const QUrl &source, const QUrl &destinationFolder) const
{
    return makeItem(source, destinationFolder, {});
}

FileTransferItem FileTransferService::makeItem(const QUrl &source, const QUrl &destinationFolder,
                                               const QList<FileTransferItem> &alsoPlanned) const
{
    FileTransferItem item;
    item.id = QUuid::createUuid();
    item.source = source;
    const std::expected<QUrl, platform::PosixError> destination =
        uniqueDestination(lastComponent(source), destinationFolder, source, alsoPlanned);
    if (destination) {
        item.destination = *destination;
    } else {
        item.status = FileTransferItemStatus::failed;
        item.error = destination.error().description;
    }
    return item;
}

std::expected<QUrl, platform::PosixError> FileTransferService::uniqueDestination(const QString &name, const QUrl &folder,
                                                                                 const QUrl &itemURL) const
{
    return uniqueDestination(name, folder, itemURL, {});
}

std::expected<QUrl, platform::PosixError> FileTransferService::uniqueDestination(const QString &name, const QUrl &folder,
                                                                                 const QUrl &itemURL,
                                                                                 const QList<FileTransferItem> &alsoPlanned) const
{
    // Names promised to items that have not landed yet are taken as surely as names on the
    // disk: two "a.txt" in one start, or in two queued starts, must not land on one another.
    QSet<QString> taken = promisedDestinations();
    for (const FileTransferItem &item : alsoPlanned)
        taken.insert(promisedPath(item.destination));
    return FileOperations::uniqueDestination(name, folder, itemURL,
                                             [&taken](const QString &path) { return taken.contains(path); });
}

QSet<QString> FileTransferService::promisedDestinations() const
{
    QSet<QString> taken;
    for (const FileTransferOperation &operation : m_operations) {
        for (const FileTransferItem &item : operation.items) {
            if (isUnfinished(item.status))
                taken.insert(promisedPath(item.destination));
        }
    }
    return taken;
}

QCoro::Task<> FileTransferService::waitIfPaused(QUuid operationID)
{
    QPointer<FileTransferService> self(this);
    while (self) {
        const FileTransferOperation *operation = self->operation(operationID);
        if (!operation || operation->status != FileTransferStatus::paused)
            co_return;
        if (self->m_pauseContinuations.contains(operationID))
            co_return; // one waiter per operation; another is parked already
        co_await Park{self.data(), operationID};
    }
}

qint64 FileTransferService::totalBytes(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return 0;
    const std::optional<QByteArray> native = platform::nativePath(*path);
    if (!native)
        return 0;
    struct statx status {};
    if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &status) != 0)
        return 0;
    // The size a person sees in the list: a sparse file's holes count, its block rounding not.
    if (!S_ISDIR(status.stx_mode))
        return qint64(status.stx_size);
    // A copy takes file systems mounted below the folder along, as `cp -a` does, so they count.
    qint64 sum = 0;
    BulkDirectoryReader reader;
    (void)reader.walk(*path, BulkDirectoryReader::WalkOptions{.crossDevices = true},
                      [&sum](const BulkDirectoryReader::Entry &entry) {
                          if (entry.type != BulkDirectoryReader::Type::Directory)
                              sum += qint64(entry.dataSize);
                          return true;
                      });
    return sum;
}

QStringList FileTransferService::checkInvariants() const
{
    QStringList broken;
    QSet<QUuid> ids;
    QList<QUuid> runnersOperations;
    for (const FileTransferOperation &operation : m_operations) {
        if (ids.contains(operation.id))
            broken.append(QStringLiteral("id %1 listed twice").arg(operation.id.toString()));
        ids.insert(operation.id);
        if (operation.isExternal && operation.status == FileTransferStatus::queued)
            broken.append(QStringLiteral("external operation %1 queued").arg(operation.id.toString()));
        if (!operation.isExternal
            && (operation.status == FileTransferStatus::running || operation.status == FileTransferStatus::paused))
            runnersOperations.append(operation.id);
    }
    if (runnersOperations.size() > 1)
        broken.append(QStringLiteral("%1 queued operations running or paused").arg(runnersOperations.size()));
    for (const QUuid &id : runnersOperations) {
        if (!m_runnerTask || m_runnerTask->operationID != id)
            broken.append(QStringLiteral("operation %1 runs without its runner").arg(id.toString()));
    }
    for (auto it = m_pauseContinuations.cbegin(); it != m_pauseContinuations.cend(); ++it) {
        const FileTransferOperation *operation = this->operation(it.key());
        if (!operation || operation->status != FileTransferStatus::paused)
            broken.append(QStringLiteral("a runner is parked for %1, which is not paused").arg(it.key().toString()));
    }
    return broken;
}

// ---- External transfers ------------------------------------------------------------------------

void FileTransferService::setExternalCancel(std::function<void()> cancel, const QUuid &id)
{
    if (indexOf(id) >= 0)
        m_externalCancels.insert(id, std::move(cancel));
}

void FileTransferService::removeExternalCancel(const QUuid &id)
{
    m_externalCancels.remove(id);
}

void FileTransferService::setExternalRetry(std::function<void(const QList<QUrl> &)> retry, const QUuid &id)
{
    if (indexOf(id) < 0)
        return;
    m_externalRetries.insert(id, std::move(retry));
    Q_EMIT externalRetriesChanged();
}

void FileTransferService::addPendingBytes(qint64 bytes, const QUuid &id)
{
    if (indexOf(id) >= 0)
        tally(id)->addWritten(bytes);
}

void FileTransferService::updateItem(const QUuid &id, int index, FileTransferItemStatus status,
                                     std::optional<qint64> bytes, std::optional<QString> error)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || index < 0 || index >= m_operations.at(at).items.size())
        return;
    FileTransferItem updated = m_operations.at(at).items.at(index);
    updated.status = status;
    if (status == FileTransferItemStatus::completed)
        updated.bytesTransferred = updated.totalBytes;
    else if (bytes)
        updated.bytesTransferred = *bytes;
    if (error)
        updated.error = std::move(error);
    if (updated == m_operations.at(at).items.at(index))
        return;
    m_operations[at].items[index] = std::move(updated);
    Q_EMIT operationsChanged();
}

void FileTransferService::setItemTotalBytes(const QUuid &id, int index, qint64 bytes)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || index < 0 || index >= m_operations.at(at).items.size()
        || m_operations.at(at).items.at(index).totalBytes == bytes)
        return;
    m_operations[at].items[index].totalBytes = bytes;
    Q_EMIT operationsChanged();
}

void FileTransferService::markItems(const QUuid &id, int through, const QSet<int> &failed)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || through < 0 || m_operations.at(at).items.isEmpty())
        return;
    bool changed = false;
    QList<FileTransferItem> &items = m_operations[at].items;
    const qsizetype last = std::min<qsizetype>(through, items.size() - 1);
    for (qsizetype i = 0; i <= last; ++i) {
        const auto status = failed.contains(int(i)) ? FileTransferItemStatus::failed : FileTransferItemStatus::completed;
        if (items.at(i).status == status)
            continue;
        items[i].status = status;
        items[i].bytesTransferred = items.at(i).totalBytes;
        changed = true;
    }
    if (changed)
        Q_EMIT operationsChanged();
}

FileTransferStatus FileTransferService::finishItems(const QUuid &id, int through, const QSet<int> &failed,
                                                    qint64 bytesFreed)
{
    if (indexOf(id) < 0)
        return FileTransferStatus::cancelled;
    markItems(id, through, failed);
    FileTransferOperation &operation = m_operations[indexOf(id)];
    if (std::exchange(operation.bytesFreed, bytesFreed) != bytesFreed)
        Q_EMIT operationsChanged();
    return operation.status;
}

void FileTransferService::replaceItems(const QUuid &id, QList<FileTransferItem> items)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || items.isEmpty())
        return;
    if (const std::shared_ptr<TransferTally> counts = m_tallies.value(id))
        counts->written.store(0, std::memory_order_relaxed);
    if (m_operations.at(at).items == items)
        return;
    m_operations[at].items = std::move(items);
    Q_EMIT operationsChanged();
}

void FileTransferService::setAttempt(const QUuid &id, int attempt, int attempts)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || (m_operations[at].attempt == attempt && m_operations[at].attempts == attempts))
        return;
    m_operations[at].attempt = attempt;
    m_operations[at].attempts = attempts;
    // A new try starts quiet: the wait for the server counts from here.
    if (attempt > 0)
        m_operations[at].lastWrittenAt = dateAt(m_time->now());
    Q_EMIT operationsChanged();
}

void FileTransferService::setProblems(const QUuid &id, int problems)
{
    if (const qsizetype at = indexOf(id); at >= 0 && m_operations[at].problems != problems) {
        m_operations[at].problems = problems;
        Q_EMIT operationsChanged();
    }
}

void FileTransferService::setReceipt(std::optional<ActivityReceipt> receipt, const QUuid &id)
{
    if (const qsizetype at = indexOf(id); receipt && at >= 0) {
        m_operations[at].receipt = std::move(receipt);
        Q_EMIT operationsChanged();
    }
    advance(id);
}

bool FileTransferService::isCancelled(const QUuid &id) const
{
    const FileTransferOperation *operation = this->operation(id);
    return !operation || operation->status == FileTransferStatus::cancelled;
}

QList<int> FileTransferService::failedItemIndices(const QUuid &id) const
{
    QList<int> indices;
    if (const FileTransferOperation *operation = this->operation(id)) {
        for (qsizetype i = 0; i < operation->items.size(); ++i) {
            if (operation->items.at(i).status == FileTransferItemStatus::failed)
                indices.append(int(i));
        }
    }
    return indices;
}

QList<QUrl> FileTransferService::completedSources(const QUuid &id) const
{
    QList<QUrl> sources;
    if (const FileTransferOperation *operation = this->operation(id)) {
        for (const FileTransferItem &item : operation->items) {
            if (item.status == FileTransferItemStatus::completed)
                sources.append(item.source);
        }
    }
    return sources;
}

// ---- Work of later parts -----------------------------------------------------------------------

void FileTransferService::setRunnerForTesting(Runner runner)
{
    m_runner = std::move(runner);
}

void FileTransferService::setActivityRecorderForTesting(std::function<void(const FileTransferOperation &)> recorder)
{
    m_activityRecorder = std::move(recorder);
}

} // namespace wf

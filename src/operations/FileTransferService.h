#pragma once

#include "activity/ActivityContext.h"
#include "model/ActivityItem.h"
#include "activity/ActivityReceipt.h"
#include "operations/ChunkedCopier.h"
#include "operations/FileTransferRecords.h"
#include "operations/TransferConflictWaits.h"
#include "operations/TransferTally.h"
#include "platform/CancelToken.h"
#include "platform/PosixError.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

class QThreadPool;

#include <chrono>
#include <coroutine>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace wf {

class RulesLockSet;

namespace platform {
class TimeSource;
class Timer;
} // namespace platform

/// The app-wide transfer queue: every recent copy, move, deletion, Trash emptying and upload,
/// with pause, resume, cancel and retry, and the state of the transfer island.
///
/// Queued operations (start()) run one at a time in the order they were listed, whatever their
/// kind. External transfers, whose work another feature does, are listed already running and
/// report here through the calls of their section.
///
/// GUI thread only: every call, change and timer is there, and nothing locks. Calls with an
/// id that is not listed change nothing. Each observed field has one change signal, emitted
/// only when its value changed.
class FileTransferService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int preparingCount READ preparingCount WRITE setPreparingCount NOTIFY preparingCountChanged)
    Q_PROPERTY(bool isIslandExpanded READ isIslandExpanded WRITE setIslandExpanded NOTIFY isIslandExpandedChanged)
    Q_PROPERTY(int islandHosts READ islandHosts WRITE setIslandHosts NOTIFY islandHostsChanged)
    Q_PROPERTY(bool islandLinger READ islandLinger WRITE setIslandLinger NOTIFY islandLingerChanged)
    Q_PROPERTY(bool islandState READ islandState NOTIFY islandStateChanged)

public:
    /// Dates (startedAt, finishedAt, sample times) are the wall-clock date read now plus the
    /// time `time` counts from here on, so one clock drives timers and dates.
    explicit FileTransferService(std::shared_ptr<platform::TimeSource> time, QObject *parent = nullptr);
    ~FileTransferService() override;

    /// The process's service, made on first use, or the one a test installed.
    static FileTransferService &shared();
    /// Replaces the process's service (not owned); nullptr goes back to the process's own.
    static void setShared(FileTransferService *service);

    /// The date now, by the service's clock.
    QDateTime now() const;
    /// The clock of the service's timers, for work that waits alongside its operations.
    std::shared_ptr<platform::TimeSource> timeSource() const { return m_time; }

    // ---- Observed state ---------------------------------------------------------------------

    /// Every listed operation, oldest first.
    const QList<FileTransferOperation> &operations() const { return m_operations; }
    /// The listed operation with this id, or null. The pointer lasts until the next change.
    const FileTransferOperation *operation(const QUuid &id) const;

    /// Drops or uploads being prepared.
    int preparingCount() const { return m_preparingCount; }
    void setPreparingCount(int count);
    /// Failed operations the person has seen.
    const QSet<QUuid> &seenFailures() const { return m_seenFailures; }
    void setSeenFailures(QSet<QUuid> ids);
    /// The island shows its expanded list. A different value first marks failures seen;
    /// collapsing when every listed operation is finished keeps the island 4 s longer.
    bool isIslandExpanded() const { return m_isIslandExpanded; }
    void setIslandExpanded(bool expanded);
    /// How many island views are on screen; collision questions go to the island only while
    /// this is above 0.
    int islandHosts() const { return m_islandHosts; }
    void setIslandHosts(int count);
    /// Keep the island shown although nothing runs.
    bool islandLinger() const { return m_islandLinger; }
    void setIslandLinger(bool linger);
    /// The question the island's conflict card shows.
    const std::optional<TransferConflict> &pendingConflict() const { return m_pendingConflict; }
    void setPendingConflict(std::optional<TransferConflict> conflict);
    /// Operations that have a retry closure.
    QList<QUuid> externalRetries() const { return m_externalRetries.keys(); }
    /// Folders to delete once they are empty, in the order they were added.
    const QList<QUrl> &foldersToRemoveOnceEmptied() const { return m_foldersToRemoveOnceEmptied; }

    // ---- Island ------------------------------------------------------------------------------

    /// Whether the transfer island is shown: while anything is prepared, asked, lingering,
    /// listed expanded or unfinished, and while a failure is unseen. islandStateChanged()
    /// comes only when this changes.
    bool islandState() const;
    /// The newest failed operation the person has not seen, or null. The pointer lasts until
    /// the next change.
    const FileTransferOperation *unseenFailure() const;
    /// Every failed operation counts as seen.
    void markFailuresSeen();
    /// A drop or upload (a share `link`'s payload) is being prepared: the island shows and
    /// stays; a link's preparation is stopped by `cancel` (cancelPreparing()).
    void beginPreparing(bool link = false, std::function<void()> cancel = {});
    /// A preparation ended (never below 0); at 0 the island may go 4 s later.
    void endPreparing(bool link = false);
    /// Whether every preparation under way is a share link's, which the island names as such.
    bool preparesOnlyLinks() const { return m_preparingCount > 0 && m_linkPreparingCount >= m_preparingCount; }
    /// Stops the link being prepared, as the island's cancel button does; nothing without one.
    void cancelPreparing();
    /// (Re)starts the 4 s after which a lingering island goes, unless something is
    /// unfinished. Removes no operation.
    void scheduleAutoDismiss();
    /// The island's dismiss action: failures count as seen and, when nothing is unfinished,
    /// the island stops lingering at once.
    void dismissIsland();

    // ---- Collision questions ------------------------------------------------------------------

    /// One choice per name of `names` (items of those names exist in `destination`), in their
    /// order; an empty list at once for no names. Each name is put to the island's card as
    /// pendingConflict(), one at a time, and waits without limit for answerConflict(). A
    /// choice given with apply-to-remaining answers this call's later names without a
    /// question (a merge only those in `mergeable`); cancel answers every later name cancel.
    /// Calls are served first come, first served: one that starts while another asks
    /// publishes nothing until that one has returned, and one call's choice never answers
    /// another's names. The item at the name is read on the user-initiated pool (the folder
    /// may be on a network mount). A service that goes away answers cancel for what is left.
    /// `sources` names the incoming item of each name, which the card describes beside the
    /// existing one (read on the same pool).
    QCoro::Task<QList<FileOperations::CollisionChoice>> askConflicts(QStringList names, QUrl destination,
                                                                     QSet<QString> mergeable,
                                                                     QHash<QString, QUrl> sources = {});
    /// Answers the question in pendingConflict(), resuming its caller from inside this call.
    /// With no question waiting nothing happens, so a second answer to one question is ignored.
    void answerConflict(FileOperations::CollisionChoice choice, bool applyToRemaining);

    // ---- Progress sampling --------------------------------------------------------------------

    /// The counters where the workers of a listed operation add the bytes they write and
    /// verify. Asked for on the GUI thread, added to from any thread; the sampler moves them
    /// into the items four times a second. For an id not listed, a counter nobody reads.
    std::shared_ptr<TransferTally> tally(const QUuid &id);
    /// Starts the 0.25 s sampler unless it runs.
    void startSampler();
    /// Stops the sampler, unless an operation is running.
    void stopSampler();
    /// From startSampler() until stopSampler() finds nothing running.
    bool isSamplerRunning() const { return m_samplerTimer != nullptr; }
    /// One sampler tick: the tallies of running operations go into their first item in
    /// progress, and each running operation gets one smoothed throughput sample. Emits
    /// operationsChanged() at most once.
    void samplerTick();

    /// Whether a deletion is queued, running or paused. Panes hold back what their folder
    /// watchers report while one is.
    bool hasActiveDelete() const;

    // ---- Folder rules locks ------------------------------------------------------------------

    /// While an operation is queued, running or paused, it holds the shared rules locks
    /// (rules/RulesLockSet.h) of its destination folder and of its sources' folders, so that the
    /// background agent, whose passes lock exclusively, never tidies files the app is still
    /// copying in or taking out. A lock the agent holds at that moment is tried again each
    /// second. On by default; the agent turns it off, its own passes holding those locks.
    static void setHoldsRulesLocks(bool holds);
    /// The local folders whose rules locks `operation` holds while it is unfinished. Pure.
    static QList<QUrl> rulesLockFolders(const FileTransferOperation &operation);
    /// The operations whose rules locks are held now (tests).
    QList<QUuid> operationsHoldingRulesLocks() const { return m_rulesLocks.keys(); }

    // ---- Queue ------------------------------------------------------------------------------

    /// Lists an operation of `kind` with one item per source, into `destination`, under free
    /// names, and starts it when nothing else runs; answers its id. The sources are measured
    /// on the user-initiated pool and their sizes land on the items when that is done.
    QUuid start(FileTransferKind kind, const QList<QUrl> &sources, const QUrl &destination,
                std::optional<qint64> retrying = std::nullopt);
    /// Lists a move of each item of `pairs` (a, b) from b back to a: to a itself while it is
    /// free, else beside it under a free name, never over an item; the undo of a move whose
    /// items cannot be renamed back (another file system). Started as start() starts; its id.
    QUuid startMovingBack(const QList<std::pair<QUrl, QUrl>> &pairs);
    /// Whether queued operation `id` has ended: finished and its runner done with it (a
    /// running operation cancelled ends when its runner stops). True for an id not listed.
    bool hasEnded(const QUuid &id) const;
    /// The operation as it was when it ended (operationFinished), at once when it has ended
    /// already; none when it is not listed or the service goes first. GUI thread.
    QCoro::Task<std::optional<FileTransferOperation>> ended(QUuid id);
    /// Lists an operation built by the caller, stamped with the current activity actor, and
    /// prunes finished operations beyond the newest 20. Starts nothing. An id already listed
    /// is not listed twice.
    void append(FileTransferOperation operation);
    /// Lists work that has already landed as a completed, external operation already in the
    /// activity history; its sizes are measured on the user-initiated pool. Nothing for no
    /// pairs.
    std::optional<QUuid> recordCompleted(FileTransferKind kind, const QList<std::pair<QUrl, QUrl>> &pairs,
                                         qint64 bytesFreed);
    /// Starts the first queued operation unless one is running or paused.
    void runNext();
    /// A running operation pauses; anything else is left alone.
    void pause(const QUuid &id);
    /// A paused operation runs again, and its parked runner wakes.
    void resume(const QUuid &id);
    /// Stops an operation: an external one through its cancel closure, a parked runner wakes,
    /// a queued one is written to the activity history at once, the running one's runner is
    /// interrupted.
    void cancel(const QUuid &id);
    /// Lists the items of a finished operation that did not complete again, in a new
    /// operation (or through an external operation's retry closure), removing the old one.
    /// Answers the new id when this service started it.
    std::optional<QUuid> retry(const QUuid &id);
    /// Ends an operation: its final status from its items (a cancelled one stays cancelled),
    /// its end date, the activity history, the notification, the emptied folders.
    void advance(const QUuid &id);
    /// Remembers a folder to delete once it is empty; duplicates are kept.
    void removeFolderWhenEmptied(const QUrl &folder);
    /// Forgets a finished operation and what the service kept for it; when none is left, the
    /// island stops lingering and collapses. Anything else is left alone.
    void dismiss(const QUuid &id);

    /// A queued item for `source` under a free name in `destinationFolder`; a failed one, with
    /// no destination, when the source's name cannot be placed in a folder (the root "/").
    FileTransferItem makeItem(const QUrl &source, const QUrl &destinationFolder) const;
    /// The free place for `name` in `folder` (FileOperations::uniqueDestination()), where a
    /// name that an unfinished item of a listed operation will take counts as taken too. A name
    /// that is not one child's is refused with EINVAL.
    std::expected<QUrl, platform::PosixError> uniqueDestination(const QString &name, const QUrl &folder,
                                                                const QUrl &itemURL = {}) const;

    /// The paths (a URL's path where not local) that unfinished items of listed operations will
    /// land at: taken for anyone choosing a free name. Copy it on the GUI thread to use it on
    /// another.
    QSet<QString> promisedDestinations() const;

    /// Parks the caller while the operation is paused, until it is resumed or cancelled.
    /// One waiter per operation: a second one does not park.
    QCoro::Task<> waitIfPaused(QUuid operationID);

    /// The runner of the queued operation that is running or paused.
    struct RunnerTask {
        QUuid operationID;
        platform::CancelToken token; ///< cancelled when the runner's operation is
    };
    const std::optional<RunnerTask> &runnerTask() const { return m_runnerTask; }

    /// The bytes a URL stands for in a transfer: a file's length, the size a person sees (a
    /// sparse file's holes included, a link its own); the sum of the lengths of everything below a folder that
    /// is not a folder, mounts below it included. 0 for a missing path and for what is not a
    /// local file. Never fails. Any thread; blocks on the disk.
    static qint64 totalBytes(const QUrl &url);

    /// The broken rules, empty when all hold: at most one queued operation running or paused,
    /// ids unique, a runner exactly while such an operation is, external operations never
    /// queued.
    QStringList checkInvariants() const;

    // ---- External transfers -------------------------------------------------------------------

    /// Lists an operation whose work another feature does: running from now, never queued,
    /// with the notification permission asked and the sampler started. Its id.
    QUuid startExternal(FileTransferOperation operation);
    void setExternalCancel(std::function<void()> cancel, const QUuid &id);
    void removeExternalCancel(const QUuid &id);
    void setExternalRetry(std::function<void(const QList<QUrl> &)> retry, const QUuid &id);
    /// The pause point of a listed operation's worker, called on the worker's thread: it blocks
    /// while the operation is paused, until resume() or cancel() opens it (the gate the queue's
    /// own copies wait on). Asked for on the GUI thread.
    std::function<void()> pausePoint(const QUuid &id, const platform::CancelToken &token);
    /// Adds newly written bytes for the sampler to fold into the item in progress (the same
    /// counter as tally()'s).
    void addPendingBytes(qint64 bytes, const QUuid &id);
    /// Sets one item's status; completed sets its bytes written to its total, else `bytes`
    /// when given; `error` when given. Does not finish the operation.
    void updateItem(const QUuid &id, int index, FileTransferItemStatus status,
                    std::optional<qint64> bytes = std::nullopt, std::optional<QString> error = std::nullopt);
    void setItemTotalBytes(const QUuid &id, int index, qint64 bytes);
    /// Items 0 through `through` become failed (those in `failed`) or completed.
    void markItems(const QUuid &id, int through, const QSet<int> &failed);
    /// markItems(), then the bytes freed; answers the status, cancelled for an unknown id.
    FileTransferStatus finishItems(const QUuid &id, int through, const QSet<int> &failed, qint64 bytesFreed);
    /// Replaces the items, unless `items` is empty; written bytes not yet sampled are dropped.
    void replaceItems(const QUuid &id, QList<FileTransferItem> items);
    /// Sets which try of its item in progress the operation is on (from 0) of how many.
    void setAttempt(const QUuid &id, int attempt, int attempts);
    /// Sets how many parts of a completed operation's work it left out.
    void setProblems(const QUuid &id, int problems);
    /// Stores the receipt when there is one, and finishes the operation in every case.
    void setReceipt(std::optional<ActivityReceipt> receipt, const QUuid &id);
    /// Whether the operation was cancelled or is no longer listed: a late worker stops.
    bool isCancelled(const QUuid &id) const;
    QList<int> failedItemIndices(const QUuid &id) const;
    QList<QUrl> completedSources(const QUuid &id) const;
    /// Bytes written since the sampler's last tick.
    qint64 pendingBytes(const QUuid &id) const;

    // ---- Work of later parts ----------------------------------------------------------------

    /// Carries out a queued copy or move: its items one at a time, in order, each copied on
    /// the service's own worker thread, then flushPendingBytes() and advance(). Never changes
    /// the operation's status itself; an id not listed returns at once. A runner installed for
    /// testing runs instead.
    QCoro::Task<> run(QUuid operationID);
    using Runner = std::function<QCoro::Task<>(FileTransferService &service, QUuid operationID)>;
    void setRunnerForTesting(Runner runner);
    /// Moves each operation's written bytes that no tick has taken into its first item being
    /// copied; nothing is credited where no item is.
    void flushPendingBytes();
    /// How the runner copies one item, on its worker: a folder (`folder`, never a link to
    /// one) with ChunkedCopier::copyFolder(), anything else with ChunkedCopier::copy().
    using Copier = std::function<std::expected<ChunkedCopier::Result, CopyError>(
        const QString &source, const QString &destination, bool folder, bool verify, const ChunkedCopier::Hooks &hooks)>;
    /// Replaces the copier (a spy or a fault); an empty function goes back to ChunkedCopier.
    void setCopierForTesting(Copier copier);

    /// Writes the operation at `index` to the activity history, once: one entry of its items
    /// that were not skipped, with the activity context in force when it was listed (its
    /// group, when still open, takes the entry as a draft), or folded into the entry it
    /// retries. A test's recorder is told of every operation written.
    void logActivity(qsizetype index);
    void setActivityRecorderForTesting(std::function<void(const FileTransferOperation &)> recorder);
    /// The activity item of one item of `operation`.
    static ActivityItem activityItem(const FileTransferItem &item, const FileTransferOperation &operation);
    /// The activity kind an operation implies by its kind, its first source and its destination.
    static ActivityKind activityKind(const FileTransferOperation &operation);
    /// Deletes the folders due once they are emptied, deepest first, on the utility pool; a
    /// folder is forgotten once gone or unlistable, or, when every operation has finished,
    /// in any case. The list changes when the pass is back on the GUI thread.
    void removeEmptiedFolders();

Q_SIGNALS:
    void operationsChanged();
    /// A queued operation ended (completed, failed or cancelled): advance() wrote it to the
    /// history, or it was cancelled before it ran. Comes once per operation, at its end.
    void operationFinished(const QUuid &id);
    void preparingCountChanged();
    void seenFailuresChanged();
    void isIslandExpandedChanged();
    void islandHostsChanged();
    void islandLingerChanged();
    void pendingConflictChanged();
    void externalRetriesChanged();
    void foldersToRemoveOnceEmptiedChanged();
    void islandStateChanged();

private:
    struct Park;
    struct IslandStateBatch;

    qsizetype indexOf(const QUuid &id) const;
    /// Lists `operation`, has its sources measured and starts it when nothing else runs.
    QUuid listAndRun(FileTransferOperation operation);
    FileTransferItem makeItem(const QUrl &source, const QUrl &destinationFolder,
                              const QList<FileTransferItem> &alsoPlanned) const;
    std::expected<QUrl, platform::PosixError> uniqueDestination(const QString &name, const QUrl &folder, const QUrl &itemURL,
                                                                const QList<FileTransferItem> &alsoPlanned) const;
    /// Measures each item's source off the GUI thread and lands the sizes on the items the
    /// operation still has (a completed one's bytes written too).
    void measureItems(const QUuid &id, const QList<QUrl> &urls);
    void applySizes(const QUuid &id, const QList<qint64> &sizes);
    void prune();
    void wake(const QUuid &id);
    void setOperations(QList<FileTransferOperation> operations);
    QDateTime dateAt(std::chrono::nanoseconds instant) const;
    bool anyUnfinished() const;
    void cancelAutoDismiss();
    void samplerFired();
    void updateIslandState();
    /// Takes the rules locks of unfinished operations and lets go of those of the others.
    void holdRulesLocks();

    std::shared_ptr<platform::TimeSource> m_time;
    QDateTime m_startDate;
    std::chrono::nanoseconds m_startInstant;

    QList<FileTransferOperation> m_operations;
    int m_preparingCount = 0;
    int m_linkPreparingCount = 0;
    std::function<void()> m_cancelPreparing;
    QSet<QUuid> m_seenFailures;
    bool m_isIslandExpanded = false;
    int m_islandHosts = 0;
    bool m_islandLinger = false;
    std::optional<TransferConflict> m_pendingConflict;
    TransferConflictWaits m_conflictWaits;
    std::optional<RunnerTask> m_runnerTask;
    QHash<QUuid, std::coroutine_handle<>> m_pauseContinuations;
    QHash<QUuid, std::shared_ptr<TransferTally>> m_tallies;
    std::unique_ptr<platform::Timer> m_samplerTimer;
    std::chrono::nanoseconds m_lastSamplerTickAt = std::chrono::nanoseconds::min();
    std::unique_ptr<platform::Timer> m_autoDismissTimer;
    QHash<QUuid, std::function<void()>> m_externalCancels;
    QHash<QUuid, std::function<void(const QList<QUrl> &)>> m_externalRetries;
    QList<QUrl> m_foldersToRemoveOnceEmptied;
    bool m_islandState = false;
    int m_islandBatchDepth = 0;
    QHash<QUuid, std::shared_ptr<RulesLockSet>> m_rulesLocks;
    std::unique_ptr<platform::Timer> m_rulesLockRetry;

    Runner m_runner;
    std::function<void(const FileTransferOperation &)> m_activityRecorder;

    // The activity context in force when each operation was listed; its group only while that
    // group lives.
    struct ListedContext {
        ActivityContext context; ///< without its group
        std::weak_ptr<ActivityGroup> group;
        QSet<QUuid> failedBefore; ///< the operations that had failed by then: what it may do again
    };
    QHash<QUuid, ListedContext> m_listedContexts;
    void forgetUnlisted();

    // The runner's side: where its copies run, and how a parked copy on that thread is held.
    struct PauseGate;
    std::shared_ptr<PauseGate> pauseGate(const QUuid &id);
    void setPauseGate(const QUuid &id, bool paused);
    QThreadPool *worker();
    void setItemDestination(const QUuid &id, int index, const QUrl &destination);
    QHash<QUuid, std::shared_ptr<PauseGate>> m_pauseGates;
    Copier m_copier;
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace wf

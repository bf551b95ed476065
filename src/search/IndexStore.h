#pragma once

#include "platform/FolderEventSource.h"
#include "platform/TimeSource.h"
#include "search/FileIndex.h"
#include "search/FileIndexFile.h"
#include "search/IndexScope.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace wf {

class BulkDirectoryReader;
class WholeDiskEvents;

/// The owner of the app's file-name index for one scope: at start it takes the saved index
/// when it can be caught up, or walks the disk; it applies scope changes, walks again to
/// refresh, saves with a delay that grows with the index's size, and reports its state and
/// live row count through one callback.
///
/// A QObject that lives on one thread (the front gives it a thread of its own; a test keeps
/// it on the test thread), where every operation runs; the multi-step ones are coroutines
/// that check the generation after every wait, so that a stop, a scope change or a newer walk
/// always wins and a stale walk is dropped without touching the index. Walks run on the
/// crawler's threads inside one job of the utility pool; the store's thread never waits for
/// them. snapshot() and status() may be called from any thread.
///
/// While it runs the store keeps the index current (IndexStoreLive.cpp): changes come from
/// fanotify marks on the roots' file systems where the process may, else from inotify watches
/// on the roots, the user folders and the recently visited folders; they are gathered for 1 s
/// into batches that list each changed folder once. A sweep compares every walked folder's
/// date with its row at the start (the catch-up: the state stays `catchingUp` until it ends),
/// every 10 minutes and after lost events. Skipped rows and folders on file systems that may
/// hang are never touched.
///
/// The index file is a cache that holds nothing of the person's and is always rebuilt from
/// the disk: a file that fails any check is logged with the failure's kind and simply
/// overwritten by the next save, never kept aside as ".unreadable".
class IndexStore : public QObject
{
    Q_OBJECT
public:
    enum class State : quint8 { stopped = 0, building = 1, catchingUp = 2, ready = 3 };
    struct Status {
        State state = State::stopped;
        qint64 count = 0; ///< live rows: rows less removed ones
        friend bool operator==(const Status &, const Status &) = default;
    };
    using StatusCallback = std::function<void(State state, qint64 count)>;

    /// One change a source saw: a folder whose entries are to be listed again.
    struct Change {
        QString path;
        quint32 flags = 0; ///< mustScan: list the folder and everything below it
        friend bool operator==(const Change &, const Change &) = default;
    };
    static constexpr quint32 mustScan = 0x01;

    /// Where the store hears of changes while it runs.
    enum class LiveSource {
        none,           ///< no root exists, or nothing could be set up: the sweeps alone
        wholeDisks,     ///< fanotify marks on the roots' file systems (root only)
        watchedFolders, ///< inotify watches on the roots, the user folders and recent folders
    };
    /// Walks a scope into an index; blocks. Tests replace it to count, hold or fail walks.
    using Crawl = std::function<FileIndex(const IndexScope &scope)>;

    /// What a store may be given beyond its scope and file.
    struct Options {
        std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system();
        Crawl crawl; ///< empty: IndexCrawler::walk at utility priority
        /// A loaded index with fewer rows (removed ones counted) is walked at start anyway.
        qint64 alwaysWalkBelow = 300'000;
        /// Above this many rows a save waits 600 s after the last one instead of 30 s.
        qint64 largeIndexRows = 500'000;
        /// The wall clock that dates walks and saves.
        std::function<QDateTime()> wallClock = [] { return QDateTime::currentDateTimeUtc(); };
        /// What identifies the volume holding a root (platform::volumeIdentity()).
        std::function<std::optional<QString>(const QString &root)> volumeIdentity;
        /// Whether whole file systems may be followed where the process is allowed to; off:
        /// watched folders always (tests).
        bool wholeDisks = true;
        /// The most folders watched one by one.
        int watchLimit = 256;
    };

    /// A store of `scope` saved in `fileURL`; `onStatus` is called on the store's thread with
    /// every report.
    IndexStore(IndexScope scope, QString fileURL, StatusCallback onStatus);
    IndexStore(IndexScope scope, QString fileURL, StatusCallback onStatus, Options options);
    /// For a store a test fakes: it never loads, walks or saves anything.
    IndexStore();
    ~IndexStore() override;

    /// Brings the index into use: from the file when it can be caught up, else by a walk.
    /// Does nothing unless the state is `stopped`. Ends when its own walks have ended.
    QCoro::Task<> start();
    /// Stops live updates and a pending save, and saves what is unsaved. Blocking; any thread
    /// (run on the store's thread, through its event loop when called from another one). The
    /// caller decides how long to wait.
    virtual void stop();
    /// Applies changed roots or a changed everything switch; an equal scope changes nothing,
    /// the same roots in another order do.
    virtual QCoro::Task<> setScope(IndexScope scope);
    /// Builds the index anew from a walk.
    virtual QCoro::Task<> rebuild();

    /// The index as the store holds it now: an O(1) copy that later changes never reach; null
    /// before anything was loaded or walked. Any thread.
    std::shared_ptr<const FileIndex> snapshot() const;
    Status status() const;
    const IndexScope &scope() const { return m_scope; }
    /// Refresh walks started and not yet ended. Store thread.
    int walksUnderWay() const { return m_walksUnderWay; }
    /// How many walks (builds, refreshes, single roots) have started. Any thread.
    int crawlsStarted() const { return m_crawlsStarted; }

    /// Hands changes to the store; they are gathered for 1 s of the time source into one
    /// batch, which lists each folder once. Any thread.
    void deliverChanges(const QList<Change> &changes);
    /// Checks every walked folder of the index by its date now (the sweep also runs at the
    /// start, every 10 minutes and after a lost event). Store thread.
    void sweepNow();
    LiveSource liveSource() const { return m_liveSource; }
    /// The folders watched one by one. Store thread.
    QStringList watchedFolders() const;
    /// Batches applied and folders listed again by them, and sweeps ended (tests). Store
    /// thread.
    int batchesApplied() const { return m_batchesApplied; }
    int foldersListed() const { return m_foldersListed; }
    int sweepsEnded() const { return m_sweepsEnded; }
    /// Changes gathered for the next batch (tests).
    qsizetype changesWaiting() const { return m_pending.size(); }
    /// Runs the sample check now, as after a catch-up (tests).
    QCoro::Task<> checkSampleForTesting() { return checkSample(m_generation); }

    /// Marks the index changed: reports the new count and saves after max(interval − time
    /// since the last save, 2 s), the interval being 30 s, or 600 s above `largeIndexRows`.
    /// Changes while a save is pending add nothing. Store thread.
    void noteChange();

    /// The instant of the last save (or failed save) on the store's time source; none before
    /// the first. Tests read it.
    std::optional<std::chrono::nanoseconds> lastSaved() const { return m_lastSaved; }
    /// How many saves were tried. Store thread.
    int savesTried() const { return m_savesTried; }

Q_SIGNALS:
    /// The store handed out a new snapshot: `folders` are those a batch of live changes
    /// listed again (paths as the index holds them, each standing for what lies below it
    /// too); none when anything may have changed (a walk, a scope change, a new state).
    /// Emitted on the store's thread after the snapshot is published.
    void published(const QStringList &folders);

protected:
    /// Where live updates hook in: the stream of changes starts with the store's roots and
    /// stops before the index is replaced.
    virtual void startStream();
    virtual void stopStream();

private:
    struct Relay;
    QCoro::Task<> build();
    void apply(const QList<Change> &batch, bool historyDone);
    void rescan(FileIndex::Row row, const QByteArray &path, bool recursive, BulkDirectoryReader &reader);
    QCoro::Task<> sweep();
    QCoro::Task<> checkSample(qint64 generation);
    void takePending();
    void updateWatches();
    void overflowed();
    void endCatchUp();
    /// Whether a path lies on a file system that may hang (network, FUSE), by the mount table.
    bool mayHang(const QString &path) const;
    QCoro::Task<> walk();
    QCoro::Task<> walkRoot(QString root);
    QCoro::Task<FileIndex> crawl(IndexScope scope);
    void removeRoots(const QSet<QString> &roots);
    bool canCatchUp(const FileIndexFile::Metadata &metadata) const;
    void save();
    void report(State state);
    /// Hands the index as it is now to snapshot() and status().
    void publish();
    void stopOnThisThread();

    IndexScope m_scope;
    QString m_fileURL;
    StatusCallback m_onStatus;
    Options m_options;
    bool m_fake = false;

    FileIndex m_index;
    State m_state = State::stopped;
    quint64 m_lastEventID = 0;  ///< the "host" counter: one for each batch of changes applied
    QDateTime m_walkedAt = FileIndexFile::distantPast();
    std::optional<std::chrono::nanoseconds> m_lastSaved;
    std::unique_ptr<platform::Timer> m_saveTimer;
    bool m_unsaved = false;
    qint64 m_generation = 0;
    int m_walksUnderWay = 0;
    int m_savesTried = 0;
    std::atomic<int> m_crawlsStarted{0};
    QSet<int> m_loggedSaveErrors; ///< errno values logged once

    // Live updates.
    std::shared_ptr<Relay> m_relay; ///< how the sources reach the store; cleared when it goes
    LiveSource m_liveSource = LiveSource::none;
    bool m_streamRunning = false;
    std::unique_ptr<WholeDiskEvents> m_wholeDisks;
    std::map<QString, platform::FolderWatch> m_watches;
    QMetaObject::Connection m_recentFolders;
    QList<Change> m_pending;
    std::unique_ptr<platform::Timer> m_batchTimer;
    std::unique_ptr<platform::Timer> m_sweepTimer;
    bool m_sweeping = false;
    bool m_sweepAgain = false;
    bool m_sampleOwed = false;
    /// When the sweep before the next one started (wall clock, whole seconds); folders whose
    /// time is not older than 2 s before it are listed again, as two changes in one second
    /// leave the time as it was. The first sweep after a start from the file uses its savedAt.
    qint64 m_previousSweepStart = 0;
    bool m_rescanChanged = false;                 ///< the batch being applied changed the index
    QStringList m_publishedFolders;               ///< what the next publish() tells: the batch's folders
    QHash<FileIndex::Row, bool> m_listedThisBatch; ///< row → listed with everything below
    QSet<QByteArray> m_rootBytes;
    QSet<QByteArray> m_unreachable; ///< mount points that may hang, for the batch's listings
    QStringList m_settling;         ///< folders the batch found still being written
    int m_batchesApplied = 0;
    int m_foldersListed = 0;
    int m_sweepsEnded = 0;

    mutable std::mutex m_publishedLock;
    std::shared_ptr<const FileIndex> m_published;
    Status m_publishedStatus;
};

} // namespace wf

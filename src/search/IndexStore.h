#pragma once

#include "platform/TimeSource.h"
#include "search/FileIndex.h"
#include "search/FileIndexFile.h"
#include "search/IndexScope.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wf {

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

    /// Marks the index changed: reports the new count and saves after max(interval − time
    /// since the last save, 2 s), the interval being 30 s, or 600 s above `largeIndexRows`.
    /// Changes while a save is pending add nothing. Store thread.
    void noteChange();

    /// The instant of the last save (or failed save) on the store's time source; none before
    /// the first. Tests read it.
    std::optional<std::chrono::nanoseconds> lastSaved() const { return m_lastSaved; }
    /// How many saves were tried. Store thread.
    int savesTried() const { return m_savesTried; }

protected:
    /// Where live updates hook in: the stream of changes starts with the store's roots and
    /// stops before the index is replaced.
    virtual void startStream();
    virtual void stopStream();

private:
    QCoro::Task<> build();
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

    mutable std::mutex m_publishedLock;
    std::shared_ptr<const FileIndex> m_published;
    Status m_publishedStatus;
};

} // namespace wf

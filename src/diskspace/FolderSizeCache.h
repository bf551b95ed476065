#pragma once

#include "diskspace/SizeCacheEntry.h"
#include "diskspace/SizeCacheSnapshot.h"
#include "platform/CancelToken.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace wf {

/// Recursive sizes of folders, for sorting by size. A lookup answers at once from what is
/// known; an unknown folder is measured in the background, and its size is announced with
/// the notification "wrenfoldPackageSizeResolved" (object: the folder's URL). At most
/// kMaxRunning folders are measured at once, on the utility pool, in the order they were asked for.
class FolderSizeCache
{
public:
    /// What a test makes lookups answer: the URL and modification date asked for, the answer.
    using Responder = std::function<std::optional<qint64>(const QUrl &folder, const std::optional<QDateTime> &modified)>;

    static constexpr int kMaxRunning = 4;

    static FolderSizeCache &shared();

    /// The folder's recursive size when one is known for this modification date. Otherwise the
    /// folder is queued for measuring (once, when it may be measured) and the size from before
    /// answers, or nothing. Never waits. GUI thread.
    std::optional<qint64> cachedSize(const QUrl &folder, const std::optional<QDateTime> &modified);
    /// What cachedSize() would answer for any folder now, for a sort on the pool to read
    /// without a lock; the folders it finds wanting measurement are then asked for here with
    /// cachedSize(). Nothing while a test scripts the answers: those are asked for here. O(1).
    /// GUI thread.
    std::optional<SizeCacheSnapshot> snapshot() const;
    /// Whether a size of a folder directly inside `folder` (by standardized path) was stored or
    /// dropped, or every size forgotten, since the cache's revision `since` (a snapshot's).
    /// GUI thread.
    bool changedInside(const QUrl &folder, quint64 since) const;

    /// The setting "Wrenfold.settings.calculateFolderSizes": whether folders show and sort by
    /// their recursive size. False when absent. Any thread.
    static bool calculatesFolderSizes();
    /// Changes that setting: only when `calculates` differs from it, writes it, forgets the
    /// known sizes, the queue and what is being measured when switched off (a measurement
    /// already under way then stores nothing) and posts "Wrenfold.folderSizesSettingChanged".
    /// GUI thread.
    void setCalculatesFolderSizes(bool calculates);

    /// Whether a folder's recursive size may be computed: a file URL that is not on a
    /// server, a device or a network mount, not in a cloud location (the synced drive, a
    /// provider's folder, anything under the cloud-storage root) and not one of the app's
    /// pages. Pure apart from the mount table's cached list; any thread.
    static bool canMeasure(const QUrl &folder);

    /// Drops what is known of a folder whose contents changed and of every folder that holds
    /// it (by standardized path); folders inside it keep theirs. A measurement of one of those
    /// that is under way stores its result as stale. GUI thread.
    void invalidate(const QUrl &folder);
    /// Every folder invalidate() was called with, oldest first.
    const QList<QUrl> &invalidatedForTesting() const { return m_invalidated; }
    void clearInvalidatedForTesting() { m_invalidated.clear(); }

    /// The folder's size as `du -sxB1` gives it (DiskScanner::measure()): allocated blocks, each
    /// folder's own included, hard links once, never through a link or into another mount; 0
    /// when it cannot be read. A cancelled token answers the sum so far. Neither reads nor fills
    /// the cache. Any thread but the GUI thread; blocks on the disk.
    static qint64 measureSize(const QUrl &folder, const platform::CancelToken &token = {});

    /// Scripts the answers of cachedSize(), which then measures nothing; an empty responder
    /// lets the cache answer again.
    void setResponderForTesting(Responder responder) { m_responder = std::move(responder); }
    /// Runs on the pool before each measurement: lets a test hold measurements. Set it while
    /// none runs.
    void setBeforeMeasureHookForTesting(std::function<void(const QUrl &folder)> hook) { m_beforeMeasure = std::move(hook); }
    /// Forgets everything; measurements under way store nothing. GUI thread.
    void resetForTesting();
    int runningForTesting() const { return m_running; }
    /// Whether a snapshot still shares the known sizes.
    bool sharedWithSnapshotForTesting() const { return !m_cache.isDetached(); }

private:
    FolderSizeCache();
    void startPending();
    /// Moves the revision on for a change of `folder`'s size.
    void noteChange(const QUrl &folder);
    /// Moves the revision on for a change of every size.
    void noteAllForgotten();

    struct Running {
        platform::CancelToken token;
        bool touched = false; ///< an invalidation reached it while it ran
    };

    Responder m_responder;
    QList<QUrl> m_invalidated;
    std::function<void(const QUrl &)> m_beforeMeasure;
    QObject *m_context;
    QHash<QUrl, SizeCacheEntry> m_cache;
    QSet<QUrl> m_inFlight;
    QList<std::pair<QUrl, std::optional<QDateTime>>> m_pending;
    QMultiHash<QUrl, std::shared_ptr<Running>> m_runningByURL;
    int m_running = 0;
    /// Moves on with every change of what cachedSize() answers.
    quint64 m_revision = 0;
    /// The revision at which a size inside each folder (its standardized path) last changed.
    QHash<QString, quint64> m_changedInside;
    /// The revision at which every size was last forgotten.
    quint64 m_allForgottenAt = 0;
    /// Moves on whenever what is under way must be forgotten (switched off, quitting).
    quint64 m_generation = 0;
};

} // namespace wf

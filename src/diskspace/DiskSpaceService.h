#pragma once

#include "diskspace/DiskScanner.h"
#include "diskspace/SpaceSuggestion.h"
#include "diskspace/SpaceSuggestions.h"
#include "network/VolumeUsage.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

/// The one model behind everything that shows how a disk is used: the local volumes the person
/// can choose from, the one selected, and per volume its usage, the running check's progress,
/// the last check's tree, its summary and its suggestions. It also measures the Trash for the
/// Trash strip, and keeps the startup volume's last check in a cache file so that the Free Up
/// Space page has figures before a new check ends.
///
/// Every field is read and written on the GUI thread. Reading usage, walking the disk, finding
/// suggestions, checking that suggested files still exist and reading and writing the cache all
/// run on the utility pool; the GUI thread only copies their results in. Nothing here is shown
/// to the person as a failure: what cannot be read leaves the state as it was.
class DiskSpaceService : public QObject
{
    Q_OBJECT
public:
    /// The capacity of a volume: its total and what is available to the person (the blocks
    /// free to an unprivileged user).
    struct Capacity {
        qint64 total = 0;
        qint64 available = 0;
        friend bool operator==(const Capacity &, const Capacity &) = default;
    };

    /// The totals of a checked tree: all of it, and the fixed folders of applications, photos
    /// and the Trash inside it.
    struct Summary {
        qint64 scanned = 0;
        qint64 apps = 0;
        qint64 photos = 0;
        qint64 trash = 0;
        friend bool operator==(const Summary &, const Summary &) = default;

        QJsonObject toJson() const;
        static Decoded<Summary> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    /// One part of the capacity bar; its identity is its kind.
    struct Segment {
        /// The bar's and its legend's order.
        enum class Kind { apps, documents, photos, trash, system, other, pending, available };
        Kind kind = Kind::available;
        qint64 bytes = 0;
        friend bool operator==(const Segment &, const Segment &) = default;
    };

    /// What the cache file holds: the startup volume's last finished check.
    struct Cached {
        VolumeUsage usage;
        Summary summary;
        QList<SpaceSuggestion> suggestions;
        QDateTime checkedAt;
        bool partial = false;

        QJsonObject toJson() const;
        /// Every key required.
        static Decoded<Cached> fromJson(const QJsonValue &json, const JsonContext &context = {});
        /// Whether the figures could be a check of a volume of `capacity` bytes made by `now`:
        /// none below 0 or above the capacity, the summary's kinds and each card's items
        /// together not above it, and the check not in the future. A file that fails is void
        /// as a whole. Pure.
        bool isPlausible(qint64 capacity, const QDateTime &now) const;
    };

    /// What is known of one volume. A copy shares the tree.
    struct VolumeState {
        std::optional<VolumeUsage> usage;
        bool isScanning = false;
        DiskScanner::Progress progress{};
        /// The tree of the last finished check.
        std::shared_ptr<DiskScanResult> result{};
        std::optional<Summary> summary{};
        QList<SpaceSuggestion> suggestions{};
        std::optional<QDateTime> checkedAt{};
        /// The check could not read every folder: some were excluded or could not be opened.
        bool partial = false;
        /// Items came back from the Trash by another way than this page's undo: the figures
        /// count them, but the cards and the tree hold them only after a new check.
        bool changedSinceCheck = false;
        /// Raised whenever the tree is replaced or a node leaves or comes back: the disk maps lay
        /// out again only then.
        quint64 treeRevision = 0;

        friend bool operator==(const VolumeState &, const VolumeState &) = default;

        static VolumeState blank() { return {}; }

        /// The bytes `urls` take: each URL's node in the tree, else the first suggested item's
        /// size at its path, else 0. Pure.
        qint64 bytes(const QList<QUrl> &urls) const;
        /// Takes `urls` out: their nodes leave the tree (returned, detached, in order), they
        /// leave the suggestions, and each one's bytes leave its kind (the applications', the
        /// photos', the documents') for the Trash (`movedToTrash`), or for what is available.
        /// `measured` gives the bytes of an item the state knows nothing of (no node, no card).
        QList<DiskNode *> remove(const QList<QUrl> &urls, bool movedToTrash, const QHash<QUrl, qint64> &measured = {});
        /// Items come back from the Trash to where they were (URL, bytes as counted): their
        /// bytes leave the Trash for their kind again. The tree is not touched.
        void putBack(const QList<std::pair<QUrl, qint64>> &items);
        /// A finished check's tree and summary, without what went to the Trash meanwhile; the
        /// old suggestions stay until the new ones are found.
        void applyScanResult(const std::shared_ptr<DiskScanResult> &scan, const QUrl &volume, const QSet<QUrl> &trashed);
        /// The end of a check: its suggestions, less what went to the Trash meanwhile.
        void finishScan(const QList<SpaceSuggestion> &found, const QSet<QUrl> &trashed, bool wasPartial, const QDateTime &now);
        /// The cache file's figures on a state without a check of this run.
        void applyCached(const Cached &cached, const QList<SpaceSuggestion> &kept);
    };

    /// The process's service, made on first use. GUI thread.
    static DiskSpaceService &shared();
    ~DiskSpaceService() override;

    /// The volumes the person can choose from, as root URLs.
    const QList<QUrl> &volumes() const { return m_volumes; }
    /// The volume the views show; the startup volume at first. Selecting does not start a check.
    QUrl selectedVolume() const { return m_selectedVolume; }
    void setSelectedVolume(const QUrl &volume);
    /// A volume's state; the blank state for one without any.
    const VolumeState &state(const QUrl &volume) const;
    /// The selected volume's state.
    const VolumeState &currentState() const { return state(m_selectedVolume); }
    /// Replaces the selected volume's state (tests).
    void setCurrentState(const VolumeState &state);
    /// Reads a volume's state, lets `change` change it and stores it back.
    void updateState(const QUrl &volume, const std::function<void(VolumeState &)> &change);

    /// Lists the volumes again: the startup volume first, always, then the other writable local
    /// ones ("/" among them when it is another volume); moves a selection no longer listed to
    /// the first, and forgets the volumes that went.
    /// Runs on every mount and unmount.
    void refreshVolumes();
    /// Cancels the selected volume's check and starts a new one: its usage, then the walk of
    /// its tree with 4 workers, then, on the startup volume, the suggestions; then the cache.
    void scanSelectedVolume();
    /// Whether a check of `volume` runs.
    bool isChecking(const QUrl &volume) const { return m_checks.contains(volume); }
    /// Cancels the volume's check and drops its state.
    void forget(const QUrl &volume);
    /// Reads the cache file into the startup volume's state, once per run, while that state has
    /// no check of this run. The read runs on the pool; cacheRead() says it ended.
    void restoreCache();
    /// Whether the cache file is being read: what to do about the figures waits for it.
    bool isReadingCache() const { return m_readingCache; }
    /// Drops from the selected volume's suggestions the items whose file is gone.
    void pruneMissingItems();
    /// Takes `urls` out of a volume's state (not moved to the Trash).
    void removeItems(const QList<QUrl> &urls, const QUrl &volume);
    /// While a check of `volume` runs, items moved to the Trash meanwhile (the check's tree
    /// still holds them) and items that came back from it.
    void noteTrashedDuringCheck(const QUrl &volume, const QList<QUrl> &urls);
    void noteRestoredDuringCheck(const QUrl &volume, const QList<QUrl> &urls);
    /// Items put back from the Trash by another part of the app (the Activity page's undo, say),
    /// at `urls` now: measured on the pool, their bytes leave the Trash figure for their kind on
    /// the volume that holds them, whose state then asks for a new check to bring back their
    /// cards and nodes; the cache follows.
    void noteBackFromTrash(const QList<QUrl> &urls);
    /// Items another part of the app moved to the Trash, as (where each was, where it is in the
    /// Trash): they leave the tree and the cards of the volume that held them, and their bytes
    /// leave their kind for the Trash, as a move from these pages does; what the tree did not
    /// hold is measured in the Trash on the pool first. Nothing without figures to keep.
    void noteMovedToTrash(const QList<std::pair<QUrl, QUrl>> &pairs);
    /// What items about to be deleted for good take, (allocated, lengths) by URL, measured on
    /// the pool: only those on a volume with figures, so a ready empty answer otherwise.
    QFuture<QHash<QUrl, std::pair<qint64, qint64>>> measureBeforeDeletion(const QList<QUrl> &urls) const;
    /// Items deleted for good with what measureBeforeDeletion() found: their bytes leave their
    /// kind (the Trash's, for an item deleted from it) for what is available.
    void noteDeleted(const QList<QUrl> &gone, const QHash<QUrl, std::pair<qint64, qint64>> &measured);
    /// Writes the startup volume's state to the cache file when it has a usage, a summary and a
    /// time. Writes go one after another; one asked for while another waits replaces it.
    void saveCache();

    /// The capacity bar's parts for `volume` (the selected one when absent); none without usage.
    QList<Segment> segments(const std::optional<QUrl> &volume = std::nullopt) const;
    /// The bytes of every item of the cards whose items go to the Trash.
    qint64 reclaimableBytes() const;
    /// The totals of a checked tree of `volume`: sizes of fixed folders, 0 where the tree holds
    /// none of them. GUI thread or a pool thread holding the tree.
    static Summary summary(DiskNode *root, const QUrl &volume);
    /// "1 item", "2 items".
    static QString itemCountText(int count);

    /// The page's location, the file URL "/__wrenfold__/Free Up Space" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();

    /// Everything in the Trash in bytes, as last measured; absent until the first measurement.
    std::optional<qint64> trashBytes() const { return m_trashBytes; }
    void setTrashBytes(std::optional<qint64> bytes);
    /// The startup volume, as last measured; absent until then, or when it cannot be read.
    std::optional<Capacity> bootCapacity() const { return m_bootCapacity; }
    void setBootCapacity(std::optional<Capacity> capacity);

    /// Measures on the utility pool the lengths of everything in each of `trashFolders` (files'
    /// and links' own lengths, as the items show them) and the startup volume's capacity, and
    /// stores both when done. A call made while a measurement runs measures once more after it
    /// (the folders of the last such call). GUI thread.
    void refreshTrashSize(const QList<QUrl> &trashFolders);
    /// Whether a measurement is running.
    bool isRefreshing() const { return m_running; }

    /// The capacity of the volume holding `path` (statvfs: available is f_bavail × f_frsize);
    /// absent when it cannot be read. Blocks on the disk; any thread.
    static std::optional<Capacity> capacityOf(const QString &path);

    /// What a check of the startup volume gives the suggestions: the look-ups, the home's
    /// folders and the thresholds. Reads the disk: a pool thread.
    static SpaceSuggestions::Context suggestionContext();
    /// The cards with only the items whose file is still there; cards left empty go. Touches
    /// the disk once per item: a pool thread.
    static QList<SpaceSuggestion> keepingExisting(QList<SpaceSuggestion> cards);
    /// The startup volume's root URL: the mount that holds the home folder.
    static QUrl startupVolume();
    /// Where the cache is kept: "FreeUpSpace.json" in the application's cache folder.
    static QString cacheFilePath();

    // Tests.
    /// Folders that count as applications in a summary, in place of the system's own.
    static void setAppsFoldersForTesting(const std::optional<QStringList> &folders);
    /// Runs on the pool before each cache write, with the bytes to write.
    static void setCacheWriteHookForTesting(std::function<void(const QByteArray &)> hook);
    /// Runs on the pool where the suggestions are found, before they are.
    static void setSuggestionsHookForTesting(std::function<void()> hook);
    /// Forgets every volume, selection, cache read and measurement, as at the start of a run.
    void resetForTesting();

Q_SIGNALS:
    void volumesChanged();
    void selectedVolumeChanged();
    void stateChanged(const QUrl &volume);
    void currentStateChanged();
    void trashBytesChanged();
    void bootCapacityChanged();
    void isRefreshingChanged();
    /// The read restoreCache() started has ended, whatever it found.
    void cacheRead();

private:
    DiskSpaceService();
    struct Check;
    void storeState(const QUrl &volume, VolumeState state);
    void startWalk(const QUrl &volume, const std::shared_ptr<Check> &check, const QSet<QString> &excluded);
    void findSuggestions(const QUrl &volume, const std::shared_ptr<Check> &check);
    void writeNextCache();
    /// The innermost volume with figures whose root holds `url`; empty when none.
    QUrl volumeWithFiguresHolding(const QUrl &url) const;

    QList<QUrl> m_volumes;
    QUrl m_selectedVolume;
    QHash<QUrl, VolumeState> m_states;
    QHash<QUrl, std::shared_ptr<Check>> m_checks;
    QHash<QUrl, QSet<QUrl>> m_trashedDuringScan;
    bool m_restoredCache = false;
    bool m_readingCache = false;
    std::optional<QByteArray> m_waitingCacheWrite;
    bool m_writingCache = false;

    std::optional<qint64> m_trashBytes;
    std::optional<Capacity> m_bootCapacity;
    bool m_running = false;
    std::optional<QList<QUrl>> m_pendingFolders;
};

} // namespace wf

#pragma once

#include "model/FileItem.h"
#include "platform/CloudProbe.h"
#include "platform/CancelToken.h"
#include "platform/PublishedProgress.h"
#include "platform/TimeSource.h"

#include <QCoro/QCoroFwd>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>


namespace wf {

/// What the app knows about the download state of items in a synced cloud drive and in the
/// cloud-storage folders: which paths are cloud-only (evicted), which are being downloaded and
/// how far, which are being evicted, and which the app saw become local or evicted itself.
///
/// Every question about an item goes through platform::CloudProbe. On Linux that probe answers
/// "nothing here", so nothing is ever cloud-only: a refresh finds nothing without walking a
/// folder, a removal of a download fails at once, and no progress is ever adopted; provider
/// folders still count as cloud locations.
///
/// State is keyed by path keys: the canonical path of a local file URL (no trailing "/"); a URL
/// that is not a local file has no key and is never in any set.
///
/// The type-level members read only the disk, the probe and the settings, and may be called
/// from any thread. The instance is a GUI-thread model: views observe `version` (incremented by
/// every change of the large sets), `hasScanned` and the small `downloading`, `evicting` and
/// `cancelled` maps, each through its own signal. Disk work runs on the thread pools (scans and
/// polls on the utility pool, downloads and evictions on the user-initiated pool) and comes back
/// to the instance that started it, if it still exists.
class ICloudStatusService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 version READ version NOTIFY versionChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)

public:
    using Clock = std::chrono::nanoseconds;

    // ---- Type-level: places and settings ---------------------------------------------------

    /// The folder holding the synced containers, from the cloud probe; empty when the system
    /// has none (Linux).
    static QString mobileDocumentsPath();

    /// The synced drive's own folder: mobileDocumentsPath() + "/com~apple~CloudDocs"; empty when
    /// there is no container folder, so that no path ever lies in it (Linux).
    static QString iCloudDriveRootPath();

    /// The setting "Wrenfold.settings.showICloudDrive"; true when absent or not a bool.
    static bool showsICloudDrive();

    /// The path key of a URL: the canonical path of a local file URL; empty for anything else.
    static QString pathKey(const QUrl &url);

    /// "Desktop" and then "Documents" of the home folder, each when the probe says it is synced
    /// with the cloud drive; never on Linux. Reads the probe (two status reads).
    static QStringList ubiquitousHomeFolderPaths();

    /// Whether the URL belongs to some cloud storage: it lies in the container folder (or is
    /// it), below the CloudStorage root, or in a provider folder outside it. No file access.
    static bool isCloudLocation(const QUrl &url);

    /// Whether the URL lies where files may be evicted: the container folder, below the
    /// CloudStorage root, or in Desktop or Documents while they sync. Provider folders outside
    /// the CloudStorage root do not count. Reads the probe only for paths in Desktop or
    /// Documents.
    static bool isInICloudScope(const QUrl &url);

    /// Whether the URL is the Documents folder of an application's container: a local folder
    /// named "Documents" whose grandparent is mobileDocumentsPath() and whose parent is not the
    /// drive's own folder. No file access.
    static bool isAppContainerDocuments(const QUrl &url);

    /// Whether the item's content is only in its cloud now: a synced item whose status is "not
    /// downloaded", or a stub below the CloudStorage root. False when the item cannot be read.
    /// Blocks on disk.
    static bool isEvicted(const QUrl &url);

    /// Whether the item's content is here: a synced item downloaded (current or not), or any
    /// other item that exists and is not a stub. False when it does not exist. Blocks on disk.
    static bool isDownloaded(const QUrl &url);

    // ---- Type-level: placeholders ------------------------------------------------------------

    /// The real item a placeholder stands for, or nothing when the URL's last component is not a
    /// placeholder name (a leading ".", a trailing ".icloud", more than 8 characters, and an
    /// inner name other than "." or ".."). Pure.
    static std::optional<QUrl> placeholderTarget(const QUrl &url);

    /// The size a placeholder records under "NSURLFileSizeKey"; nothing when the file cannot be
    /// read, is not an XML property list, or lacks a numeric size. Blocks on disk.
    static std::optional<qint64> placeholderFileSize(const QUrl &placeholder);

    /// The record of the real item for a placeholder's record: its URL and name, the size the
    /// placeholder records (or the placeholder's own), the type of its extension (or the
    /// placeholder's), the placeholder's directory and link flags, tags and dates; not hidden,
    /// every other optional empty. Any other record comes back unchanged. Blocks on disk.
    static FileItem resolvedPlaceholderItem(const FileItem &item);

    // ---- Type-level: the drive's root listing ------------------------------------------------
    // The drive's root as a person knows it: the shared container, the Documents folders of
    // the applications with containers of their own (under the applications' names), and
    // Desktop and Documents when they sync. All of these block on disk and keep no state.

    /// One item's record (dates, size, type, tags, hidden and link flags, and the evicted state
    /// of a synced item; every other field empty); nothing when it cannot be read.
    static std::optional<FileItem> item(const QUrl &url);
    /// The records of a folder's direct entries in the order the system lists them, hidden
    /// entries only with `includeHidden`; entries that cannot be read are left out, and a
    /// folder that cannot be listed gives nothing.
    static QList<FileItem> listItems(const QUrl &folder, bool includeHidden);
    /// The record of a folder shown under `name`: its dates, the folder type and the evicted
    /// state of a synced folder; nothing else, even when it cannot be read.
    static FileItem folderItem(const QUrl &folder, const QString &name);
    /// The Documents folders of the applications' containers that hold at least one visible
    /// entry, each named after its application ("Shortcuts" for "is.workflow.my.workflows",
    /// else the last piece of its identifier), leaving out a few system containers and the
    /// folders whose path keys are in `excluding`.
    static QList<FileItem> appContainerItems(const QSet<QString> &excluding);
    /// Folders first, then by name in the localized standard order ("File 2" before "File 10").
    static void sortFoldersFirst(QList<FileItem> &items);
    /// The merged root listing, sorted folders first; empty when there is no container folder
    /// (Linux). Runs on the user-initiated pool; the caller checks its own cancellation when
    /// the result arrives.
    static QFuture<QList<FileItem>> iCloudDriveRootItems(bool includeHidden);
    /// The same on the calling thread; never on the GUI thread.
    static QList<FileItem> iCloudDriveRootItemsNow(bool includeHidden);

    // ---- The model ---------------------------------------------------------------------------

    /// The process's service (made on first use, on the GUI thread), or the one a test
    /// installed with setShared().
    static ICloudStatusService &shared();
    /// Replaces the process's service (not owned); nullptr goes back to the process's own.
    static void setShared(ICloudStatusService *service);

    /// A service of its own on the given clock (tests give a ManualTimeSource).
    explicit ICloudStatusService(std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system(),
                                 QObject *parent = nullptr);
    ~ICloudStatusService() override;

    /// Change counter: every change of the evicted set, the confirmations, the downloads or the
    /// removals increments it.
    qint64 version() const { return m_version; }
    /// False until the first scan has been applied.
    bool hasScanned() const { return m_hasScanned; }
    /// Whether a scan runs now.
    bool isScanning() const { return m_scanning; }

    /// Cloud-only paths by the last scan and the confirmations.
    const QSet<QString> &evictedPaths() const { return m_evictedPaths; }
    /// Downloads in progress: a fraction from 0.0 to 1.0, or -1.0 while another process's
    /// download has no total. Observed through downloadingChanged().
    const QHash<QString, double> &downloading() const { return m_downloading; }
    /// Removals of downloads in progress. Observed through evictingChanged().
    const QSet<QString> &evicting() const { return m_evicting; }
    /// Own downloads the person asked to stop. Observed through cancelledChanged().
    const QSet<QString> &cancelled() const { return m_cancelled; }
    /// Entries of downloading() that follow another process's download.
    const QSet<QString> &externalDownloads() const { return m_externalDownloads; }

    /// Whether some evicted path lies below the URL (the URL itself does not count).
    bool hasEvictedDescendant(const QUrl &url) const;
    /// Whether the app saw the item become local within the last 300 s (until a later scan).
    bool isConfirmedLocal(const QUrl &url) const;
    /// The downloading() entry of the URL.
    std::optional<double> downloadProgress(const QUrl &url) const;

    /// Records that the item is local now: it stays out of the evicted set for 300 s whatever
    /// a scan finds.
    void markLocal(const QUrl &url);

    /// Starts a scan of evicted items when one is due: not while the drive is hidden by the
    /// setting, not while one runs, and, unless `force`, not within 30 s of the last one. The
    /// scan walks the container folder, synced Desktop and Documents and the visible provider
    /// folders on the utility pool; when the probe never reports synced items or stubs nothing
    /// can be found, so an empty result is applied at once without reading a folder.
    void refresh(bool force);

    // ---- Downloads and removals --------------------------------------------------------------

    /// Downloads an item (`recursive` false) or the evicted items below a folder, unless a
    /// request with the same key runs; then the call does nothing and `completion` never runs.
    /// The request's fraction is spread evenly over its items; a stop asked for with
    /// cancelDownload() is honoured before the next item and after each block read. Each item
    /// found downloaded is confirmed local. `completion` runs once, on the GUI thread, when the
    /// request ends (finished or stopped).
    void download(const QUrl &url, bool recursive, std::function<void()> completion = {});
    /// Asks the running own download of this key to stop; another process's download cannot be
    /// stopped here.
    void cancelDownload(const QUrl &url);
    /// Downloads a file and then opens the real file (a placeholder's target) through the
    /// workspace.
    void downloadThenOpen(const QUrl &url);
    /// Opens the real file once downloadThenOpen()'s download finished. The operations install
    /// it at start (FileOperations::installFileModelHooks(): FileOperations::openInWorkspace());
    /// until then a finished download opens nothing.
    static void setOpener(std::function<void(const QUrl &)> opener);
    /// Evicts an item, or the regular files (at most 5000, hidden ones left alone) below a
    /// folder. The path counts as evicted from the start. A single item is checked every 1.5 s,
    /// evicted again after every 4 checks, and given up after 5 attempts, when it counts as
    /// not evicted again; a folder's removal ends 6 s after its evictions with a forced rescan.
    /// When the probe supports no eviction the removal fails at once.
    void removeDownload(const QUrl &url, bool recursive);
    /// The regular files below a folder, at most 5000, leaving out hidden files and hidden
    /// folders' contents and never following a link; nothing when it cannot be read. Blocks on
    /// disk.
    static QList<QUrl> childFiles(const QUrl &folder);
    /// Whether a stop was asked for the own download with this key.
    bool isCancelled(const QString &key) const { return m_cancelled.contains(key); }

    // ---- Downloads started elsewhere ---------------------------------------------------------

    /// What a poll finds for one path.
    enum class ProviderState { cloudOnly, local };
    using PollResult = QList<std::pair<QString, ProviderState>>;

    /// Stamps the path as watched (at most 200 paths: a further one drops the oldest other),
    /// follows the progress processes publish for it, and makes sure the 1 s poll runs. A path
    /// is dropped 120 s after its last watch unless another process is downloading it.
    void watch(const QUrl &url);
    /// Forgets a watched path, its progress subscription and its observation.
    void unwatch(const QString &key);
    /// Takes over a published progress as another process's download of the key: only a
    /// download's progress (a file's progress of no other operation), and never for a key the
    /// app downloads itself.
    void adoptProgress(const std::shared_ptr<platform::PublishedProgress> &progress, const QString &key);
    /// Copies an adopted progress's fraction: at most 0.99, -1.0 without a total; a change of
    /// less than 0.01 is ignored.
    void updateExternalProgress(const platform::PublishedProgress &progress, const QString &key);
    /// A published progress ended: the key is no longer downloaded elsewhere, and is confirmed
    /// local (and unwatched) when its content is here.
    void progressEnded(const QString &key);
    /// One step of the 1 s timer: drops stale watches, then polls the rest off the GUI thread,
    /// or stops the timer when nothing is watched.
    void pollWatched();
    /// Applies a poll: every path found local leaves the external downloads and the watched
    /// set and is confirmed local.
    void applyPollResults(const PollResult &results);
    /// The state a poll gives: a synced item is local when downloaded (current or not); any
    /// other item is local unless it is a stub. Pure.
    static ProviderState providerState(std::optional<bool> isUbiquitous,
                                       std::optional<platform::CloudDownloadingStatus> status,
                                       std::optional<bool> isDataless);

    /// The watched paths with the instant of their last watch.
    const QHash<QString, Clock> &watched() const { return m_watched; }
    /// Whether a progress subscription is held for the path.
    bool isSubscribed(const QString &key) const { return m_subscriptions.contains(key); }
    /// Whether the 1 s poll timer runs.
    bool isWatchTimerRunning() const { return m_watchTimer != nullptr; }

Q_SIGNALS:
    void versionChanged();
    void hasScannedChanged();
    void downloadingChanged();
    void evictingChanged();
    void cancelledChanged();

private:
    /// Runs `call` on the GUI thread at the next turn of its event loop. Any thread.
    static void postToGui(std::function<void()> call);

    Clock now() const;
    void bumpVersion();
    void applyScan(const QSet<QString> &found);
    void setProgress(const QString &key, double fraction);
    void finishDownload(const QString &key, const std::function<void()> &completion);
    void finishRemoveDownload(const QString &key, bool succeeded);
    void dropSubscription(const QString &key);
    void armWatchTimer();
    QCoro::Task<void> runDownload(QString key, QStringList paths, std::function<void()> completion);
    QCoro::Task<void> runRemoval(QString key, QUrl url, bool recursive);

    std::shared_ptr<platform::TimeSource> m_time;

    qint64 m_version = 0;
    bool m_hasScanned = false;
    QSet<QString> m_evictedPaths;
    std::optional<Clock> m_lastScan; ///< none: the distant past
    bool m_scanning = false;
    QHash<QString, Clock> m_confirmedLocal;
    QHash<QString, Clock> m_confirmedEvicted;
    QHash<QString, double> m_downloading;
    QSet<QString> m_evicting;
    QSet<QString> m_cancelled;
    QHash<QString, platform::CancelToken> m_downloadTokens;
    QSet<QString> m_externalDownloads;
    QHash<QString, Clock> m_watched;
    QHash<QString, quint64> m_subscriptions;
    QHash<QString, platform::PublishedProgress::Observation> m_progressObservations;
    std::unique_ptr<platform::Timer> m_watchTimer;
    bool m_polling = false;
};

} // namespace wf

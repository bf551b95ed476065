#pragma once

#include "model/FileItem.h"
#include "model/RecentlyUsedList.h"
#include "platform/TimeSource.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace wf {

/// The Recents list: recently used files (the desktop's "recently-used.xbel") merged with the
/// recent folders, for the Recents page (fetch()) and as one short shared list kept in the
/// settings so that it shows at once after a restart (shared()).
///
/// The shared list lives on the GUI thread. Each observed value has one change signal, sent
/// only when the value really changed.
class RecentsCache : public QObject
{
    Q_OBJECT

public:
    /// The settings key of the stored list: data holding a JSON array of FileItem records.
    static constexpr char kDefaultsKey[] = "Wrenfold.RecentsCache.v1";
    /// What the shared list asks for: the last 30 days, at most 20 items.
    static constexpr int kRefreshDays = 30;
    static constexpr int kRefreshLimit = 20;
    /// refreshIfStale() reads again once the last refresh ended this long ago.
    static constexpr std::chrono::seconds kStaleAfter{30};
    /// How long a refresh waits for its fetch; a home folder on a dead share can block a read.
    static constexpr std::chrono::seconds kRefreshTimeout{10};
    /// A recently-used file larger than this is not read at all.
    static constexpr qint64 kMaxRecentlyUsedBytes = RecentlyUsedList::kMaxBytes;

    /// A list reading its clock from `clock` (monotonic), starting with loadCachedItems().
    explicit RecentsCache(std::shared_ptr<platform::TimeSource> clock = platform::TimeSource::system(),
                          QObject *parent = nullptr);
    ~RecentsCache() override;

    /// The app's list, made on first use. GUI thread.
    static RecentsCache &shared();

    /// The page's location, the file URL "/__wrenfold__/Recents" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();

    // ---- Fetching: any thread ------------------------------------------------------------

    /// The files last used and the folders last visited within `days` days, merged
    /// (mergeRecentItems()), at most `limit`. Never fails; reads on the utility pool and
    /// finishes there. The recent folders are read from the settings on the calling thread.
    static QFuture<QList<FileItem>> fetch(int days, int limit);

    /// Answers fetch() instead of the disk (tests). An empty function goes back to the disk.
    using FetchSource = std::function<QFuture<QList<FileItem>>(int days, int limit)>;
    static void setFetchSourceForTesting(FetchSource source);

    /// "$XDG_DATA_HOME/recently-used.xbel" (the home folder's ".local/share" without it).
    static QString recentlyUsedFilePath();

    /// One bookmark of the recently-used file: a local file and its last use.
    struct RecentFileUse {
        QUrl url;
        QDateTime lastUse; ///< the later of "visited" and "modified"; invalid when neither reads

        friend bool operator==(const RecentFileUse &, const RecentFileUse &) = default;
    };
    /// The "file:" bookmarks of an XBEL document as RecentlyUsedList::parse() reads them, in
    /// document order. Pure.
    static QList<RecentFileUse> parseRecentlyUsed(QIODevice &device);

    /// The recently used files under the home folder last used at or after `since`, newest
    /// first, at most `limit`: excluded paths, unreadable and hidden items and excluded folders
    /// are skipped, and a file reached by two paths appears once. Each has `lastOpenedDate` set
    /// to its last use. A recently-used file above kMaxRecentlyUsedBytes gives nothing. Read
    /// through RecentlyUsedList::read(), so an unchanged file is not parsed again. Blocks on
    /// disk: call off the GUI thread.
    static QList<FileItem> recentlyUsedFiles(const QString &xbelPath, const QDateTime &since, int limit);

    /// `files` then `folders`, one item per canonical path: a later `lastOpenedDate` replaces an
    /// earlier one, and on equal dates (absent ones included) the item met first stays. Sorted
    /// newest first, absent dates last, cut to `limit`. Pure.
    static QList<FileItem> mergeRecentItems(const QList<FileItem> &files, const QList<FileItem> &folders, int limit);

    /// Whether a canonical path is left out of the recently used files: outside the home
    /// folder, below a folder whose name begins with "." (inside the home folder: this also
    /// covers ~/.local, ~/.cache and the Trash), or named "….DS_Store". Pure apart from
    /// reading the home folder.
    static bool isExcludedRecentPath(const QString &path);

    // ---- The stored list -------------------------------------------------------------------

    /// The list under kDefaultsKey; empty when there is none or it does not read. GUI thread.
    static QList<FileItem> loadCachedItems();
    /// Writes `items` under kDefaultsKey (a value there that does not read is kept aside first).
    /// GUI thread.
    static void storeCachedItems(const QList<FileItem> &items);

    // ---- The shared list: GUI thread -----------------------------------------------------------

    const QList<FileItem> &items() const { return m_items; }
    /// Whether a refresh is running (the refresh task).
    bool hasRefreshTask() const { return m_refreshGeneration.has_value(); }
    /// The clock's instant at which the last refresh of this run ended; none before the first.
    std::optional<std::chrono::nanoseconds> lastRefresh() const { return m_lastRefresh; }

    /// Fetches kRefreshDays and kRefreshLimit, then sets items(), lastRefresh(), clears the task
    /// and stores the list, in that order. Does nothing while a refresh runs. A fetch that has
    /// not ended after kRefreshTimeout is given up: the task is cleared, the list stays as it
    /// was and the late answer is dropped.
    void refresh();
    /// refresh() when there was none in this run or the last ended kStaleAfter or more ago.
    void refreshIfStale();

    /// For items moved to the Trash or deleted: forgets each URL's recent-folder entry, then
    /// drops the listed items with those canonical URLs, storing the list only when one went.
    /// An empty list does nothing at all.
    void remove(const QList<QUrl> &urls);
    /// Hands every remove() call to `recorder` as well (tests); an empty function stops that.
    static void setRemoveForTesting(std::function<void(const QList<QUrl> &)> recorder);

Q_SIGNALS:
    void itemsChanged();
    void refreshTaskChanged();
    void lastRefreshChanged();

private:
    void setItems(const QList<FileItem> &items);
    void setRefreshGeneration(std::optional<quint64> generation);
    void finishRefresh(quint64 generation, const QList<FileItem> &items);
    void giveUpRefresh(quint64 generation);

    std::shared_ptr<platform::TimeSource> m_clock;
    std::unique_ptr<platform::Timer> m_timeout;
    QList<FileItem> m_items;
    std::optional<quint64> m_refreshGeneration; ///< the running refresh's number
    quint64 m_nextGeneration = 1;
    std::optional<std::chrono::nanoseconds> m_lastRefresh;
};

} // namespace wf

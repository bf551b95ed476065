#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace wf {

/// The number of direct, non-hidden entries of folders, for the label under a folder's icon.
///
/// count() answers from the cache, or queues one count per folder and answers nothing until
/// it arrives; a folder is counted again when the modification date passed in differs from
/// the one it was counted for. When counts have arrived, "wrenfoldFolderItemCountsResolved"
/// is posted once per burst (at most about 80 ms after the burst's first result); observers
/// then ask again for the folders they show.
///
/// GUI thread only, except countItems(). Counting runs on the cache's own pool of at most
/// four threads at utility priority. Nothing is written to disk.
class FolderItemCountCache : public QObject
{
    Q_OBJECT
public:
    struct Entry {
        std::optional<QDateTime> mtime; ///< the date the requester passed when it asked
        std::optional<int> count;       ///< none for a folder that could not be read
        bool operator==(const Entry &) const = default;
    };

    /// Counts one folder; runs on a pool thread.
    using Counter = std::function<std::optional<int>(const QUrl &folder)>;

    static constexpr int kMaxConcurrentCounts = 4;
    /// The cache is emptied when a result arrives while it holds this many folders.
    static constexpr qsizetype kCacheBound = 4000;
    static constexpr std::chrono::milliseconds kAnnounceDelay{80};
    static const QString kResolvedNotification;

    static FolderItemCountCache &shared();

    /// `counter` is countItems() except in tests.
    explicit FolderItemCountCache(Counter counter = &FolderItemCountCache::countItems, QObject *parent = nullptr);
    /// Waits for counts still running.
    ~FolderItemCountCache() override;

    /// The folder's count, or none while it is being counted or when it cannot be counted.
    /// Never touches the disk. A URL that is not a file URL is never counted.
    std::optional<int> count(const QUrl &folder, const std::optional<QDateTime> &modified);

    /// "1 item", "0 items", "2 items"…
    static QString label(int count);

    /// Counts the direct entries of a folder whose names do not start with a dot, reading
    /// names only; none when the folder cannot be read. Blocks on the disk: any thread but
    /// the GUI thread.
    static std::optional<int> countItems(const QUrl &folder);

    /// For tests and diagnostics.
    qsizetype cachedFolderCount() const { return m_cache.size(); }
    qsizetype countingFolderCount() const { return m_inFlight.size(); }

private:
    void resolve(const QUrl &folder, const std::optional<QDateTime> &modified);
    void store(std::optional<int> count, const QUrl &folder, const std::optional<QDateTime> &modified);
    void scheduleAnnounce();

    QHash<QUrl, Entry> m_cache;
    QSet<QUrl> m_inFlight;
    bool m_announcePending = false;
    Counter m_counter;
    QThreadPool m_queue;
};

} // namespace wf

/*
 * Builds the list of recent items from two sources and keeps a short shared copy of it. A fetch
 * takes the folder visits on the calling thread, then reads files and folders on a worker pool and
 * merges them by path and date. The shared object starts from the stored list, and a refresh
 * replaces it when the fetch answers or leaves it alone when the timer fires first. Each refresh
 * carries a number, and whichever of the two outcomes comes second finds that number no longer
 * current and does nothing. Removal edits the shared list directly and stores it again.
 */
#include "sidebar/RecentsCache.h"

#include "model/FileIdentity.h"
#include "model/FileIdentityDedupe.h"
#include "model/FileItemReader.h"
#include "model/RecentlyUsedList.h"
#include "model/StoredRecord.h"
#include "model/locations/LocationNames.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "model/RecentFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>


namespace wf {

WF_DEFINE_LOG(lcRecents, "recents")

namespace {

RecentsCache::FetchSource &fetchSource()
{
    // A function-local static is built on first use, so it is ready whatever the order of static
    // initialisation; while empty it tests false and the real fetch runs.
    static RecentsCache::FetchSource source;
    return source;
}

std::function<void(const QList<QUrl> &)> &removeRecorder()
{
    static std::function<void(const QList<QUrl> &)> recorder;
    return recorder;
}

QString cacheKey() { return QLatin1String(RecentsCache::kDefaultsKey); }

// An absent date sorts as the distant past.
bool isLater(const Boxed<QDateTime> &a, const Boxed<QDateTime> &b)
{
    // Strict on purpose: equal dates, or two absent ones, give false both ways. The merge relies
    // on this to keep the first item met, and the sort needs it for a valid ordering.
    if (!a)
        return false;
    return !b || *a > *b;
}

} // namespace

// ---- Fetching ------------------------------------------------------------------------------

QString RecentsCache::recentlyUsedFilePath() { return RecentlyUsedList::defaultPath(); }

QList<RecentsCache::RecentFileUse> RecentsCache::parseRecentlyUsed(QIODevice &device)
{
    QList<RecentFileUse> uses;
    for (const RecentlyUsedList::Bookmark &bookmark : RecentlyUsedList::parse(device))
        uses.append({bookmark.url, bookmark.lastUsed});
    return uses;
}

bool RecentsCache::isExcludedRecentPath(const QString &path)
{
    const QString home = platform::homeFolderPath();
    if (path == home || !platform::isSameOrInside(path, home))
        return true;
    if (path.endsWith(QLatin1String(".DS_Store")))
        return true;
    // A folder whose name begins with "." somewhere below the home folder.
    const QString below = path.mid(home.size() == 1 ? 0 : home.size());
    // The last component is cut off, so only folders count. With home "/home/u",
    // "/home/u/.config/a/b.txt" leaves "/.config/a/", which contains "/." and is excluded;
    // "/home/u/.profile" leaves "/" and passes here, to be judged by the caller's hidden check. A
    // home of "/" is not stripped, which keeps the leading slash the search needs.
    const qsizetype lastSlash = below.lastIndexOf(QLatin1Char('/'));
    return below.left(lastSlash + 1).contains(QLatin1String("/."));
}

QList<FileItem> RecentsCache::recentlyUsedFiles(const QString &xbelPath, const QDateTime &since, int limit)
{
    if (limit <= 0)
        return {};
    QList<RecentFileUse> uses;
    // Held for the loop, not a temporary in its head: another thread's read may replace the
    // cached list while this one walks it.
    const RecentlyUsedList::Bookmarks bookmarks = RecentlyUsedList::read(xbelPath);
    for (const RecentlyUsedList::Bookmark &bookmark : *bookmarks)
        uses.append({bookmark.url, bookmark.lastUsed});
    // Newest first with undated uses last, so the loop below can stop as soon as it has enough
    // items, without reading the rest from disk.
    std::stable_sort(uses.begin(), uses.end(), [](const RecentFileUse &a, const RecentFileUse &b) {
        return a.lastUse.isValid() && (!b.lastUse.isValid() || a.lastUse > b.lastUse);
    });

    QList<FileItem> items;
    FileIdentityDedupe dedupe;
    for (const RecentFileUse &use : std::as_const(uses)) {
        if (items.size() >= limit)
            break;
        // An invalid `since` turns the date filter off. With a valid one, undated uses are dropped
        // too, as they cannot be shown to be recent enough.
        if (since.isValid() && (!use.lastUse.isValid() || use.lastUse < since))
            continue;
        const QString path = platform::localPathOrEmpty(use.url);
        if (isExcludedRecentPath(path))
            continue;
        std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
        if (!item || item->isHidden)
            continue;
        if (item->isDirectory && recentFoldersExcludedPaths().contains(path))
            continue;
        // The current size is passed as the index the item would take if appended, so that a later
        // replacement can name the slot of the item it displaces.
        const FileIdentityDedupe::Outcome outcome = dedupe.insert(item->url, fileIdentity(item->url), int(items.size()));
        if (outcome.kind == FileIdentityDedupe::Outcome::Kind::duplicate)
            continue;
        item->lastOpenedDate = use.lastUse.isValid() ? std::optional<QDateTime>(use.lastUse) : std::nullopt;
        // A replacement reuses the earlier slot, so the list does not grow and the indexes already
        // handed to the dedupe stay valid.
        if (outcome.kind == FileIdentityDedupe::Outcome::Kind::replace)
            items[outcome.index] = std::move(*item);
        else
            items.append(std::move(*item));
    }
    return items;
}

QList<FileItem> RecentsCache::mergeRecentItems(const QList<FileItem> &files, const QList<FileItem> &folders, int limit)
{
    QList<FileItem> kept;
    // Maps each path to its position in `kept`. The positions hold because the list only grows or
    // is overwritten in place until the sort, after which the map is not used.
    QHash<QString, qsizetype> indexByPath;
    for (const QList<FileItem> *source : {&files, &folders}) {
        for (const FileItem &item : *source) {
            const QString path = platform::canonicalPath(platform::urlPath(item.url));
            const auto found = indexByPath.constFind(path);
            if (found == indexByPath.cend()) {
                indexByPath.insert(path, kept.size());
                // Files are walked before folders, so on a tie the file's record wins; a folder
                // record for the same path dated an hour later takes over the slot instead.
                kept.append(item);
            } else if (isLater(item.lastOpenedDate, kept[*found].lastOpenedDate)) {
                kept[*found] = item;
            }
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const FileItem &a, const FileItem &b) { return isLater(a.lastOpenedDate, b.lastOpenedDate); });
    // A negative limit is treated as zero, since a list cannot be resized below empty.
    if (kept.size() > limit)
        kept.resize(std::max(limit, 0));
    return kept;
}

QFuture<QList<FileItem>> RecentsCache::fetch(int days, int limit)
{
    if (const FetchSource &source = fetchSource())
        return source(days, limit);
    // The record is read here so that a store a test installed is the one read.
    const QList<RecentFolderVisit> visits = recentFolderVisits(days);
    // Widened to 64 bits before multiplying: 30 days give 2,592,000 seconds, but a 32-bit product
    // would overflow from 24,856 days.
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-qint64(days) * 86400);
    const QString xbel = recentlyUsedFilePath();
    // Everything is captured by value, because the work can outlive this call.
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [=] {
        return mergeRecentItems(recentlyUsedFiles(xbel, since, limit), recentFolderItems(visits), limit);
    });
}

void RecentsCache::setFetchSourceForTesting(FetchSource source) { fetchSource() = std::move(source); }

// ---- The stored list ---------------------------------------------------------------------------

QList<FileItem> RecentsCache::loadCachedItems()
{
    return storedRecord::load<QList<FileItem>>(platform::DefaultsStore::shared(), cacheKey()).value_or(QList<FileItem>());
}

void RecentsCache::storeCachedItems(const QList<FileItem> &items)
{
    storedRecord::save(platform::DefaultsStore::shared(), cacheKey(), items);
}

// ---- The shared list -------------------------------------------------------------------------

RecentsCache::RecentsCache(std::shared_ptr<platform::TimeSource> clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_items(loadCachedItems())
{
}

RecentsCache::~RecentsCache() = default;

RecentsCache &RecentsCache::shared()
{
    static RecentsCache *cache = new RecentsCache(); // lives for the rest of the run
    return *cache;
}

QUrl RecentsCache::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Recents"));
    return url;
}

void RecentsCache::setItems(const QList<FileItem> &items)
{
    // Comparing first keeps a refresh that found the same items from signalling observers.
    if (items == m_items)
        return;
    m_items = items;
    Q_EMIT itemsChanged();
}

void RecentsCache::setRefreshGeneration(std::optional<quint64> generation)
{
    if (generation == m_refreshGeneration)
        return;
    m_refreshGeneration = generation;
    Q_EMIT refreshTaskChanged();
}

void RecentsCache::refresh()
{
    if (m_refreshGeneration)
        return;
    // Numbers are never reused within a run of the object: if refresh 1 times out and refresh 2
    // starts, a late answer carrying 1 no longer matches.
    const quint64 generation = m_nextGeneration++;
    setRefreshGeneration(generation);
    if (!m_timeout)
        m_timeout = m_clock->makeTimer();
    // Started before the fetch, so the waiting time covers the whole of it. Giving up does not
    // cancel the fetch; its worker may stay blocked, and only its answer is ignored.
    m_timeout->start(kRefreshTimeout, [this, generation] { giveUpRefresh(generation); });
    platform::whenFinished(fetch(kRefreshDays, kRefreshLimit), this, [this, generation](const QList<FileItem> &items) {
        finishRefresh(generation, items);
    });
}

void RecentsCache::finishRefresh(quint64 generation, const QList<FileItem> &items)
{
    // A refresh given up at its time-out has no say any more.
    if (m_refreshGeneration != generation)
        return;
    m_timeout->stop();
    // The task is still marked as running while these signals go out, so a slot that calls
    // refresh() from itemsChanged() or lastRefreshChanged() starts nothing. Clearing it earlier
    // would let such a slot start another refresh in the middle of this one.
    setItems(items);
    const std::chrono::nanoseconds now = m_clock->now();
    if (m_lastRefresh != now) {
        m_lastRefresh = now;
        Q_EMIT lastRefreshChanged();
    }
    setRefreshGeneration(std::nullopt);
    storeCachedItems(items);
}

void RecentsCache::giveUpRefresh(quint64 generation)
{
    if (m_refreshGeneration != generation)
        return;
    qCWarning(lcRecents) << "the recents refresh did not end within" << kRefreshTimeout.count()
                         << "s; the list stays as it was";
    // The last refresh time is not touched, so a refresh that was given up does not count as fresh
    // and refreshIfStale() may try again without waiting.
    setRefreshGeneration(std::nullopt);
}

void RecentsCache::refreshIfStale()
{
    // At 29 seconds the list still counts as fresh; at exactly 30 it is read again. With no
    // completed refresh in this run it is always read, even if the stored list supplied items.
    if (m_lastRefresh && m_clock->now() - *m_lastRefresh < kStaleAfter)
        return;
    refresh();
}

void RecentsCache::remove(const QList<QUrl> &urls)
{
    // Comes before the empty check, so the recorder also hears calls with no URLs.
    if (removeRecorder())
        removeRecorder()(urls);
    if (urls.isEmpty())
        return;
    QSet<QUrl> gone;
    for (const QUrl &url : urls) {
        forgetRecentFolder(url);
        // Both sides of the comparison are made canonical, so different spellings of one location
        // match.
        gone.insert(platform::canonicalUrl(url));
    }
    QList<FileItem> kept;
    for (const FileItem &item : std::as_const(m_items)) {
        if (!gone.contains(platform::canonicalUrl(item.url)))
            kept.append(item);
    }
    // The loop above only leaves items out, so equal sizes mean nothing was dropped, and both the
    // signal and the write are skipped. The folder visits have been forgotten by then in either
    // case.
    if (kept.size() == m_items.size())
        return;
    setItems(kept);
    storeCachedItems(kept);
}

void RecentsCache::setRemoveForTesting(std::function<void(const QList<QUrl> &)> recorder)
{
    removeRecorder() = std::move(recorder);
}

} // namespace wf

// A search run that keeps its results current: it hears of changes from the index's
// publications, or from a folder watcher where its scope was walked, and runs again at a rhythm
// that a busy folder cannot turn into a search per event.

#include "search/SearchRun.h"

#include "model/DirectoryWatcher.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "platform/Paths.h"
#include "search/FileIndex.h"
#include "search/SearchIndex.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <algorithm>

namespace wf {

namespace {

/// Whether a change listed in `folder` may reach what a search below `root` finds: the folder
/// lies at or below the root, or holds it (the root itself renamed or removed).
bool touches(const QString &folder, const QString &root)
{
    const auto isAtOrBelow = [](const QString &path, const QString &above) {
        return above == u"/" || path == above || (path.startsWith(above) && path.at(above.size()) == u'/');
    };
    return isAtOrBelow(folder, root) || isAtOrBelow(root, folder);
}

} // namespace

struct SearchRun::Follower {
    enum class Source { index, walk };
    Source source = Source::index;
    /// The scope with its links resolved, as the index and the walks name it; none for the whole
    /// computer (every change counts).
    std::optional<QString> root;
    QTimer *timer = nullptr;
    QMetaObject::Connection indexChanges;
    DirectoryWatcher *watcher = nullptr;
    bool stale = false;    ///< a change came since the last run began
    bool busy = false;     ///< a run is under way
    int changes = 0;       ///< changes noted that the results may show
    std::shared_ptr<CancelFlag> followedFlag; ///< the flag of the last run made for a change
    QElapsedTimer sinceStart;
    QElapsedTimer sinceEnd;
    qint64 lastLengthMs = 0;
    int runs = 0;
};

void SearchRun::FollowerDeleter::operator()(Follower *follower) const
{
    // Either object's own signal may be on the stack: they go at the next turn, and what they
    // still report finds no run.
    QObject::disconnect(follower->indexChanges);
    follower->timer->stop();
    follower->timer->deleteLater();
    if (follower->watcher) {
        follower->watcher->setOnChange({});
        follower->watcher->stop();
        follower->watcher->deleteLater();
    }
    delete follower;
}

void SearchRun::beginFollowing()
{
    m_followingDecided = true;
    if (!followsChanges || route == SearchRoute::serverWalk)
        return;
    std::optional<QString> path;
    if (scope) {
        path = platform::localPath(*scope);
        if (!path)
            return;
        // Decided by the mount table alone: nothing of a share that may hang is touched, and
        // a walk of one is not repeated behind the person's back.
        const std::vector<MountEntry> entries = MountTable::shared().entries();
        const MountEntry *entry = MountTable::entryHolding(entries, MountTable::normalizedPath(*path));
        if (entry && VolumeTraits::mayBeRemote(entry->fileSystemType))
            return;
    }
    m_follower.reset(new Follower);
    Follower &follower = *m_follower;
    follower.timer = new QTimer;
    follower.timer->setSingleShot(true);
    const std::weak_ptr<SearchRun> weak = weak_from_this();
    QObject::connect(follower.timer, &QTimer::timeout, follower.timer, [weak] {
        if (const std::shared_ptr<SearchRun> run = weak.lock())
            run->runFollowed();
    });
    follower.indexChanges =
        QObject::connect(&SearchIndex::shared(), &SearchIndex::indexChanged, follower.timer, [weak](const QStringList &folders) {
            if (const std::shared_ptr<SearchRun> run = weak.lock())
                run->noteIndexChange(folders);
        });
    // The mount table said the scope cannot hang: resolving it here is safe.
    if (path)
        follower.root = platform::resolvingSymlinks(*path);
}

void SearchRun::noteStarted()
{
    if (!m_followingDecided)
        beginFollowing();
    if (!m_follower)
        return;
    m_follower->busy = true;
    m_follower->sinceStart.start();
}

void SearchRun::noteIndexChange(const QStringList &folders)
{
    if (!m_follower || m_follower->source != Follower::Source::index || cancelFlag->isSet())
        return;
    const std::optional<QString> &root = m_follower->root;
    if (root && !folders.isEmpty() && std::ranges::none_of(folders, [&](const QString &folder) { return touches(folder, *root); }))
        return;
    noteStale();
}

void SearchRun::noteWalkChange()
{
    if (!m_follower || cancelFlag->isSet())
        return;
    // A search typed before the next run would otherwise answer from the walk as it was.
    if (memory && memory->local && m_follower->root && memory->local->root == *m_follower->root)
        memory->local.reset();
    noteStale();
}

void SearchRun::noteStale()
{
    ++m_follower->changes;
    m_follower->stale = true;
    scheduleFollowedRun();
}

void SearchRun::scheduleFollowedRun()
{
    Follower &follower = *m_follower;
    // A run under way is followed by the next when it ends.
    if (follower.busy || follower.timer->isActive())
        return;
    qint64 wait = 0;
    if (follower.sinceStart.isValid())
        wait = std::max(wait, qint64(kFollowGap.count()) - follower.sinceStart.elapsed());
    if (follower.sinceEnd.isValid())
        wait = std::max(wait, kFollowSlowdown * follower.lastLengthMs - follower.sinceEnd.elapsed());
    follower.timer->start(int(std::min<qint64>(wait, 60'000)));
}

void SearchRun::runFollowed()
{
    if (!m_follower || cancelFlag->isSet() || !m_follower->stale || m_follower->busy)
        return;
    Follower &follower = *m_follower;
    follower.stale = false;
    ++follower.runs;
    if (follower.source == Follower::Source::walk && memory && memory->local && follower.root
        && memory->local->root == *follower.root)
        memory->local.reset();
    // The search that reads files starts afresh with the names found again.
    m_spotlight.reset();
    extra.clear();
    cancelFlag->set();
    cancelFlag = std::make_shared<CancelFlag>();
    follower.followedFlag = cancelFlag;
    start();
}

bool SearchRun::passesFollowing(const Update &update, const std::shared_ptr<CancelFlag> &checking)
{
    if (!m_follower)
        return true;
    Follower &follower = *m_follower;
    const bool followed = follower.followedFlag == checking;
    // A run made for a change shows nothing half done: the list stays until the new one is whole.
    if (followed && !update.isFinished)
        return false;
    if (update.isFinished) {
        if (follower.busy)
            follower.lastLengthMs = follower.sinceStart.elapsed();
        follower.busy = false;
        follower.sinceEnd.start();
        if (follower.source == Follower::Source::walk)
            aimWatcher(update.items);
        if (follower.stale)
            scheduleFollowedRun();
    }
    return !followed || update != latest;
}

void SearchRun::followWalk(const QString &root)
{
    if (!m_follower)
        return;
    Follower &follower = *m_follower;
    // What the index published during the first walk was about other folders, and what changed
    // here meanwhile is mostly in it: from now on only what the watcher reports counts (and
    // what it reports during a later walk is looked at again after it).
    if (follower.source == Follower::Source::index)
        follower.stale = false;
    follower.source = Follower::Source::walk;
    follower.root = root;
    if (follower.watcher)
        return;
    follower.watcher = new DirectoryWatcher;
    follower.watcher->setOnChange([weak = weak_from_this()] {
        if (const std::shared_ptr<SearchRun> run = weak.lock())
            run->noteWalkChange();
    });
}

void SearchRun::aimWatcher(const QList<FileItem> &items)
{
    Follower &follower = *m_follower;
    if (!follower.watcher || !follower.root)
        return;
    // The scope, where its results lie (a rename or removal there is seen at once), then the
    // folders the walk came to first.
    QList<QUrl> folders;
    QSet<QString> seen;
    const auto add = [&](const QString &path) {
        if (folders.size() < kFollowWatchLimit && !path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            folders.append(platform::fileUrl(path));
        }
    };
    add(*follower.root);
    for (const FileItem &item : items) {
        if (folders.size() >= kFollowWatchLimit)
            break;
        add(platform::deletingLastPathComponent(platform::localPathOrEmpty(item.url)));
    }
    if (memory && memory->local && memory->local->root == *follower.root) {
        const FileIndex &walked = memory->local->index;
        for (FileIndex::Row row = 0; row < walked.count() && folders.size() < kFollowWatchLimit; ++row) {
            if (walked.isLive(row) && (quint8(walked.flags[row]) & FileIndex::walkedMask) == FileIndex::directory)
                add(walked.path(row));
        }
    }
    follower.watcher->watch(folders);
}

int SearchRun::followedRuns() const
{
    return m_follower ? m_follower->runs : 0;
}

int SearchRun::followedChanges() const
{
    return m_follower ? m_follower->changes : 0;
}

QSet<QUrl> SearchRun::followedFolders() const
{
    if (!m_follower || !m_follower->watcher || m_follower->watcher->isSettingUp())
        return {};
    return m_follower->watcher->watchedURLs();
}

} // namespace wf

// A pane's history: steps and jumps through the back and forward stacks, going up, moving the
// location without a load, leaving a folder that could not be opened, and finding a listed
// folder again after it moved or vanished.

#include "browser/BrowserState.h"

#include "archives/ArchiveBrowser.h"
#include "browser/ComparablePath.h"
#include "browser/LocationRelations.h"
#include "model/FileIdentity.h"
#include "model/FolderHandle.h"
#include "model/locations/FolderOpenTracker.h"
#include "model/VolumeTraits.h"
#include "model/MountTable.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace wf {

namespace {

std::chrono::milliseconds nearestFolderDelay{2000};

/// Whether going from `from` to `to` is going into the folder that holds `from`: then `from`
/// is the entry to select on arrival.
bool entersParentOf(const QUrl &from, const QUrl &to)
{
    return platform::canonicalUrl(parentLocation(from)) == platform::canonicalUrl(to);
}

/// The checks the two look-ups make before they may look at the disk: a local path on no
/// unmounted volume and under no network mount point (the mount table as cached, not read
/// again). A dead share would hang any status read of a path on it.
bool mayLookAtDisk(const QUrl &url)
{
    return platform::localPath(url) && !isOnUnmountedVolume(url) && !MountTable::shared().networkMountPoint(url, false);
}

bool isFolder(const QUrl &url)
{
    const std::optional<FileStatus> status = fileStatus(url);
    return status && status->isDirectory;
}

QCoro::Task<std::optional<QUrl>> answered(std::optional<QUrl> answer)
{
    co_return answer;
}

/// Where the folder `listed` is now, when `url` (its old path) is gone. Blocks on disk.
std::optional<QUrl> searchMovedFolder(const BrowserState::ListedIdentity &listed, const QUrl &url)
{
    if (isFolder(url))
        return std::nullopt;
    // A held folder is where the kernel says it is, however far it went; only one on a
    // removable or network volume, never held, is searched for near its old path.
    const std::optional<QUrl> found =
        listed.handle ? listed.handle->currentURL() : resolveVolPath(listed.device, listed.fileID, listed.url);
    if (!found)
        return std::nullopt;
    // Read again by path: the entry the search matched may have been replaced since, and a
    // folder made at a reused inode number is told apart by its birth time.
    const std::optional<FileStatus> status = fileStatus(*found);
    if (!status || !status->isDirectory || status->identity != FileIdentity{listed.device, listed.fileID})
        return std::nullopt;
    if (listed.birthTime && status->birthTime != listed.birthTime)
        return std::nullopt;
    return found;
}

QCoro::Task<std::optional<QUrl>> findMovedFolder(BrowserState::ListedIdentity listed, QUrl url)
{
    // The future is named: GCC 12 frees a temporary future awaited in an initializer before
    // the result is read.
    QFuture<std::optional<QUrl>> search =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [listed, url] { return searchMovedFolder(listed, url); });
    const std::optional<QUrl> found = co_await search;
    // The same folder under another spelling did not move; one moved to a Trash was thrown
    // away, not moved.
    if (!found || *found == url || comparablePath(*found) == comparablePath(url) || isInsideTrash(*found))
        co_return std::nullopt;
    co_return found;
}

/// The nearest ancestor of `url` that exists as a folder, when `url` itself does not. Blocks
/// on disk.
std::optional<QUrl> searchNearestFolder(const QUrl &url)
{
    if (isFolder(url))
        return std::nullopt;
    QUrl candidate = parentLocation(url);
    while (platform::localPathOrEmpty(candidate) != QLatin1String("/") && !isFolder(candidate))
        candidate = parentLocation(candidate);
    return isFolder(candidate) ? std::optional<QUrl>(candidate) : std::nullopt;
}

QCoro::Task<std::optional<QUrl>> findNearestFolder(QUrl url)
{
    QFuture<std::optional<QUrl>> search =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [url] { return searchNearestFolder(url); });
    co_return co_await search;
}

/// The end of the delayed fallback: the pane moves on, without a history entry, unless it has
/// moved on by itself or is gone.
QCoro::Task<> moveToNearestFolder(QPointer<BrowserState> pane, QUrl url)
{
    if (!pane || pane->currentURL() != url)
        co_return;
    const std::optional<QUrl> nearest = co_await BrowserState::nearestExistingFolder(url);
    // The person may have moved on while the disk was read.
    if (!nearest || !pane || pane->currentURL() != url)
        co_return;
    pane->setCurrentURL(*nearest);
    pane->load();
}

/// Whether finding where the archive ends in `url` (an entry URL) may wait on a server: its
/// path lies under a network or FUSE mount. Decided from the mount table alone, since a status
/// read of a path on a dead share hangs.
bool archiveLookUpMayHang(const QUrl &url)
{
    if (!ArchiveBrowser::isEntryURL(url))
        return false;
    const QString path = platform::canonicalPath(platform::urlPath(url));
    const std::optional<MountedFileSystem> system = MountTable::shared().fileSystemHolding(path);
    return system && VolumeTraits::mayBeRemote(system->fileSystemType);
}

/// ArchiveBrowser::parent() asked on the utility pool.
QCoro::Task<std::optional<ArchiveBrowser::RootParent>> archiveParentOffThread(QUrl url)
{
    QFuture<std::optional<ArchiveBrowser::RootParent>> asking =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [url] { return ArchiveBrowser::parent(url); });
    co_return co_await asking;
}

/// One level up from `from`, given what the archive browser said of it: from an archive's root
/// to the folder holding the archive, with the archive selected; elsewhere to the parent, with
/// `from` selected.
void goUpWith(BrowserState &pane, const QUrl &from, const std::optional<ArchiveBrowser::RootParent> &up)
{
    if (up) {
        pane.navigate(up->folder, true, false);
        pane.setSelectAfterLoad(up->item);
        return;
    }
    const QUrl parent = parentLocation(from);
    if (parent == from)
        return;
    pane.navigate(parent, true, false);
    pane.setSelectAfterLoad(from);
}

QCoro::Task<> goUpWhenAnswered(QPointer<BrowserState> pane, QUrl from)
{
    const std::optional<ArchiveBrowser::RootParent> up = co_await archiveParentOffThread(from);
    // The person may have gone elsewhere while the share answered.
    if (!pane || pane->currentURL() != from)
        co_return;
    goUpWith(*pane, from, up);
}

/// The end of backing out of `folder`: the pane goes to `destination` without a history entry
/// and selects `select`.
void leaveFailedFolder(BrowserState &pane, const QUrl &destination, const std::optional<QUrl> &select)
{
    pane.setSelectAfterLoad(select);
    pane.setCurrentURL(destination);
    pane.setSelection({});
    pane.setAwaitsFolderView(true);
    pane.load();
}

/// Backing out of `folder` with no history: to the folder holding the archive when `folder` is
/// an archive's root (the archive selected), else home.
void leaveFailedFolderWith(BrowserState &pane, const QUrl &folder, const std::optional<ArchiveBrowser::RootParent> &up)
{
    if (up) {
        leaveFailedFolder(pane, up->folder, up->item);
        return;
    }
    const QUrl home = platform::fileUrl(QDir::homePath());
    leaveFailedFolder(pane, home, entersParentOf(folder, home) ? std::optional<QUrl>(folder) : std::nullopt);
}

QCoro::Task<> backOutWhenAnswered(QPointer<BrowserState> pane, QUrl folder)
{
    const std::optional<ArchiveBrowser::RootParent> up = co_await archiveParentOffThread(folder);
    if (!pane || pane->currentURL() != folder)
        co_return;
    leaveFailedFolderWith(*pane, folder, up);
}

/// A move along one history stack to its entry at `index`: the entries after it are skipped.
struct Jump {
    QUrl target;
    QList<QUrl> along;   ///< the stack moved along, without the target and what followed it
    QList<QUrl> onto;    ///< the other stack, then the location left, then the skipped, newest first
    QList<QUrl> skipped; ///< oldest first
};

/// Nothing when `index` is not on the stack (an empty stack, an entry not found).
std::optional<Jump> jump(const QList<QUrl> &along, const QList<QUrl> &other, const QUrl &current, qsizetype index)
{
    if (index < 0 || index >= along.size())
        return std::nullopt;
    Jump result{along[index], along.first(index), other, along.mid(index + 1)};
    // Single steps from the target retrace the skipped locations in the order they were
    // visited, and end where the jump began.
    result.onto.append(current);
    std::copy(result.skipped.rbegin(), result.skipped.rend(), std::back_inserter(result.onto));
    return result;
}

} // namespace

void BrowserState::goBack()
{
    const std::optional<Jump> step = jump(m_backStack, m_forwardStack, m_currentURL, m_backStack.size() - 1);
    if (!step)
        return;
    const QUrl left = m_currentURL;
    setBackStack(step->along);
    setForwardStack(step->onto);
    m_selectAfterLoad = entersParentOf(left, step->target) ? std::optional<QUrl>(left) : std::nullopt;
    stepTo(step->target);
}

void BrowserState::goForward()
{
    const std::optional<Jump> step = jump(m_forwardStack, m_backStack, m_currentURL, m_forwardStack.size() - 1);
    if (!step)
        return;
    setForwardStack(step->along);
    setBackStack(step->onto);
    stepTo(step->target);
}

void BrowserState::goBack(const QUrl &target)
{
    const std::optional<Jump> step = jump(m_backStack, m_forwardStack, m_currentURL, m_backStack.lastIndexOf(target));
    if (!step)
        return;
    setForwardStack(step->onto);
    setBackStack(step->along);
    // The location that came right after the target.
    const QUrl child = step->skipped.isEmpty() ? m_currentURL : step->skipped.first();
    m_selectAfterLoad = entersParentOf(child, target) ? std::optional<QUrl>(child) : std::nullopt;
    jumpTo(target);
}

void BrowserState::goForward(const QUrl &target)
{
    const std::optional<Jump> step = jump(m_forwardStack, m_backStack, m_currentURL, m_forwardStack.lastIndexOf(target));
    if (!step)
        return;
    setBackStack(step->onto);
    setForwardStack(step->along);
    jumpTo(target);
}

void BrowserState::stepTo(const QUrl &url)
{
    setCurrentURL(url);
    setSelection({});
    setIsSearching(false);
    resetSearchRun(false);
    leaveLargeFilesListing();
    m_awaitsFolderView = true;
    load();
}

void BrowserState::jumpTo(const QUrl &url)
{
    setCurrentURL(url);
    m_awaitsFolderView = true;
    setSelection({});
    load();
}

void BrowserState::goUp()
{
    const QUrl from = m_currentURL;
    // Whether the location is an archive's root is found on disk: on a share, off this thread.
    if (archiveLookUpMayHang(from)) {
        goUpWhenAnswered(this, from);
        return;
    }
    goUpWith(*this, from, ArchiveBrowser::parent(from));
}

void BrowserState::setLocation(const QUrl &url, bool pushHistory)
{
    if (platform::canonicalUrl(url) == m_currentURL)
        return;
    if (pushHistory)
        pushCurrentLocation();
    setCurrentURL(url);
}

void BrowserState::pushCurrentLocation()
{
    QList<QUrl> back = m_backStack;
    back.append(m_currentURL);
    setBackStack(back);
    setForwardStack({});
}

void BrowserState::loadIfNeeded()
{
    if (!m_loadTask && m_items.isEmpty() && !m_isLoading)
        load();
}

void BrowserState::backOut(const QUrl &folder)
{
    setIsLoading(false);
    FolderOpenTracker::shared().finish(this);
    // A late failure must not pull the pane back from where the person has gone since.
    if (platform::canonicalUrl(folder) != m_currentURL)
        return;

    if (!m_backStack.isEmpty()) {
        QList<QUrl> back = m_backStack;
        const QUrl destination = back.takeLast();
        setBackStack(back);
        leaveFailedFolder(*this, destination, entersParentOf(folder, destination) ? std::optional<QUrl>(folder) : std::nullopt);
        return;
    }
    if (archiveLookUpMayHang(folder)) {
        backOutWhenAnswered(this, folder);
        return;
    }
    leaveFailedFolderWith(*this, folder, ArchiveBrowser::parent(folder));
}

QCoro::Task<std::optional<QUrl>> BrowserState::relocatedListedFolder(const QUrl &url) const
{
    if (!mayLookAtDisk(url) || !m_listedIdentity)
        return answered(std::nullopt);
    const ListedIdentity &listed = *m_listedIdentity;
    if (listed.url != url && comparablePath(listed.url) != comparablePath(url))
        return answered(std::nullopt);
    return findMovedFolder(listed, platform::canonicalUrl(url));
}

QCoro::Task<std::optional<QUrl>> BrowserState::nearestExistingFolder(const QUrl &url)
{
    if (!mayLookAtDisk(url))
        return answered(std::nullopt);
    return findNearestFolder(platform::canonicalUrl(url));
}

void BrowserState::setNearestFolderDelayForTesting(std::chrono::milliseconds delay)
{
    nearestFolderDelay = delay;
}

void BrowserState::scheduleNearestFolderFallback(const QUrl &url)
{
    // The pane is the timer's context: a pane closed meanwhile drops the call.
    QTimer::singleShot(nearestFolderDelay, Qt::PreciseTimer, this,
                       [pane = QPointer<BrowserState>(this), url] { moveToNearestFolder(pane, url); });
}

void BrowserState::leaveLargeFilesListing()
{
    if (!m_isLargeFiles)
        return;
    if (m_sortBeforeLargeFiles) {
        const auto [key, ascending] = *m_sortBeforeLargeFiles;
        setSortKey(key);
        setSortAscending(ascending);
        m_sortBeforeLargeFiles.reset();
    }
    setIsLargeFiles(false);
}

} // namespace wf

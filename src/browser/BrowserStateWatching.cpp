// What a pane's folder watcher watches, and what the pane does with a change it reports: load
// at once, or hold the change back while showing it would get in the person's way.

#include "browser/BrowserState.h"

#include "archives/ArchiveBrowser.h"
#include "browser/LocationRelations.h"
#include "model/locations/VirtualLocations.h"
#include "diskspace/FolderSizeCache.h"
#include "model/DirectoryWatcher.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"

#include <QtCore/QTimer>

namespace wf {

namespace {

/// Whether a change shown now would get in the way: it would replace search results, pull the
/// item being renamed from under the editor, or show items a deletion is about to remove.
bool holdsChangesBack(const BrowserState &pane)
{
    return pane.isSearching() || pane.renamingURL().has_value() || FileTransferService::shared().hasActiveDelete();
}

/// While a search is shown, a reported change may be another program moving the searched
/// folder away: asks where the listed folder is now (on the utility pool) and, when it moved,
/// has every pane follow it at once, as after a move the app made (folderMoved(): locations,
/// history, search scopes and results). The pane is held weakly.
QCoro::Task<> followSearchedFolder(QPointer<BrowserState> pane)
{
    const QUrl searched = pane->currentURL();
    // Named: GCC 12 frees a temporary awaited in an initializer before its result is read.
    QCoro::Task<std::optional<QUrl>> looking = pane->relocatedListedFolder(searched);
    const std::optional<QUrl> moved = co_await looking;
    // A look that started before another one followed the move finds the pane elsewhere.
    if (!pane || !moved || !pane->isSearching() || pane->currentURL() != searched)
        co_return;
    BrowserState::broadcastFolderMove(searched, *moved);
}

} // namespace

bool BrowserState::isUnfoldedArchive(const QUrl &url) const
{
    // Only a name an archive may carry is looked up, in the listing that shows its row.
    if (!ArchiveBrowser::hasBrowsableExtension(url))
        return false;
    const QUrl parent = parentLocation(url);
    const QList<FileItem> &rows = parent == m_currentURL ? m_items : m_outlineChildren.value(parent);
    const auto row = std::ranges::find_if(rows, [&](const FileItem &item) { return item.url == url; });
    return row != rows.end() && !row->isDirectory;
}

void BrowserState::watchCurrentFolder()
{
    DirectoryWatcher &watcher = *m_directoryWatcher;
    // The Trash shows the Trash folders of every volume together, so it watches them all.
    if (platform::localPath(m_currentURL) == platform::localPathOrEmpty(homeTrashURL())) {
        watcher.watch(allTrashFolderURLs());
        return;
    }
    if (!isOrdinaryFolder(m_currentURL)) {
        watcher.stop();
        return;
    }
    QList<QUrl> folders{m_currentURL};
    // Unfolded folders show their entries only in the list view, and only once the listing on
    // screen is this location's. An unfolded archive is no folder: the folder holding it says
    // when it is replaced or removed.
    if (m_listedURL == m_currentURL && m_viewMode == ViewMode::list) {
        for (const QUrl &folder : std::as_const(m_expandedFolders)) {
            if (!isOrdinaryFolder(folder))
                continue;
            folders.append(isUnfoldedArchive(folder) ? parentLocation(folder) : folder);
        }
    }
    watcher.watch(folders);
}

void BrowserState::folderDidChange()
{
    if (holdsChangesBack(*this)) {
        // Results under a folder another program moved away would name paths that are gone.
        if (m_isSearching)
            followSearchedFolder(this);
        deferFolderChange();
        return;
    }
    if (m_deferredChangeTask) {
        m_deferredChangeTask->cancel();
        m_deferredChangeTask.reset();
    }
    FolderSizeCache::shared().invalidate(m_currentURL);
    // Listing a big folder takes longer than the watcher's reports are apart: cancelling the
    // running load for each of a steady trickle of changes would never show anything. The
    // folders named meanwhile stay noted for the reload that follows that load.
    if (m_isLoading && m_loadTask && !m_loadTask->isCancelled() && m_loadURL == m_currentURL) {
        m_changedWhileLoading = true;
        return;
    }
    const std::optional<QSet<QUrl>> changed = m_changeNoted ? std::exchange(m_changedFolders, std::nullopt) : std::nullopt;
    m_changedFolders.reset();
    m_changeNoted = false;
    // Changes inside unfolded folders alone: only those are listed again.
    const bool outlineOnly = changed && !changed->isEmpty() && m_viewMode == ViewMode::list && m_listedURL == m_currentURL
        && std::ranges::all_of(*changed, [&](const QUrl &folder) { return folder != m_currentURL && m_expandedFolders.contains(folder); });
    if (outlineOnly) {
        for (const QUrl &folder : *changed)
            loadOutlineChildren(folder);
        return;
    }
    load();
    m_outlineRelistOnly = changed;
}

void BrowserState::deferFolderChange()
{
    if (m_deferredChangeTask)
        return;
    const QUrl changed = m_currentURL;
    m_deferredChangeTask = PaneTask::start(this, [changed](const PaneTask &task) {
        BrowserState *pane = task.pane();
        // Only the pane's own waiting task may clear the slot: a cancelled one may find a
        // newer task there.
        const auto clearSlot = [pane, task] {
            if (pane->m_deferredChangeTask == task)
                pane->m_deferredChangeTask.reset();
        };
        if (task.isCancelled()) {
            clearSlot();
            return;
        }
        // The timer is the pane's child: freeing the pane while the change waits frees it.
        auto *timer = new QTimer(pane);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(kDeferredChangeIntervalMs);
        QObject::connect(timer, &QTimer::timeout, pane, [pane, task, changed, timer, clearSlot] {
            const auto end = [&] {
                clearSlot();
                timer->stop();
                timer->deleteLater();
            };
            // A cancelled task or a pane that moved on (and loaded its new location anyway)
            // drops the change.
            if (task.isCancelled() || pane->currentURL() != changed) {
                end();
                return;
            }
            if (holdsChangesBack(*pane))
                return;
            end();
            pane->folderDidChange();
        });
        timer->start();
    });
}

} // namespace wf

// What a pane's folder watcher watches, and what the pane does with a change it reports: load
// at once, or hold the change back while showing it would get in the person's way.

#include "browser/BrowserState.h"

#include "browser/VirtualLocations.h"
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

} // namespace

void BrowserState::watchCurrentFolder()
{
    DirectoryWatcher &watcher = *m_directoryWatcher;
    // The Trash shows the Trash folders of every volume together, so it watches them all.
    if (platform::localPath(m_currentURL) == homeTrashURL().toLocalFile()) {
        watcher.watch(allTrashFolderURLs());
        return;
    }
    if (!isOrdinaryFolder(m_currentURL)) {
        watcher.stop();
        return;
    }
    QList<QUrl> folders{m_currentURL};
    // Unfolded folders show their entries only in the list view, and only once the listing on
    // screen is this location's.
    if (m_listedURL == m_currentURL && m_viewMode == ViewMode::list) {
        for (const QUrl &folder : std::as_const(m_expandedFolders)) {
            if (isOrdinaryFolder(folder))
                folders.append(folder);
        }
    }
    watcher.watch(folders);
}

void BrowserState::folderDidChange()
{
    if (holdsChangesBack(*this)) {
        deferFolderChange();
        return;
    }
    if (m_deferredChangeTask) {
        m_deferredChangeTask->cancel();
        m_deferredChangeTask.reset();
    }
    FolderSizeCache::shared().invalidate(m_currentURL);
    // Listing a big folder takes longer than the watcher's reports are apart: cancelling the
    // running load for each of a steady trickle of changes would never show anything.
    if (m_isLoading && m_loadTask && !m_loadTask->isCancelled() && m_loadURL == m_currentURL) {
        m_changedWhileLoading = true;
        return;
    }
    load();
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

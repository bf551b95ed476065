// The commands that act on the active pane: files, the clipboard, undo, selection, view modes
// and navigation.

#include "app/widgets/CommandContext.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveService.h"
#include "browser/ActivityPageHooks.h"
#include "browser/BrowserState.h"
#include "browser/DisplayedListing.h"
#include "model/locations/VirtualLocations.h"
#include "browser/WindowRegistry.h"
#include "model/DirectoryWatcher.h"
#include "model/ViewMode.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "operations/FailureNotice.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/TrashEmptying.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"
#include "share/ShareLinkService.h"
#include "ui/WindowMotion.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace wf {

namespace {

using platform::UndoManager;

const QString kShowHiddenFilesKey = QStringLiteral("Wrenfold.settings.showHiddenFiles");
const QString kNewWindowsOpenInTabsKey = QStringLiteral("Wrenfold.settings.newWindowsOpenInTabs");

/// Runs `start` at the next turn of the GUI thread; the work it starts completes even when
/// the pane has gone, and the steps after it check their QPointer.
template<typename Start>
void startTask(Start start)
{
    // Queued on the application object, not on the pane, so the call is not dropped when the pane
    // is destroyed first. It runs after the command has returned, so `start` must own what it
    // captures or hold it in a QPointer.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(start), Qt::QueuedConnection);
}

/// The selection as the view shows it, so that a paste or an archive keeps that order; a
/// selected item not shown (inside a folded outline row) comes after, never dropped.
QList<QUrl> selectionURLs(BrowserState &pane)
{
    QList<QUrl> urls = FileItem::urls(pane.selectedItems());
    // Fewer rows than selected URLs means some are not shown. With three selected and two shown,
    // the two come first in view order and the third is appended; several appended ones have no
    // set order, since the selection is a QSet.
    if (urls.size() < pane.selection().size()) {
        const QSet<QUrl> shown(urls.cbegin(), urls.cend());
        for (const QUrl &url : pane.selection()) {
            if (!shown.contains(url))
                urls << url;
        }
    }
    return urls;
}

// The parameters are taken by value because a coroutine copies them into its frame; references
// could dangle after the first suspension. The QPointers are tested again after a wait, since pane
// or window may have closed meanwhile.
QCoro::Task<> pasteTask(QPointer<BrowserState> pane, QPointer<FileClipboard> clipboard, QUrl folder,
                        QPointer<UndoManager> undoManager)
{
    // Named, not temporaries of the co_await: GCC 12 destroys those twice.
    std::function<QCoro::Task<>()> body = [clipboard, folder, undoManager]() -> QCoro::Task<> {
        QCoro::Task<QList<QUrl>> pasting = FileOperations::paste(clipboard.data(), folder, undoManager.data());
        co_await std::move(pasting);
    };
    // The whole paste runs as one body inside the grouping, and the reload waits until that has
    // finished.
    QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
    co_await std::move(grouped);
    if (pane)
        pane->reload();
}

// A coroutine of its own, so that the list and the folder are copied into its frame. The lambda in
// moveHereTask() then merely starts it, and the running move does not depend on that lambda's
// captures.
QCoro::Task<> moveItems(QList<QUrl> urls, QUrl folder, QPointer<UndoManager> undoManager)
{
    QCoro::Task<int> moving = FileOperations::transfer(urls, folder, undoManager.data(), FileTransferKind::move);
    co_await std::move(moving);
}

QCoro::Task<> moveHereTask(QPointer<BrowserState> pane, QPointer<FileClipboard> clipboard, QList<QUrl> urls,
                           QUrl folder, QPointer<UndoManager> undoManager)
{
    std::function<QCoro::Task<>()> body = [urls, folder, undoManager] { return moveItems(urls, folder, undoManager); };
    QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
    co_await std::move(grouped);
    // Done only after the move has ended, because the list names the places the items were moved
    // from. A list that is already empty is not set again.
    if (clipboard && !clipboard->localURLs().isEmpty())
        clipboard->setLocalURLs({});
    if (pane)
        pane->reload();
}

QCoro::Task<> remoteMoveHereTask(QPointer<BrowserState> pane, QPointer<BrowserState> source,
                                 QPointer<FileClipboard> clipboard, QList<QUrl> urls, QUrl folder)
{
    // Both panes are handed over, the destination and the one the items came from, and this task
    // reloads neither itself. The result lists what was moved: with two of three items moved, the
    // sizes differ and the clipboard keeps its list.
    QCoro::Task<QList<QUrl>> moving = RemoteOperations::move(urls, folder, pane, source);
    const QList<QUrl> moved = co_await std::move(moving);
    // Items left behind are still to be moved: the list stays for another try.
    if (moved.size() == urls.size() && clipboard && !clipboard->localURLs().isEmpty())
        clipboard->setLocalURLs({});
}

QCoro::Task<> transferToOtherPaneTask(QPointer<AppState> state, bool move, QPointer<UndoManager> undoManager)
{
    // The task starts on a later turn of the event loop, when the window may be gone. After the
    // wait the state is not touched again, so one test is enough.
    if (!state)
        co_return;
    QCoro::Task<bool> transferring = state->transferSelectionToOtherPane(move, undoManager.data());
    const bool transferred = co_await std::move(transferring);
    if (!transferred)
        platform::beep();
}

/// The folder a Go command opens; none when the command has no folder on this system.
std::optional<QUrl> goFolder(CommandID command)
{
    const auto standard = [](QStandardPaths::StandardLocation location) {
        return QUrl::fromLocalFile(QStandardPaths::writableLocation(location));
    };
    switch (command) {
    case CommandID::goHome:
        return QUrl::fromLocalFile(QDir::homePath());
    case CommandID::goDesktop:
        return standard(QStandardPaths::DesktopLocation);
    case CommandID::goDocuments:
        return standard(QStandardPaths::DocumentsLocation);
    case CommandID::goDownloads:
        return standard(QStandardPaths::DownloadLocation);
    case CommandID::goApplications:
        // Where the desktop's launchers live.
        return QUrl::fromLocalFile(QStringLiteral("/usr/share/applications"));
    case CommandID::goRecents:
        return virtualPageURL(QLatin1StringView("Recents"));
    case CommandID::goFreeUpSpace:
        return virtualPageURL(QLatin1StringView("Free Up Space"));
    case CommandID::goICloudDrive: {
        const QString root = ICloudStatusService::iCloudDriveRootPath();
        if (root.isEmpty())
            return std::nullopt;
        return QUrl::fromLocalFile(root + u'/');
    }
    default: // goUtilities has no counterpart here
        return std::nullopt;
    }
}

// Must list every command that goFolder() has a folder for, or the command would end in the silent
// default of the last switch. goUtilities is listed although it has no folder, so that it beeps.
// goBack, goForward and goUp depend on the pane and are handled there.
bool isGoCommand(CommandID command)
{
    switch (command) {
    case CommandID::goHome:
    case CommandID::goDesktop:
    case CommandID::goDocuments:
    case CommandID::goDownloads:
    case CommandID::goApplications:
    case CommandID::goUtilities:
    case CommandID::goRecents:
    case CommandID::goICloudDrive:
    case CommandID::goFreeUpSpace:
        return true;
    default:
        return false;
    }
}

} // namespace

// Works in three stages. The first switch finishes the commands that can do without a pane and
// checks the needs of some others, the Go commands follow, and the last switch does the remaining
// work on the pane. Work that is put off gets QPointers, never the raw pointers held here.
void CommandContext::performPaneCommand(CommandID command) const
{
    AppState *const state = appState;
    BrowserState *const pane = state ? state->activeBrowser() : nullptr;
    const auto keyUndoManager = [state]() -> UndoManager * {
        // The window the command was found for: the stack its Edit menu names, whichever
        // window has the focus (none, or a tool window, while a panel is up). Without a window
        // state the key window's own stack is meant, the Drawer panel's when that has the keyboard.
        return state ? &state->undoManager() : AppState::keyUndoManager();
    };

    // The commands that also act without a window state.
    switch (command) {
    // On an Activity page the selected entries are tried first. When the page undoes nothing,
    // control falls through to the undo stack that redo uses too, which is why the code below asks
    // again which command it is.
    case CommandID::undo:
        if (pane && pane->activityPage() && ActivityLog::isActivityURL(pane->currentURL())
            && pane->activityPage()->undoSelected())
            return;
        [[fallthrough]];
    case CommandID::redo: {
        // The page's own undo is redone there, as its toast's Redo does.
        if (command == CommandID::redo && pane && pane->activityPage() && ActivityLog::isActivityURL(pane->currentURL())
            && pane->activityPage()->redoLastUndone())
            return;
        UndoManager *undoManager = keyUndoManager();
        if (!undoManager)
            return;
        const bool undo = command == CommandID::undo;
        if (!(undo ? undoManager->canUndo() : undoManager->canRedo())) {
            platform::beep();
            return;
        }
        undo ? undoManager->undo() : undoManager->redo();
        if (pane)
            pane->reload();
        return;
    }
    case CommandID::toggleHiddenFiles: {
        platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
        // Every window's panes reload through the settings' observer.
        defaults.setBool(kShowHiddenFilesKey, !defaults.boolValue(kShowHiddenFilesKey).value_or(false));
        return;
    }
    case CommandID::emptyTrash:
        // The pane may be null here, since the Trash can be emptied without a window.
        startTask([pane = QPointer<BrowserState>(pane)] { emptyTrash(true, pane); });
        return;
    case CommandID::goICloudDrive:
        // Tested before the check for a pane, so an unavailable drive beeps even without a window.
        // When it is available, the command goes on to the Go stage like the others.
        if (!ICloudStatusService::showsICloudDrive() || ICloudStatusService::iCloudDriveRootPath().isEmpty()) {
            platform::beep();
            return;
        }
        break;
    case CommandID::cut:
    case CommandID::copy:
        if (!pane || pane->selection().isEmpty()) {
            platform::beep();
            return;
        }
        command == CommandID::cut ? clipboard->cut(selectionURLs(*pane)) : clipboard->copy(selectionURLs(*pane));
        return;
    case CommandID::compress:
    case CommandID::extract:
    case CommandID::shareLink:
        // Only the guard is here; the work is in the last switch, which relies on the selection
        // not being empty.
        if (!pane || pane->selection().isEmpty()) {
            platform::beep();
            return;
        }
        break;
    case CommandID::paste:
    case CommandID::moveHere:
    case CommandID::copyToOtherPane:
    case CommandID::moveToOtherPane:
    case CommandID::goUpInNewWindow:
        // These beep without a pane, whereas commands not named in this switch end silently at the
        // test below it.
        if (!pane) {
            platform::beep();
            return;
        }
        break;
    default:
        break;
    }
    // From here on the pane is set, and so is the state, since the pane was taken from it. The
    // cases below use both without testing them.
    if (!pane)
        return;

    if (isGoCommand(command)) {
        // Asked once the command is known to be a Go command, so an empty result can only mean
        // that there is no such folder, and that earns a beep.
        const std::optional<QUrl> folder = goFolder(command);
        if (!folder) {
            platform::beep();
            return;
        }
        // A server pane's local side hands the navigation to the server pane itself.
        BrowserState *target = pane->serverOwner() ? pane->serverOwner() : pane;
        target->navigate(*folder, true, false);
        return;
    }

    // The one-line cases leave everything to BrowserState, including what happens with an empty
    // selection; nothing is checked for them here.
    switch (command) {
    case CommandID::newFolder: pane->newFolder(); return;
    case CommandID::newFile: pane->newEmptyFile(); return;
    case CommandID::newFolderWithSelection: pane->newFolderWithSelection(); return;
    case CommandID::openSelection: pane->openSelection(); return;
    case CommandID::quickLook: pane->quickLookSelection(); return;
    case CommandID::rename: pane->renameSelection(); return;
    case CommandID::duplicate: pane->duplicateSelection(); return;
    case CommandID::airDrop: pane->airDropSelection(); return;
    // Reached only when neither a keyboard-owning view nor a text field took the command in
    // perform().
    case CommandID::moveToTrash: pane->moveSelectionToTrash(); return;
    case CommandID::deleteImmediately: pane->deleteSelectionImmediately(); return;
    case CommandID::eject: pane->ejectCurrentVolume(); return;
    case CommandID::deselectAll: pane->setSelection({}); return;
    case CommandID::find: pane->focusSearchField(); return;
    case CommandID::groupByKind: pane->toggleGroupByKind(); return;
    case CommandID::keepFoldersOnTop: pane->toggleKeepFoldersOnTop(); return;
    case CommandID::goBack: pane->goBack(); return;
    case CommandID::goForward: pane->goForward(); return;
    case CommandID::goUp: pane->goUp(); return;
    case CommandID::goToFolder: pane->beginGoToFolder(); return;
    case CommandID::asGrid: pane->chooseViewMode(ViewMode::grid); return;
    case CommandID::asList: pane->chooseViewMode(ViewMode::list); return;
    case CommandID::asColumns: pane->chooseViewMode(ViewMode::columns); return;
    case CommandID::asGallery: pane->chooseViewMode(ViewMode::gallery); return;
    case CommandID::selectAll: {
        // The URLs are gathered first and set in one call, so the pane gets a single change of
        // selection. It replaces the old one, including selected items that are not among the
        // visible rows.
        const DisplayedListing rows = pane->visibleItems();
        QSet<QUrl> all;
        all.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            all.insert(rows.at(i).url);
        pane->setSelection(all);
        return;
    }
    case CommandID::paste: {
        const QPointer<UndoManager> undoManager = keyUndoManager();
        if (!clipboard->hasContent()) {
            // What is not a file becomes a new file.
            if (!pane->pasteAsFile(std::nullopt, QGuiApplication::clipboard()->mimeData(), undoManager))
                platform::beep();
            return;
        }
        // Fixed now, so the paste goes to the folder shown when the command was given, even if the
        // pane navigates before the task starts.
        const QUrl folder = pane->currentURL();
        if (ArchiveBrowser::isEntryURL(folder)) {
            platform::beep();
            return;
        }
        // Used to choose the route and for the server transfer; the local paste reads the
        // clipboard itself when its task runs. Only the local route is given an undo manager.
        const QList<QUrl> urls = clipboard->urls();
        const QPointer<BrowserState> target = pane;
        if (!RemoteOperations::involvesInAppServer(folder, urls)) {
            startTask([target, clip = QPointer<FileClipboard>(clipboard), folder, undoManager] {
                pasteTask(target, clip, folder, undoManager);
            });
        } else {
            startTask([target, urls, folder] { RemoteOperations::transferWithNewPlan(urls, folder, target); });
        }
        return;
    }
    case CommandID::moveHere: {
        if (!clipboard->hasContent()) {
            platform::beep();
            return;
        }
        // Comes before the test for an empty list, so items on another computer are reported even
        // when nothing can be moved from here.
        FailureNotice::showOnOtherComputer(clipboard->otherComputerURLs());
        const QList<QUrl> urls = clipboard->urls();
        // Content on the clipboard does not guarantee URLs that can be moved, and urls.first()
        // further down needs at least one.
        if (urls.isEmpty())
            return;
        const QUrl folder = pane->currentURL();
        const QPointer<BrowserState> target = pane;
        const QPointer<FileClipboard> clip = clipboard;
        if (!RemoteOperations::involvesInAppServer(folder, urls)) {
            startTask([target, clip, urls, folder, undoManager = QPointer<UndoManager>(keyUndoManager())] {
                moveHereTask(target, clip, urls, folder, undoManager);
            });
            return;
        }
        // The pane the cut items came from refreshes too.
        BrowserState *other = state->otherPaneBrowser();
        const QUrl firstParent = urls.first().adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
        const QPointer<BrowserState> source =
            other && other->currentURL().adjusted(QUrl::StripTrailingSlash) == firstParent ? other : nullptr;
        startTask([target, source, clip, urls, folder] { remoteMoveHereTask(target, source, clip, urls, folder); });
        return;
    }
    case CommandID::copyToOtherPane:
    case CommandID::moveToOtherPane:
        // The undo manager is looked up now, not when the task runs, so the transfer is recorded
        // for the window in which the command was given.
        startTask([state = QPointer<AppState>(state), move = command == CommandID::moveToOtherPane,
                   undoManager = QPointer<UndoManager>(keyUndoManager())] {
            transferToOtherPaneTask(state, move, undoManager);
        });
        return;
    case CommandID::getInfo:
        // On an Activity page the command shows or hides the preview, as togglePreview does for
        // the active pane.
        if (ActivityLog::isActivityURL(pane->currentURL())) {
            const WindowMotion::Scope moving;
            pane->setShowPreview(!pane->showPreview());
        } else
            pane->showInfoForSelection();
        return;
    case CommandID::showActivity: {
        const QSet<QUrl> &selection = pane->selection();
        // Exactly one selected item is taken as the subject; with none or several it is the folder
        // shown.
        const QUrl url = selection.size() == 1 ? *selection.cbegin() : pane->currentURL();
        // Refused before QFileInfo is used: it needs a local path, and isDir() would have to ask
        // the file system, which on a network mount can be slow.
        if (!url.isLocalFile() || isVirtualLocation(url) || isRemoteOrNetworkMount(url)) {
            platform::beep();
            return;
        }
        const QFileInfo info(url.toLocalFile());
        // A folder stands for itself and a file for the folder it lies in: /a/b.txt leads to the
        // page of /a. An item that no longer exists is not a directory, so it also leads to its
        // parent.
        const QUrl folder = info.isDir() ? url : QUrl::fromLocalFile(info.absolutePath());
        pane->navigate(ActivityLog::activityURL(folder), true, false);
        return;
    }
    case CommandID::reload:
        pane->reload();
        pane->directoryWatcher().recheckNetworkFolders();
        return;
    case CommandID::goUpInNewWindow: {
        if (!pane->canGoUp()) {
            platform::beep();
            return;
        }
        const QUrl parent = pane->currentURL().adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename);
        if (platform::DefaultsStore::shared().boolValue(kNewWindowsOpenInTabsKey).value_or(false)) {
            state->addTab(parent);
            return;
        }
        // The action is tested before the call; while none is set, nothing opens.
        if (const WindowOpenerBridge::OpenWindowAction &open = WindowOpenerBridge::shared().openWindow())
            open(parent);
        return;
    }
    case CommandID::compress:
        ArchiveService::startCompressing(selectionURLs(*pane), ArchiveService::Format::zip, pane, keyUndoManager());
        return;
    case CommandID::extract: {
        QList<QUrl> archives;
        // Other items in a mixed selection are skipped without a sound: with two archives among
        // three items, two extractions start. The beep comes only when there is no archive at all.
        for (const FileItem &item : pane->selectedItems()) {
            if (ArchiveService::hasArchiveExtension(item.url))
                archives.append(item.url);
        }
        if (archives.isEmpty()) {
            platform::beep();
            return;
        }
        for (const QUrl &archive : archives)
            ArchiveService::startExtracting(archive, pane, true, std::nullopt, keyUndoManager());
        return;
    }
    case CommandID::shareLink:
        ShareLinkService::shared().offerShare(FileItem::urls(pane->selectedItems()), pane);
        return;
    default:
        return;
    }
}

} // namespace wf

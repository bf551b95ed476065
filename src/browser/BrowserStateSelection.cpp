// Acting on the selection: open, Quick Look, rename, New Folder with Selection, duplicate, the
// Trash and deletion, Get Info, sending, ejecting the shown volume, and drops onto a folder.

#include "browser/BrowserState.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveService.h"
#include "browser/EjectableVolume.h"
#include "browser/InspectorBridge.h"
#include "browser/LocationRelations.h"
#include "operations/DevicePhotos.h"
#include "drawer/ShelfService.h"
#include "model/FileItemReader.h"
#include "model/VolumeTraits.h"
#include "model/locations/FolderOpenTracker.h"
#include "model/locations/LocationPredicates.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "operations/DirectSaveDrop.h"
#include "operations/FailureNotice.h"
#include "operations/FileOperations.h"
#include "operations/PendingDrop.h"
#include "operations/TrashFolders.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "operations/TransferUndoStep.h"
#include "platform/UndoManager.h"
#include "platform/X11DirectSave.h"
#include "operations/RemoteOperations.h"
#include "model/locations/RemoteUrl.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

using platform::UndoManager;

struct SelectionText {
    Q_DECLARE_TR_FUNCTIONS(BrowserState)
};

// ---- Where an action makes no sense ----------------------------------------------------------

/// The kinds of place a selected item may lie in that make an action refuse it.
enum Place : unsigned {
    protectedPlace = 1u << 0, ///< "/", a system folder, the home folder or one of its standard folders
    mailStorage = 1u << 1,    ///< the mail client's files, the Mail Attachments page
    archiveEntry = 1u << 2,   ///< an entry shown inside an archive
    inTrash = 1u << 3,        ///< an item in a Trash
};

struct PlaceTest {
    Place place;
    bool (*holds)(const QUrl &url);
};

const PlaceTest kPlaceTests[] = {
    {protectedPlace, isProtectedStandardLocation},
    {mailStorage, isInMailStorage},
    {archiveEntry, ArchiveBrowser::isEntryURL},
    {inTrash, isInsideTrash},
};

/// The actions that refuse items by where they lie.
enum class Action { rename, inlineRename, newFolderWithSelection, duplicate, moveToTrash, deleteImmediately };

struct Rule {
    Action action;
    unsigned refusedIn;        ///< Place bits: any selected item in one refuses the action
    bool refusedWhileSearching;
};

// Items that may not be renamed, moved or deleted refuse every action that changes them;
// gathering items into a new folder also leaves the Trash alone.
constexpr unsigned kUntouchable = protectedPlace | mailStorage | archiveEntry;

constexpr Rule kRules[] = {
    {Action::rename, kUntouchable, true},
    {Action::inlineRename, kUntouchable, true},
    {Action::newFolderWithSelection, kUntouchable | inTrash, false},
    {Action::duplicate, kUntouchable, false},
    {Action::moveToTrash, kUntouchable, false},
    {Action::deleteImmediately, kUntouchable, false},
};

const Rule &ruleFor(Action action)
{
    for (const Rule &rule : kRules) {
        if (rule.action == action)
            return rule;
    }
    Q_UNREACHABLE();
}

bool refuses(Action action, const QList<QUrl> &urls, bool searching)
{
    const Rule &rule = ruleFor(action);
    if (searching && rule.refusedWhileSearching)
        return true;
    for (const PlaceTest &test : kPlaceTests) {
        if (!(rule.refusedIn & test.place))
            continue;
        if (std::any_of(urls.begin(), urls.end(), test.holds))
            return true;
    }
    return false;
}

/// The selected items `action` may act on; nothing, after one beep, when nothing is selected
/// or the action refuses them.
std::optional<QList<FileItem>> actionableSelection(BrowserState &pane, Action action)
{
    QList<FileItem> items = pane.selectedItems();
    if (items.isEmpty() || refuses(action, FileItem::urls(items), pane.isSearching())) {
        platform::beep();
        return std::nullopt;
    }
    return items;
}

/// The selected items a deletion goes on with; nothing when it refused, or when the pane shows
/// a phone or tablet, whose photos the device side deletes after its own question.
std::optional<QList<FileItem>> itemsToDelete(BrowserState &pane, Action action)
{
    std::optional<QList<FileItem>> items = actionableSelection(pane, action);
    if (items && isDeviceLocation(pane.currentURL())) {
        deleteDevicePhotos(*items, &pane);
        return std::nullopt;
    }
    return items;
}

// ---- Tasks ---------------------------------------------------------------------------------

/// Runs `start` at the next turn of the GUI thread whether or not the pane still exists then:
/// the service call it makes always completes, and the pane's own steps after it check their
/// QPointer. Not a PaneTask, which would skip the service call once the pane is gone.
template<typename Start>
void startTask(Start start)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(start), Qt::QueuedConnection);
}

/// A transfer whose count the pane has no use for: it reloads its folder instead.
QCoro::Task<> transferIgnoringCount(QList<QUrl> urls, QUrl folder, UndoManager *undoManager)
{
    // A drop that is not a copy was decided a move: items of another file system get there
    // with Shift only, and the person who held it expects them gone from where they were.
    QCoro::Task<int> moving = FileOperations::transfer(urls, folder, undoManager, FileTransferKind::move);
    co_await std::move(moving);
}

QCoro::Task<> copyIgnoringCount(QList<QUrl> urls, QUrl folder, UndoManager *undoManager)
{
    QCoro::Task<int> copying = FileOperations::copy(urls, folder, undoManager);
    co_await std::move(copying);
}

QCoro::Task<> gatherIntoNewFolder(QPointer<BrowserState> pane, QUrl parent, QList<QUrl> urls,
                                  QPointer<UndoManager> undoManager)
{
    //: Default name for a folder created around the selection
    const QString name = SelectionText::tr("New Folder With Items");
    // The folder shown may lie on a network share: the disk is touched off the GUI thread.
    QFuture<std::expected<QUrl, platform::PosixError>> creating =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                   [parent, name] { return FileOperations::newFolder(parent, name); });
    const std::expected<QUrl, platform::PosixError> created = co_await creating;
    if (!created) {
        platform::beep();
        co_return;
    }
    const QUrl folder = *created;

    // The creation and the move undo as one step: the items go back and the folder goes
    // when nothing else was put into it.
    const std::shared_ptr<TransferUndoStep> step =
        TransferUndoStep::make(undoManager.data(), SelectionText::tr("New Folder with Selection"));
    //: Undo action name
    step->setName(SelectionText::tr("New Folder with Selection"));
    step->setMadeFolder(folder);
    // One group around the whole transfer: whatever registers while it runs joins the step.
    const bool grouped = undoManager != nullptr;
    if (grouped)
        undoManager->beginUndoGrouping();
    QCoro::Task<> moving = ActivityLog::grouping([urls, folder, undoManager, step]() -> QCoro::Task<> {
        QCoro::Task<int> transferring = FileOperations::transfer(urls, folder, undoManager.data(), FileTransferKind::copy, step);
        co_await std::move(transferring);
    });
    co_await std::move(moving);
    step->seal();
    if (grouped && undoManager) {
        undoManager->setActionName(SelectionText::tr("New Folder with Selection"));
        undoManager->endUndoGrouping();
    }

    if (pane)
        pane->selectNewItemForRenaming(folder);
}

/// Copies each item beside itself, one after the other (each copy runs on the user-initiated
/// pool); then selects the copies and lists the folder again, when the pane still shows the
/// folder the copies were made in.
QCoro::Task<> duplicateItems(QPointer<BrowserState> pane, QList<QUrl> urls, QUrl folder, QPointer<UndoManager> window)
{
    QSet<QUrl> copies;
    for (const QUrl &url : std::as_const(urls)) {
        // A copy that fails is skipped; the service says why where it has something to say.
        QCoro::Task<std::expected<QUrl, QString>> duplicating = FileOperations::duplicate(url, window.data());
        const std::expected<QUrl, QString> copy = co_await std::move(duplicating);
        if (copy)
            copies.insert(platform::canonicalUrl(*copy));
    }
    if (copies.isEmpty())
        platform::beep();
    if (!pane || pane->currentURL() != folder)
        co_return;
    if (!copies.isEmpty())
        pane->setSelection(copies);
    pane->reload();
}

QCoro::Task<> trashInGroup(QList<QUrl> urls, QPointer<UndoManager> undoManager, QString actionName)
{
    QCoro::Task<int> trashing = FileOperations::moveToTrash(urls, undoManager.data(), actionName);
    co_await std::move(trashing);
}

QCoro::Task<> trashItems(QPointer<BrowserState> pane, QList<QUrl> urls, QPointer<UndoManager> undoManager)
{
    //: Undo action name for moving items to Trash
    const QString actionName = SelectionText::tr("Move to Trash");
    QCoro::Task<> trashing = ActivityLog::grouping([urls, undoManager, actionName] {
        return trashInGroup(urls, undoManager, actionName);
    });
    co_await std::move(trashing);
    RecentsCache::shared().remove(urls);
    if (pane)
        pane->reload();
}

/// `onServer` is where the items were chosen: the pane may have moved on, or gone, by the time
/// the question is answered, and the kind of deletion follows the items.
QCoro::Task<> deleteAfterAsking(QPointer<BrowserState> pane, QList<FileItem> items, bool onServer)
{
    const QList<QUrl> urls = FileItem::urls(items);
    if (!onServer) {
        QCoro::Task<> deleting = BrowserState::deleteForGoodAfterAsking(urls, pane);
        co_await std::move(deleting);
        co_return;
    }
    QCoro::Task<bool> asking = FileOperations::confirmDeletion(urls);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;
    startTask([items, pane] { RemoteOperations::deleteItems(items, true, pane); });
}

QCoro::Task<> ejectVolume(QUrl volume)
{
    QCoro::Task<std::expected<void, QString>> ejecting = FileOperations::eject(volume);
    // A failure has beeped already; nothing more is shown.
    const std::expected<void, QString> ejected = co_await std::move(ejecting);
    Q_UNUSED(ejected);
}

/// Get Info of the shown folder, read off the GUI thread since it may lie on a share.
QCoro::Task<> showFolderInfo(QUrl folder)
{
    QFuture<std::optional<FileItem>> reading =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder] { return FileItemReader::fromUrl(folder); });
    const std::optional<FileItem> item = co_await reading;
    if (!item) {
        platform::beep();
        co_return;
    }
    InspectorBridge::showProperties(*item);
}

/// The steps of a drop, which go on when the pane is closed during a wait; `undoManager` is
/// the key window's when the drop arrived.
QCoro::Task<QSet<QUrl>> dropInto(QPointer<BrowserState> pane, QList<QUrl> urls, QUrl target, bool forceCopy,
                                 QPointer<UndoManager> undoManager)
{
    if (ArchiveBrowser::isEntryURL(target)) {
        platform::beep();
        co_return QSet<QUrl>();
    }
    // A file another program writes only now, asked for while the drop is still delivered: it
    // lands in a staging folder, and goes on from there as any dropped file.
    if (const auto promised = std::ranges::find_if(urls, platform::X11DirectSave::isPromiseURL); promised != urls.end()) {
        const QUrl promise = *promised;
        urls.erase(promised);
        QCoro::Task<std::optional<QUrl>> receiving = receiveDirectSave(promise);
        QSet<QUrl> changed;
        if (const std::optional<QUrl> received = co_await std::move(receiving)) {
            // A staged copy of ours: moved into place, whatever the drop decided for the rest.
            QCoro::Task<QSet<QUrl>> placing = dropInto(pane, {*received}, target, false, undoManager);
            changed = co_await std::move(placing);
        }
        if (urls.isEmpty())
            co_return changed;
    }
    // "file://tmp/x.txt" names a file on a computer called "tmp": never /tmp/x.txt here.
    FailureNotice::showOnOtherComputer(PendingDrop::takeOtherComputerURLs(urls));
    if (urls.isEmpty())
        co_return QSet<QUrl>();

    QList<QUrl> entries;
    QList<QUrl> others;
    for (const QUrl &url : std::as_const(urls))
        (ArchiveBrowser::isEntryURL(url) ? entries : others).append(url);
    if (!entries.isEmpty()) {
        QCoro::Task<bool> copying = copyArchiveEntries(entries, target, undoManager.data());
        co_await std::move(copying);
        if (!others.isEmpty()) {
            QCoro::Task<QSet<QUrl>> rest = dropInto(pane, others, target, forceCopy, undoManager);
            co_return co_await std::move(rest);
        }
        if (pane)
            pane->reload();
        co_return QSet<QUrl>{target};
    }

    if (isInAppRemote(target)) {
        startTask([urls, target, pane] { RemoteOperations::transferWithNewPlan(urls, target, pane); });
        co_return QSet<QUrl>();
    }

    QList<QUrl> remote;
    QList<QUrl> local;
    for (const QUrl &url : std::as_const(urls))
        (isInAppRemote(url) ? remote : local).append(url);
    if (!remote.isEmpty()) {
        QCoro::Task<QList<QUrl>> fetching = RemoteOperations::transfer(remote, target, pane, RemoteOperations::PastePlan{});
        co_await std::move(fetching);
    }
    if (local.isEmpty())
        co_return QSet<QUrl>{target};

    QCoro::Task<> moving = ActivityLog::grouping([local, target, undoManager, forceCopy] {
        return forceCopy ? copyIgnoringCount(local, target, undoManager.data())
                         : transferIgnoringCount(local, target, undoManager.data());
    });
    co_await std::move(moving);
    if (pane)
        pane->reload();

    QSet<QUrl> changed{target};
    if (!forceCopy) {
        for (const QUrl &url : std::as_const(local))
            changed.insert(parentLocation(url));
    }
    co_return changed;
}

QString &sysRoot()
{
    static QString root = QStringLiteral("/sys");
    return root;
}

} // namespace

QList<FileItem> BrowserState::selectedItems()
{
    QList<FileItem> selected;
    if (m_selection.isEmpty())
        return selected;
    const ItemURLSet selection(m_selection);
    for (const FileItem &item : visibleItems()) {
        if (selection.contains(item.url))
            selected.append(item);
    }
    return selected;
}

void BrowserState::open(const FileItem &item)
{
    // Results are not a listing the watcher keeps: one may have gone since it was found.
    if (m_isSearching && item.url.isLocalFile() && !ArchiveBrowser::isEntryURL(item.url)) {
        openSearchResult(this, item);
        return;
    }
    openItem(item);
}

void BrowserState::openItem(const FileItem &item)
{
    // A copy: `item` may be a row of the listing that the placeholder below replaces.
    const QUrl url = item.url;
    if (RemoteOperations::openIfRemote(item, this))
        return;
    if (ArchiveBrowser::isEntryURL(url) && !item.isDirectory) {
        ArchiveBrowser::open(item, this);
        return;
    }
    if (ArchiveBrowser::canBrowse(item) && url.isLocalFile()) {
        FolderOpenTracker::shared().begin(this, url);
        navigate(ArchiveBrowser::entryURL(url, QString()), true, false);
        return;
    }
    if (item.isBrowsableFolder()) {
        if (platform::canonicalUrl(url) != m_currentURL)
            FolderOpenTracker::shared().begin(this, url);
        navigate(url, true, false);
        return;
    }
    if (!ArchiveBrowser::hasBrowsableExtension(url)) {
        FileOperations::open(url);
        return;
    }
    // A compressed file that is no archive to browse is extracted beside itself.
    extractBeside(url);
}

void BrowserState::extractBeside(const QUrl &url)
{
    // Mail's own files are never unpacked in place.
    if (isInMailStorage(url)) {
        platform::beep();
        return;
    }
    // "..gz" would name the parent folder itself as the place to unpack into.
    const QString name = ArchiveService::nameWithoutArchiveExtension(url);
    if (!platform::isSafeChildName(name)) {
        platform::beep();
        return;
    }
    QUrl destination = parentLocation(url);
    platform::setUrlPath(destination, platform::appendingPathComponent(platform::urlPath(destination), name));
    destination = platform::canonicalUrl(destination);
    insertPlaceholder(destination);
    const QPointer<UndoManager> undoManager = keyWindowUndoManager();
    const QPointer<BrowserState> pane = this;
    startTask([url, destination, undoManager, pane] {
        ArchiveService::extract(url, destination, undoManager.data(), pane, true);
    });
}

void BrowserState::openSelection()
{
    const QList<FileItem> items = selectedItems();
    if (items.isEmpty()) {
        platform::beep();
        return;
    }
    if (items.size() == 1) {
        open(items.first());
        return;
    }
    // Each new tab becomes the active one, so the last folder's ends in front.
    const QPointer<PaneHost> host = m_host;
    for (const FileItem &item : items) {
        if (item.isBrowsableFolder() && host)
            host->addTab(item.url);
        else
            open(item);
    }
}

void BrowserState::quickLookSelection()
{
    const QList<FileItem> items = selectedItems();
    if (items.isEmpty()) {
        platform::beep();
        return;
    }
    InspectorBridge::showQuickLook(FileItem::urls(items), this);
}

void BrowserState::renameSelection()
{
    const std::optional<QList<FileItem>> items = actionableSelection(*this, Action::rename);
    if (!items)
        return;
    if (items->size() == 1) {
        setRenamingURL(items->first().url);
        return;
    }
    if (!m_host) {
        platform::beep();
        return;
    }
    m_host->requestBatchRename(BatchRenameRequest{QUuid::createUuid(), FileItem::urls(*items), this});
}

void BrowserState::beginInlineRename(const QUrl &url)
{
    if (m_selection != QSet<QUrl>{url} || refuses(Action::inlineRename, {url}, m_isSearching))
        return;
    setRenamingURL(url);
}

void BrowserState::newFolderWithSelection()
{
    if (!m_currentURL.isLocalFile()) {
        platform::beep();
        return;
    }
    const std::optional<QList<FileItem>> items = actionableSelection(*this, Action::newFolderWithSelection);
    if (!items)
        return;
    gatherIntoNewFolder(this, m_currentURL, FileItem::urls(*items), keyWindowUndoManager());
}

void BrowserState::duplicateSelection()
{
    const std::optional<QList<FileItem>> items = actionableSelection(*this, Action::duplicate);
    if (!items)
        return;
    const QPointer<BrowserState> pane = this;
    startTask([pane, urls = FileItem::urls(*items), folder = m_currentURL, undoManager = QPointer<UndoManager>(keyWindowUndoManager())] {
        duplicateItems(pane, urls, folder, undoManager);
    });
}

void BrowserState::moveSelectionToTrash()
{
    const std::optional<QList<FileItem>> items = itemsToDelete(*this, Action::moveToTrash);
    if (!items)
        return;
    const QPointer<BrowserState> pane = this;
    if (isInAppRemote(m_currentURL)) {
        // Servers have no Trash: the remote side asks, then deletes for good.
        startTask([items = *items, pane] { RemoteOperations::deleteItems(items, false, pane); });
        return;
    }
    const QList<QUrl> urls = FileItem::urls(*items);
    // What is in a Trash already, and what lies on a share, can only be deleted for good; a
    // share that holds the home Trash has a working Trash.
    const std::optional<QString> homeTrashShare = MountTable::shared().networkMountPoint(homeTrashURL());
    const auto onShareWithoutTrash = [&homeTrashShare](const QUrl &url) {
        return url.isLocalFile() && MountTable::shared().networkMountPoint(url) != homeTrashShare
            && BrowserState::isOnNetworkVolume(url);
    };
    if (std::all_of(urls.begin(), urls.end(), isInsideTrash) || std::any_of(urls.begin(), urls.end(), onShareWithoutTrash)) {
        deleteSelectionImmediately();
        return;
    }
    const QPointer<UndoManager> undoManager = keyWindowUndoManager();
    startTask([pane, urls, undoManager] { trashItems(pane, urls, undoManager); });
}

QCoro::Task<> BrowserState::deleteForGoodAfterAsking(QList<QUrl> urls, QPointer<BrowserState> pane)
{
    QCoro::Task<bool> asking = FileOperations::confirmDeletion(urls);
    if (!co_await std::move(asking))
        co_return;
    QCoro::Task<QList<DeletionFailure>> deleting = FileOperations::deleteImmediately(urls);
    co_await std::move(deleting);
    RecentsCache::shared().remove(urls);
    if (pane)
        pane->reload();
}

void BrowserState::deleteSelectionImmediately()
{
    const std::optional<QList<FileItem>> items = itemsToDelete(*this, Action::deleteImmediately);
    if (!items)
        return;
    const QPointer<BrowserState> pane = this;
    const bool onServer = isInAppRemote(m_currentURL);
    startTask([pane, items = *items, onServer] { deleteAfterAsking(pane, items, onServer); });
}

void BrowserState::showInfoForSelection()
{
    // More panels than this at once would bury the window.
    constexpr qsizetype kMaxPanels = 10;
    const QList<FileItem> items = selectedItems();
    if (items.isEmpty()) {
        if (!m_currentURL.isLocalFile()) {
            platform::beep();
            return;
        }
        showFolderInfo(m_currentURL);
        return;
    }
    qsizetype shown = 0;
    for (const FileItem &item : items) {
        if (isInMailStorage(item.url) || ArchiveBrowser::isEntryURL(item.url))
            continue;
        InspectorBridge::showProperties(item);
        if (++shown == kMaxPanels)
            break;
    }
    if (shown == 0)
        platform::beep();
}

void BrowserState::airDropSelection()
{
    QList<QUrl> urls;
    for (const FileItem &item : selectedItems()) {
        if (item.url.isLocalFile())
            urls.append(item.url);
    }
    if (urls.isEmpty()) {
        platform::beep();
        return;
    }
    ShelfService::airDrop(urls);
}

std::optional<MountedFileSystem> ejectableVolume(const QUrl &location)
{
    // The mount table answers without touching the location, which may be a dead share.
    const std::optional<QString> path = platform::localPath(location);
    std::optional<MountedFileSystem> volume = path ? MountTable::shared().fileSystemHolding(*path) : std::nullopt;
    if (!volume || !VolumeTraits::isRemovableBlockDevice(volume->device, sysRoot()))
        return std::nullopt;
    return volume;
}

void BrowserState::ejectCurrentVolume()
{
    const std::optional<MountedFileSystem> volume = ejectableVolume(m_currentURL);
    if (!volume) {
        platform::beep();
        return;
    }
    const QUrl volumeURL = platform::fileUrl(volume->mountPoint);
    startTask([volumeURL] { ejectVolume(volumeURL); });
}

QCoro::Task<QSet<QUrl>> BrowserState::dropItems(QList<QUrl> urls, QUrl target, bool forceCopy)
{
    for (QUrl &url : urls)
        url = platform::canonicalUrl(url);
    return dropInto(this, std::move(urls), platform::canonicalUrl(target), forceCopy, keyWindowUndoManager());
}

bool BrowserState::isOnNetworkVolume(const QUrl &url)
{
    return url.isLocalFile() && MountTable::shared().networkMountPoint(url).has_value();
}

void BrowserState::setSysRootForTesting(const QString &root)
{
    sysRoot() = root.isEmpty() ? QStringLiteral("/sys") : root;
}

} // namespace wf

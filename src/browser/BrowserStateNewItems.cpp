// New items, paste as file, placeholders of archive jobs, and keeping the selection, the
// inline rename and the scroll target on the right entries when a listing arrives.

#include "browser/BrowserState.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveJobTracker.h"
#include "browser/ComparablePath.h"
#include "browser/LocationRelations.h"
#include "model/locations/VirtualLocations.h"
#include "browser/WindowRegistry.h"
#include "model/locations/LocationPredicates.h"
#include "model/MountTable.h"
#include "operations/FailureNotice.h"
#include "operations/FileOperations.h"
#include "operations/PasteAsFile.h"
#include "operations/UndoSentinel.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"
#include "model/locations/RemoteUrl.h"
#include "model/RecentFolders.h"

#include <QtCore/QHash>

#include <QCoro/QCoroFuture>

namespace wf {

WF_DEFINE_LOG(lcNewItems, "newitems")

namespace {

/// Up to this many URLs to follow are looked for by comparison, more by hashing.
constexpr qsizetype kFollowedByComparison = 16;

/// The name an entry is followed by: the last component of its decoded path.
QString entryName(const QUrl &url)
{
    return platform::lastPathComponent(platform::urlPath(url));
}

/// Creates a new item in `folder` on the user-initiated pool (the folder may lie on a network
/// mount, which must not stall the GUI thread), then selects it in inline rename while the
/// pane still shows that folder.
QCoro::Task<> createLocally(QPointer<BrowserState> pane, QUrl folder, QString baseName, bool isFolder,
                            QPointer<platform::UndoManager> undoManager)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    using Made = std::expected<QUrl, FailureNotice::Failure>;
    // The identity is read at once, before anyone else can reach the item: a cancelled naming
    // removes the item only while it is still this one.
    using Created = std::pair<Made, std::optional<FileIdentity>>;
    QFuture<Created> creating = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder, baseName, isFolder]() -> Created {
        using FailureNotice::Action;
        using FailureNotice::Failure;
        if (isFolder) {
            const std::expected<QUrl, platform::PosixError> made = FileOperations::newFolder(folder, baseName);
            if (made)
                return {*made, fileIdentity(*made)};
            return {std::unexpected(Failure::of(Action::newFolder, QUrl(), folder, made.error())), std::nullopt};
        }
        const std::expected<QUrl, QString> made = FileOperations::newFile(folder, baseName);
        if (made)
            return {*made, fileIdentity(*made)};
        return {std::unexpected(Failure{Action::newFile, QUrl(), folder, 0, made.error()}), std::nullopt};
    });
    const Created created = co_await creating;
    const Made &made = created.first;
    if (!made) {
        FailureNotice::show({made.error()});
        co_return;
    }
    // A new folder counts as a recently used one at once.
    if (isFolder)
        recordRecentFolderVisit(*made, QDateTime::currentDateTime());
    //: Undo action name for making a new folder (files made empty too)
    FileOperations::registerNewItemUndo(*made, isFolder, undoManager.data(), undoContext,
                                        BrowserState::tr("New Folder", "Undo action name"));
    if (pane && pane->currentURL() == folder)
        pane->selectNewItemForRenaming(*made, created.second);
}

/// The rest of a paste as file once it was started: the write off the GUI thread, then the
/// activity entry, the undo step and the selection.
QCoro::Task<> finishPasteAsFile(QPointer<BrowserState> pane, PasteAsFile::Payload payload, QUrl destination,
                                QPointer<platform::UndoManager> undoManager)
{
    QFuture<std::expected<QUrl, QString>> writing =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                   [payload = std::move(payload), destination] { return PasteAsFile::write(payload, destination); });
    const std::expected<QUrl, QString> written = co_await writing;
    if (!written) {
        qCInfo(lcNewItems) << "paste as file into" << destination << written.error();
        platform::beep();
        co_return;
    }
    const QUrl url = *written;
    ActivityLog::log(ActivityKind::newFile, {ActivityItem::make(std::nullopt, url)});
    // A window closed while the file was written takes its undo manager with it.
    if (undoManager) {
        const QString actionName = BrowserState::tr("Paste", "Undo action name for pasting");
        undoManager->registerUndo(&UndoSentinel::shared(), [url, undoManager, actionName] {
            BrowserState::trashPastedFile(url, undoManager.data(), actionName);
        });
        undoManager->setActionName(actionName);
    }
    // A paste into another folder (a folder row's menu) leaves the pane as it is.
    if (pane && pane->currentURL() == destination)
        pane->selectNewItemForRenaming(url);
}

QCoro::Task<> moveOneToTrash(QUrl url, QPointer<platform::UndoManager> undoManager, QString actionName)
{
    QCoro::Task<int> trashing = FileOperations::moveToTrash({url}, undoManager.data(), actionName);
    co_await std::move(trashing);
}

QCoro::Task<> trashInActivityGroup(QUrl url, QPointer<platform::UndoManager> undoManager, QString actionName)
{
    QCoro::Task<> grouped = ActivityLog::grouping([url, undoManager, actionName] {
        return moveOneToTrash(url, undoManager, actionName);
    });
    co_await std::move(grouped);
}

/// The folder a local path names once symbolic links are resolved. A path on a network mount
/// is taken as it stands: resolving it would touch a share that may hang. A path that cannot
/// be resolved (missing) is taken as written.
QString resolvedFolderPath(const QString &path)
{
    if (MountTable::shared().networkMountPointOfPath(path))
        return path;
    return platform::resolvingSymlinks(path);
}

/// Whether two folders are the same once symbolic links in local paths are resolved; other
/// locations compare by their spelling.
bool sameFolderResolved(const QUrl &a, const QUrl &b)
{
    const std::optional<QString> pathA = platform::localPath(a);
    const std::optional<QString> pathB = platform::localPath(b);
    if (!pathA || !pathB)
        return comparablePath(a) == comparablePath(b);
    return *pathA == *pathB || resolvedFolderPath(*pathA) == resolvedFolderPath(*pathB);
}

} // namespace

platform::UndoManager *BrowserState::keyWindowUndoManager() const
{
    return m_host ? m_host->keyWindowUndoManager() : nullptr;
}

// ---- New items ----------------------------------------------------------------------------

void BrowserState::newFolder()
{
    if (ArchiveBrowser::isEntryURL(m_currentURL)) {
        platform::beep();
        return;
    }
    if (isInAppRemote(m_currentURL)) {
        // The server side creates the folder and reports its own failures.
        RemoteOperations::newFolder(this, tr("untitled folder", "Default name for a new remote folder"));
        return;
    }
    createLocally(this, m_currentURL, tr("Untitled Folder", "Default name for a new folder"), true, keyWindowUndoManager());
}

void BrowserState::newEmptyFile()
{
    if (ArchiveBrowser::isEntryURL(m_currentURL)) {
        platform::beep();
        return;
    }
    if (isInAppRemote(m_currentURL)) {
        RemoteOperations::newFile(this, tr("Untitled.txt", "Default name for a new empty remote file"));
        return;
    }
    createLocally(this, m_currentURL, tr("Untitled.txt", "Default name for a new empty file"), false, keyWindowUndoManager());
}

void BrowserState::selectNewItemForRenaming(const QUrl &url, std::optional<FileIdentity> made)
{
    setSelection({url});
    m_freshItemIdentity = made;
    setRenamingFreshlyCreated(true);
    setRenamingURL(url);
    setRevealTarget(url);
    reload();
}

// ---- Paste as file ------------------------------------------------------------------------

bool BrowserState::pasteAsFile(const std::optional<QUrl> &folder, const QMimeData *clipboard, platform::UndoManager *undoManager)
{
    const QUrl destination = platform::canonicalUrl(folder.value_or(m_currentURL));
    // Devices, servers and network volumes, archive entries (no file URLs) and the app's pages
    // take no pasted file.
    if (!destination.isLocalFile() || isRemoteOrNetworkMount(destination) || isVirtualLocation(destination))
        return false;
    std::optional<PasteAsFile::Payload> payload = PasteAsFile::payload(clipboard);
    if (!payload)
        return false;
    finishPasteAsFile(this, std::move(*payload), destination, undoManager);
    return true;
}

void BrowserState::trashPastedFile(const QUrl &url, platform::UndoManager *undoManager, const QString &actionName)
{
    // Started now, not at the next turn: a trash that registers its undo step before it first
    // waits does so while the undo manager is still undoing the paste, which files that step
    // as the paste's redo.
    trashInActivityGroup(url, undoManager, actionName);
}

// ---- Placeholders of archive jobs ---------------------------------------------------------

void BrowserState::insertPlaceholder(const QUrl &url)
{
    ArchiveJobTracker::shared().begin(url);
    for (const FileItem &item : std::as_const(m_items)) {
        if (item.url == url)
            return;
    }
    bumpItemsRevision();
    QList<FileItem> items = m_items;
    items.append(FileItem::placeholderFor(url));
    setItems(items);
}

QList<FileItem> BrowserState::placeholderItems(const QList<QUrl> &urls)
{
    QList<FileItem> items;
    items.reserve(urls.size());
    for (const QUrl &url : urls)
        items.append(FileItem::placeholderFor(url));
    return items;
}

// ---- Following a fresh listing ------------------------------------------------------------

void BrowserState::followRenames(const QList<FileItem> &listing)
{
    if (m_selection.isEmpty() && !m_renamingURL)
        return;
    // The URLs to follow are few and the listing may hold a hundred thousand entries: each is
    // looked up in one pass, and the names of the listing are read only when one of them is
    // no longer listed.
    QHash<QUrl, bool> wanted; // URL -> listed
    for (const QUrl &url : std::as_const(m_selection)) {
        // Children shown in the outline are not in the top-level listing.
        if (!isInsideUnfoldedFolder(url))
            wanted.insert(url, false);
    }
    if (m_renamingURL)
        wanted.insert(*m_renamingURL, false);
    if (m_revealTarget)
        wanted.insert(*m_revealTarget, false);
    qsizetype unlisted = wanted.size();
    // Hashing a URL costs more than comparing a few: a small set is compared item by item.
    const QList<QUrl> few = wanted.size() <= kFollowedByComparison ? wanted.keys() : QList<QUrl>();
    // A record of a local listing is asked about only when its name is one of theirs.
    const ItemURLFilter names(wanted.keys());
    for (const FileItem &item : listing) {
        if (unlisted == 0)
            break;
        if (!names.mayBeAmong(item.url) || (!few.isEmpty() && !few.contains(item.url)))
            continue;
        const auto found = wanted.find(item.url);
        if (found != wanted.end() && !*found) {
            *found = true;
            --unlisted;
        }
    }

    // A URL still listed is the entry that was chosen; only a URL the listing lacks follows
    // by name (the shown folder renamed or moved, or listed under another form of its path),
    // and only to an entry directly in the shown folder. Matching by name anywhere would move
    // a selection in a listing that spans folders (Recents, Tags, the Trash) onto another file
    // of the same name, which the next Trash or Delete would then act on.
    QHash<QString, std::optional<QUrl>> byName;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!it.value())
            byName.insert(entryName(it.key()), std::nullopt);
    }
    if (!byName.isEmpty()) {
        for (const FileItem &item : listing) {
            const auto named = byName.find(entryName(item.url));
            if (named != byName.end())
                *named = item.url; // the later one wins
        }
    }
    const QString shownFolder = byName.isEmpty() ? QString() : folderKey(m_currentURL);
    const auto follow = [&](const QUrl &url) -> std::optional<QUrl> {
        if (wanted.value(url))
            return url;
        const std::optional<QUrl> found = byName.value(entryName(url));
        if (!found || folderKey(parentLocation(*found)) != shownFolder)
            return std::nullopt;
        return found;
    };

    if (!m_selection.isEmpty()) {
        QSet<QUrl> selection;
        selection.reserve(m_selection.size());
        for (const QUrl &url : std::as_const(m_selection)) {
            if (isInsideUnfoldedFolder(url)) {
                selection.insert(url);
                continue;
            }
            if (const std::optional<QUrl> followed = follow(url))
                selection.insert(*followed);
        }
        setSelection(selection);
    }
    if (m_renamingURL) {
        if (const std::optional<QUrl> followed = follow(*m_renamingURL))
            setRenamingURL(followed);
    }
    if (m_revealTarget) {
        if (const std::optional<QUrl> followed = follow(*m_revealTarget))
            setRevealTarget(followed);
    }
}

bool BrowserState::isInsideUnfoldedFolder(const QUrl &url) const
{
    if (m_expandedFolders.isEmpty())
        return false;
    const QString parent = folderKey(parentLocation(url));
    for (const QUrl &folder : m_expandedFolders) {
        if (folderKey(folder) == parent)
            return true;
    }
    return false;
}

void BrowserState::claimPendingReveal(const QList<FileItem> &listing)
{
    const std::optional<QUrl> reveal = WindowOpenerBridge::shared().pendingReveal();
    if (!reveal)
        return;
    // Meant for a pane that shows another folder: left for it.
    if (!sameFolderResolved(parentLocation(*reveal), m_currentURL))
        return;
    const QString name = entryName(*reveal);
    const auto found = std::find_if(listing.cbegin(), listing.cend(),
                                    [&](const FileItem &item) { return entryName(item.url) == name; });
    if (found == listing.cend())
        return;
    const QUrl url = found->url;
    // Items revealed together are all selected; the first is the one scrolled to.
    QSet<QUrl> selected{url};
    for (const QUrl &also : WindowOpenerBridge::shared().pendingRevealed()) {
        const QString alsoName = entryName(also);
        if (alsoName == name || !sameFolderResolved(parentLocation(also), m_currentURL))
            continue;
        const auto other = std::find_if(listing.cbegin(), listing.cend(),
                                        [&](const FileItem &item) { return entryName(item.url) == alsoName; });
        if (other != listing.cend())
            selected.insert(other->url);
    }
    setSelection(selected);
    setRevealTarget(url);
    WindowOpenerBridge::shared().setPendingReveal(std::nullopt);
    const QList<WindowEntry *> windows = WindowRegistry::shared().windows();
    for (const WindowEntry *entry : windows) {
        PaneHost *host = entry->appState();
        if (host && host->tabs().contains(this)) {
            host->raiseWindow();
            return;
        }
    }
}

} // namespace wf

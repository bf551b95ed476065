// What the Drawer shows: the index search, a folder and its watch, Recents, the tree of places
// and Quick Look.

#include "drawer/DrawerService.h"

#include "drawer/DrawerTree.h"
#include "drawer/DrawerWindows.h"
#include "inspect/QuickLookCoordinator.h"
#include "model/DirectoryWatcher.h"
#include "model/FileItemReader.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "search/IndexStore.h"
#include "search/SearchIndex.h"
#include "search/SearchUsage.h"
#include "sidebar/RecentsCache.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <cerrno>

namespace wf {

namespace {

using namespace std::chrono_literals;

/// The pause after the last change of the query before it is searched.
constexpr std::chrono::milliseconds kSearchDelay = 60ms;

/// `text` without the spaces and tabs at both ends (line breaks stay).
QString trimmedSpacesAndTabs(const QString &text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

/// A folder's listing as the pool hands it back: the sorted items, or the read's errno.
struct FolderListing {
    std::optional<QList<FileItem>> items;
    int error = 0;
};

} // namespace

struct DrawerSearch {
    static QCoro::Task<> run(QPointer<DrawerService> service, QString text, platform::CancelToken token);
};

// ---- Search -----------------------------------------------------------------------------------

void DrawerService::runSearch()
{
    m_searchToken.cancel();
    m_searchToken = platform::CancelToken();
    if (m_searchDelay)
        m_searchDelay->stop();
    const QString text = trimmedSpacesAndTabs(m_query);
    if (text.isEmpty()) {
        setFoundFiles({});
        setFoundFolders({});
        setHighlighted(std::nullopt);
        return;
    }
    if (!m_searchDelay)
        m_searchDelay = m_clock->makeTimer();
    // Every keystroke restarts the wait, so that only the text typed last is searched.
    m_searchDelay->start(kSearchDelay, [this, text, token = m_searchToken] { DrawerSearch::run(this, text, token); });
}

QCoro::Task<> DrawerSearch::run(QPointer<DrawerService> service, QString text, platform::CancelToken token)
{
    // An index that is still being built would keep the search waiting for minutes; the Drawer
    // says it is getting ready instead.
    if (const std::shared_ptr<IndexStore> store = SearchIndex::shared().store()) {
        const IndexStore::State state = store->status().state;
        if (state != IndexStore::State::catchingUp && state != IndexStore::State::ready) {
            service->setIndexMissing(true);
            co_return;
        }
    }
    QCoro::Task<SearchIndex::Snapshot> pendingSnapshot = SearchIndex::shared().snapshot();
    const SearchIndex::Snapshot snapshot = co_await pendingSnapshot;
    if (!service || token.isCancelled())
        co_return;
    if (!snapshot) {
        service->setIndexMissing(true);
        co_return;
    }
    const QHash<QString, qint32> boosts = SearchUsage::boosts(QDateTime::currentDateTime(), platform::DefaultsStore::shared());
    QFuture<DrawerFound> searching = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [text, snapshot, boosts] {
        return DrawerService::findInIndex(text, *snapshot, boosts);
    });
    const DrawerFound found = co_await searching;
    if (!service || token.isCancelled())
        co_return;
    service->setIndexMissing(false);
    service->setFoundFiles(found.files);
    service->setFoundFolders(found.folders);
    if (!found.files.isEmpty())
        service->setHighlighted(found.files.first().url);
    else if (!found.folders.isEmpty())
        service->setHighlighted(found.folders.first().url);
    else
        service->setHighlighted(std::nullopt);
}

// ---- A folder and Recents -----------------------------------------------------------------------

void DrawerService::showFolder(const QUrl &url)
{
    const QUrl shown = platform::canonicalUrl(url);
    setFolder(shown);
    setHighlighted(std::nullopt);
    highlightOnLoad.reset();
    const QString path = platform::localPathOrEmpty(shown);
    // A name that is not UTF-8 does not survive as text: it would come back as another path.
    // Such a folder is kept for this run only, and the next start shows Downloads.
    if (!path.isEmpty() && platform::displayText(path) == path)
        defaults().setString(QLatin1StringView(kFolderKey), path);
    else
        defaults().remove(QLatin1StringView(kFolderKey));
    setIsSearching(false);
    setShowsTree(false);
    loadFolder(shown);
    watchFolder();
}

void DrawerService::showRecents(bool forgetFolder)
{
    setFolder(std::nullopt);
    setHighlighted(std::nullopt);
    setShowsTree(false);
    setFolderItems({});
    m_watcher.reset();
    if (forgetFolder)
        defaults().remove(QLatin1StringView(kFolderKey));
    if (isShared())
        RecentsCache::shared().refreshIfStale();
}

void DrawerService::loadFolder(const QUrl &url)
{
    const QUrl folder = platform::canonicalUrl(url);
    m_listingToken.cancel();
    m_listingToken = platform::CancelToken();
    const platform::CancelToken token = m_listingToken;
    const QFuture<FolderListing> listing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder, token] {
        FileItemReader::Listing read = FileItemReader::listFolderNow(folder, false, false, token);
        if (!read)
            return FolderListing{std::nullopt, read.error().code};
        return FolderListing{sortedForFolder(std::move(*read)), 0};
    });
    platform::whenFinished(listing, this, [this, folder, token](const FolderListing &listed) {
        if (token.isCancelled() || m_folder != folder)
            return;
        if (!listed.items && (listed.error == ENOENT || listed.error == ENOTDIR)) {
            // The folder is gone; the stored path stays, so the next start tries it again.
            showRecents(false);
            return;
        }
        setFolderItems(listed.items.value_or(QList<FileItem>()));
        if (highlightOnLoad) {
            const QString path = *std::exchange(highlightOnLoad, std::nullopt);
            std::optional<QUrl> found;
            for (const FileItem &item : std::as_const(m_folderItems)) {
                if (platform::localPathOrEmpty(platform::canonicalUrl(item.url)) == path) {
                    found = item.url;
                    break;
                }
            }
            setHighlighted(found);
        }
    });
}

void DrawerService::watchFolder()
{
    m_watcher.reset();
    if (!m_isOpen || !m_folder || !isShared())
        return;
    const QUrl folder = *m_folder;
    m_watcher = std::make_unique<DirectoryWatcher>();
    m_watcher->setOnChange([this, folder] { folderChangedOnDisk(folder); });
    m_watcher->watch({folder});
}

void DrawerService::folderChangedOnDisk(const QUrl &url)
{
    if (m_isOpen && m_folder == url)
        loadFolder(url);
}

// ---- The tree -----------------------------------------------------------------------------------

void DrawerService::buildTree()
{
    auto tree = std::make_unique<DrawerTree>(treePlaces ? treePlaces() : DrawerTree::defaultPlaces());
    tree->reveal(m_folder);
    m_tree = std::move(tree);
    Q_EMIT treeChanged();
    setTreeHighlighted(m_folder ? platform::canonicalUrl(*m_folder) : RecentsCache::pageURL());
}

void DrawerService::dropTree()
{
    if (m_tree) {
        m_tree.reset();
        Q_EMIT treeChanged();
    }
    setTreeHighlighted(std::nullopt);
}

// ---- Quick Look ---------------------------------------------------------------------------------

void DrawerService::quickLook(const QUrl &url)
{
    QuickLookCoordinator &coordinator = QuickLookCoordinator::shared();
    if (DrawerWindows *drawn = windows(); drawn && m_isOpen)
        drawn->previewWillShow();
    coordinator.show({url});
    if (!isShared())
        return;
    disconnect(m_quickLookClosed);
    m_quickLookClosed = connect(&coordinator, &QuickLookCoordinator::closed, this, [this] {
        disconnect(m_quickLookClosed);
        // The preview took the keyboard; the Drawer's keys work again once it is gone.
        if (m_isOpen)
            makePanelKey();
    });
}

// ---- Fields set here ------------------------------------------------------------------------------

void DrawerService::setFoundFiles(const QList<FileItem> &files)
{
    if (m_foundFiles != files) {
        m_foundFiles = files;
        Q_EMIT foundFilesChanged();
    }
}

void DrawerService::setFoundFolders(const QList<FileItem> &folders)
{
    if (m_foundFolders != folders) {
        m_foundFolders = folders;
        Q_EMIT foundFoldersChanged();
    }
}

void DrawerService::setIndexMissing(bool missing)
{
    if (m_indexMissing != missing) {
        m_indexMissing = missing;
        Q_EMIT indexMissingChanged();
    }
}

void DrawerService::setFolder(const std::optional<QUrl> &folder)
{
    if (m_folder != folder) {
        m_folder = folder;
        Q_EMIT folderChanged();
    }
}

void DrawerService::setFolderItems(const QList<FileItem> &items)
{
    if (m_folderItems != items) {
        m_folderItems = items;
        Q_EMIT folderItemsChanged();
    }
}

} // namespace wf

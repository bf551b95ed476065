#include "views/widgets/ColumnsView.h"

#include "app/AppState.h"
#include "archives/ArchiveBrowser.h"
#include "browser/ComparablePath.h"
#include "browser/ReleaseOnPool.h"
#include "browser/SettledFuture.h"
#include "model/locations/VirtualLocations.h"
#include "model/FileItemReader.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "model/locations/RemoteUrl.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "window/FolderContextMenuModel.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtGui/QCursor>

#include <algorithm>
#include <numeric>

namespace wf {

namespace {

const QString kCompactHeaderKey = QStringLiteral("Wrenfold.settings.compactHeader");
const QString kShowHiddenFilesKey = QStringLiteral("Wrenfold.settings.showHiddenFiles");

QString pagePath(const QUrl &page)
{
    return standardizedPath(page);
}

/// A lister's answer as a column's listing: its items, or no items and the failure's text.
template<typename Result, typename Describe>
ColumnsView::Listing listingOf(const std::optional<Result> &result, Describe describe)
{
    if (!result)
        return {{}, QCoreApplication::translate("ColumnsView", "The folder could not be listed.")};
    if (!result->has_value())
        return {{}, describe(result->error())};
    return {**result, std::nullopt};
}

/// Every folder of `items`, then the files `filter` keeps, each group in `order` (positions in
/// `items`). Any thread.
QList<FileItem> foldersFirstIn(const QList<FileItem> &items, const QList<qint32> &order, KindFilter filter)
{
    // One sort of the whole listing as positions: the pane's order restricted to either group
    // is that group's order, and each record is copied once, straight to its place.
    QList<FileItem> shown;
    shown.reserve(items.size());
    for (const qint32 i : order) {
        if (items[i].isDirectory)
            shown.append(items[i]);
    }
    for (const qint32 i : order) {
        if (!items[i].isDirectory && keeps(filter, items[i]))
            shown.append(items[i]);
    }
    return shown;
}

} // namespace

ColumnsView::ColumnsView(BrowserState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    m_pendingPreview.setSingleShot(true);
    m_pendingPreview.setInterval(kRepeatPreviewDelayMs);
    connect(&m_pendingPreview, &QTimer::timeout, this, &ColumnsView::previewDelayEnded);
    buildInterface();
    if (!state)
        return;
    m_arrangement = arrangement();

    // A load writes the items, the listed URL, the selection and the loading flag in one turn;
    // queued, each reaction sees all of them, in the order they were made.
    connect(state, &BrowserState::listedURLChanged, this, &ColumnsView::syncRootToListing, Qt::QueuedConnection);
    connect(
        state, &BrowserState::itemsChanged, this,
        [this] {
            if (m_state)
                paneItemsChanged(m_state->items());
        },
        Qt::QueuedConnection);
    connect(state, &BrowserState::cloudSyncArrivalsChanged, this, &ColumnsView::cloudItemsArrived, Qt::QueuedConnection);
    // The flag and the rename are taken as they were set: two renames in one turn are both
    // applied, in order.
    connect(state, &BrowserState::isLoadingChanged, this, [this] {
        const bool loading = m_state->isLoading();
        QMetaObject::invokeMethod(this, [this, loading] { loadingChanged(loading); }, Qt::QueuedConnection);
    });
    connect(state, &BrowserState::lastFolderRenameChanged, this, [this] {
        if (const std::optional<BrowserState::FolderRename> rename = m_state->lastFolderRename())
            QMetaObject::invokeMethod(this, [this, rename = *rename] { applyFolderRename(rename); }, Qt::QueuedConnection);
    });

    for (auto signal : {&BrowserState::sortKeyChanged, &BrowserState::sortAscendingChanged,
                        &BrowserState::secondarySortKeyChanged, &BrowserState::secondarySortAscendingChanged,
                        &BrowserState::keepFoldersOnTopChanged})
        connect(state, signal, this, &ColumnsView::arrangementMayHaveChanged);
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == kCompactHeaderKey)
            arrangementMayHaveChanged();
    });
}

ColumnsView::~ColumnsView() = default;

void ColumnsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appeared)
        appear();
}

void ColumnsView::appear()
{
    m_appeared = true;
    syncRootToListing();
    seedFirstColumn();
}

// ---- Settings the columns are derived under ---------------------------------------------------

void ColumnsView::setFullChrome(bool full)
{
    if (m_fullChrome == full)
        return;
    m_fullChrome = full;
    arrangementMayHaveChanged();
}

bool ColumnsView::compactHeader()
{
    return platform::DefaultsStore::shared().boolValue(kCompactHeaderKey).value_or(false);
}

ColumnsView::Arrangement ColumnsView::arrangement() const
{
    Arrangement result;
    result.oneRow = compactHeader() && m_fullChrome;
    if (m_state)
        result.order = m_state->sortOrder();
    return result;
}

void ColumnsView::arrangementMayHaveChanged()
{
    const Arrangement now = arrangement();
    if (now == m_arrangement)
        return;
    m_arrangement = now;
    if (!m_columns.isEmpty())
        rearrangeColumns(0, int(m_columns.size()) - 1);
}

// ---- Locations --------------------------------------------------------------------------------

bool ColumnsView::takesItemsFromPane(const QUrl &url)
{
    const QString path = standardizedPath(url);
    if (path == pagePath(RecentsCache::pageURL()) || path == pagePath(PinnedItemsService::pageURL()))
        return true;
    const QLatin1String tags(kTagsPagePath);
    return url.isLocalFile() && (path == tags || path.startsWith(tags + QLatin1Char('/')));
}

bool ColumnsView::sameFolder(const QUrl &a, const QUrl &b)
{
    return a == b || comparablePath(a) == comparablePath(b);
}

// ---- Listing a column's folder ----------------------------------------------------------------

QCoro::Task<ColumnsView::Listing> ColumnsView::loadItems(QUrl url)
{
    // Nothing of the view is touched after a co_await: the view may be gone by then.
    if (isInAppRemote(url)) {
        QFuture<RemoteSessionRegistry::Listing> listing = RemoteSessionRegistry::shared().list(url);
        const auto result = co_await settled(std::move(listing));
        co_return listingOf(result, [](const RemoteError &failure) { return RemoteFailure::oneLine(failure); });
    }
    if (ArchiveBrowser::isEntryURL(url)) {
        const bool showHidden = platform::DefaultsStore::shared().boolValue(kShowHiddenFilesKey).value_or(false);
        QFuture<ArchiveBrowser::Listing> listing = ArchiveBrowser::shared().items(url, showHidden);
        const auto result = co_await settled(std::move(listing));
        co_return listingOf(result, [](const ArchiveBrowser::Failure &failure) { return failure.localizedDescription(); });
    }
    const QString driveRoot = ICloudStatusService::iCloudDriveRootPath();
    if (!driveRoot.isEmpty() && url.isLocalFile() && standardizedPath(url) == platform::canonicalPath(driveRoot)
        && ICloudStatusService::showsICloudDrive()) {
        QFuture<QList<FileItem>> listing = ICloudStatusService::iCloudDriveRootItems(false);
        const std::optional<QList<FileItem>> items = co_await settled(std::move(listing));
        co_return listingOf(items ? std::optional(FileItemReader::Listing(*items)) : std::nullopt,
                            [](const platform::PosixError &error) { return error.description; });
    }
    QFuture<FileItemReader::Listing> listing = FileItemReader::listFolder(url, false, false);
    const auto result = co_await settled(std::move(listing));
    co_return listingOf(result, [](const platform::PosixError &error) { return error.description; });
}

// ---- Shown lists ------------------------------------------------------------------------------

QList<FileItem> ColumnsView::foldersFirst(const QList<FileItem> &items, KindFilter filter) const
{
    QList<qint32> order;
    if (m_state) {
        order = m_state->orderedPositions(items);
    } else {
        order.resize(items.size());
        std::iota(order.begin(), order.end(), 0);
    }
    return foldersFirstIn(items, order, filter);
}

QList<FileItem> ColumnsView::shownItems(const QList<FileItem> &items, const ColumnNode &node) const
{
    const KindFilter filter = compactHeader() && m_fullChrome ? KindFilter::all : node.filter;
    if (!takesItemsFromPane(node.url))
        return foldersFirst(items, filter);
    if (filter == KindFilter::all)
        return items;
    QList<FileItem> shown;
    for (const FileItem &item : items) {
        if (item.isDirectory || keeps(filter, item))
            shown.append(item);
    }
    return shown;
}

void ColumnsView::setItems(const QList<FileItem> &items, int column, std::optional<QString> error,
                           std::function<void(int)> stored)
{
    ColumnNode &node = m_columns[column];
    if (m_state && items.size() >= BrowserState::kPoolSortItems && !takesItemsFromPane(node.url)) {
        // Ordering and copying a big listing takes longer than a frame: the column holds the
        // new listing at once, keeps showing its rows until the pool has put the new ones in
        // order, then takes them in one step.
        replaceReleasingOld(node.items, items);
        node.loadError = error;
        runArrange(QPointer<ColumnsView>(this), node.id, items, std::move(error), std::move(stored));
        return;
    }
    m_poolArranging.remove(node.id);
    node.store(items, shownItems(items, node), std::move(error));
    if (stored)
        stored(column);
    Q_EMIT columnsChanged();
}

std::optional<int> ColumnsView::columnIndexOf(const QUuid &id) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].id == id)
            return i;
    }
    return std::nullopt;
}

// ---- The first column -------------------------------------------------------------------------

void ColumnsView::syncRootToListing()
{
    if (!m_state)
        return;
    const std::optional<QUrl> &listed = m_state->listedURL();
    if (!listed || *listed != m_state->currentURL())
        return;
    if (std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const ColumnNode &node) { return node.url == *listed; }))
        return;
    const QUrl url = *listed;
    const bool fromPane = takesItemsFromPane(url);
    const QList<FileItem> items = fromPane ? m_state->filteredItems().toList() : m_state->items();
    m_columns = {ColumnNode(url)};
    // The pane's own load reports a failure of its folder.
    setItems(items, 0, m_state->loadError());
    if (m_poolArranging.contains(m_columns[0].id))
        Q_EMIT columnsChanged(); // the column's title and state show before its rows
    setPreviewItem(std::nullopt);
    PaneHost *host = m_state->host();
    const auto *app = dynamic_cast<const AppState *>(host);
    if (!host || (app && app->activeBrowser() == m_state))
        setKeyboard({0, m_keyboard.tick + 1, false});
}

QCoro::Task<> ColumnsView::runArrange(QPointer<ColumnsView> view, QUuid column, QList<FileItem> items,
                                       std::optional<QString> error, std::function<void(int)> stored)
{
    const int serial = ++view->m_poolArrangeSerial;
    view->m_poolArranging.insert(column, serial);
    const ColumnNode &node = view->m_columns[*view->columnIndexOf(column)];
    const KindFilter filter = compactHeader() && view->m_fullChrome ? KindFilter::all : node.filter;
    const ListingOrder order = view->m_state->sortOrder();
    // The caches of folder sizes answer on the GUI thread only.
    QHash<QUrl, qint64> overrides = view->m_state->folderSortSizes(items);
    struct Arranged {
        QList<FileItem> shown;
        ColumnNode::Derived derived;
    };
    QFuture<Arranged> arranging = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [items, order, filter, overrides = std::move(overrides)] {
            const QList<qint32> positions =
                order.sortedPositions(items, [&overrides](const FileItem &item) { return BrowserState::sortSize(item, overrides); });
            Arranged arranged;
            arranged.shown = foldersFirstIn(items, positions, filter);
            arranged.derived = ColumnNode::derive(items, arranged.shown);
            return arranged;
        });
    std::optional<Arranged> arranged = co_await settled(std::move(arranging));
    if (!arranged)
        co_return;
    // A column stored again, arranged again or gone meanwhile drops this result.
    if (!view || view->m_poolArranging.value(column) != serial) {
        releaseOnPool(std::move(arranged->shown));
        co_return;
    }
    view->m_poolArranging.remove(column);
    const std::optional<int> index = view->columnIndexOf(column);
    if (!index) {
        releaseOnPool(std::move(arranged->shown));
        co_return;
    }
    view->m_columns[*index].adopt(std::move(items), std::move(arranged->shown), std::move(arranged->derived), std::move(error));
    if (stored)
        stored(*index);
    Q_EMIT view->columnsChanged();
}

void ColumnsView::seedFirstColumn()
{
    runSeed(QPointer<ColumnsView>(this));
}

QCoro::Task<> ColumnsView::runSeed(QPointer<ColumnsView> view)
{
    BrowserState *pane = view ? view->m_state.data() : nullptr;
    if (!pane || !view->m_columns.isEmpty() || pane->listedURL() == pane->currentURL()
        || takesItemsFromPane(pane->currentURL()))
        co_return;
    const QUrl url = pane->currentURL();
    const Listing listing = co_await view->loadItems(url);
    if (!view || !view->m_state || !view->m_columns.isEmpty() || view->m_state->currentURL() != url)
        co_return;
    view->m_columns = {ColumnNode(url)};
    view->setItems(listing.items, 0, listing.error);
}

// ---- Re-deriving columns ----------------------------------------------------------------------

void ColumnsView::rearrangeColumns(int first, int last)
{
    QList<int> indices;
    for (int i = first; i <= last; ++i)
        indices.append(i);
    rearrangeColumns(indices);
}

void ColumnsView::rearrangeColumns(const QList<int> &indices)
{
    for (int i : indices) {
        if (i < 0 || i >= m_columns.size())
            continue;
        // A big column is ordered on the pool: its selection is pruned, and the pane told,
        // once its new rows are there.
        setItems(m_columns[i].items, i, m_columns[i].loadError, [this](int stored) {
            m_columns[stored].pruneSelection();
            selectionFollowsColumns();
        });
    }
}

void ColumnsView::selectionFollowsColumns()
{
    if (m_previewItem && (m_columns.isEmpty() || !m_columns.constLast().selectedURLs.contains(m_previewItem->url)))
        setPreviewItem(std::nullopt);
    if (!m_state)
        return;
    QSet<QUrl> deepest;
    for (auto node = m_columns.crbegin(); node != m_columns.crend(); ++node) {
        if (!node->selectedURLs.isEmpty()) {
            deepest = node->selectedURLs;
            break;
        }
    }
    m_state->setSelection(deepest);
}

std::optional<int> ColumnsView::activeColumnIndex() const
{
    if (m_columns.isEmpty())
        return std::nullopt;
    if (m_focusedColumn) {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].id == *m_focusedColumn)
                return i;
        }
    }
    return int(m_columns.size()) - 1;
}

KindFilter ColumnsView::activeColumnFilter() const
{
    const std::optional<int> index = activeColumnIndex();
    return index ? m_columns[*index].filter : KindFilter::all;
}

void ColumnsView::setActiveColumnFilter(KindFilter filter)
{
    if (const std::optional<int> index = activeColumnIndex())
        setColumnFilter(*index, filter);
}

void ColumnsView::setColumnFilter(int index, KindFilter filter)
{
    if (index < 0 || index >= m_columns.size() || m_columns[index].filter == filter)
        return;
    m_columns[index].filter = filter;
    rearrangeColumns(QList<int>{index});
}

// ---- Selecting --------------------------------------------------------------------------------

void ColumnsView::selectionChanged(const QSet<QUrl> &urls, int column, bool keyIsRepeat)
{
    if (column < 0 || column >= m_columns.size())
        return;
    cancelPendingPreview();
    if (m_keyboard.column != column)
        setKeyboard({-1, m_keyboard.tick, m_keyboard.force});
    m_columns.resize(column + 1);
    ColumnNode &node = m_columns[column];
    node.selectedURLs = urls;
    if (m_state)
        m_state->setSelection(urls);

    if (urls.size() != 1) {
        setPreviewItem(std::nullopt);
        Q_EMIT columnsChanged();
        return;
    }
    const QUrl url = *urls.cbegin();
    const auto found = std::find_if(node.items.cbegin(), node.items.cend(), [&](const FileItem &item) { return item.url == url; });
    if (found == node.items.cend()) {
        setPreviewItem(std::nullopt);
        Q_EMIT columnsChanged();
        return;
    }
    if (found->isBrowsableFolder()) {
        setPreviewItem(std::nullopt);
        m_columns.append(ColumnNode(url));
        Q_EMIT columnsChanged();
        if (m_state)
            m_state->setLocation(url, true);
        startColumnLoad(int(m_columns.size()) - 1);
        return;
    }
    const FileItem item = *found;
    if (m_state && node.url != m_state->currentURL())
        m_state->setCurrentURL(node.url);
    if (keyIsRepeat)
        showPreviewAfterDelay(item, column);
    else
        setPreviewItem(item);
    Q_EMIT columnsChanged();
}

void ColumnsView::startColumnLoad(int index)
{
    const QUuid id = m_columns[index].id;
    const QUrl url = m_columns[index].url;
    // A task of its own, started on the next turn: the selection change ends first.
    QMetaObject::invokeMethod(
        this, [this, index, id, url] { runColumnLoad(QPointer<ColumnsView>(this), index, id, url); }, Qt::QueuedConnection);
}

QCoro::Task<> ColumnsView::runColumnLoad(QPointer<ColumnsView> view, int index, QUuid id, QUrl url)
{
    const Listing listing = co_await view->loadItems(url);
    if (view)
        view->finishColumnLoad(index, listing, id);
}

void ColumnsView::finishColumnLoad(int index, const Listing &listing, const QUuid &id)
{
    if (index < 0 || index >= m_columns.size() || m_columns[index].id != id)
        return;
    setItems(listing.items, index, listing.error, [this, id](int stored) {
        if (m_selectsFirstIn != id)
            return;
        m_selectsFirstIn.reset();
        if (!m_columns[stored].shown.isEmpty())
            selectionChanged({m_columns[stored].shown.constFirst().url}, stored, false);
    });
}

void ColumnsView::showPreviewAfterDelay(const FileItem &item, int column)
{
    m_previewWaitsFor = std::pair(item, column);
    m_pendingPreview.start();
}

void ColumnsView::previewDelayEnded()
{
    if (!m_previewWaitsFor)
        return;
    const auto [item, column] = *std::exchange(m_previewWaitsFor, std::nullopt);
    if (m_columns.size() == column + 1 && m_columns[column].selectedURLs == QSet<QUrl>{item.url})
        setPreviewItem(item);
}

void ColumnsView::cancelPendingPreview()
{
    m_pendingPreview.stop();
    m_previewWaitsFor.reset();
}

void ColumnsView::setPreviewItem(const std::optional<FileItem> &item)
{
    if (m_previewItem == item)
        return;
    m_previewItem = item;
    Q_EMIT previewItemChanged();
}

void ColumnsView::setKeyboard(const KeyboardRequest &request)
{
    if (m_keyboard == request)
        return;
    m_keyboard = request;
    Q_EMIT keyboardChanged();
}

// ---- Keeping the chain current ----------------------------------------------------------------

void ColumnsView::paneItemsChanged(const QList<FileItem> &items)
{
    if (!m_state)
        return;
    const std::optional<QUrl> listed = m_state->listedURL();
    if (!listed || takesItemsFromPane(*listed))
        return;
    const auto found = std::find_if(m_columns.cbegin(), m_columns.cend(),
                                    [&](const ColumnNode &node) { return sameFolder(node.url, *listed); });
    if (found == m_columns.cend())
        return;
    const int index = int(found - m_columns.cbegin());
    setItems(items, index, m_state->loadError(), [this](int stored) { paneColumnStored(stored); });
}

void ColumnsView::paneColumnStored(int index)
{
    ColumnNode &node = m_columns[index];
    node.pruneSelection();

    if (index + 1 < m_columns.size()) {
        const QUrl next = m_columns[index + 1].url;
        if (std::none_of(node.shown.cbegin(), node.shown.cend(), [&](const FileItem &item) { return sameFolder(item.url, next); })) {
            m_columns.resize(index + 1);
            setPreviewItem(std::nullopt);
        }
    }
    if (!m_state)
        return;
    const QSet<QUrl> &selection = m_state->selection();
    const std::shared_ptr<const ColumnRows> &rows = m_columns[index].rows;
    if (index == m_columns.size() - 1 && !selection.isEmpty() && rows) {
        if (std::all_of(selection.cbegin(), selection.cend(), [&](const QUrl &url) { return rows->rowOf(url).has_value(); }))
            m_columns[index].selectedURLs = selection;
    }
}

void ColumnsView::cloudItemsArrived()
{
    if (!m_state || !m_state->listedURL())
        return;
    const QUrl listed = *m_state->listedURL();
    const auto found = std::find_if(m_columns.cbegin(), m_columns.cend(), [&](const ColumnNode &node) { return node.url == listed; });
    if (found == m_columns.cend())
        return;
    const int index = int(found - m_columns.cbegin());
    QHash<QUrl, const FileItem *> fresh;
    for (const FileItem &item : m_state->items()) {
        if (!fresh.contains(item.url))
            fresh.insert(item.url, &item);
    }
    QList<FileItem> items = m_columns[index].items;
    for (FileItem &item : items) {
        if (const FileItem *arrived = fresh.value(item.url))
            item = *arrived;
    }
    setItems(items, index, m_columns[index].loadError);
}

void ColumnsView::loadingChanged(bool isLoading)
{
    if (isLoading || !m_state)
        return;
    const QUrl current = m_state->currentURL();
    if (!takesItemsFromPane(current) || m_columns.size() != 1 || m_columns[0].url != current)
        return;
    setItems(m_state->filteredItems().toList(), 0);
}

QUrl ColumnsView::remappedURL(const QUrl &url, const BrowserState::FolderRename &rename)
{
    const std::optional<QString> oldPath = platform::localPath(rename.from);
    const std::optional<QString> newPath = platform::localPath(rename.to);
    if (!oldPath || !newPath)
        return url;
    return BrowserState::folderMoveRewrite(url, *oldPath, *newPath).value_or(url);
}

void ColumnsView::applyFolderRename(const BrowserState::FolderRename &rename)
{
    const std::optional<QString> oldPath = platform::localPath(rename.from);
    const std::optional<QString> newPath = platform::localPath(rename.to);
    if (!oldPath || !newPath)
        return;
    const qsizetype slash = oldPath->lastIndexOf(QLatin1Char('/'));
    const QUrl parent = platform::fileUrl(slash <= 0 ? QStringLiteral("/") : oldPath->left(slash));
    const qsizetype count = m_columns.size();
    for (qsizetype i = 0; i < count; ++i) {
        ColumnNode &node = m_columns[i];
        const std::optional<QUrl> moved = BrowserState::folderMoveRewrite(node.url, *oldPath, *newPath);
        if (!moved && !sameFolder(node.url, parent))
            continue;
        if (moved)
            node.url = *moved;
        QSet<QUrl> selected;
        for (const QUrl &url : std::as_const(node.selectedURLs))
            selected.insert(remappedURL(url, rename));
        node.selectedURLs = selected;
        const QUuid id = node.id;
        const QUrl url = node.url;
        const bool urlChanged = moved.has_value();
        QMetaObject::invokeMethod(
            this, [this, id, url, urlChanged] { reloadColumn(id, url, urlChanged); }, Qt::QueuedConnection);
    }
    Q_EMIT columnsChanged();
}

QCoro::Task<> ColumnsView::reloadColumn(QUuid id, QUrl url, bool moved)
{
    return runReloadColumn(QPointer<ColumnsView>(this), id, url, moved);
}

QCoro::Task<> ColumnsView::runReloadColumn(QPointer<ColumnsView> view, QUuid id, QUrl url, bool moved)
{
    const Listing listing = co_await view->loadItems(url);
    if (!view)
        co_return;
    for (int i = 0; i < view->m_columns.size(); ++i) {
        if (view->m_columns[i].id == id) {
            if (view->m_columns[i].url == url)
                view->applyReload(i, listing, moved, false);
            co_return;
        }
    }
}

void ColumnsView::dropIntoColumn(const QList<QUrl> &urls, const QUrl &destination, bool forceCopy)
{
    QMetaObject::invokeMethod(
        this, [this, urls, destination, forceCopy] { runDrop(QPointer<ColumnsView>(this), urls, destination, forceCopy); },
        Qt::QueuedConnection);
}

QCoro::Task<QSet<QUrl>> ColumnsView::dropOnPane(QList<QUrl> urls, QUrl destination, bool forceCopy)
{
    BrowserState *pane = m_state;
    if (!pane)
        co_return QSet<QUrl>();
    co_return co_await pane->dropItems(std::move(urls), std::move(destination), forceCopy);
}

QCoro::Task<> ColumnsView::runDrop(QPointer<ColumnsView> view, QList<QUrl> urls, QUrl destination, bool forceCopy)
{
    const QSet<QUrl> changed = co_await view->dropOnPane(std::move(urls), std::move(destination), forceCopy);
    if (view && !changed.isEmpty())
        co_await view->reloadColumns(changed);
}

QCoro::Task<> ColumnsView::reloadColumns(QSet<QUrl> folders)
{
    return runReloadColumns(QPointer<ColumnsView>(this), std::move(folders));
}

QCoro::Task<> ColumnsView::runReloadColumns(QPointer<ColumnsView> view, QSet<QUrl> folders)
{
    const qsizetype count = view ? view->m_columns.size() : 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!view)
            co_return;
        if (i >= view->m_columns.size())
            break;
        const QUrl url = view->m_columns[i].url;
        if (std::none_of(folders.cbegin(), folders.cend(), [&](const QUrl &folder) { return sameFolder(folder, url); }))
            continue;
        const Listing listing = co_await view->loadItems(url);
        if (!view)
            co_return;
        for (int j = 0; j < view->m_columns.size(); ++j) {
            if (view->m_columns[j].url == url) {
                view->applyReload(j, listing, false, true);
                break;
            }
        }
    }
}

void ColumnsView::applyReload(int column, const Listing &listing, bool moved, bool prune)
{
    if (listing.error && !moved)
        return;
    setItems(listing.items, column, listing.error, [this, prune](int stored) {
        if (prune)
            m_columns[stored].pruneSelection();
    });
}

void ColumnsView::showBackgroundMenu()
{
    BrowserState *state = m_state.data();
    const FolderContextMenuModel menu(state, state ? qobject_cast<AppState *>(state->host()) : nullptr,
                                      [] { ContextMenuPanel::shared().dismiss(); });
    // Where the click was, read now: by the next turn the pointer may be elsewhere.
    const QPoint at = QCursor::pos();
    QTimer::singleShot(0, this, [menu, at] { ContextMenuPanel::shared().show(menu, at); });
}

} // namespace wf

#include "browser/BrowserState.h"

#include "activity/ActivityLog.h"
#include "browser/GivenLocation.h"
#include "browser/LocationRelations.h"
#include "browser/PreviewSettings.h"
#include "browser/ReleaseOnPool.h"
#include "browser/TypedPathRecorder.h"
#include "model/locations/VirtualLocations.h"
#include "model/DirectoryWatcher.h"
#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "model/locations/RemoteUrl.h"
#include "model/FolderViewStore.h"
#include "model/icons/FileIcons.h"
#include "model/mail/MailAttachmentsService.h"
#include "network/GvfsShareFolder.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "search/SearchUsage.h"
#include "search/SearchWalkMemory.h"
#include "model/RecentFolders.h"
#include "sidebar/TreeStore.h"
#include "model/icons/FileTags.h"

#include <cmath>
#include <utility>

namespace wf {

namespace {

// Names on the app's notification bus that every pane observes.
constexpr char kDefaultAppChanged[] = "Wrenfold.defaultAppChanged";
constexpr char kFileAttributesChanged[] = "Wrenfold.fileAttributesChanged";
constexpr char kPackageSizeResolved[] = "wrenfoldPackageSizeResolved";
constexpr char kFolderSizesSettingChanged[] = "Wrenfold.folderSizesSettingChanged";

constexpr char kServerTreeLocalKey[] = "Wrenfold.settings.serverTree.local";
constexpr char kServerTreeServerKey[] = "Wrenfold.settings.serverTree.server";

/// The registry of panes: weak entries in creation order, pruned as they die.
QList<QPointer<BrowserState>> &registry()
{
    static QList<QPointer<BrowserState>> panes;
    return panes;
}

void pruneRegistry()
{
    registry().removeIf([](const QPointer<BrowserState> &pane) { return pane.isNull(); });
}

std::optional<QUrl> urlObject(const platform::Notification &notification)
{
    if (notification.object.typeId() != QMetaType::QUrl)
        return std::nullopt;
    return notification.object.toUrl();
}

QString serverTreeKey(bool localSide)
{
    return QLatin1String(localSide ? kServerTreeLocalKey : kServerTreeServerKey);
}

// Values that count as equal for the observation rule.
template<typename T>
bool observedEqual(const T &a, const T &b)
{
    return a == b;
}

// A width that is not a number is always a change.
bool observedEqual(const double &a, const double &b)
{
    return !(a != b);
}

} // namespace

// ---- Life ---------------------------------------------------------------------------------------

BrowserState::BrowserState(const QUrl &url, QObject *parent)
    : QObject(parent),
      m_id(QUuid::createUuid()),
      m_currentURL(platform::canonicalUrl(url)),
      m_folderViews(&FolderViewStore::shared()),
      m_searchMemory(std::make_shared<SearchWalkMemory>()),
      m_directoryWatcher(std::make_unique<DirectoryWatcher>())
{
    // The five settings are read now and not again.
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    m_showPreview = storedShowPreviewPanel(defaults);
    m_previewWidth = storedPreviewWidth(defaults);
    m_groupByKind = defaults.boolValue(QStringLiteral("Wrenfold.settings.groupByKind")).value_or(false);
    m_showGroupCounts = defaults.boolValue(QStringLiteral("Wrenfold.settings.showGroupCounts")).value_or(true);
    m_keepFoldersOnTop = defaults.boolValue(QStringLiteral("Wrenfold.settings.keepFoldersOnTop")).value_or(false);

    pruneRegistry();
    registry().append(this);

    // The watcher watches nothing until the first load aims it.
    m_directoryWatcher->setOnChange([pane = QPointer<BrowserState>(this)] {
        if (!pane)
            return;
        const std::optional<QSet<QUrl>> &folders = pane->m_directoryWatcher->changedFolders();
        if (!folders)
            pane->m_changedFolders.reset();
        else if (!pane->m_changeNoted)
            pane->m_changedFolders = *folders;
        else if (pane->m_changedFolders)
            pane->m_changedFolders->unite(*folders);
        pane->m_changeNoted = true;
        pane->folderDidChange();
    });

    observeNotifications();
}

BrowserState::~BrowserState()
{
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const std::optional<platform::NotificationCenter::ObserverId> &token : {m_defaultAppObserver, m_fileAttributesObserver}) {
        if (token)
            bus.removeObserver(*token);
    }
    for (const platform::NotificationCenter::ObserverId token : std::as_const(m_folderSizeObservers))
        bus.removeObserver(token);
    if (m_tagEditObserver)
        bus.removeObserver(*m_tagEditObserver);
    for (const platform::NotificationCenter::ObserverId token : std::as_const(m_volumeObservers))
        bus.removeObserver(token);
}

void BrowserState::observeNotifications()
{
    // Mount events reach panes from the mount watcher; make sure it runs.
    MountWatcher::shared();

    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    // Each handler takes what it needs from the notice and leaves the work to a task that holds
    // the pane weakly: a pane freed meanwhile is left alone, and the task reads the pane's state
    // as it is when it runs.
    m_defaultAppObserver = bus.addObserver(QLatin1String(kDefaultAppChanged), this, [this](const platform::Notification &) {
        PaneTask::start(this, [](const PaneTask &task) { task.pane()->reload(); });
    });
    m_fileAttributesObserver = bus.addObserver(QLatin1String(kFileAttributesChanged), this, [this](const platform::Notification &n) {
        PaneTask::start(this, [url = urlObject(n)](const PaneTask &task) {
            BrowserState *pane = task.pane();
            if (!url || platform::canonicalUrl(*url) == pane->currentURL())
                pane->reload();
        });
    });
    m_tagEditObserver = bus.addObserver(QString(kFileTagsDidChange), this, [this](const platform::Notification &n) {
        const std::optional<QUrl> url = urlObject(n);
        if (!url)
            return;
        PaneTask::start(this, [path = platform::urlPath(*url)](const PaneTask &task) {
            task.pane()->editedTagPaths().insert(path);
        });
    });
    m_folderSizeObservers.append(bus.addObserver(QLatin1String(kPackageSizeResolved), this, [this](const platform::Notification &n) {
        PaneTask::start(this, [url = urlObject(n)](const PaneTask &task) {
            BrowserState *pane = task.pane();
            const bool sortsBySize = pane->sortKey() == SortKey::size || pane->secondarySortKey() == SortKey::size;
            if (sortsBySize && url && parentLocation(platform::canonicalUrl(*url)) == pane->currentURL())
                pane->scheduleSizesResort();
        });
    }));
    m_folderSizeObservers.append(bus.addObserver(QLatin1String(kFolderSizesSettingChanged), this, [this](const platform::Notification &) {
        PaneTask::start(this, [](const PaneTask &task) { task.pane()->bumpFolderSizesRevision(); });
    }));
    // A phone that comes or goes reloads the panes on it, tabs and split panes alike, once each.
    connect(&MobileDeviceService::shared(), &MobileDeviceService::tabsShouldReload, this, [this](const QString &udid) {
        PaneTask::start(this, [udid](const PaneTask &task) {
            BrowserState *pane = task.pane();
            const QUrl url = pane->currentURL();
            if (url.scheme() == QLatin1String(kDeviceScheme) && url.host().compare(udid, Qt::CaseInsensitive) == 0)
                pane->reload();
        });
    });
    // GVfs sends no change a pane can rely on for a folder of a share: a transfer that wrote
    // into (or moved out of) the share folder a pane shows reloads it at the transfer's end.
    connect(&FileTransferService::shared(), &FileTransferService::operationFinished, this, [this](const QUuid &id) {
        const FileTransferOperation *operation = FileTransferService::shared().operation(id);
        if (!operation)
            return;
        QSet<QUrl> touched{platform::canonicalUrl(operation->destinationFolder)};
        for (const FileTransferItem &item : operation->items) {
            touched.insert(parentLocation(platform::canonicalUrl(item.destination)));
            if (operation->kind == FileTransferKind::move)
                touched.insert(parentLocation(platform::canonicalUrl(item.source)));
        }
        PaneTask::start(this, [touched = std::move(touched)](const PaneTask &task) {
            BrowserState *pane = task.pane();
            const std::optional<QString> path = platform::localPath(pane->currentURL());
            if (path && touched.contains(pane->currentURL()) && gvfsShareFolderOf(*path))
                pane->reload();
        });
    });
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
        m_volumeObservers.append(bus.addObserver(QLatin1String(name), this, [this](const platform::Notification &n) {
            PaneTask::start(this, [changed = urlObject(n).value_or(QUrl())](const PaneTask &task) { task.pane()->handleVolumeChange(changed); });
        }));
    }
}

void BrowserState::handleVolumeChange(const QUrl &changed)
{
    // The Trash lists the Trash folders of the mounted volumes too, and a location on a volume
    // may have come or gone with it.
    const std::optional<QString> path = platform::localPath(m_currentURL);
    if (!path)
        return;
    // GVfs serves a share at the same folder each time it mounts it: a pane there shows the
    // share again once it is back, and says it is not connected once it went.
    const auto inChangedShare = [&] {
        const std::optional<QString> share = gvfsShareFolderOf(*path);
        return share && *share == MountTable::normalizedPath(platform::localPathOrEmpty(changed));
    };
    if (*path != platform::localPathOrEmpty(homeTrashURL()) && !volumeRoot(*path) && !inChangedShare())
        return;
    // Search results shown here are searched again; a load would put the folder's entries
    // in their place while the pane still says it searches.
    if (m_isSearching)
        reload();
    else
        load();
}

QList<BrowserState *> BrowserState::allPanes()
{
    QList<BrowserState *> panes;
    for (const QPointer<BrowserState> &pane : std::as_const(registry())) {
        if (pane)
            panes.append(pane.data());
    }
    return panes;
}

void BrowserState::broadcastFolderMove(const QUrl &from, const QUrl &to)
{
    const std::optional<QString> oldPath = platform::localPath(from);
    const std::optional<QString> newPath = platform::localPath(to);
    if (!oldPath || !newPath)
        return;
    const QString oldPrefix = *oldPath == QLatin1String("/") ? *oldPath : *oldPath + QLatin1Char('/');
    // A snapshot of weak entries: a pane freed by an earlier pane's reaction is skipped.
    const QList<QPointer<BrowserState>> panes = registry();
    for (const QPointer<BrowserState> &pane : panes) {
        if (pane)
            pane->folderMoved(*oldPath, oldPrefix, *newPath);
    }
}

bool BrowserState::serverTreeShown(bool localSide)
{
    return platform::DefaultsStore::shared().boolValue(serverTreeKey(localSide)).value_or(false);
}

double BrowserState::serverTreeWidth(bool localSide)
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = serverTreeKey(localSide) + QStringLiteral(".width");
    if (const std::optional<double> width = defaults.doubleValue(key))
        return *width;
    if (const std::optional<qint64> width = defaults.intValue(key))
        return double(*width);
    return 230;
}

void BrowserState::saveServerTreeWidth(double width, bool localSide)
{
    platform::DefaultsStore::shared().setDouble(serverTreeKey(localSide) + QStringLiteral(".width"), width);
}

void BrowserState::saveServerTreeShown(bool shown, bool localSide)
{
    platform::DefaultsStore::shared().setBool(serverTreeKey(localSide), shown);
}

namespace {

/// Empties the pane's rows when they are another folder's than `url`, the location a load is
/// about to list. A reload of the folder shown keeps its rows until the fresh ones come; rows
/// of another folder never stay under the new one's name, where a command could act on them.
/// The columns view keeps the folders above the one it opens: they are its own columns.
void leaveOtherFolderListing(BrowserState &pane, const QUrl &url)
{
    const std::optional<QUrl> &listed = pane.listedURL();
    if (pane.items().isEmpty() || !listed || *listed == url)
        return;
    if (pane.viewMode() == ViewMode::columns && sharesBranch(url, *listed))
        return;
    QList<FileItem> left = pane.items();
    pane.setItems({});
    releaseOnPool(std::move(left));
    if (!pane.selection().isEmpty())
        pane.setSelection({});
}

} // namespace

// ---- Navigation -------------------------------------------------------------------------------

void BrowserState::navigate(const QUrl &url, bool pushHistory, bool stayInPane)
{
    const QUrl target = platform::canonicalUrl(url);
    if (target == m_currentURL)
        return;

    if (BrowserState *owner = serverOwner(); owner && !stayInPane && !sharesBranch(target, m_currentURL)) {
        owner->navigate(target, true, false);
        return;
    }

    if (pushHistory) {
        pushCurrentLocation();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (target.isLocalFile() && !isVirtualLocation(target)) {
            if (TypedPathRecorder *recorder = TypedPathRecorder::shared())
                recorder->recordTypedPath(platform::localPathOrEmpty(target));
        }
        recordRecentFolderVisit(target, now);
        SearchUsage::recordUse(target, now, platform::DefaultsStore::shared());
    }

    setCurrentURL(target);
    // Announced even when nothing was selected: views drop their own selection state on it.
    m_selection.clear();
    Q_EMIT selectionChanged();
    setSearchQuery(QString());
    writeSearchesPage(true);
    if (!ActivityLog::isActivityURL(target))
        setActivityFilters({});
    setIsSearching(false);
    resetSearchRun(false);
    leaveLargeFilesListing();
    if (platform::localPath(target) != QLatin1String(MailAttachmentsService::kPagePath))
        setMailFilter({});
    m_awaitsFolderView = true;
    load();
}

void BrowserState::reload()
{
    if (m_isSearching) {
        m_searchMemory->local.reset();
        m_searchMemory->server.reset();
        if (!m_isLargeFiles)
            rerunSearch();
        else
            startLargeFilesListing(m_searchScopeURL, m_currentURL);
        return;
    }
    FileIcons::clearAll();
    bumpRefreshToken();
    load();
}

void BrowserState::load()
{
    m_outlineRelistOnly.reset();
    if (m_loadTask)
        m_loadTask->cancel();
    setIsLoading(true);
    setLoadError(std::nullopt);
    cancelLargeFilesProbe();
    const QUrl url = m_currentURL;
    m_loadURL = url;
    m_changedWhileLoading = false; // this load lists whatever changed before it
    leaveOtherFolderListing(*this, url);
    if (!serverOwner())
        updateServerCompanion(url);
    watchCurrentFolder();
    setLoadTask(PaneTask::start(this, [url](const PaneTask &task) { task.pane()->performLoad(task, url); }));
}

bool BrowserState::canGoUp() const
{
    return parentLocation(m_currentURL) != m_currentURL;
}

// ---- Observation ------------------------------------------------------------------------------

template<typename T, typename Signal>
bool BrowserState::assign(T &field, const T &value, Signal changed)
{
    if (observedEqual(field, value)) {
        field = value;
        return false;
    }
    field = value;
    Q_EMIT(this->*changed)();
    return true;
}

template<typename Signal>
void BrowserState::bump(int &counter, Signal changed)
{
    // Counters wrap; signed overflow would be undefined.
    counter = int(unsigned(counter) + 1u);
    Q_EMIT(this->*changed)();
}

void BrowserState::setOnNavigate(std::function<void()> callback)
{
    m_onNavigate = std::move(callback);
    Q_EMIT onNavigateChanged();
}

void BrowserState::setCurrentURL(const QUrl &url)
{
    if (!assign(m_currentURL, platform::canonicalUrl(url), &BrowserState::currentURLChanged))
        return;
    if (const std::optional<QUrl> given = givenLocation(this); given && *given != m_currentURL)
        setGivenLocation(this, std::nullopt);
    if (m_onNavigate)
        m_onNavigate();
    rememberServerSpot();
}

void BrowserState::setShowPreview(bool value)
{
    if (assign(m_showPreview, value, &BrowserState::showPreviewChanged) && m_onNavigate)
        m_onNavigate();
}

void BrowserState::setHost(PaneHost *host)
{
    m_host = host;
    Q_EMIT hostChanged();
}

void BrowserState::setServerCompanion(std::shared_ptr<BrowserState> companion)
{
    m_serverCompanion = std::move(companion);
    Q_EMIT serverCompanionChanged();
}

void BrowserState::setServerOwner(BrowserState *owner)
{
    m_serverOwner = owner;
    Q_EMIT serverOwnerChanged();
}

void BrowserState::setTree(std::shared_ptr<TreeStore> tree)
{
    m_tree = std::move(tree);
    Q_EMIT treeChanged();
}

void BrowserState::setItems(const QList<FileItem> &items) { assign(m_items, items, &BrowserState::itemsChanged); }
void BrowserState::setListedURL(const std::optional<QUrl> &url) { assign(m_listedURL, url, &BrowserState::listedURLChanged); }
void BrowserState::setIsLoading(bool value) { assign(m_isLoading, value, &BrowserState::isLoadingChanged); }
void BrowserState::bumpCloudSyncArrivals() { bump(m_cloudSyncArrivals, &BrowserState::cloudSyncArrivalsChanged); }
void BrowserState::setLoadError(const std::optional<QString> &error) { assign(m_loadError, error, &BrowserState::loadErrorChanged); }
void BrowserState::setSelection(const QSet<QUrl> &selection) { assign(m_selection, selection, &BrowserState::selectionChanged); }
void BrowserState::setRevealTarget(const std::optional<QUrl> &url) { assign(m_revealTarget, url, &BrowserState::revealTargetChanged); }
void BrowserState::setViewMode(ViewMode mode)
{
    const ViewMode old = m_viewMode;
    assign(m_viewMode, mode, &BrowserState::viewModeChanged);
    viewModeDidSet(old);
}
void BrowserState::setShowsDiskMap(bool value) { assign(m_showsDiskMap, value, &BrowserState::showsDiskMapChanged); }
void BrowserState::setIsPinned(bool value) { assign(m_isPinned, value, &BrowserState::isPinnedChanged); }
void BrowserState::setTabColor(const std::optional<TagColor> &color) { assign(m_tabColor, color, &BrowserState::tabColorChanged); }
void BrowserState::setGroupID(const std::optional<QUuid> &id) { assign(m_groupID, id, &BrowserState::groupIDChanged); }
void BrowserState::setPreviewWidth(double width) { assign(m_previewWidth, width, &BrowserState::previewWidthChanged); }
void BrowserState::setSortKey(SortKey key)
{
    assign(m_sortKey, key, &BrowserState::sortKeyChanged);
    sortKeyDidSet();
}
void BrowserState::setSortAscending(bool value) { assign(m_sortAscending, value, &BrowserState::sortAscendingChanged); }
void BrowserState::setSecondarySortKey(const std::optional<SortKey> &key) { assign(m_secondarySortKey, key, &BrowserState::secondarySortKeyChanged); }
void BrowserState::setSecondarySortAscending(bool value) { assign(m_secondarySortAscending, value, &BrowserState::secondarySortAscendingChanged); }
void BrowserState::setGroupByKind(bool value) { assign(m_groupByKind, value, &BrowserState::groupByKindChanged); }
void BrowserState::setShowGroupCounts(bool value) { assign(m_showGroupCounts, value, &BrowserState::showGroupCountsChanged); }
void BrowserState::setCollapsedGroups(const QSet<GroupKind> &groups) { assign(m_collapsedGroups, groups, &BrowserState::collapsedGroupsChanged); }
void BrowserState::setKeepFoldersOnTop(bool value) { assign(m_keepFoldersOnTop, value, &BrowserState::keepFoldersOnTopChanged); }
void BrowserState::setExpandedFolders(const QSet<QUrl> &folders) { assign(m_expandedFolders, folders, &BrowserState::expandedFoldersChanged); }
void BrowserState::setOutlineChildren(const QHash<QUrl, QList<FileItem>> &children) { assign(m_outlineChildren, children, &BrowserState::outlineChildrenChanged); }
void BrowserState::bumpOutlineRevision() { bump(m_outlineRevision, &BrowserState::outlineRevisionChanged); }
void BrowserState::setActivityFilters(const ActivityFilters &filters) { assign(m_activityFilters, filters, &BrowserState::activityFiltersChanged); }
void BrowserState::writeSearchesPage(bool value) { assign(m_searchesPage, value, &BrowserState::searchesPageChanged); }
void BrowserState::setSearchQuery(const QString &text)
{
    if (assign(m_searchQuery, text, &BrowserState::searchQueryChanged))
        scheduleLiveSearch();
}
void BrowserState::setIsSearching(bool value) { assign(m_isSearching, value, &BrowserState::isSearchingChanged); }
void BrowserState::setIsLargeFiles(bool value) { assign(m_isLargeFiles, value, &BrowserState::isLargeFilesChanged); }
void BrowserState::setSearchScopeURL(const std::optional<QUrl> &url) { assign(m_searchScopeURL, url, &BrowserState::searchScopeURLChanged); }
void BrowserState::setSearchHasMore(bool value) { assign(m_searchHasMore, value, &BrowserState::searchHasMoreChanged); }
void BrowserState::setIsLoadingMore(bool value) { assign(m_isLoadingMore, value, &BrowserState::isLoadingMoreChanged); }
void BrowserState::setSearchOptions(const SearchOptions &options)
{
    if (assign(m_searchOptions, options, &BrowserState::searchOptionsChanged) && !m_resettingSearchOptions)
        rerunSearch();
}
void BrowserState::setShowSearchOptions(bool value) { assign(m_showSearchOptions, value, &BrowserState::showSearchOptionsChanged); }
void BrowserState::setSearchIsRanked(bool value) { assign(m_searchIsRanked, value, &BrowserState::searchIsRankedChanged); }
void BrowserState::setSearchResultsAreRanked(bool value) { assign(m_searchResultsAreRanked, value, &BrowserState::searchResultsAreRankedChanged); }
void BrowserState::setSearchIsWorking(bool value) { assign(m_searchIsWorking, value, &BrowserState::searchIsWorkingChanged); }
void BrowserState::setSearchIsPartial(bool value) { assign(m_searchIsPartial, value, &BrowserState::searchIsPartialChanged); }
void BrowserState::setSearchTotal(int total) { assign(m_searchTotal, total, &BrowserState::searchTotalChanged); }
void BrowserState::setSearchRoute(const std::optional<SearchRoute> &route) { assign(m_searchRoute, route, &BrowserState::searchRouteChanged); }
void BrowserState::setKindFilter(KindFilter filter)
{
    if (assign(m_kindFilter, filter, &BrowserState::kindFilterChanged))
        pruneSelectionToListing();
}
void BrowserState::setMailFilter(const MailAttachmentFilter &filter)
{
    if (assign(m_mailFilter, filter, &BrowserState::mailFilterChanged))
        pruneSelectionToListing();
}
void BrowserState::setMailUnreadable(bool value) { assign(m_mailUnreadable, value, &BrowserState::mailUnreadableChanged); }
void BrowserState::bumpItemsRevision() { bump(m_itemsRevision, &BrowserState::itemsRevisionChanged); }
void BrowserState::setLatestModifiedDate(const std::optional<QDateTime> &date) { assign(m_latestModifiedDate, date, &BrowserState::latestModifiedDateChanged); }
void BrowserState::setAvailableFilters(const QList<KindFilter> &filters)
{
    assign(m_availableFilters, filters, &BrowserState::availableFiltersChanged);
    availableFiltersDidSet();
}
void BrowserState::setRenamingURL(const std::optional<QUrl> &url) { assign(m_renamingURL, url, &BrowserState::renamingURLChanged); }
void BrowserState::setRenamingFreshlyCreated(bool value) { assign(m_renamingFreshlyCreated, value, &BrowserState::renamingFreshlyCreatedChanged); }
void BrowserState::setBackStack(const QList<QUrl> &stack) { assign(m_backStack, stack, &BrowserState::backStackChanged); }
void BrowserState::setForwardStack(const QList<QUrl> &stack) { assign(m_forwardStack, stack, &BrowserState::forwardStackChanged); }
void BrowserState::setLoadTask(const std::optional<PaneTask> &task) { assign(m_loadTask, task, &BrowserState::loadTaskChanged); }
void BrowserState::bumpRefreshToken() { bump(m_refreshToken, &BrowserState::refreshTokenChanged); }
void BrowserState::bumpFolderSizesRevision() { bump(m_folderSizesRevision, &BrowserState::folderSizesRevisionChanged); }
void BrowserState::bumpSearchFocusToken() { bump(m_searchFocusToken, &BrowserState::searchFocusTokenChanged); }
void BrowserState::bumpAddressEditToken() { bump(m_addressEditToken, &BrowserState::addressEditTokenChanged); }
void BrowserState::setServerSide(ServerSide side) { assign(m_serverSide, side, &BrowserState::serverSideChanged); }
void BrowserState::setShowsTree(bool value) { assign(m_showsTree, value, &BrowserState::showsTreeChanged); }
void BrowserState::setTreeWidth(double width) { assign(m_treeWidth, width, &BrowserState::treeWidthChanged); }
void BrowserState::setLastFolderRename(const std::optional<FolderRename> &rename) { assign(m_lastFolderRename, rename, &BrowserState::lastFolderRenameChanged); }
void BrowserState::setVisibleItemCount(int count) { assign(m_visibleItemCount, count, &BrowserState::visibleItemCountChanged); }
void BrowserState::setHasLargeFiles(bool value) { assign(m_hasLargeFiles, value, &BrowserState::hasLargeFilesChanged); }

} // namespace wf

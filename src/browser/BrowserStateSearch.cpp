// A pane's search: the live search that follows the typed text, runs and their updates, paging,
// the Activity page's switch, saved searches, and the Large files probe, listing and notice.

#include "browser/BrowserState.h"

#include "activity/ActivityLog.h"
#include "browser/IslandNotices.h"
#include "browser/LocationRelations.h"
#include "model/locations/VirtualLocations.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/FolderSizeCache.h"
#include "model/locations/LocationNames.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FailureNotice.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/ThreadPools.h"
#include "model/locations/RemoteUrl.h"
#include "search/SearchIndex.h"
#include "search/SearchRun.h"
#include "search/SearchWalkMemory.h"
#include "sidebar/SmartFolder.h"
#include "sidebar/StartPage.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

#include <cerrno>

namespace wf {

namespace {

using namespace std::chrono_literals;

struct SearchText {
    Q_DECLARE_TR_FUNCTIONS(BrowserState)
};

// After the last keystroke: at once for an empty field, quickly for names, slowly where the
// first search walks a server or a network share, or reads contents.
constexpr std::chrono::milliseconds kClearedFieldDelay = 0ms;
constexpr std::chrono::milliseconds kLiveSearchDelay = 30ms;
constexpr std::chrono::milliseconds kSlowLiveSearchDelay = 300ms;
// A folder left within this time after its listing arrived is never probed.
constexpr std::chrono::milliseconds kLargeFilesProbeDelay = 600ms;
constexpr int kSearchPageSize = 500;
constexpr double kNoticeSeconds = 4;

bool isPage(const QUrl &url, const QUrl &page)
{
    return url.isLocalFile() && standardizedPath(url) == standardizedPath(page);
}

bool isHomePage(const QUrl &url)
{
    return isPage(url, StartPage::pageURL());
}

/// "This Computer" for the whole computer (or a scope with no name), else the folder's name.
QString placeName(const std::optional<QUrl> &scope)
{
    if (!scope || scope->fileName().isEmpty()) {
        //: Search scope label: searching the entire machine
        return SearchText::tr("This Computer");
    }
    return localizedName(*scope);
}

/// The options of a Large files run: the defaults with the large size band.
SearchOptions largeFilesOptions()
{
    SearchOptions options;
    options.size = SearchOptions::SizeFilter::large;
    return options;
}

/// A run filled in as a pane starts one, with its query and route computed; not started.
std::shared_ptr<SearchRun> makeRun(const QString &text, const std::optional<QUrl> &scope, const SearchOptions &options,
                                   std::shared_ptr<SearchWalkMemory> memory, IndexSearch::Order order)
{
    auto run = std::make_shared<SearchRun>();
    run->text = text;
    run->scope = scope;
    run->options = options;
    run->memory = std::move(memory);
    run->order = order;
    run->pageSize = kSearchPageSize;
    run->limit = kSearchPageSize;
    run->cancelFlag = std::make_shared<CancelFlag>();
    run->query = SearchRun::makeQuery(text, options);
    run->route = SearchRun::routeFor(run->query, options, scope);
    // A pane shows its results for as long as the person likes: they follow the disk.
    run->followsChanges = true;
    return run;
}

} // namespace

// ---- Live search ----------------------------------------------------------------------------

void BrowserState::awaitSearchAnswer(bool liveSearchWillRun, bool runAwaitsAnswer)
{
    const bool awaited = awaitsSearchAnswer();
    m_liveSearchWillRun = liveSearchWillRun;
    m_runAwaitsAnswer = runAwaitsAnswer;
    if (awaitsSearchAnswer() != awaited)
        Q_EMIT awaitsSearchAnswerChanged();
}

void BrowserState::scheduleLiveSearch()
{
    if (m_liveSearchTask)
        m_liveSearchTask->cancel();
    const QString query = m_searchQuery.trimmed();
    if (query != m_searchedText)
        m_searchTextEdited = true;
    if (!query.isEmpty() && !allowsLiveSearch()) {
        awaitSearchAnswer(false, m_runAwaitsAnswer);
        return;
    }
    // The task below runs a search for a text that is not the one searched: the empty
    // states wait for its answer rather than speak of the listing the text filters.
    awaitSearchAnswer(!query.isEmpty() && (m_searchTextEdited || !m_searchRun), m_runAwaitsAnswer);

    std::chrono::milliseconds delay = m_searchOptions.matchContents ? kSlowLiveSearchDelay : kLiveSearchDelay;
    if (query.isEmpty())
        delay = kClearedFieldDelay;
    else if ((isInAppRemote(m_currentURL) && !m_searchMemory->server) || (!m_searchMemory->local && isOnNetworkVolume(m_currentURL)))
        delay = kSlowLiveSearchDelay;

    m_liveSearchTask = PaneTask::startAfter(this, delay, [](const PaneTask &task) {
        if (task.isCancelled())
            return;
        BrowserState *pane = task.pane();
        pane->awaitSearchAnswer(false, pane->m_runAwaitsAnswer);
        const QString text = pane->m_searchQuery.trimmed();
        if (text.isEmpty())
            pane->rerunSearch();
        else if (pane->m_searchTextEdited || !pane->m_searchRun)
            pane->runSearch();
    });
}

void BrowserState::clearSearchQuery()
{
    if (!m_searchQuery.isEmpty())
        setSearchQuery(QString());
    else
        scheduleLiveSearch();
}

bool BrowserState::allowsLiveSearch() const
{
    if (isHomePage(m_currentURL))
        return true;
    if (ActivityLog::isActivityURL(m_currentURL))
        return !m_searchesPage;
    if (isInAppRemote(m_currentURL))
        return !isDeviceLocation(m_currentURL);
    if (!m_currentURL.isLocalFile())
        return false;
    return !isVirtualLocation(m_currentURL);
}

// ---- Starting, re-running and ending --------------------------------------------------------

void BrowserState::runSearch()
{
    const QString query = m_searchQuery.trimmed();
    if (query.isEmpty() && !m_searchOptions.hasCriteria()) {
        endSearch(false);
        return;
    }
    if (isPage(m_currentURL, platform::fileUrl(QLatin1String(MailAttachmentsService::kPagePath))))
        return;
    startSearchRun(query, searchesWholeMac() ? std::nullopt : std::optional<QUrl>(m_currentURL));
}

bool BrowserState::searchesWholeMac() const
{
    if (isHomePage(m_currentURL) || isPage(m_currentURL, DiskSpaceService::pageURL()))
        return true;
    if (ActivityLog::isActivityURL(m_currentURL) && !m_searchesPage)
        return true;
    if (!m_searchOptions.searchesWholeMac)
        return false;
    // A server folder is always searched in place.
    return !isInAppRemote(m_currentURL);
}

void BrowserState::rerunSearch()
{
    if (m_searchQuery.trimmed().isEmpty() && !m_searchOptions.hasCriteria()) {
        if (m_isSearching && !m_isLargeFiles)
            endSearch(true);
        else
            stopSearchRun();
        return;
    }
    runSearch();
}

void BrowserState::resetSearchRun(bool keepOptionsOpen)
{
    if (m_searchRun)
        m_searchRun->cancel();
    m_searchRun.reset();
    if (m_liveSearchTask)
        m_liveSearchTask->cancel();
    m_searchMemory->local.reset();
    m_searchMemory->server.reset();
    m_searchedText.clear();
    setSearchIsRanked(false);
    setSearchResultsAreRanked(false);
    m_searchSortChosen = false;
    setSearchIsWorking(false);
    setSearchIsPartial(false);
    setSearchTotal(0);
    setSearchRoute(std::nullopt);
    setSearchHasMore(false);
    setIsLoadingMore(false);
    awaitSearchAnswer(false, false);
    if (!keepOptionsOpen)
        setShowSearchOptions(false);
    // The defaults are written without re-running: a reset never starts a search.
    m_resettingSearchOptions = true;
    setSearchOptions(SearchOptions());
    m_resettingSearchOptions = false;
}

void BrowserState::endSearch(bool keepOptionsOpen)
{
    if (!m_isSearching)
        return;
    resetSearchRun(keepOptionsOpen);
    setIsSearching(false);
    leaveLargeFilesListing();
    setSearchScopeURL(std::nullopt);
    setSearchQuery(QString());
    load();
}

void BrowserState::setSearchesPage(bool filtersPage)
{
    if (!ActivityLog::isActivityURL(m_currentURL) || filtersPage == m_searchesPage)
        return;
    const QString kept = m_searchQuery;
    if (filtersPage) {
        endSearch(false);
        // Outside search mode endSearch() leaves a pending run and the file-search options as
        // they are, and writing the defaults through the change rule would search files again
        // just as the field goes back to filtering the page: reset them without a run instead.
        resetSearchRun(false);
        writeSearchesPage(true);
        setSearchQuery(kept);
        return;
    }
    writeSearchesPage(false);
    if (!m_searchOptions.searchesWholeMac) {
        SearchOptions options = m_searchOptions;
        options.currentFolderOnly = false;
        options.searchesWholeMac = true;
        setSearchOptions(options);
    }
    if (!kept.trimmed().isEmpty() && !m_isSearching)
        runSearch();
}

void BrowserState::openSmartFolder(const SmartFolder &folder)
{
    navigate(folder.scopeURL(), true, false);
    setSearchOptions(folder.options);
    setSearchQuery(folder.query);
    runSearch();
}

QString BrowserState::searchScopeLabel() const
{
    return placeName(m_searchScopeURL);
}

// ---- Runs and their updates -----------------------------------------------------------------

void BrowserState::startSearchRun(const QString &text, const std::optional<QUrl> &scope)
{
    if (m_liveSearchTask)
        m_liveSearchTask->cancel();
    if (m_searchRun)
        m_searchRun->cancel();
    // A typed search replaces the Large files listing.
    leaveLargeFilesListing();
    m_searchedText = text;
    m_searchTextEdited = false;
    awaitSearchAnswer(false, true);
    setSearchIsWorking(true);
    setIsLoading(true);
    std::shared_ptr<SearchRun> run = makeRun(text, scope, m_searchOptions, m_searchMemory, IndexSearch::Order::bestMatch);
    run->onUpdate = [pane = QPointer<BrowserState>(this), scope](const SearchRun::Update &update) {
        if (pane)
            pane->applySearchUpdate(update, scope);
    };
    run->start();
    m_searchRun = std::move(run);
}

void BrowserState::applySearchUpdate(const SearchRunUpdate &update, const std::optional<QUrl> &scope)
{
    if (!m_isSearching) {
        setIsSearching(true);
        if (m_loadTask)
            m_loadTask->cancel();
        setLoadError(std::nullopt);
        setSelection({});
    }
    setSearchScopeURL(scope);
    advanceItemsRevisionQuietly();
    setItems(update.items);
    setAvailableFilters(availableKindFilters(update.items));
    setLatestModifiedDate(newestModifiedDate(update.items));
    setSearchResultsAreRanked(update.isRanked);
    setSearchIsRanked(update.isRanked && !m_searchSortChosen);
    setSearchHasMore(update.hasMore);
    setSearchIsWorking(!update.isFinished);
    setSearchIsPartial(update.isPartial);
    setSearchTotal(update.total);
    setSearchRoute(update.route);
    setIsLoadingMore(false);
    setIsLoading(!update.isFinished);
    awaitSearchAnswer(m_liveSearchWillRun, false);
    if (!m_selection.isEmpty()) {
        QSet<QUrl> found;
        found.reserve(update.items.size());
        for (const FileItem &item : update.items)
            found.insert(item.url);
        const QSet<QUrl> kept = QSet<QUrl>(m_selection).intersect(found);
        if (kept.size() != m_selection.size())
            setSelection(kept);
    }
}

void BrowserState::loadMoreSearchResults()
{
    if (!m_searchRun || !m_isSearching || m_isLoadingMore || !m_searchHasMore)
        return;
    setIsLoadingMore(true);
    m_searchRun->loadMore();
}

void BrowserState::sortByBestMatch()
{
    m_searchSortChosen = false;
    setSearchIsRanked(m_isSearching && m_searchResultsAreRanked);
}

void BrowserState::stopSearchRun()
{
    if (!m_searchRun)
        return;
    m_searchRun->cancel();
    m_searchRun.reset();
    m_searchedText.clear();
    awaitSearchAnswer(false, false);
    setSearchIsWorking(false);
    setIsLoading(false);
}

QCoro::Task<> BrowserState::openSearchResult(QPointer<BrowserState> pane, FileItem item)
{
    // Looked at off the GUI thread: a result may lie on a share.
    const std::optional<QByteArray> native = platform::nativePath(platform::localPathOrEmpty(item.url));
    QFuture<int> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [native] {
        struct stat status {};
        if (!native || native->isEmpty())
            return EINVAL;
        return ::lstat(native->constData(), &status) == 0 ? 0 : errno;
    });
    const int error = co_await looking;
    if (!pane)
        co_return;
    // Only a result that is gone is refused here; any other trouble is the opening's to meet.
    if (error != ENOENT && error != ENOTDIR) {
        pane->openItem(item);
        co_return;
    }
    pane->dropSearchResult(item.url);
    const FailureNotice::Failure failure = FailureNotice::Failure::of(FailureNotice::Action::open, item.url, parentLocation(item.url),
                                                                      platform::PosixError::fromErrno(error));
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = FailureNotice::title(failure);
    alert.message = FailureNotice::reason(failure);
    platform::AlertService::shared().show(alert, nullptr, {});
}

void BrowserState::dropSearchResult(const QUrl &url)
{
    if (!m_isSearching)
        return;
    QList<FileItem> kept = m_items;
    const qsizetype dropped = kept.removeIf([&](const FileItem &item) { return item.url == url; });
    if (dropped == 0)
        return;
    advanceItemsRevisionQuietly();
    setItems(kept);
    setAvailableFilters(availableKindFilters(kept));
    setLatestModifiedDate(newestModifiedDate(kept));
    setSearchTotal(std::max(0, m_searchTotal - int(dropped)));
    if (m_selection.contains(url)) {
        QSet<QUrl> selection = m_selection;
        selection.remove(url);
        setSelection(selection);
    }
}

std::optional<QDateTime> BrowserState::newestModifiedDate(const QList<FileItem> &items)
{
    std::optional<QDateTime> latest;
    for (const FileItem &item : items) {
        if (item.modifiedDate && (!latest || *item.modifiedDate > *latest))
            latest = item.modifiedDate;
    }
    return latest;
}

// ---- Large files ----------------------------------------------------------------------------

bool BrowserState::allowsLargeFiles() const
{
    if (isHomePage(m_currentURL))
        return true;
    return isOrdinaryFolder(m_currentURL) && FolderSizeCache::canMeasure(m_currentURL);
}

void BrowserState::cancelLargeFilesProbe()
{
    if (m_probeTask)
        m_probeTask->cancel();
    m_probeTask.reset();
    setHasLargeFiles(false);
}

void BrowserState::probeLargeFiles()
{
    if (m_probeTask)
        m_probeTask->cancel();
    if (!allowsLargeFiles() || m_isSearching)
        return;
    if (isHomePage(m_currentURL)) {
        // The chip there lists the whole computer.
        setHasLargeFiles(true);
        return;
    }
    const QUrl folder = m_currentURL;
    m_probeTask = PaneTask::startAfter(this, kLargeFilesProbeDelay, [folder](const PaneTask &task) {
        if (!task.isCancelled())
            probeFolder(task, folder);
    });
}

QCoro::Task<> BrowserState::probeFolder(PaneTask task, QUrl folder)
{
    // Named, not a temporary: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<SearchIndex::Snapshot> pendingSnapshot = SearchIndex::shared().snapshot();
    const SearchIndex::Snapshot snapshot = co_await pendingSnapshot;
    if (!task.isLive() || !snapshot)
        co_return;
    const IndexSearch::Request request = largeFilesProbeRequest(folder);
    QFuture<IndexSearch::Result> query =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [request, snapshot] { return IndexSearch::search(request, *snapshot); });
    const IndexSearch::Result result = co_await query;
    BrowserState *pane = task.pane();
    if (!pane || task.isCancelled() || pane->m_currentURL != folder)
        co_return;
    // A folder the index does not cover may hold large files: offer the chip.
    pane->setHasLargeFiles(result.total > 0 || !result.scopeIsIndexed);
}

IndexSearch::Request BrowserState::largeFilesProbeRequest(const QUrl &folder)
{
    IndexSearch::Request request;
    request.scope = platform::localPathOrEmpty(folder);
    request.directChildrenOnly = false;
    request.includeHidden = false;
    request.minSize = largeFilesOptions().sizeBounds().lower;
    request.limit = 1;
    request.order = IndexSearch::Order::largest;
    request.now = QDateTime::currentDateTimeUtc();
    return request;
}

void BrowserState::showLargeFiles()
{
    if (!allowsLargeFiles() || !m_hasLargeFiles) {
        platform::beep();
        return;
    }
    startLargeFilesListing(isHomePage(m_currentURL) ? std::nullopt : std::optional<QUrl>(m_currentURL), m_currentURL);
}

void BrowserState::startLargeFilesListing(const std::optional<QUrl> &scope, const QUrl &from)
{
    if (m_liveSearchTask)
        m_liveSearchTask->cancel();
    if (m_searchRun)
        m_searchRun->cancel();
    awaitSearchAnswer(false, false);
    std::shared_ptr<SearchRun> run = makeRun(QString(), scope, largeFilesOptions(), nullptr, IndexSearch::Order::largest);
    run->onUpdate = [pane = QPointer<BrowserState>(this), scope, from](const SearchRun::Update &update) {
        if (pane)
            pane->applyLargeFilesUpdate(update, scope, from);
    };
    run->start();
    m_searchRun = std::move(run);
}

void BrowserState::applyLargeFilesUpdate(const SearchRunUpdate &update, const std::optional<QUrl> &scope, const QUrl &from)
{
    if (m_currentURL != from)
        return;
    if (!m_isLargeFiles) {
        if (update.items.isEmpty()) {
            if (update.isFinished) {
                m_searchRun.reset();
                IslandNotices::Notice notice;
                notice.id = QUuid::createUuid();
                notice.tone = IslandNotices::Tone::accent;
                notice.symbol = QStringLiteral("chart.bar.fill");
                //: Island notice title when the Large files search finds nothing
                notice.title = SearchText::tr("No large files here");
                //: Island notice detail when the Large files search finds nothing; the folder name
                notice.subtitle = SearchText::tr("Nothing over 100 MB in %1.").arg(placeName(scope));
                notice.autoDismiss = kNoticeSeconds;
                notice.state = this;
                if (IslandNotices *notices = IslandNotices::shared())
                    notices->show(notice);
            }
            return;
        }
        m_sortBeforeLargeFiles = std::pair{m_sortKey, m_sortAscending};
        setSortKey(SortKey::size);
        setSortAscending(false);
        setIsLargeFiles(true);
    }
    applySearchUpdate(update, scope);
}

} // namespace wf

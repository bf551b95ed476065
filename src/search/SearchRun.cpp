#include "search/SearchRun.h"

#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/SafeNames.h"
#include "platform/TimeSource.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerActivityLog.h"
#include "search/FileIndex.h"
#include "search/IndexCrawler.h"
#include "search/SearchIndex.h"
#include "search/SearchUsage.h"
#include "search/SpotlightSearch.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QMetaObject>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

namespace wf {

namespace {

SearchRun::Script &script()
{
    static SearchRun::Script current;
    return current;
}

SearchRun::SpotlightFactory &spotlightFactory()
{
    static SearchRun::SpotlightFactory current;
    return current;
}

std::function<void()> &indexWorkHook()
{
    static std::function<void()> hook;
    return hook;
}

struct LocalWalkLimits {
    qint64 rows = SearchRun::kLocalWalkRowLimit;
    double progressSeconds = 0.3;
    std::function<void()> hook;
};

LocalWalkLimits &localWalkLimits()
{
    static LocalWalkLimits limits;
    return limits;
}

std::shared_ptr<platform::TimeSource> &serverWalkTime()
{
    static std::shared_ptr<platform::TimeSource> time;
    return time;
}

struct WalkText {
    Q_DECLARE_TR_FUNCTIONS(SearchRun)
};

constexpr std::chrono::milliseconds kServerProgressInterval{400};

/// One result from the row's columns alone, as the index knows it.
FileItem itemOfRow(const FileIndex &index, FileIndex::Row row)
{
    const quint8 flags = quint8(index.flags[row]);
    FileItem item;
    item.url = platform::fileUrl(index.path(row));
    item.name = platform::displayText(index.name(row));
    item.isDirectory = flags & FileIndex::directory;
    if (!item.isDirectory)
        item.size = index.size(row);
    if (const quint32 modified = index.modified[row]; modified != 0)
        item.modifiedDate = QDateTime::fromSecsSinceEpoch(qint64(modified), QTimeZone::utc());
    item.utType = FileItemReader::guessedContentType(item.url, item.isDirectory);
    item.isHidden = flags & FileIndex::hidden;
    item.isSymlink = flags & FileIndex::symlink;
    return item;
}

bool isBelowAny(const QString &path, const QStringList &mountPoints)
{
    const QString normalized = MountTable::normalizedPath(path);
    return std::any_of(mountPoints.begin(), mountPoints.end(), [&](const QString &point) {
        return normalized == point || normalized.startsWith(point + u'/');
    });
}

/// What the index search found, made into items on the pool.
struct IndexFound {
    QList<FileItem> items;
    int total = 0;
    bool scopeIsIndexed = true;
    bool walksEverything = false; ///< the scope lies in a folder the index leaves unwalked
};

IndexFound searchIndex(IndexSearch::Request request, const FileIndex &index, const QList<QByteArray> &words)
{
    if (const std::function<void()> &hook = indexWorkHook())
        hook();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    request.now = now;
    request.boosts = SearchUsage::keepingWords(SearchUsage::boosts(now, platform::DefaultsStore::shared()), words);
    const IndexSearch::Result result = IndexSearch::search(request, index);
    IndexFound found;
    found.total = result.total;
    found.scopeIsIndexed = result.scopeIsIndexed;
    if (!result.scopeIsIndexed && request.scope) {
        const std::optional<FileIndex::Nearest> nearest = index.nearestRow(platform::resolvingSymlinks(*request.scope));
        found.walksEverything = nearest && (quint8(index.flags[nearest->row]) & FileIndex::skipped);
        return found;
    }
    found.items.reserve(result.hits.size());
    for (const IndexSearch::Hit &hit : result.hits)
        found.items.append(itemOfRow(index, hit.id));
    return found;
}

} // namespace

/// The run's multi-step flows, as coroutines on the GUI thread.
struct SearchRun::Flows {
    static QCoro::Task<> indexRoute(std::weak_ptr<SearchRun> weak, std::shared_ptr<CancelFlag> flag)
    {
        // Named, not a temporary: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<SearchIndex::Snapshot> pending = SearchIndex::shared().snapshot();
        SearchIndex::Snapshot snapshot = co_await pending;
        std::shared_ptr<SearchRun> run = weak.lock();
        if (!run || flag->isSet())
            co_return;
        if (!snapshot)
            snapshot = std::make_shared<const FileIndex>();
        IndexSearch::Request request = run->makeRequest();
        // An index with nothing in it answers nothing: the home folder is walked instead.
        if (snapshot->count() == snapshot->removedCount && !request.scope)
            request.scope = platform::homeFolderPath();
        const QList<QByteArray> words = run->query ? run->query->foldedTextTerms() : QList<QByteArray>();
        const bool includeHidden = run->options.includeHidden;
        run.reset();

        QFuture<IndexFound> searching = platform::ThreadPools::run(
            platform::ThreadPools::userInitiated(), [request, snapshot, words] { return searchIndex(request, *snapshot, words); });
        const IndexFound found = co_await searching;
        run = weak.lock();
        if (!run || flag->isSet())
            co_return;
        if (!found.scopeIsIndexed) {
            run->walkLocal(request, found.walksEverything || includeHidden, flag);
            co_return;
        }
        run.reset();
        co_await settle(weak, flag, found.items, found.total, false, true);
    }

    /// Delivers what the index or a walk found, reads it again and delivers once more; on
    /// `indexThenSpotlight` the search that reads files follows.
    static QCoro::Task<> settle(std::weak_ptr<SearchRun> weak, std::shared_ptr<CancelFlag> flag, QList<FileItem> items,
                                int total, bool isPartial, bool totalFollowsRefresh)
    {
        std::shared_ptr<SearchRun> run = weak.lock();
        if (!run || flag->isSet())
            co_return;
        run->named = items;
        Update first;
        first.items = items;
        first.total = total;
        first.hasMore = items.size() < total;
        first.isRanked = true;
        first.isPartial = isPartial;
        first.route = run->route;
        post(weak, flag, first);
        run.reset();

        QFuture<Refreshed> refreshing =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [items, flag] { return refresh(items, *flag); });
        const Refreshed refreshed = co_await refreshing;
        run = weak.lock();
        if (!run || flag->isSet())
            co_return;
        run->named = refreshed.items;
        run->namedResolved = refreshed.resolved;
        Update second;
        second.items = run->named + run->extra;
        // The index's total loses what vanished; a walk's total was counted a moment ago.
        second.total = totalFollowsRefresh ? total + int(refreshed.items.size()) - int(items.size()) : total;
        second.isRanked = true;
        second.isPartial = isPartial;
        second.route = run->route;
        if (run->route == SearchRoute::indexThenSpotlight) {
            post(weak, flag, second);
            if (!run->m_spotlight)
                run->startSpotlight();
            co_return;
        }
        second.isFinished = true;
        second.hasMore = items.size() < total;
        post(weak, flag, second);
    }

    /// A folder the index does not cover, walked in a job of the user-initiated pool, or
    /// answered from the pane's last walk of it.
    static QCoro::Task<> walkLocal(std::weak_ptr<SearchRun> weak, std::shared_ptr<CancelFlag> flag, IndexSearch::Request request,
                                   bool everything)
    {
        std::shared_ptr<SearchRun> run = weak.lock();
        if (!run || flag->isSet())
            co_return;
        const SearchRoute route = run->route;
        const std::optional<SearchWalkMemory::Local> remembered =
            run->memory ? run->memory->local : std::optional<SearchWalkMemory::Local>();
        const QString scope = request.scope.value_or(platform::homeFolderPath());
        run.reset();

        struct Walked {
            Update update;
            QString root;
            std::optional<FileIndex> index; ///< to remember: a complete walk
        };
        const LocalWalkLimits limits = localWalkLimits();
        QFuture<Walked> walking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [=] {
            Walked walked;
            // Resolved here, not on the GUI thread: the folder may be on a share that hangs.
            walked.root = platform::resolvingSymlinks(scope);
            if (remembered && remembered->root == walked.root && remembered->everything == everything) {
                walked.update = walkUpdate(remembered->index, true, request, false, route);
                return walked;
            }
            auto limitFlag = std::make_shared<CancelFlag>();
            IndexScope walkScope;
            walkScope.roots = {walked.root};
            walkScope.includesEverything = everything;
            const auto stopped = [&] { return flag->isSet() || limitFlag->isSet(); };
            // The step searches the copy it is handed and keeps nothing of it: a copy kept past
            // the step would make the crawler's next append copy every column.
            const auto progress = [&](const FileIndex &partial) {
                if (limits.hook)
                    limits.hook();
                if (qint64(partial.count()) > limits.rows)
                    limitFlag->set();
                post(weak, flag, walkUpdate(partial, false, request, limitFlag->isSet(), route));
            };
            FileIndex index = IndexCrawler::walk(walkScope, std::min(QThread::idealThreadCount(), 8), stopped,
                                                 limits.progressSeconds, progress);
            if (qint64(index.count()) > limits.rows)
                limitFlag->set();
            walked.update = walkUpdate(index, true, request, limitFlag->isSet(), route);
            if (!flag->isSet() && !limitFlag->isSet())
                walked.index = std::move(index);
            return walked;
        });
        Walked walked = co_await walking;
        run = weak.lock();
        if (!run || flag->isSet())
            co_return;
        run->followWalk(walked.root);
        if (walked.index && run->memory)
            run->memory->local = SearchWalkMemory::Local{walked.root, everything, std::move(*walked.index)};
        run.reset();
        co_await settle(weak, flag, walked.update.items, walked.update.total, walked.update.isPartial, false);
    }

    /// One folder of a server walk: through the registry, and once more through a fresh
    /// session when the connection was lost (never on a phone or tablet).
    static QCoro::Task<std::optional<QList<FileItem>>> listFolder(QUrl url)
    {
        RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
        QFuture<RemoteSessionRegistry::Listing> listing = registry.list(url);
        const RemoteSessionRegistry::Listing first = co_await listing;
        if (first)
            co_return *first;
        if (!isDroppedConnection(first.error()) || isDeviceLocation(url))
            co_return std::nullopt;
        // A fresh session is registered for the server; listing again goes through it.
        QFuture<RemoteSessionRegistry::Reconnected> reconnecting = registry.reconnect(url);
        const RemoteSessionRegistry::Reconnected fresh = co_await reconnecting;
        if (!fresh)
            co_return std::nullopt;
        QFuture<RemoteSessionRegistry::Listing> again = registry.list(url);
        const RemoteSessionRegistry::Listing second = co_await again;
        if (!second)
            co_return std::nullopt;
        co_return *second;
    }

    /// The hits of a server walk's index as the items listed for their rows.
    static QCoro::Task<Update> serverUpdate(FileIndex index, QList<std::optional<FileItem>> listed,
                                            IndexSearch::Request request, bool isFinished, bool isPartial)
    {
        QFuture<IndexSearch::Result> searching = platform::ThreadPools::run(
            platform::ThreadPools::userInitiated(), [index, request] { return IndexSearch::search(request, index, index.roots.constFirst()); });
        const IndexSearch::Result result = co_await searching;
        Update update;
        for (const IndexSearch::Hit &hit : result.hits) {
            if (qsizetype(hit.id) < listed.size() && listed[hit.id])
                update.items.append(*listed[hit.id]);
        }
        update.total = result.total;
        update.isFinished = isFinished;
        update.hasMore = update.items.size() < result.total;
        update.isRanked = true;
        update.isPartial = isPartial;
        update.route = SearchRoute::serverWalk;
        co_return update;
    }

    /// A server or device location, walked folder by folder through its session, or answered
    /// from the pane's last walk of it.
    static QCoro::Task<> walkServer(std::weak_ptr<SearchRun> weak, std::shared_ptr<CancelFlag> flag)
    {
        std::shared_ptr<SearchRun> run = weak.lock();
        if (!run || flag->isSet())
            co_return;
        if (!run->scope) {
            Update nothing;
            nothing.isFinished = true;
            nothing.route = run->route;
            post(weak, flag, nothing);
            co_return;
        }
        const IndexSearch::Request request = run->makeRequest();
        const QUrl scope = *run->scope;
        const bool includeHidden = run->options.includeHidden;
        const std::shared_ptr<SearchWalkMemory> memory = run->memory;
        if (memory && memory->server && memory->server->scope == run->scope && memory->server->includesHidden == includeHidden
            && memory->server->directOnly == request.directChildrenOnly && !memory->server->index.roots.isEmpty()) {
            const SearchWalkMemory::Server &kept = *memory->server;
            run.reset();
            QCoro::Task<Update> answering = serverUpdate(kept.index, kept.listed, request, true, kept.isPartial);
            const Update update = co_await answering;
            post(weak, flag, update);
            co_return;
        }
        const QString text = run->text;
        run.reset();

        FileIndex index;
        const QString rootPath = platform::urlPath(scope);
        index.addRoot(rootPath.isEmpty() ? QStringLiteral("/") : rootPath);
        QList<std::pair<FileIndex::Row, QUrl>> queue{{index.roots.constFirst(), scope}};
        QList<std::optional<FileItem>> listed{std::nullopt};
        const std::shared_ptr<platform::TimeSource> time = serverWalkTime() ? serverWalkTime() : platform::TimeSource::system();
        std::chrono::nanoseconds progressedAt = time->now();

        const std::optional<QString> key = remoteServerKey(scope);
        QString name;
        if (key) {
            name = bracketedHost(scope);
            for (const RemoteConnection &connection : ServerStore::shared().connections()) {
                if (connection.sessionKey() == *key) {
                    name = connection.displayName();
                    break;
                }
            }
            //: Server activity line: a search of the server's folders started; the typed text
            ServerActivityLog::shared().begin(*key, name, WalkText::tr("Searching for “%1”…").arg(text));
            ServerActivityLog::shared().mute(*key);
        }
        int foldersRead = 0;
        bool isPartial = false;
        bool cancelled = false;
        for (qsizetype position = 0; position < queue.size(); ++position) {
            if (flag->isSet() || weak.expired()) {
                cancelled = true;
                break;
            }
            foldersRead = int(position + 1);
            const auto [folderRow, folderUrl] = queue[position];
            QCoro::Task<std::optional<QList<FileItem>>> listing = listFolder(folderUrl);
            const std::optional<QList<FileItem>> items = co_await listing;
            if (flag->isSet() || weak.expired()) {
                cancelled = true;
                break;
            }
            for (const FileItem &item : items.value_or(QList<FileItem>())) {
                // Names come from outside: one that is no single child would break the name
                // buffer or lead a result out of the folder searched.
                if (!platform::isSafeChildName(item.name))
                    continue;
                const bool hidden = item.isHidden || item.name.startsWith(u'.');
                quint8 flags = 0;
                if (item.isDirectory)
                    flags |= FileIndex::directory;
                if (hidden)
                    flags |= FileIndex::hidden;
                if (item.isSymlink)
                    flags |= FileIndex::symlink;
                const qint64 modified = item.modifiedDate ? item.modifiedDate->toSecsSinceEpoch() : 0;
                const FileIndex::Row row =
                    index.append(platform::nativePath(item.name).value_or(item.name.toUtf8()), folderRow, flags, item.size.value_or(0), modified);
                if (row == FileIndex::none)
                    break;
                index.link(row, folderRow);
                listed.append(item);
                if (item.isDirectory && !item.isSymlink && !request.directChildrenOnly && (!hidden || includeHidden))
                    queue.append({row, item.url});
            }
            if (position >= kServerWalkFolderLimit || qint64(index.count()) > kServerWalkRowLimit) {
                isPartial = queue.size() > position + 1;
                break;
            }
            if (time->now() - progressedAt > kServerProgressInterval) {
                QCoro::Task<Update> answering = serverUpdate(index, listed, request, false, false);
                const Update update = co_await answering;
                post(weak, flag, update);
                progressedAt = time->now();
            }
        }
        if (!cancelled) {
            if (memory)
                memory->server = SearchWalkMemory::Server{scope, includeHidden, request.directChildrenOnly, index, listed, isPartial};
            QCoro::Task<Update> answering = serverUpdate(index, listed, request, true, isPartial);
            const Update update = co_await answering;
            post(weak, flag, update);
        }
        if (key) {
            ServerActivityLog::shared().unmute(*key);
            //: Server activity line: a search finished; how many folders were read
            ServerActivityLog::shared().end(*key, name, WalkText::tr("Searched %n folders", nullptr, foldersRead), false);
        }
    }
};

void SearchRun::LaterDeleter::operator()(SpotlightSearch *search) const
{
    search->stop();
    search->deleteLater();
}

SearchRun::SearchRun() = default;
SearchRun::~SearchRun() = default;

std::optional<SearchQuery> SearchRun::makeQuery(const QString &text, const SearchOptions &options)
{
    std::optional<SearchQuery> parsed = SearchQuery::parse(text);
    std::optional<SearchQuery> kinds = options.kindQuery();
    if (!parsed || !kinds)
        return parsed ? parsed : kinds;
    if (parsed->which == SearchQuery::Case::and_) {
        parsed->operands.append(std::move(*kinds));
        return parsed;
    }
    return SearchQuery::and_({std::move(*parsed), std::move(*kinds)});
}

SearchRoute SearchRun::routeFor(const std::optional<SearchQuery> &query, const SearchOptions &options,
                                const std::optional<QUrl> &scope)
{
    if (scope && isInAppRemote(*scope))
        return SearchRoute::serverWalk;
    if (!options.tags.isEmpty())
        return SearchRoute::spotlight;
    if (IndexSearch::canAnswer(query, options.matchContents))
        return SearchRoute::index;
    if (!options.matchContents)
        return SearchRoute::spotlight;
    if (query && query->hasNegatedText())
        return SearchRoute::spotlight;
    return IndexSearch::canAnswer(query, false) ? SearchRoute::indexThenSpotlight : SearchRoute::spotlight;
}

IndexSearch::Request SearchRun::makeRequest() const
{
    IndexSearch::Request request;
    request.query = query;
    if (scope)
        request.scope = platform::localPath(*scope).value_or(scope->path());
    request.directChildrenOnly = options.currentFolderOnly && scope.has_value();
    request.includeHidden = options.includeHidden;
    request.extensions = options.extensions;
    const SearchOptions::DateBounds dates = options.dateBounds();
    request.modifiedFrom = dates.from;
    request.modifiedBefore = dates.before;
    const SearchOptions::SizeBounds sizes = options.sizeBounds();
    request.minSize = sizes.lower;
    request.maxSize = sizes.upper;
    request.limit = limit;
    request.order = order;
    request.now = QDateTime::currentDateTimeUtc();
    return request;
}

void SearchRun::start()
{
    if (script()) {
        script()(*this);
        return;
    }
    noteStarted();
    switch (route) {
    case SearchRoute::spotlight: startSpotlight(); return;
    case SearchRoute::index:
    case SearchRoute::indexThenSpotlight: Flows::indexRoute(weak_from_this(), cancelFlag); return;
    case SearchRoute::serverWalk: Flows::walkServer(weak_from_this(), cancelFlag); return;
    }
}

void SearchRun::cancel()
{
    cancelFlag->set();
    m_spotlight.reset();
    m_follower.reset();
}

void SearchRun::loadMore()
{
    if (!latest.hasMore || cancelFlag->isSet())
        return;
    if (m_spotlight) {
        QList<FileItem> items;
        QStringList resolved;
        for (SpotlightSearch::Record &record : m_spotlight->nextRecords()) {
            items.append(std::move(record.item));
            resolved.append(std::move(record.resolvedPath));
        }
        extra += withoutNamed(items, resolved);
        deliverSpotlight(true);
        return;
    }
    limit += pageSize;
    cancelFlag->set();
    cancelFlag = std::make_shared<CancelFlag>();
    start();
}

SearchRun::Refreshed SearchRun::refresh(const QList<FileItem> &items, const CancelFlag &flag)
{
    const QStringList mountPoints = MountTable::shared().networkMountPoints();
    Refreshed refreshed;
    refreshed.items.reserve(items.size());
    refreshed.resolved.reserve(items.size());
    for (const FileItem &item : items) {
        if (flag.isSet())
            return {items, {}};
        const std::optional<QString> path = item.url.isLocalFile() ? platform::localPath(item.url) : std::nullopt;
        if (!path || isBelowAny(*path, mountPoints)) {
            refreshed.items.append(item);
            refreshed.resolved.append(path.value_or(item.url.toString()));
            continue;
        }
        std::optional<FileItem> fresh = FileItemReader::fromUrl(item.url);
        if (!fresh)
            continue;
        // Rows and walks list their roots resolved and never follow a link below them, so only
        // a link itself leads elsewhere.
        refreshed.resolved.append(fresh->isSymlink ? platform::resolvingSymlinks(*path) : *path);
        refreshed.items.append(std::move(*fresh));
    }
    return refreshed;
}

// ---- The search that reads files ------------------------------------------------------------

void SearchRun::startSpotlight()
{
    m_spotlight.reset();
    std::function<void()> ready = [weak = weak_from_this()] {
        if (const std::shared_ptr<SearchRun> run = weak.lock(); run && run->m_spotlight) {
            QList<FileItem> items;
            QStringList resolved;
            for (SpotlightSearch::Record &record : run->m_spotlight->nextRecords()) {
                items.append(std::move(record.item));
                resolved.append(std::move(record.resolvedPath));
            }
            run->extra = run->withoutNamed(items, resolved);
            run->deliverSpotlight(true);
        }
    };
    if (const SpotlightFactory &factory = spotlightFactory())
        m_spotlight.reset(factory(*this, std::move(ready)).release());
    else
        m_spotlight.reset(new SpotlightSearch(text, scope, options, pageSize, std::move(ready)));
    m_spotlight->setOnProgress([weak = weak_from_this()] {
        const std::shared_ptr<SearchRun> run = weak.lock();
        if (!run || !run->m_spotlight)
            return;
        QList<FileItem> items;
        QStringList resolved;
        for (SpotlightSearch::Record &record : run->m_spotlight->gatheredSoFar(run->pageSize)) {
            items.append(std::move(record.item));
            resolved.append(std::move(record.resolvedPath));
        }
        run->extra = run->withoutNamed(items, resolved);
        run->deliverSpotlight(false);
    });
}

QList<FileItem> SearchRun::withoutNamed(const QList<FileItem> &items, const QStringList &resolved) const
{
    if (named.isEmpty())
        return items;
    const QSet<QString> known(namedResolved.begin(), namedResolved.end());
    QList<FileItem> kept;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!known.contains(i < resolved.size() ? resolved[i] : platform::localPathOrEmpty(items[i].url)))
            kept.append(items[i]);
    }
    return kept;
}

void SearchRun::deliverSpotlight(bool finished)
{
    Update update;
    update.items = named + extra;
    const int count = m_spotlight ? m_spotlight->resultCount() : 0;
    update.total = std::max(count, int(update.items.size()));
    update.isFinished = finished;
    update.hasMore = finished && m_spotlight && !m_spotlight->isGathering() && m_spotlight->cursor() < count;
    update.isRanked = route == SearchRoute::indexThenSpotlight;
    update.route = route;
    deliverLater(update);
}

// ---- Walks ----------------------------------------------------------------------------------

void SearchRun::walkLocal(const IndexSearch::Request &request, bool everything, const std::shared_ptr<CancelFlag> &flag)
{
    Flows::walkLocal(weak_from_this(), flag, request, everything);
}

SearchRun::Update SearchRun::walkUpdate(const FileIndex &index, bool isFinished, const IndexSearch::Request &request,
                                        bool limitReached, SearchRoute route)
{
    Update update;
    update.isFinished = isFinished;
    update.isRanked = true;
    update.route = route;
    if (index.roots.isEmpty())
        return update;
    const IndexSearch::Result result = IndexSearch::search(request, index, index.roots.constFirst());
    update.items.reserve(result.hits.size());
    for (const IndexSearch::Hit &hit : result.hits)
        update.items.append(itemOfRow(index, hit.id));
    update.total = result.total;
    update.hasMore = update.items.size() < result.total;
    update.isPartial = limitReached;
    return update;
}

void SearchRun::setLocalWalkLimitsForTesting(qint64 rows, double progressSeconds, std::function<void()> hook)
{
    LocalWalkLimits &limits = localWalkLimits();
    limits.rows = rows < 0 ? kLocalWalkRowLimit : rows;
    limits.progressSeconds = progressSeconds < 0 ? 0.3 : progressSeconds;
    limits.hook = std::move(hook);
}

void SearchRun::setServerWalkTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    serverWalkTime() = std::move(time);
}

// ---- Delivery -------------------------------------------------------------------------------

void SearchRun::deliverLater(Update update)
{
    post(weak_from_this(), cancelFlag, std::move(update));
}

void SearchRun::post(std::weak_ptr<SearchRun> run, std::shared_ptr<CancelFlag> checking, Update update)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [run = std::move(run), flag = std::move(checking), update = std::move(update)] {
            if (const std::shared_ptr<SearchRun> self = run.lock())
                self->deliver(update, flag);
        },
        Qt::QueuedConnection);
}

void SearchRun::setScriptForTesting(Script next)
{
    script() = std::move(next);
}

void SearchRun::setSpotlightFactoryForTesting(SpotlightFactory factory)
{
    spotlightFactory() = std::move(factory);
}

void SearchRun::setIndexWorkHookForTesting(std::function<void()> hook)
{
    indexWorkHook() = std::move(hook);
}

void SearchRun::deliver(Update update, const std::shared_ptr<CancelFlag> &checking)
{
    if (checking->isSet())
        return;
    if (order != IndexSearch::Order::bestMatch)
        update.isRanked = false;
    if (!passesFollowing(update, checking))
        return;
    latest = update;
    if (onUpdate)
        onUpdate(latest);
}

} // namespace wf

#include "search/SearchRun.h"

#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/locations/RemoteUrl.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "search/FileIndex.h"
#include "search/NameWalk.h"
#include "search/SearchIndex.h"
#include "search/SearchUsage.h"
#include "search/SpotlightSearch.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QtCore/QCoreApplication>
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
        co_await settle(weak, flag, found.items, found.total, false);
    }

    /// Delivers what the index or a walk found, reads it again and delivers once more; on
    /// `indexThenSpotlight` the search that reads files follows.
    static QCoro::Task<> settle(std::weak_ptr<SearchRun> weak, std::shared_ptr<CancelFlag> flag, QList<FileItem> items,
                                int total, bool isPartial)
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
        second.total = total + int(refreshed.items.size()) - int(items.size());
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
    request.modifiedTo = dates.to;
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
    switch (route) {
    case SearchRoute::spotlight: startSpotlight(); return;
    case SearchRoute::index:
    case SearchRoute::indexThenSpotlight: Flows::indexRoute(weak_from_this(), cancelFlag); return;
    case SearchRoute::serverWalk: walkServer(cancelFlag); return;
    }
}

void SearchRun::cancel()
{
    cancelFlag->set();
    m_spotlight.reset();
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

// TODO(stand-in): the walks of unindexed folders and servers; a folder the index does not cover
// is walked for names holding the query's words, and a server location answers nothing.
void SearchRun::walkLocal(const IndexSearch::Request &request, bool everything, const std::shared_ptr<CancelFlag> &flag)
{
    NameWalk walk;
    walk.root = request.scope ? platform::resolvingSymlinks(*request.scope) : platform::homeFolderPath();
    walk.showHidden = everything;
    if (query) {
        const NameWalk::Words words = NameWalk::Words::of(*query);
        walk.wanted = words.wanted;
        walk.unwanted = words.unwanted;
    }
    walk.limit = limit;
    platform::ThreadPools::userInitiated()->start([walk = std::move(walk), run = weak_from_this(), flag, route = route] {
        walk.run(*flag, [&](const NameWalk::Found &found) {
            Update update;
            update.items = found.items;
            update.total = found.total;
            update.isFinished = found.isFinished && route == SearchRoute::index;
            update.hasMore = found.total > found.items.size();
            update.route = route;
            post(run, flag, std::move(update));
        });
    });
}

void SearchRun::walkServer(const std::shared_ptr<CancelFlag> &flag)
{
    Update nothing;
    nothing.isFinished = true;
    nothing.isRanked = true;
    nothing.route = route;
    post(weak_from_this(), flag, nothing);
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
    latest = update;
    if (onUpdate)
        onUpdate(latest);
}

} // namespace wf

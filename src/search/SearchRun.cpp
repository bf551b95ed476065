#include "search/SearchRun.h"

#include "remote/RemoteUrl.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace wf {

namespace {

SearchRun::Script &script()
{
    static SearchRun::Script current;
    return current;
}

} // namespace

std::optional<SearchQuery> SearchRun::makeQuery(const QString &text, const SearchOptions &options)
{
    std::optional<SearchQuery> query = SearchQuery::parse(text);
    if (options.kinds.isEmpty())
        return query;
    if (!query)
        query.emplace();
    query->kinds = options.kinds;
    return query;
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

void SearchRun::start()
{
    if (script()) {
        script()(*this);
        return;
    }
    Update nothing;
    nothing.isFinished = true;
    nothing.isRanked = true;
    nothing.route = route;
    deliverLater(nothing);
}

void SearchRun::cancel()
{
    cancelFlag->set();
}

void SearchRun::loadMore()
{
    if (!latest.hasMore || cancelFlag->isSet())
        return;
    limit += pageSize;
    cancelFlag->set();
    cancelFlag = std::make_shared<CancelFlag>();
    start();
}

void SearchRun::deliverLater(Update update)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [run = weak_from_this(), flag = cancelFlag, update = std::move(update)] {
            if (const std::shared_ptr<SearchRun> self = run.lock())
                self->deliver(update, flag);
        },
        Qt::QueuedConnection);
}

void SearchRun::setScriptForTesting(Script next)
{
    script() = std::move(next);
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

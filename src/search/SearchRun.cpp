#include "search/SearchRun.h"

#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "model/locations/RemoteUrl.h"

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

void SearchRun::start()
{
    if (script()) {
        script()(*this);
        return;
    }
    if (std::optional<NameWalk> walk = nameWalk()) {
        walk->limit = limit;
        // The walk reads what it needs now: loadMore() may replace the flag and the limit
        // while it runs.
        platform::ThreadPools::utility()->start([walk = std::move(*walk), run = weak_from_this(), flag = cancelFlag,
                                                 route = route] {
            walk.run(*flag, [&](const NameWalk::Found &found) {
                Update update;
                update.items = found.items;
                update.total = found.total;
                update.isFinished = found.isFinished;
                update.hasMore = found.total > found.items.size();
                update.route = route;
                post(run, flag, std::move(update));
            });
        });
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

std::optional<NameWalk> SearchRun::nameWalk() const
{
    const std::optional<QString> root = scope ? platform::localPath(*scope) : std::nullopt;
    if (!root || !query)
        return std::nullopt;
    NameWalk walk;
    walk.root = *root;
    walk.showHidden = showHidden || options.includeHidden;
    const NameWalk::Words words = NameWalk::Words::of(*query);
    walk.wanted = words.wanted;
    walk.unwanted = words.unwanted;
    if (walk.wanted.isEmpty())
        return std::nullopt;
    return walk;
}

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

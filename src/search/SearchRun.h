#pragma once

#include "search/CancelFlag.h"
#include "search/IndexSearch.h"
#include "search/NameWalk.h"
#include "search/SearchOptions.h"
#include "search/SearchQuery.h"
#include "search/SearchRoute.h"
#include "search/SearchRunUpdate.h"
#include "search/SearchWalkMemory.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

/// One running search of a pane. The pane fills the fields, computes `query` and `route`,
/// calls start() and applies what onUpdate delivers; it calls cancel() before it replaces or
/// ends the search.
///
/// GUI thread. Updates arrive on the GUI thread at a later turn than the call that caused them
/// (never inside start() or loadMore()), and none after cancel(): every delivery checks the
/// cancel flag that was current when its work began. A run that is released is not cancelled,
/// but nothing more reaches it.
// TODO(stand-in): the routes (index, index then desktop search, server walks), ranking, the
// options' filters and the walk memory come with the search runs. Without a script a run with a
// local folder as its scope and a word to find walks the folder for names holding every word
// (NameWalk); any other run answers one empty, finished update, as an index that holds nothing
// would. A test scripts the updates.
class SearchRun : public std::enable_shared_from_this<SearchRun>
{
public:
    using Update = SearchRunUpdate;
    /// What a test makes start() do; it may call deliverLater() on the run.
    using Script = std::function<void(SearchRun &run)>;

    QString text; ///< trimmed
    std::optional<QUrl> scope; ///< none: the whole computer
    SearchOptions options;
    std::shared_ptr<SearchWalkMemory> memory; ///< the pane's; none for the Large files listing
    bool showHidden = false; ///< dot-entries are found too (the pane shows hidden files)
    IndexSearch::Order order = IndexSearch::Order::bestMatch;
    int pageSize = 500;
    int limit = 500;
    std::shared_ptr<CancelFlag> cancelFlag = std::make_shared<CancelFlag>();
    std::function<void(const Update &)> onUpdate;
    std::optional<SearchQuery> query;
    SearchRoute route = SearchRoute::index;
    /// The last update delivered.
    Update latest;

    /// The parsed `text` joined with the options' kind query: the kinds become the last operand
    /// of a parsed `and`, otherwise the two form an `and`; either alone is the query, and
    /// neither gives none. Extensions, dates and sizes travel in the index request instead.
    static std::optional<SearchQuery> makeQuery(const QString &text, const SearchOptions &options);
    /// Which route answers: a server walk for a server or device scope, the desktop search for
    /// tags, the index when it can answer with the options' content matching, else the desktop
    /// search or the index followed by it.
    static SearchRoute routeFor(const std::optional<SearchQuery> &query, const SearchOptions &options,
                                const std::optional<QUrl> &scope);

    void start();
    /// Stops the run: nothing is delivered after it returns.
    void cancel();
    /// Asks for the next page when the latest update said there is more and the run is not
    /// cancelled: the limit grows by a page and the run starts again under a fresh flag.
    void loadMore();

    /// Delivers `update` at a later turn of the GUI thread unless the flag current now is set
    /// by then or the run is gone. Updates of a run that does not rank are never ranked.
    void deliverLater(Update update);

    /// Scripts what start() does in every run (an empty script: the stand-in's answer).
    static void setScriptForTesting(Script script);

private:
    /// The walk that stands in for the routes: for a local folder scope and a query with at
    /// least one word to find.
    std::optional<NameWalk> nameWalk() const;
    /// Posts `update` to the GUI thread for `run`, to be delivered unless `checking` is set by
    /// then. Any thread.
    static void post(std::weak_ptr<SearchRun> run, std::shared_ptr<CancelFlag> checking, Update update);
    void deliver(Update update, const std::shared_ptr<CancelFlag> &checking);
};

} // namespace wf

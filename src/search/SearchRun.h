#pragma once

#include "search/CancelFlag.h"
#include "search/IndexSearch.h"
#include "search/SearchOptions.h"
#include "search/SearchQuery.h"
#include "search/SearchRoute.h"
#include "search/SearchRunUpdate.h"
#include "search/SearchWalkMemory.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
}

class SpotlightSearch;
struct FileIndex;

/// One running search of a pane. The pane fills the fields, computes `query` and `route`,
/// calls start() and applies what onUpdate delivers; it calls cancel() before it replaces or
/// ends the search.
///
/// The route decides who answers: the file-name index (ranked by the person's usage, its
/// items read again from the disk before the run settles), the index and then a search that
/// reads files, that search alone, or a walk of a server location. A folder the index does
/// not cover is walked instead. Every update carries the whole list shown so far.
///
/// GUI thread; its flows are coroutines that hold the run weakly and check the cancel flag they
/// started with after every wait. The index search, the refresh and the walks run on the
/// user-initiated pool. Updates arrive on the GUI thread at a later turn than the call that
/// caused them (never inside start() or loadMore()), and none after cancel(): every delivery
/// checks the cancel flag that was current when its work began. A run that is released is not
/// cancelled, but nothing more reaches it.
///
/// A run that follows changes (`followsChanges`, the pane's runs) keeps its results current
/// from start() until cancel() or its release: a change the index publishes at or below its
/// scope or in a folder holding it (or anywhere, for the whole computer and for a publication
/// that names no folders), or one reported in a walked scope's folders (the scope, the folders of its results
/// and the first of the walked ones, kFollowWatchLimit in all), makes it run again under a fresh
/// flag with the limit it has, and only that run's final update is delivered, only when it
/// differs from the latest. One such run at a time, never within kFollowGap of the last start
/// nor within kFollowSlowdown times the last run's length of its end; changes meanwhile join
/// the next one. Server walks and scopes on file systems that may hang (network, FUSE, by the
/// mount table) do not follow.
class SearchRun : public std::enable_shared_from_this<SearchRun>
{
public:
    using Update = SearchRunUpdate;
    /// What a test makes start() do; it may call deliverLater() on the run.
    using Script = std::function<void(SearchRun &run)>;
    /// Makes the run's search that reads files (tests script one).
    using SpotlightFactory = std::function<std::unique_ptr<SpotlightSearch>(const SearchRun &run, std::function<void()> onReady)>;

    QString text; ///< trimmed
    std::optional<QUrl> scope; ///< none: the whole computer
    SearchOptions options;
    std::shared_ptr<SearchWalkMemory> memory; ///< the pane's; none for the Large files listing
    IndexSearch::Order order = IndexSearch::Order::bestMatch;
    int pageSize = 500;
    int limit = 500;
    std::shared_ptr<CancelFlag> cancelFlag = std::make_shared<CancelFlag>();
    std::function<void(const Update &)> onUpdate;
    std::optional<SearchQuery> query;
    SearchRoute route = SearchRoute::index;
    /// The last update delivered.
    Update latest;
    /// The results of the index or of the walk, as last delivered, with their resolved paths.
    QList<FileItem> named;
    QStringList namedResolved;
    /// The results of the search that reads files that `named` does not hold.
    QList<FileItem> extra;
    /// Whether the run keeps its results current (see above).
    bool followsChanges = false;

    static constexpr std::chrono::milliseconds kFollowGap{1000};
    static constexpr int kFollowSlowdown = 3;
    static constexpr int kFollowWatchLimit = 64;

    SearchRun();
    ~SearchRun();
    SearchRun(const SearchRun &) = delete;
    SearchRun &operator=(const SearchRun &) = delete;

    /// The parsed `text` joined with the options' kind query: the kinds become the last operand
    /// of a parsed `and`, otherwise the two form an `and`; either alone is the query, and
    /// neither gives none. Extensions, dates and sizes travel in the index request instead.
    static std::optional<SearchQuery> makeQuery(const QString &text, const SearchOptions &options);
    /// Which route answers: a server walk for a server or device scope, the desktop search for
    /// tags, the index when it can answer with the options' content matching, else the desktop
    /// search or the index followed by it.
    static SearchRoute routeFor(const std::optional<SearchQuery> &query, const SearchOptions &options,
                                const std::optional<QUrl> &scope);
    /// The index search of this run: its query, scope, options' filters, limit and order; no
    /// boosts; now.
    IndexSearch::Request makeRequest() const;

    void start();
    /// Stops the run: nothing is delivered after it returns, and it follows no more changes.
    void cancel();
    /// Asks for the next page when the latest update said there is more and the run is not
    /// cancelled: the next batch of the search that reads files when there is one, else the
    /// limit grows by a page and the run starts again under a fresh flag.
    void loadMore();

    /// Delivers `update` at a later turn of the GUI thread unless the flag current now is set
    /// by then or the run is gone. Updates of a run that does not rank are never ranked.
    void deliverLater(Update update);

    /// The items of `items` that are not below a network mount, read again from the disk (one
    /// that can no longer be read is dropped), each with its path resolved; items below a
    /// network mount stay as they are, unresolved. Stops, giving `items` unchanged, once `flag`
    /// is set. Blocks on disk: call off the GUI thread.
    struct Refreshed {
        QList<FileItem> items;
        QStringList resolved;
    };
    static Refreshed refresh(const QList<FileItem> &items, const CancelFlag &flag);

    /// Scripts what start() does in every run (an empty script: the real routes).
    static void setScriptForTesting(Script script);
    static void setSpotlightFactoryForTesting(SpotlightFactory factory);
    /// Runs in the index route's job before it searches, on the pool's thread (a test holds the
    /// work back with it).
    static void setIndexWorkHookForTesting(std::function<void()> hook);

    /// How many times the run ran again for changes it followed, and how many changes it took
    /// for ones its results may show (tests).
    int followedRuns() const;
    int followedChanges() const;
    /// The folders a walked scope's watcher watches now, once their watches are set up (tests).
    QSet<QUrl> followedFolders() const;

    /// The update of a walk's index: the request searched from its first root row, items made
    /// from the rows; no items without a root. Partial when `limitReached`. Blocks while the
    /// index is searched: call off the GUI thread.
    static Update walkUpdate(const FileIndex &index, bool isFinished, const IndexSearch::Request &request, bool limitReached,
                             SearchRoute route);

    /// The local walk's limits: past `rows` rows it stops (partial, not remembered); its
    /// progress comes every `progressSeconds`. `hook` runs in each progress step, on the walk's
    /// thread. Negative values: the defaults (3,000,000 rows, 0.3 s).
    static void setLocalWalkLimitsForTesting(qint64 rows, double progressSeconds, std::function<void()> hook = {});
    /// The monotonic clock of the server walk's progress rhythm (null: the system's).
    static void setServerWalkTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);

    static constexpr qint64 kLocalWalkRowLimit = 3'000'000;
    static constexpr int kServerWalkFolderLimit = 5'000; ///< the last queue position read
    static constexpr qint64 kServerWalkRowLimit = 200'000;

private:
    struct Flows;
    friend struct Flows;
    /// Deletes a search that reads files at the next turn: its own callbacks may be on the
    /// stack when the run lets it go.
    struct LaterDeleter {
        void operator()(SpotlightSearch *search) const;
    };

    /// Posts `update` to the GUI thread for `run`, to be delivered unless `checking` is set by
    /// then. Any thread.
    static void post(std::weak_ptr<SearchRun> run, std::shared_ptr<CancelFlag> checking, Update update);
    void deliver(Update update, const std::shared_ptr<CancelFlag> &checking);

    void walkLocal(const IndexSearch::Request &request, bool everything, const std::shared_ptr<CancelFlag> &flag);

    void startSpotlight();
    /// The items that `named` does not hold by resolved path, in order.
    QList<FileItem> withoutNamed(const QList<FileItem> &items, const QStringList &resolved) const;
    /// Delivers `named` and `extra` while the search that reads files gathers or after.
    void deliverSpotlight(bool finished);

    // Following changes (SearchRunFollow.cpp).
    struct Follower;
    struct FollowerDeleter {
        void operator()(Follower *follower) const;
    };
    /// Sets the following up, unless the scope is not to be followed (at the first start()).
    void beginFollowing();
    /// A change the index published in these folders (none: anywhere).
    void noteIndexChange(const QStringList &folders);
    /// A change the walked scope's watcher reported.
    void noteWalkChange();
    void noteStale();
    void scheduleFollowedRun();
    void runFollowed();
    /// Notes the start of a run, for the following's rhythm.
    void noteStarted();
    /// Whether `update`, delivered under `checking`, reaches onUpdate; notes a finished run.
    bool passesFollowing(const Update &update, const std::shared_ptr<CancelFlag> &checking);
    /// The scope was walked (resolved: `root`): changes come from a folder watcher from now on.
    void followWalk(const QString &root);
    /// Watches the walked scope, the folders of `items` and the first walked folders.
    void aimWatcher(const QList<FileItem> &items);

    std::unique_ptr<SpotlightSearch, LaterDeleter> m_spotlight;
    bool m_followingDecided = false;
    std::unique_ptr<Follower, FollowerDeleter> m_follower;
};

} // namespace wf

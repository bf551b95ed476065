// A search run as a pane sees it: when updates arrive, that a cancelled run delivers nothing,
// paging under a fresh flag, the route a query takes, walks of real folders with the days of a
// custom period, and a walked folder's results following what another program changes.

#include "platform/Paths.h"
#include "search/SearchRun.h"
#include "support/TestSupport.h"
#include "QuerySupport.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Gives queued deliveries the chance to arrive. Three passes leave room for a call that queues a
// further one. It does not wait for work on other threads, so a check that nothing arrives must
// call test::drainPools() first when a walk may still be running.
void runQueuedCalls()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The callback keeps a reference to `received`, so the list must outlive the run. Callers declare
// the list before the run for that reason: locals are destroyed in reverse order, and the run goes
// first.
std::shared_ptr<SearchRun> recordingRun(QList<SearchRun::Update> &received, IndexSearch::Order order = IndexSearch::Order::bestMatch)
{
    auto run = std::make_shared<SearchRun>();
    run->order = order;
    run->onUpdate = [&received](const SearchRun::Update &update) { received.append(update); };
    return run;
}

// An update as a first page would leave it: 900 matches and more to fetch, though `items` stays
// empty. `hasMore` is the part loadMore() depends on.
SearchRun::Update more(bool ranked = true)
{
    SearchRun::Update update;
    update.total = 900;
    update.hasMore = true;
    update.isRanked = ranked;
    return update;
}

} // namespace

TEST(SearchRun, UpdatesArriveLaterAndNeverAfterCancel)
{
    QList<SearchRun::Update> received;
    std::shared_ptr<SearchRun> run = recordingRun(received);
    run->scope = QUrl(QStringLiteral("sftp://host/srv"));
    // The route is set by hand here, so routeFor() has no part in this test. The update must carry
    // the same route back.
    run->route = SearchRoute::serverWalk;
    run->start();
    // The event loop has not turned since start(), so an update sent directly from inside it would
    // already be in the list.
    EXPECT_TRUE(received.isEmpty()) << "never inside start()";
    ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty(); }));
    // The wait above stops at the first update. Pumping on shows whether a second one follows it.
    runQueuedCalls();
    ASSERT_EQ(received.size(), 1) << "a server that lists nothing: one finished update";
    EXPECT_TRUE(received[0].items.isEmpty());
    EXPECT_TRUE(received[0].isFinished);
    EXPECT_EQ(received[0].route, SearchRoute::serverWalk);

    // The update is queued while the run is live and the cancel comes before the event loop turns.
    // The flag therefore has to be looked at on arrival; a check made only when queueing would let
    // this update through.
    run->deliverLater(more());
    run->cancel();
    runQueuedCalls();
    EXPECT_EQ(received.size(), 1) << "cancelled before it arrived";

    // A second list and run keep this part apart from the update already counted above.
    QList<SearchRun::Update> dropped;
    std::shared_ptr<SearchRun> released = recordingRun(dropped);
    released->deliverLater(more());
    // Drops the test's only reference while a delivery is still queued. If the queued call held
    // the run alive, the update would land in `dropped`.
    released.reset();
    runQueuedCalls();
    EXPECT_TRUE(dropped.isEmpty()) << "a run that is gone delivers nothing";
}

TEST(SearchRun, LoadMoreRestartsUnderAFreshFlag)
{
    int starts = 0;
    // The script stands in for the work of a pass, so start() only counts and no update comes by
    // itself. The test supplies updates through deliverLater(). The script is set on the class,
    // not on this run, so it stays in force until it is taken off at the end.
    SearchRun::setScriptForTesting([&starts](SearchRun &) { ++starts; });
    QList<SearchRun::Update> received;
    std::shared_ptr<SearchRun> run = recordingRun(received);
    run->start();
    run->loadMore();
    EXPECT_EQ(starts, 1) << "nothing to page before an update with more";

    // Once this update has arrived, the run knows there is more to fetch and loadMore() has
    // something to do.
    run->deliverLater(more());
    runQueuedCalls();
    run->deliverLater(more()); // work of the pass that loadMore() replaces
    // Keeps the first pass's flag at hand. loadMore() puts a new flag into the run, so reading
    // run->cancelFlag afterwards would show the new one and the old one could not be checked.
    const std::shared_ptr<CancelFlag> first = run->cancelFlag;
    run->loadMore();
    // Paging is a whole new pass with a higher limit, not a request for just the next items: the
    // script ran a second time and the limit is now 1000.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(run->limit, 1000);
    EXPECT_TRUE(first->isSet());
    EXPECT_FALSE(run->cancelFlag->isSet());
    // Two updates were queued in this test. The first arrived before loadMore(); the second was
    // queued under the flag that loadMore() set, so the count stays at 1.
    runQueuedCalls();
    EXPECT_EQ(received.size(), 1) << "the replaced pass delivers nothing";

    run->cancel();
    run->loadMore();
    EXPECT_EQ(starts, 2) << "a cancelled run pages no more";
    // Takes the script off again, or later tests in this process would run it instead of
    // searching, with a reference to a `starts` that no longer exists. The checks above are EXPECT
    // and not ASSERT, so a failed one does not skip this line.
    SearchRun::setScriptForTesting({});
}

TEST(SearchRun, ALargestFirstRunIsNeverRanked)
{
    QList<SearchRun::Update> received;
    std::shared_ptr<SearchRun> run = recordingRun(received, IndexSearch::Order::largest);
    // The update claims to be ranked, and the run's order overrules it. The claim has to be
    // cleared both in what the callback gets and in what the run keeps as `latest`.
    run->deliverLater(more(true));
    runQueuedCalls();
    ASSERT_EQ(received.size(), 1);
    EXPECT_FALSE(received[0].isRanked);
    EXPECT_FALSE(run->latest.isRanked);
}

TEST(SearchRun, QueryAndRoute)
{
    struct Case {
        const char *name;
        QString text;
        bool matchContents;
        QSet<SearchOptions::Kind> kinds;
        QSet<QString> tags;
        // No scope stands for the whole computer.
        std::optional<QUrl> scope;
        // Tells whether text and kinds give a query. Tags do not count: the row with only the tag
        // Red expects no query and still gets a route.
        bool hasQuery;
        SearchRoute route;
    };
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/data"));
    const QUrl sftp(QStringLiteral("sftp://host/srv"));
    // Only a path, nothing is mounted there. As a file URL it takes the same routes as a local
    // folder: the index for a word, Spotlight for tags.
    const QUrl smbMount = QUrl::fromLocalFile(QStringLiteral("/mnt/nas/share"));
    // The rows show which condition wins. A server or device scope gives serverWalk, even with
    // tags set. In a local folder, tags or a contents field give Spotlight whether or not the
    // contents switch is on. With the switch on, a plain word such as "report" asks the index and
    // then Spotlight, "rep*" and "*.pdf" stay with the index, and "report -draft" goes to
    // Spotlight alone. Text of two spaces counts as empty.
    const Case cases[] = {
        {"empty text, no kinds", QStringLiteral("  "), false, {}, {}, folder, false, SearchRoute::index},
        {"kinds alone", QString(), false, {SearchOptions::Kind::images}, {}, std::nullopt, true, SearchRoute::index},
        {"tags in a server folder", QStringLiteral("a"), false, {}, {QStringLiteral("Red")}, sftp, true, SearchRoute::serverWalk},
        {"tags in a local folder", QStringLiteral("a"), false, {}, {QStringLiteral("Red")}, folder, true, SearchRoute::spotlight},
        {"a device folder", QStringLiteral("a"), false, {}, {}, QUrl(QStringLiteral("wrenfold-device://p/DCIM")), true,
         SearchRoute::serverWalk},
        {"a word, names only", QStringLiteral("report"), false, {}, {}, folder, true, SearchRoute::index},
        {"a word with contents", QStringLiteral("report"), true, {}, {}, folder, true, SearchRoute::indexThenSpotlight},
        {"a wildcard with contents", QStringLiteral("rep*"), true, {}, {}, folder, true, SearchRoute::index},
        {"a negated word with contents", QStringLiteral("report -draft"), true, {}, {}, folder, true, SearchRoute::spotlight},
        {"a folder on a network share", QStringLiteral("report"), false, {}, {}, smbMount, true, SearchRoute::index},
        {"a pattern with contents", QStringLiteral("*.pdf"), true, {}, {}, folder, true, SearchRoute::index},
        {"two words, one negated, with contents", QStringLiteral("a -b"), true, {}, {}, folder, true, SearchRoute::spotlight},
        {"a contents field without the switch", QStringLiteral("contents:x"), false, {}, {}, folder, true, SearchRoute::spotlight},
        {"a contents field with the switch", QStringLiteral("contents:x"), true, {}, {}, folder, true, SearchRoute::spotlight},
        {"an author with a word", QStringLiteral("report author:kim"), true, {}, {}, folder, true, SearchRoute::spotlight},
        {"tags on a network share", QString(), false, {}, {QStringLiteral("Red")}, smbMount, false, SearchRoute::spotlight},
        {"nothing at all, whole computer", QString(), true, {}, {}, std::nullopt, false, SearchRoute::index},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        options.matchContents = c.matchContents;
        options.kinds = c.kinds;
        options.tags = c.tags;
        // The query may be empty and is passed on as it is, so routeFor() has to cope with no
        // query. "nothing at all" then gives the index.
        const std::optional<SearchQuery> query = SearchRun::makeQuery(c.text, options);
        EXPECT_EQ(query.has_value(), c.hasQuery);
        EXPECT_EQ(SearchRun::routeFor(query, options, c.scope), c.route);
    }
}

TEST(SearchRun, QueryJoinsTheTextWithTheKinds)
{
    using Kind = SearchOptions::Kind;
    const SearchQuery images = SearchQuery::kind(QStringLiteral("public.image"));
    const SearchQuery a = SearchQuery::text(QStringLiteral("a"));
    const SearchQuery b = SearchQuery::text(QStringLiteral("b"));
    struct Case {
        const char *text;
        QSet<Kind> kinds;
        std::optional<SearchQuery> expected;
    };
    // The comparison is of structure, not only of meaning. A lone text or a lone kind stands
    // without an and_ around it. "a b" with images gives one flat and_ of three terms, not an and_
    // inside another, while "a OR b" stays together as one or_ term, so the kind applies to both
    // words.
    const Case cases[] = {
        {"", {}, std::nullopt},
        {"a", {}, a},
        {"", {Kind::images}, images},
        {"a", {Kind::images}, SearchQuery::and_({a, images})},
        {"a b", {Kind::images}, SearchQuery::and_({a, b, images})},
        {"a OR b", {Kind::images}, SearchQuery::and_({SearchQuery::or_({a, b}), images})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SearchOptions options;
        options.kinds = c.kinds;
        EXPECT_EQ(SearchRun::makeQuery(QString::fromUtf8(c.text), options), c.expected);
    }
}

// ---- Walks of folders the index does not cover ------------------------------------------------

namespace {

/// Runs a search of `text` in `root` as a pane would, without a script, and gathers its
/// updates until the last.
QList<SearchRun::Update> walked(const QString &root, const QString &text, int limit = 500)
{
    QList<SearchRun::Update> received;
    std::shared_ptr<SearchRun> search = recordingRun(received);
    search->text = text;
    search->scope = QUrl::fromLocalFile(root);
    // Limit and page size are set alike, so a limit of 3 means a first page of 3. The route is
    // left at the run's default.
    search->limit = limit;
    search->pageSize = limit;
    search->query = SearchRun::makeQuery(text, search->options);
    search->start();
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a timeout
    // the list may be empty, so callers check that before they call last(). The predicate tests
    // for empty first for the same reason.
    EXPECT_TRUE(test::waitUntil([&] { return !received.isEmpty() && received.last().isFinished; }));
    return received;
}

// Sorted by code unit, so tests compare which files were found and not their rank. Expected lists
// must be in that order too: capitals before small letters, "CAFE.md" before "Café.txt".
QStringList names(const QList<FileItem> &items)
{
    QStringList found;
    for (const FileItem &item : items)
        found << item.name;
    found.sort();
    return found;
}

} // namespace

TEST(SearchRunWalk, NamesMatchWithoutRegardToCaseOrAccents)
{
    test::TempTree tree;
    // "café" twice: composed, and "e" followed by a combining acute accent.
    for (const QString &name : {QStringLiteral("Café.txt"), QStringLiteral("CAFE.md"), QStringLiteral("cafe\u0301 menu"),
                                QStringLiteral("caffè.txt"), QStringLiteral("decaf.txt"), QStringLiteral("sub/Cafés")})
        tree.file(name, "x");
    // Already in the order names() returns. "caffè.txt" and "decaf.txt" are missing because
    // neither holds "cafe" once accents are dropped: one reads "caffe", the other "decaf".
    const QStringList cafe{QStringLiteral("CAFE.md"), QStringLiteral("Café.txt"), QStringLiteral("Cafés"),
                           QStringLiteral("cafe\u0301 menu")};
    struct Case {
        const char *name;
        QString text;
        QStringList found;
    };
    // Words match anywhere in a name, so "caf" is found in "decaf.txt". "caf txt" leaves out
    // "CAFE.md", which lacks the second word. "Cafés" lies in a subfolder and is matched by its
    // own name.
    const Case cases[] = {
        {"plain letters find accented names", QStringLiteral("cafe"), cafe},
        {"an accented word finds plain names", QStringLiteral("CAFÉ"), cafe},
        {"every word must occur", QStringLiteral("caf txt"), {QStringLiteral("Café.txt"), QStringLiteral("caffè.txt"), QStringLiteral("decaf.txt")}},
        {"a negated word keeps names out", QStringLiteral("cafe -menu"), {QStringLiteral("CAFE.md"), QStringLiteral("Café.txt"), QStringLiteral("Cafés")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<SearchRun::Update> received = walked(tree.path(), c.text);
        ASSERT_FALSE(received.isEmpty());
        EXPECT_EQ(names(received.last().items), c.found);
        EXPECT_EQ(received.last().total, c.found.size());
        EXPECT_TRUE(received.last().isRanked) << "a walk is searched like the index";
    }
}

TEST(SearchRunWalk, PagesCountEveryMatchAndACancelledWalkDeliversNothing)
{
    // Each report lies in a folder of its own, as arg() fills both places: i = 3 makes "d3/report
    // 3.txt". The walk has to go into seven folders to count them.
    test::TempTree tree;
    for (int i = 0; i < 7; ++i)
        tree.file(QStringLiteral("d%1/report %1.txt").arg(i), "x");

    // Three of the seven matches fit the page. The walk still has to go on after the third, or
    // `total` would stop at 3 instead of 7.
    const QList<SearchRun::Update> first = walked(tree.path(), QStringLiteral("report"), 3);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.last().items.size(), 3);
    EXPECT_EQ(first.last().total, 7);
    EXPECT_TRUE(first.last().hasMore);

    // Built by hand because walked() waits for a finished update, which must not come here.
    QList<SearchRun::Update> received;
    std::shared_ptr<SearchRun> search = recordingRun(received);
    search->text = QStringLiteral("report");
    search->scope = QUrl::fromLocalFile(tree.path());
    search->query = SearchRun::makeQuery(search->text, search->options);
    search->start();
    search->cancel();
    // The order matters. Work still on a pool could queue an update after the event loop was
    // pumped, and the list would be empty only because the test looked too early.
    test::drainPools();
    runQueuedCalls();
    EXPECT_TRUE(received.isEmpty());
}

namespace {

/// Runs a search of `text` with `options` in `root` on the route a pane would take, and gathers
/// its updates until the finished one.
QList<SearchRun::Update> searched(const QString &root, const QString &text, const SearchOptions &options)
{
    QList<SearchRun::Update> received;
    std::shared_ptr<SearchRun> search = recordingRun(received);
    search->text = text;
    search->scope = QUrl::fromLocalFile(root);
    search->options = options;
    search->query = SearchRun::makeQuery(text, options);
    // Unlike walked(), this takes the route that fits the query, so a search with contents runs
    // the one that reads files.
    search->route = SearchRun::routeFor(search->query, options, search->scope);
    search->start();
    // An unfinished update may come first, so the wait looks at the last one received and not just
    // for any.
    EXPECT_TRUE(test::waitUntil([&] { return !received.isEmpty() && received.last().isFinished; }, 30000));
    return received;
}

} // namespace

// Files dated by touch(1) at the edges of a period's last day, in a zone far from UTC, searched
// by name (the walk's rows) and by what they hold (the search that reads files).
TEST(SearchRunWalk, ACustomPeriodHoldsItsLastDayWholeInThePersonsZone)
{
    ASSERT_TRUE(test::hasProgram(QStringLiteral("touch")));
    // Thirteen hours ahead of UTC in January: a period cut at UTC days loses most of the last one.
    const test::ZoneScope zone("Pacific/Auckland");
    test::TempTree tree;
    const QString root = platform::resolvingSymlinks(tree.path());
    // The last second before the day, its first second, its noon, its last second and the first
    // second after it. The names carry the times, so a failed comparison shows which edge was
    // missed.
    const std::pair<const char *, const char *> dated[] = {
        {"log-eve-235959.txt", "2024-01-14 23:59:59"}, {"log-end-000000.txt", "2024-01-15 00:00:00"},
        {"log-end-120000.txt", "2024-01-15 12:00:00"}, {"log-end-235959.txt", "2024-01-15 23:59:59"},
        {"log-next-000000.txt", "2024-01-16 00:00:00"},
    };
    for (const auto &[name, time] : dated) {
        // The names hold "log" and the contents hold "zebra", neither holds the other, so the same
        // files serve both kinds of search and a hit shows which one found it.
        const QString path = tree.file(QString::fromLatin1(name), "zebra\n");
        // Sets the modification time alone. The time is written without a zone and read as local
        // time, so the zone above has to be in force by now.
        const test::ProcessResult touched =
            test::run(QStringLiteral("touch"), {QStringLiteral("-m"), QStringLiteral("-d"), QString::fromLatin1(time), path});
        ASSERT_EQ(touched.exitCode, 0) << touched.err.toStdString();
    }
    const QDate end(2024, 1, 15);
    const QStringList endDay{QStringLiteral("log-end-000000.txt"), QStringLiteral("log-end-120000.txt"), QStringLiteral("log-end-235959.txt")};
    const QString eve = QStringLiteral("log-eve-235959.txt");
    const QString next = QStringLiteral("log-next-000000.txt");
    struct Case {
        const char *name;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
        QStringList found;
    };
    // The rule is that From and To each stand for a whole local day, whatever time is stored. To
    // at the start of January 15 must still take in 23:59:59, and From at 18:00 must still take in
    // 00:00:00. To stored in UTC reads 10:59:59 on January 15; running on to the end of that UTC
    // day would reach 12:59:59 on January 16 in Auckland and wrongly take in
    // "log-next-000000.txt".
    const Case cases[] = {
        {"To picked as the last day", end.addDays(-3).startOfDay(), end.startOfDay(), QStringList{eve} + endDay},
        {"To stored at noon of the last day", std::nullopt, QDateTime(end, QTime(12, 0)), QStringList{eve} + endDay},
        {"To stored in UTC", std::nullopt, QDateTime(end, QTime(23, 59, 59)).toUTC(), QStringList{eve} + endDay},
        {"From and To the same day", end.startOfDay(), end.startOfDay(), endDay},
        {"From stored late in its day", QDateTime(end, QTime(18, 0)), std::nullopt, endDay + QStringList{next}},
        {"To the day before", std::nullopt, end.addDays(-1).startOfDay(), {eve}},
    };
    for (const bool contents : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (contents ? ", by contents" : ", by name"));
            SearchOptions options;
            options.date = SearchOptions::DateFilter::custom;
            options.dateFrom = c.from;
            options.dateTo = c.to;
            options.matchContents = contents;
            const QList<SearchRun::Update> received = searched(root, contents ? QStringLiteral("zebra") : QStringLiteral("log"), options);
            ASSERT_FALSE(received.isEmpty());
            // Makes sure that each half of the loop really went the way it is meant to test.
            EXPECT_EQ(received.last().route, contents ? SearchRoute::indexThenSpotlight : SearchRoute::index);
            QStringList expected = c.found;
            // names() returns a sorted list, and some rows are not: "log-eve" is put first there
            // but sorts after "log-end".
            expected.sort();
            EXPECT_EQ(names(received.last().items), expected);
        }
    }
}

// Another program makes, renames and deletes files in a walked folder while its results are
// shown: the results follow, and never show a list half done.
TEST(SearchRunWalk, AFollowedWalkTakesWhatAnotherProgramChanges)
{
    test::TempTree tree;
    tree.file(QStringLiteral("zebra-1.txt"), "x");
    tree.file(QStringLiteral("deep/er/zebra-deep.txt"), "x");
    // Never matches "zebra", so it must not show up in any result.
    tree.file(QStringLiteral("other.txt"), "x");
    // Followed folders are compared by URL below, so the root has to be spelled with its symlinks
    // resolved.
    const QString root = platform::resolvingSymlinks(tree.path());

    QList<SearchRun::Update> received;
    std::shared_ptr<SearchRun> search = recordingRun(received);
    search->text = QStringLiteral("zebra");
    search->scope = platform::fileUrl(root);
    search->query = SearchRun::makeQuery(search->text, search->options);
    search->memory = std::make_shared<SearchWalkMemory>();
    // Set before start(). With this the run does not end at its finished update: it watches
    // folders and delivers again when they change.
    search->followsChanges = true;
    search->start();
    ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty() && received.last().isFinished; }, 30000));
    EXPECT_EQ(names(received.last().items), (QStringList{"zebra-1.txt", "zebra-deep.txt"}));
    // The folder "deep" holds no result itself but lies on the way to one. The check is
    // contains(), so watching further folders would not fail it.
    const QSet<QUrl> watched{platform::fileUrl(root), platform::fileUrl(root + QStringLiteral("/deep")),
                             platform::fileUrl(root + QStringLiteral("/deep/er"))};
    // Changes are made only once the folders are watched, as one made sooner could go unnoticed
    // and leave a step waiting in vain.
    ASSERT_TRUE(test::waitUntil([&] { return search->followedFolders().contains(watched); }, 20000))
        << "the scope, its results' folders and the walked ones are watched";
    // Updates before this index belong to the first run and may be unfinished. Those from here on
    // are checked after the steps.
    const qsizetype settled = received.size();

    struct Step {
        const char *name;
        const char *script;
        QStringList found;
    };
    // The steps build on each other, so their order counts. From 1 and deep, they add 2, add 3,
    // turn 1 into "one", lose 2 to "horse" and delete deep, which leaves 3 and "one".
    const Step steps[] = {
        {"a file made beside a result", R"(echo z > "$1/zebra-2.txt")", {"zebra-1.txt", "zebra-2.txt", "zebra-deep.txt"}},
        {"a file made deep down", R"(echo z > "$1/deep/er/zebra-3.txt")", {"zebra-1.txt", "zebra-2.txt", "zebra-3.txt", "zebra-deep.txt"}},
        {"a result renamed", R"(mv "$1/zebra-1.txt" "$1/zebra-one.txt")", {"zebra-2.txt", "zebra-3.txt", "zebra-deep.txt", "zebra-one.txt"}},
        {"a result renamed away from the text", R"(mv "$1/zebra-2.txt" "$1/horse.txt")", {"zebra-3.txt", "zebra-deep.txt", "zebra-one.txt"}},
        {"a result deleted", R"(rm "$1/deep/er/zebra-deep.txt")", {"zebra-3.txt", "zebra-one.txt"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // The "sh" after the script becomes $0, which makes the root $1. The scripts quote it, so
        // a path with spaces works.
        const test::ProcessResult changed =
            test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromUtf8(step.script), QStringLiteral("sh"), root});
        ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
        // Only the newest update has to match. One change may bring several updates, and the wait
        // passes over those in between.
        ASSERT_TRUE(test::waitUntil([&] { return names(received.last().items) == step.found; }, 20000))
            << "shown: " << names(received.last().items).join(u' ').toStdString();
    }
    for (qsizetype i = settled; i < received.size(); ++i)
        EXPECT_TRUE(received[i].isFinished) << "update " << i << " shows a run half done";
    // Each step waits for its result before the next begins, so two changes cannot share one run.
    // Five steps need at least five runs; more are allowed.
    EXPECT_GE(search->followedRuns(), int(std::size(steps))) << "one run at least for each change";
    search->cancel();
    // Checked without turning the event loop, so cancel() itself has to let go of the folders.
    EXPECT_TRUE(search->followedFolders().isEmpty()) << "a cancelled run watches nothing more";
    // Work still on a pool ends before the temporary folder is removed.
    test::drainPools();
}

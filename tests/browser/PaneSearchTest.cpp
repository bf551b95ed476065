// A pane's search: the live search after typing, where it runs and what it covers, runs and the
// order their updates reach the views, paging, Best Match, the Activity page's switch, saved
// searches, and how navigation and reload end or repeat a search.

#include "SearchTestSupport.h"

#include "diskspace/DiskSpaceService.h"
#include "model/mail/MailAttachmentsService.h"
#include "search/SearchWalkMemory.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/SmartFolder.h"
#include "sidebar/StartPage.h"

#include <QtTest/QSignalSpy>

using namespace wf;
using namespace wf::test;

namespace {

// Neither address is a local path, yet they behave differently below: typing starts a search on
// the server but not on the device.
const QUrl kServer(QStringLiteral("sftp://host/home/ann"));
const QUrl kDevice(QStringLiteral("wrenfold-device://phone-1/DCIM"));

QUrl activityPage()
{
    return local(QStringLiteral("/__wrenfold__/Activity"));
}

} // namespace

// Runs started by a pane are collected in runs and stay unanswered until a test delivers an
// update. That lets a test look at the pane between the start of a search and its first result.
class PaneSearch : public SearchTest
{
};

// Typing starts one search after the last keystroke; how soon depends on what the first search
// has to walk. Timers never fire early, so "slow" (300 ms) is checked as "nothing yet at 150 ms"
// and "fast" (30 ms) as "started within 250 ms".
TEST_F(PaneSearch, LiveSearchStartsOneRunAfterTheLastKeystroke)
{
    // With none, typing starts no run at all, however long the test waits.
    enum class Speed { fast, slow, none };
    // The location is a function because the share rows need a path inside the temporary tree. The
    // prepare step runs before the first keystroke, since the delay is chosen from what the pane
    // remembers and has set by then.
    struct Case {
        const char *name;
        std::function<QUrl(const TempTree &)> location;
        std::function<void(SearchPane &)> prepare;
        QStringList keystrokes;
        Speed speed;
        QStringList expectedRuns;
    };
    const auto folder = [](const TempTree &) { return local(QStringLiteral("/data/reports")); };
    const auto nothing = [](SearchPane &) {};
    // A server or share is slow until its walk is remembered, and matching contents makes a server
    // slow even then. Typing "r", "re", "rep" must leave the single run "rep". The rows with none
    // expect an empty list, because those pages filter themselves or cannot be searched by typing.
    const Case cases[] = {
        {"three quick keystrokes in a folder", folder, nothing, {"r", "re", "rep"}, Speed::fast, {"rep"}},
        {"a server folder searched the first time", [](const TempTree &) { return kServer; }, nothing, {"a", "ab"}, Speed::slow, {"ab"}},
        {"a server folder with a remembered walk", [](const TempTree &) { return kServer; },
         [](SearchPane &p) { p.searchMemory().server = SearchWalkMemory::Server{}; }, {"ab"}, Speed::fast, {"ab"}},
        {"a remembered server walk, contents matched", [](const TempTree &) { return kServer; },
         [](SearchPane &p) {
             p.searchMemory().server = SearchWalkMemory::Server{};
             SearchOptions options;
             options.matchContents = true;
             p.setSearchOptions(options);
         },
         {"ab"}, Speed::slow, {"ab"}},
        {"a network share without a local walk", [](const TempTree &t) { return local(t(QStringLiteral("share/docs"))); }, nothing,
         {"q"}, Speed::slow, {"q"}},
        {"a network share with a local walk", [](const TempTree &t) { return local(t(QStringLiteral("share/docs"))); },
         [](SearchPane &p) { p.searchMemory().local = SearchWalkMemory::Local{}; }, {"q"}, Speed::fast, {"q"}},
        {"the Activity page searching files", [](const TempTree &) { return activityPage(); },
         [](SearchPane &p) { p.writeSearchesPage(false); }, {"log"}, Speed::fast, {"log"}},
        {"the Activity page filtering itself", [](const TempTree &) { return activityPage(); }, nothing, {"log"}, Speed::none, {}},
        {"Recents", [](const TempTree &) { return RecentsCache::pageURL(); }, nothing, {"x"}, Speed::none, {}},
        {"Free Up Space", [](const TempTree &) { return DiskSpaceService::pageURL(); }, nothing, {"x"}, Speed::none, {}},
        {"Mail Attachments", [](const TempTree &) { return local(QLatin1String(MailAttachmentsService::kPagePath)); }, nothing, {"x"},
         Speed::none, {}},
        {"a device folder", [](const TempTree &) { return kDevice; }, nothing, {"x"}, Speed::none, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture and collects the runs of every pane, so each row starts
        // with an empty one.
        runs.clear();
        SearchPane pane(c.location(tree));
        c.prepare(pane);
        for (const QString &text : c.keystrokes) {
            pane.setSearchQuery(text);
            // Lets queued work run between two keystrokes, so a search started too early, say on
            // "r", would show up among the runs.
            QCoreApplication::processEvents();
        }
        if (c.speed == Speed::fast) {
            // The limit of 250 ms is shorter than the slow delay of 300 ms, so a slow start cannot
            // pass for a fast one.
            EXPECT_TRUE(waitUntil([&] { return !runs.isEmpty(); }, 250)) << "no run soon after the short delay";
        } else {
            settle(150);
            EXPECT_TRUE(runs.isEmpty()) << "started before the slow delay";
        }
        // The result of this wait is not checked here: if no run came, the comparison with
        // expectedRuns fails.
        if (c.speed == Speed::slow)
            waitUntil([&] { return !runs.isEmpty(); }, 2000);
        // For none this adds to the 150 ms above and makes 450 ms in all, longer than the slow
        // delay of 300 ms. In the other rows 50 ms is enough for an unwanted second run after the
        // short delay to appear.
        settle(c.speed == Speed::none ? 300 : 50);
        EXPECT_EQ(runTexts(), c.expectedRuns);
    }
}

TEST_F(PaneSearch, WhereLiveSearchRunsAndWhatASearchCovers)
{
    // Two separate questions are asked of each place: whether typing starts a search there, and
    // whether a search covers the whole computer instead of the folder. Free Up Space answers no
    // and yes, an ordinary folder yes and no.
    struct Case {
        const char *name;
        QUrl location;
        bool filesOnActivityPage;
        bool wholeMacOption;
        bool allowsLiveSearch;
        bool searchesWholeMac;
    };
    const QUrl folder = local(QStringLiteral("/data/reports"));
    // The whole-computer option changes the answer for a local folder but not for a server. The
    // last row checks that a page is recognized even when its URL is not spelled exactly like the
    // usual one.
    const Case cases[] = {
        {"Home", StartPage::pageURL(), false, false, true, true},
        {"Free Up Space", DiskSpaceService::pageURL(), false, false, false, true},
        {"Activity filtering its entries", activityPage(), false, false, false, false},
        {"Activity searching files", activityPage(), true, false, true, true},
        {"a server folder", kServer, false, false, true, false},
        {"a server folder with the whole-computer option", kServer, false, true, true, false},
        {"a device folder", kDevice, false, false, false, false},
        {"Recents", RecentsCache::pageURL(), false, false, false, false},
        {"Mail Attachments", local(QLatin1String(MailAttachmentsService::kPagePath)), false, false, false, false},
        {"an ordinary folder", folder, false, false, true, false},
        {"an ordinary folder with the whole-computer option", folder, false, true, true, true},
        {"a page written with a trailing slash", local(QStringLiteral("/__wrenfold__/Home/")), false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchPane pane(c.location);
        // The Activity page filters its own entries until told otherwise, so the switch has to be
        // set before the two questions are asked.
        if (c.filesOnActivityPage)
            pane.writeSearchesPage(false);
        SearchOptions options;
        options.searchesWholeMac = c.wholeMacOption;
        pane.setSearchOptions(options);
        EXPECT_EQ(pane.allowsLiveSearch(), c.allowsLiveSearch);
        EXPECT_EQ(pane.searchesWholeMac(), c.searchesWholeMac);
    }
    EXPECT_TRUE(runs.isEmpty()) << "options without criteria and no text start nothing";
}

TEST_F(PaneSearch, ReturnSearchesWhereTypingDoesNot)
{
    SearchPane freeUp(DiskSpaceService::pageURL());
    freeUp.setSearchQuery(QStringLiteral("  movie  "));
    // An explicit search goes ahead even though allowsLiveSearch is false for this page; that
    // answer limits typing alone.
    freeUp.runSearch();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0]->text, QStringLiteral("movie")) << "trimmed";
    EXPECT_EQ(runs[0]->scope, std::nullopt) << "the whole computer";

    SearchPane mail(local(QLatin1String(MailAttachmentsService::kPagePath)));
    mail.setSearchQuery(QStringLiteral("invoice"));
    mail.runSearch();
    // The one run counted here is still that of Free Up Space. On Mail Attachments even an
    // explicit search starts nothing.
    EXPECT_EQ(runs.size(), 1) << "Mail Attachments only filters its own page";
}

TEST_F(PaneSearch, ClearingTheFieldEndsOrNarrowsTheSearch)
{
    // Results shown, no criteria: search mode ends and the filters panel stays as it was.
    {
        SearchPane pane(local(QStringLiteral("/data")));
        pane.setSearchQuery(QStringLiteral("rep"));
        ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }, 2000));
        // Search mode begins with the first update. Without this delivery the pane would still
        // show its folder, and there would be no results to leave.
        deliver(searchUpdate({foundItem(QStringLiteral("/data/report.txt"))}));
        ASSERT_TRUE(pane.isSearching());
        pane.setShowSearchOptions(true);
        // Counted just before the text is cleared, so the difference below is the listing caused
        // by leaving the search.
        const int loads = pane.loads;
        pane.setSearchQuery(QString());
        // Runs what clearing the text has queued, before the pane and its count of loads are
        // looked at.
        runQueuedCalls();
        settle(20);
        EXPECT_FALSE(pane.isSearching());
        EXPECT_TRUE(pane.showSearchOptions());
        EXPECT_EQ(pane.loads, loads + 1) << "the folder is listed again";
        EXPECT_TRUE(liveRuns().isEmpty());
    }
    // With a kind filter the search runs again with the filter alone and search mode stays.
    runs.clear();
    {
        SearchPane pane(local(QStringLiteral("/data")));
        pane.setSearchQuery(QStringLiteral("rep"));
        ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }, 2000));
        deliver(searchUpdate({foundItem(QStringLiteral("/data/report.txt"))}));
        SearchOptions images;
        images.kinds = {SearchOptions::Kind::images};
        pane.setSearchOptions(images);
        // A change of filters does not wait for the typing delay: the second run is there as soon
        // as setSearchOptions returns, with the same text and the new kind.
        ASSERT_EQ(runTexts(), (QStringList{"rep", "rep"})) << "a change of filters re-runs";
        pane.setSearchQuery(QString());
        settle(20);
        ASSERT_EQ(runs.size(), 3);
        // An empty text is still a search as long as a filter is set, so the third run looks for
        // images of any name.
        EXPECT_EQ(runs[2]->text, QString());
        EXPECT_EQ(runs[2]->options.kinds, images.kinds);
        // The runs for "rep" are cancelled, with and without the filter, and one live run is left
        // to deliver.
        EXPECT_EQ(liveRuns(), QList{runs[2]});
        EXPECT_TRUE(pane.isSearching());
    }
}

TEST_F(PaneSearch, ClearingThePendingSearchCancelsIt)
{
    SearchPane pane(local(QStringLiteral("/data")));
    pane.setSearchQuery(QStringLiteral("rep"));
    ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }, 2000));
    EXPECT_TRUE(pane.searchIsWorking());
    EXPECT_TRUE(pane.isLoading());
    EXPECT_FALSE(pane.isSearching()) << "the folder stays until the first update";
    // The pane lets go of its run when the text is cleared. This pointer keeps the run alive, so
    // that it can be asked about its flag and made to deliver late.
    const std::shared_ptr<SearchRun> pending = runs[0];

    pane.setSearchQuery(QString());
    settle(20);
    // The flag tells the run to stop. The checks after it show that the pane has also forgotten
    // the run and no longer counts as busy.
    EXPECT_TRUE(pending->cancelFlag->isSet());
    EXPECT_EQ(pane.searchRun(), nullptr);
    EXPECT_EQ(pane.searchedText(), QString());
    EXPECT_FALSE(pane.searchIsWorking());
    EXPECT_FALSE(pane.isLoading());

    // Plays a search whose result was ready just as the field was cleared. It must not bring back
    // search mode or fill the list.
    pending->deliverLater(searchUpdate({foundItem(QStringLiteral("/data/report.txt"))}));
    runQueuedCalls();
    EXPECT_FALSE(pane.isSearching()) << "a cancelled run delivers nothing";
    EXPECT_TRUE(pane.items().isEmpty());
}

TEST_F(PaneSearch, RetypedTextSearchesAgainWhileBlanksResetsAndEqualWritesDoNot)
{
    SearchPane pane(local(QStringLiteral("/data")));
    pane.setSearchQuery(QStringLiteral("rep"));
    ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }, 2000));
    // The blank at the end changes the query but not the trimmed text. The 100 ms waited are well
    // past the short delay of 30 ms.
    pane.setSearchQuery(QStringLiteral("rep "));
    settle(100);
    EXPECT_EQ(runs.size(), 1) << "the same trimmed text is already searched";

    pane.setSearchOptions(pane.searchOptions());
    EXPECT_EQ(runs.size(), 1) << "equal options do not re-run";

    const int loads = pane.loads;
    // The run has delivered nothing yet, so the pane is not in search mode. The query keeps its
    // blank, which shows that the call did not clear it.
    pane.endSearch(false);
    EXPECT_EQ(pane.loads, loads) << "endSearch outside search mode does nothing";
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("rep "));

    // Typed over again, quicker than the delay: the person asks again, and the disk may have
    // changed since.
    pane.setSearchQuery(QStringLiteral("re"));
    // "re" is replaced before its delay is over and gets no run of its own. The text is then the
    // one already searched, yet a second run must start: comparing with the last searched text is
    // not enough once the text has changed in between.
    pane.setSearchQuery(QStringLiteral("rep"));
    ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; }, 2000));
    EXPECT_EQ(runTexts(), (QStringList{"rep", "rep"}));
    EXPECT_TRUE(runs[0]->cancelFlag->isSet());

    SearchOptions images;
    images.kinds = {SearchOptions::Kind::images};
    // Starts the third run and leaves a filter set. That makes the reset below a real test,
    // because an empty text with a filter would otherwise count as a search of its own.
    pane.setSearchOptions(images);
    ASSERT_EQ(runs.size(), 3);
    pane.setShowSearchOptions(true);
    // Navigation clears text, filters and the filters panel together. Clearing them one by one
    // must not start a search from a state half way through.
    pane.navigate(local(QStringLiteral("/elsewhere")));
    settle(50);
    EXPECT_EQ(runs.size(), 3) << "a reset never starts a search";
    EXPECT_TRUE(liveRuns().isEmpty());
    EXPECT_EQ(pane.searchOptions(), SearchOptions());
    EXPECT_FALSE(pane.showSearchOptions());
}

TEST_F(PaneSearch, UpdatesReachTheViewsInOrder)
{
    SearchPane pane(local(QStringLiteral("/data")));
    pane.load();
    // A copy of the handle, taken while the pane still has the load. It follows the same task, so
    // its cancellation can be checked after the pane has moved on.
    const PaneTask folderLoad = *pane.loadTask();
    runQueuedCalls();
    // This file is not among the results, so the first update has to drop it and the selection
    // signal has a reason to fire.
    pane.setSelection({local(QStringLiteral("/data/old.txt"))});
    pane.setSearchQuery(QStringLiteral("rep"));
    // The search starts before the signals are connected, so the recorded order holds the changes
    // made by the update and not those of the start.
    pane.runSearch();
    ASSERT_EQ(runs.size(), 1);
    // A fresh search asks for the best matches first and for one page of 500. It also gets the
    // memory of the pane itself, which is how a later search can reuse a walk.
    EXPECT_EQ(runs[0]->order, IndexSearch::Order::bestMatch);
    EXPECT_EQ(runs[0]->pageSize, 500);
    EXPECT_EQ(runs[0]->limit, 500);
    EXPECT_EQ(runs[0]->memory, pane.sharedSearchMemory());
    EXPECT_EQ(runs[0]->scope, local(QStringLiteral("/data")));

    QStringList order;
    // Seventeen signals are watched and fourteen expected. The other three, loadError,
    // itemsRevision and isLoadingMore, must stay silent during this update.
    const std::pair<const char *, void (BrowserState::*)()> observed[] = {
        {"isSearching", &BrowserState::isSearchingChanged},
        {"loadError", &BrowserState::loadErrorChanged},
        {"selection", &BrowserState::selectionChanged},
        {"searchScopeURL", &BrowserState::searchScopeURLChanged},
        {"itemsRevision", &BrowserState::itemsRevisionChanged},
        {"items", &BrowserState::itemsChanged},
        {"availableFilters", &BrowserState::availableFiltersChanged},
        {"latestModifiedDate", &BrowserState::latestModifiedDateChanged},
        {"searchResultsAreRanked", &BrowserState::searchResultsAreRankedChanged},
        {"searchIsRanked", &BrowserState::searchIsRankedChanged},
        {"searchHasMore", &BrowserState::searchHasMoreChanged},
        {"searchIsWorking", &BrowserState::searchIsWorkingChanged},
        {"searchIsPartial", &BrowserState::searchIsPartialChanged},
        {"searchTotal", &BrowserState::searchTotalChanged},
        {"searchRoute", &BrowserState::searchRouteChanged},
        {"isLoadingMore", &BrowserState::isLoadingMoreChanged},
        {"isLoading", &BrowserState::isLoadingChanged},
    };
    for (const auto &[name, signal] : observed)
        QObject::connect(&pane, signal, &pane, [&order, name] { order << QLatin1String(name); });

    const int revision = pane.itemsRevision();
    FileItem photo = foundItem(QStringLiteral("/data/report.png"));
    photo.utType = QStringLiteral("image/png");
    photo.modifiedDate = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    // The update is finished and yet reports more: the run is done with this page, while the total
    // of 1200 set below is far above the two items delivered.
    SearchRun::Update update = searchUpdate({photo, foundItem(QStringLiteral("/data/reports"), {}, true)}, true, true);
    update.total = 1200;
    update.isPartial = true;
    update.route = SearchRoute::indexThenSpotlight;
    deliver(update);

    // Views rely on this order. One that reacts to items already finds search mode, selection and
    // scope up to date, and isLoading comes last, so whoever waits for it sees all the rest in
    // place.
    EXPECT_EQ(order, (QStringList{"isSearching", "selection", "searchScopeURL", "items", "availableFilters", "latestModifiedDate",
                                  "searchResultsAreRanked", "searchIsRanked", "searchHasMore", "searchIsWorking", "searchIsPartial",
                                  "searchTotal", "searchRoute", "isLoading"}));
    EXPECT_EQ(pane.itemsRevision(), revision + 1) << "moved on without a notice of its own";
    EXPECT_TRUE(folderLoad.isCancelled()) << "the first update cancels the folder load";
    // The directory brings in the folders filter and image/png the images filter. No other kind is
    // offered, since no result belongs to it.
    EXPECT_EQ(pane.availableFilters(), (QList<KindFilter>{KindFilter::all, KindFilter::folders, KindFilter::images}));
    EXPECT_EQ(pane.latestModifiedDate(), photo.modifiedDate);
    EXPECT_EQ(pane.searchTotal(), 1200);
    EXPECT_EQ(pane.searchRoute(), SearchRoute::indexThenSpotlight);
    EXPECT_EQ(pane.searchScopeURL(), local(QStringLiteral("/data")));
    EXPECT_EQ(pane.searchScopeLabel(), QStringLiteral("data"));
}

TEST_F(PaneSearch, LaterUpdatesKeepTheSelectionThatIsStillFound)
{
    SearchPane pane(local(QStringLiteral("/data")));
    pane.setSearchQuery(QStringLiteral("a"));
    pane.runSearch();
    const FileItem a = foundItem(QStringLiteral("/data/a")), b = foundItem(QStringLiteral("/data/b")), c = foundItem(QStringLiteral("/data/c"));
    // The second argument leaves the run unfinished, so further updates can follow.
    deliver(searchUpdate({a, b}, false));
    pane.setSelection({a.url, b.url});
    // Created after the selection is made, so it counts only what the updates do to it.
    QSignalSpy selection(&pane, &BrowserState::selectionChanged);

    deliver(searchUpdate({a, b, c}, false));
    EXPECT_EQ(selection.count(), 0) << "every selected item is still found";
    // b is no longer found and is the one entry to leave, with a single signal. That a now stands
    // behind c does not matter, because the selection goes by URL. This update is also the
    // finished one, which ends the working and loading states.
    deliver(searchUpdate({c, a}));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{a.url});
    EXPECT_EQ(selection.count(), 1);
    EXPECT_FALSE(pane.searchIsWorking());
    EXPECT_FALSE(pane.isLoading());
}

TEST_F(PaneSearch, PagingAsksOnceAtATime)
{
    SearchPane pane(local(QStringLiteral("/data")));
    pane.setSearchQuery(QStringLiteral("a"));
    pane.runSearch();
    // The run is under way but has delivered nothing, so there is no first page to extend and the
    // call must not start anything.
    pane.loadMoreSearchResults();
    EXPECT_EQ(starts.size(), 1) << "nothing to page before search mode";

    deliver(searchUpdate({foundItem(QStringLiteral("/data/a"))}, true, true));
    pane.loadMoreSearchResults();
    EXPECT_TRUE(pane.isLoadingMore());
    // Paging starts the same run again instead of making a new one. That is why starts grows to 2
    // while the limit is read from runs[0]: it rises by one page, from 500 to 1000.
    EXPECT_EQ(starts.size(), 2);
    EXPECT_EQ(runs[0]->limit, 1000);
    pane.loadMoreSearchResults();
    EXPECT_EQ(starts.size(), 2) << "a page is already being loaded";

    // The answer holds the list from its beginning and replaces the old one: a and b give two
    // items, not three. It no longer reports more, which is what stops the next call.
    deliver(searchUpdate({foundItem(QStringLiteral("/data/a")), foundItem(QStringLiteral("/data/b"))}));
    EXPECT_FALSE(pane.isLoadingMore());
    EXPECT_EQ(pane.items().size(), 2);
    pane.loadMoreSearchResults();
    EXPECT_EQ(starts.size(), 2) << "the run reports no more";
}

TEST_F(PaneSearch, BestMatchComesBackOnlyWhenChosen)
{
    SearchPane pane(local(QStringLiteral("/data")));
    pane.setSearchQuery(QStringLiteral("a"));
    pane.runSearch();
    // Left unfinished, so a later update of the same run can meet the sort chosen in between.
    deliver(searchUpdate({foundItem(QStringLiteral("/data/a"))}, false));
    EXPECT_TRUE(pane.searchIsRanked());

    pane.chooseSort(SortKey::modified);
    EXPECT_FALSE(pane.searchIsRanked());
    // Two things are told apart from here on: searchResultsAreRanked says that the run delivered a
    // best-match order, searchIsRanked that the pane is showing it. Choosing another sort turns
    // off the second and leaves the first.
    deliver(searchUpdate({foundItem(QStringLiteral("/data/a")), foundItem(QStringLiteral("/data/b"))}));
    EXPECT_TRUE(pane.searchResultsAreRanked());
    EXPECT_FALSE(pane.searchIsRanked()) << "the chosen sort holds across updates";

    // Takes effect at once, without another update from the run.
    pane.sortByBestMatch();
    EXPECT_TRUE(pane.searchIsRanked());
}

TEST_F(PaneSearch, TheActivityPageSwitchesBetweenFilteringAndSearchingFiles)
{
    SearchPane pane(activityPage());
    pane.setSearchQuery(QStringLiteral("report"));
    // Twice the short delay of 30 ms, so a search started by typing would have begun.
    settle(60);
    EXPECT_TRUE(runs.isEmpty()) << "typing filters the page";

    // The switch searches for the text already in the field, without another keystroke.
    pane.setSearchesPage(false);
    EXPECT_FALSE(pane.searchesPage());
    EXPECT_TRUE(pane.searchOptions().searchesWholeMac);
    ASSERT_FALSE(liveRuns().isEmpty());
    // Cancelled runs do not count as live. However many runs the switch begins, exactly one may be
    // left.
    EXPECT_EQ(liveRuns().size(), 1);
    EXPECT_EQ(liveRuns()[0]->text, QStringLiteral("report"));
    EXPECT_EQ(liveRuns()[0]->scope, std::nullopt) << "files are searched on the whole computer";

    // Back to filtering while the file search is still pending: it is dropped, not repeated.
    const qsizetype started = runs.size();
    pane.setSearchesPage(true);
    settle(60);
    EXPECT_EQ(runs.size(), started);
    EXPECT_TRUE(liveRuns().isEmpty());
    EXPECT_TRUE(pane.searchesPage());
    // Going back to filtering also takes away the whole-computer option that the switch had set.
    EXPECT_EQ(pane.searchOptions(), SearchOptions());
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("report")) << "the page filters by the text it kept";
    EXPECT_FALSE(pane.isSearching());

    // And from shown results.
    pane.setSearchesPage(false);
    // With this delivery the file search is no longer just pending, so switching back has to end
    // search mode as well as the run.
    deliver(searchUpdate({foundItem(QStringLiteral("/home/report.pdf"))}));
    ASSERT_TRUE(pane.isSearching());
    pane.setSearchesPage(true);
    settle(60);
    EXPECT_FALSE(pane.isSearching());
    EXPECT_TRUE(liveRuns().isEmpty());
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("report"));

    SearchPane folder(local(QStringLiteral("/data")));
    // Outside the Activity page the call is ignored and searchesPage keeps its initial value,
    // true.
    folder.setSearchesPage(false);
    EXPECT_TRUE(folder.searchesPage()) << "only the Activity page has the switch";
}

TEST_F(PaneSearch, ASavedSearchOpensAsOneRun)
{
    SearchPane pane(local(QStringLiteral("/data")));
    SmartFolder saved;
    saved.query = QStringLiteral("invoice");
    saved.options.kinds = {SearchOptions::Kind::documents};
    saved.options.size = SearchOptions::SizeFilter::medium;
    // The scope is a real folder in the temporary tree and differs from the place the pane shows,
    // so opening the search also has to navigate.
    saved.scopePath = tree.dir(QStringLiteral("accounts"));

    // Opening changes location, text and filters, and each of these can reset or start a search on
    // its own. Together they must leave one live run that has all three.
    pane.openSmartFolder(saved);
    // Longer than the short delay, so a search still waiting because of the changed text would
    // have started by now and replaced the run.
    settle(100);
    EXPECT_EQ(pane.currentURL(), local(*saved.scopePath));
    // The earlier folder is entered once, so a single step back leaves the saved search.
    EXPECT_EQ(pane.backStack(), QList{local(QStringLiteral("/data"))});
    EXPECT_EQ(pane.searchQuery(), saved.query);
    EXPECT_EQ(pane.searchOptions(), saved.options);
    const QList<std::shared_ptr<SearchRun>> live = liveRuns();
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live[0]->text, saved.query);
    EXPECT_EQ(live[0]->options, saved.options);
    EXPECT_EQ(live[0]->scope, local(*saved.scopePath));
    EXPECT_EQ(runs.last(), live[0]) << "no later run replaced it";

    SmartFolder unscoped;
    unscoped.query = QStringLiteral("x");
    // Without a scope path the search falls back to the home folder, not to the whole computer.
    EXPECT_EQ(unscoped.scopeURL(), local(QDir::homePath()));
}

TEST_F(PaneSearch, ReloadRepeatsTheSearchAndBackEndsIt)
{
    SearchPane pane(local(QStringLiteral("/data/sub")));
    // Gives goBack a place to return to.
    pane.navigate(local(QStringLiteral("/data/sub/deeper")));
    pane.setSearchQuery(QStringLiteral("rep"));
    pane.runSearch();
    deliver(searchUpdate({foundItem(QStringLiteral("/data/sub/deeper/rep"))}));
    // An empty remembered walk is enough to see whether reload throws it away. If it were kept,
    // the repeated search could answer from it and miss what has changed on disk.
    pane.searchMemory().local = SearchWalkMemory::Local{};
    // Read after navigate, so that a load made by the navigation is not mistaken for one made by
    // the reload.
    const int loads = pane.loads;

    pane.reload();
    EXPECT_EQ(runTexts(), (QStringList{"rep", "rep"}));
    // The repeated run replaces the first, so an update of the old one can no longer reach the
    // list.
    EXPECT_EQ(liveRuns(), QList{runs.last()});
    EXPECT_FALSE(pane.searchMemory().local) << "a reload walks again";
    EXPECT_EQ(pane.loads, loads) << "search results are searched again, not listed";

    // One step leads from deeper to sub, so the search was not an entry of its own in the history.
    // Leaving the folder ends the search with it.
    pane.goBack();
    EXPECT_FALSE(pane.isSearching());
    EXPECT_TRUE(liveRuns().isEmpty());
    EXPECT_EQ(pane.currentURL(), local(QStringLiteral("/data/sub")));
}

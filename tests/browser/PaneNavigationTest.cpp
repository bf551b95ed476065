// navigate, reload, load and canGoUp of a pane, with recorders for the visit stores.

#include "PaneTestSupport.h"

#include "browser/TypedPathRecorder.h"
#include "model/mail/MailAttachmentsService.h"
#include "search/SearchUsage.h"
#include "search/SearchWalkMemory.h"
#include "model/RecentFolders.h"

#include <QtTest/QSignalSpy>

using namespace wf;
using namespace wf::test;

namespace {

// Collects the typed-path visits in arrival order instead of storing them. Tests compare the whole
// list, so a path recorded twice shows up as well as a missing one.
class TypedPaths : public TypedPathRecorder
{
public:
    void recordTypedPath(const QString &path) override { paths.append(path); }
    QStringList paths;
};

QUrl sftp(const QString &path)
{
    return QUrl(QStringLiteral("sftp://me@host") + path);
}

// Virtual pages are addressed as local paths below one reserved folder, so page("Recents") is the
// local URL of /__wrenfold__/Recents. The name is read as Latin-1.
QUrl page(const char *name)
{
    return local(QStringLiteral("/__wrenfold__/") + QLatin1String(name));
}

} // namespace

// Adds the visit stores to the pane fixture. GoogleTest builds a new fixture object for each test,
// so the typed paths start empty, while the use counts have to be cleared by hand in SetUp().
class PaneNavigation : public PaneTest
{
protected:
    void SetUp() override
    {
        // The base goes first because forgetUses() works on the inherited defaults.
        PaneTest::SetUp();
        TypedPathRecorder::setShared(&typed);
        forgetUses();
    }
    void TearDown() override
    {
        // The shared recorder is a plain pointer to a member of this fixture. It has to be
        // withdrawn here, or it would dangle once the fixture is destroyed after the test.
        TypedPathRecorder::setShared(nullptr);
        PaneTest::TearDown();
    }

    /// The uses counted in the search ranking's table.
    int recordedUses()
    {
        int count = 0;
        // Adds up the counts rather than the entries, so one place used twice gives 2, just like
        // two places used once.
        for (const SearchUsage::Entry &entry : SearchUsage::table(defaults))
            count += entry.count;
        return count;
    }
    void forgetUses()
    {
        // Clears both the stored table and the cache kept over it. With the stored key alone
        // removed, the next read could still answer with the old counts.
        defaults.remove(QString::fromLatin1(SearchUsage::kDefaultsKey));
        SearchUsage::dropCacheForTesting();
    }

    QStringList recentFolders() const
    {
        // A missing dictionary reads as an empty one, so "never written" and "nothing recorded"
        // both give an empty list. QVariantMap keeps its keys sorted, so the result is in path
        // order and not in the order of the visits.
        return defaults.dictionaryValue(QLatin1String(kRecentFoldersKey)).value_or(QVariantMap()).keys();
    }

    TypedPaths typed;
};

// Each row is one call of navigate() on new panes, with the expected place, history, stores and
// loads. A companion row may end with the server pane moving instead of the companion, and the
// checks then follow the pane that moved.
TEST_F(PaneNavigation, EntryPointsFollowTheirRules)
{
    struct Expect {
        QUrl location;          ///< where the pane (or the companion's owner, when handed off) stands
        bool companionMoved;    ///< for companion cases: whether the companion itself moved
        // Size of the back stack on the pane that moved. Owner and companion both start at 0, so 1
        // means the old location was pushed.
        int backStack;
        QStringList typedPaths;
        QStringList recentFolders;
        int usages;
        // How often performLoad ran on the moved pane; 0 marks a navigation that was ignored
        // altogether.
        int loads;
    };
    struct Case {
        const char *name;
        QUrl start;
        bool companion; ///< the pane is the local side of a server pane at sftp://me@host/srv
        QUrl target;
        bool pushHistory;
        bool stayInPane;
        Expect expect;
    };
    const QUrl home = local(QStringLiteral("/home/anna"));
    // The first row's target differs from the start as text but names the same folder, so nothing
    // may happen. In the row that hands /etc to the server pane, pushHistory is false, yet the
    // owner still gains a history step and the visit is recorded. Staying above the own folder
    // with the same flag records nothing.
    const Case cases[] = {
        {"the current location, written differently", home, false, QUrl(QStringLiteral("file:///home/anna/./")), true, false,
         {home, false, 0, {}, {}, 0, 0}},
        {"a folder, recording history and the visit", home, false, local(QStringLiteral("/home/anna/Work")), true, false,
         {local(QStringLiteral("/home/anna/Work")), false, 1, {QStringLiteral("/home/anna/Work")}, {QStringLiteral("/home/anna/Work")}, 1, 1}},
        {"a virtual page is neither a typed path nor a recent folder", home, false, page("Recents"), true, false,
         {page("Recents"), false, 1, {}, {}, 1, 1}},
        {"a server folder is no typed path, recent folder or use", home, false, sftp(QStringLiteral("/srv")), true, false,
         {sftp(QStringLiteral("/srv")), false, 1, {}, {}, 0, 1}},
        {"a temporary folder is not a recent folder", home, false, local(QStringLiteral("/tmp/x")), true, false,
         {local(QStringLiteral("/tmp/x")), false, 1, {QStringLiteral("/tmp/x")}, {}, 1, 1}},
        {"without history: no stacks, no visit stores, still a load", home, false, local(QStringLiteral("/etc")), false, false,
         {local(QStringLiteral("/etc")), false, 0, {}, {}, 0, 1}},
        {"a companion keeps a folder inside its own", home, true, local(QStringLiteral("/home/anna/Work")), true, false,
         {local(QStringLiteral("/home/anna/Work")), true, 1, {QStringLiteral("/home/anna/Work")}, {QStringLiteral("/home/anna/Work")}, 1, 1}},
        {"a companion keeps a folder above its own", home, true, local(QStringLiteral("/home")), false, false,
         {local(QStringLiteral("/home")), true, 0, {}, {}, 0, 1}},
        {"a companion hands an unrelated folder to its server pane, with history", home, true, local(QStringLiteral("/etc")), false, false,
         {local(QStringLiteral("/etc")), false, 1, {QStringLiteral("/etc")}, {QStringLiteral("/etc")}, 1, 1}},
        {"a companion hands a virtual page to its server pane", home, true, page("Home"), true, false,
         {page("Home"), false, 1, {}, {}, 1, 1}},
        {"a companion hands a server URL to its server pane", home, true, sftp(QStringLiteral("/srv/sub")), true, false,
         {sftp(QStringLiteral("/srv/sub")), false, 1, {}, {}, 0, 1}},
        {"a companion told to stay keeps any location", home, true, local(QStringLiteral("/etc")), true, true,
         {local(QStringLiteral("/etc")), true, 1, {QStringLiteral("/etc")}, {QStringLiteral("/etc")}, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The three stores outlive a row. /home/anna/Work is visited in two rows, so without this
        // reset the later row would also find the earlier visit.
        defaults.remove(QLatin1String(kRecentFoldersKey));
        forgetUses();
        typed.paths.clear();

        // Declared before the pane that is given its address, so it is destroyed after that pane.
        RecordingPane owner(sftp(QStringLiteral("/srv")));
        RecordingPane pane(c.start);
        if (c.companion)
            pane.setServerOwner(&owner);
        // Gives the reset something to clear. A selection that survives shows that navigate()
        // stopped early.
        pane.setSelection({local(QStringLiteral("/home/anna/a.txt"))});
        pane.navigate(c.target, c.pushHistory, c.stayInPane);
        // navigate() only queues the load, so performLoad can be counted after this call and not
        // before.
        runQueuedCalls();

        // Only a companion can hand a location over. From /home/anna, the target /etc selects the
        // owner for the checks below, while /home stays with the companion.
        const bool handedOff = c.companion && !c.expect.companionMoved;
        RecordingPane &moved = handedOff ? owner : pane;
        EXPECT_EQ(moved.currentURL(), c.expect.location);
        EXPECT_EQ(moved.backStack().size(), c.expect.backStack);
        EXPECT_EQ(moved.count(QStringLiteral("performLoad")), c.expect.loads);
        EXPECT_EQ(typed.paths, c.expect.typedPaths);
        EXPECT_EQ(recentFolders(), c.expect.recentFolders);
        EXPECT_EQ(recordedUses(), c.expect.usages);
        if (handedOff) {
            EXPECT_EQ(pane.currentURL(), c.start) << "the companion stays where it was";
            // No hook at all ran on the companion, so handing over happens before any of its own
            // state is touched.
            EXPECT_TRUE(pane.calls.isEmpty());
        }
        if (c.expect.loads == 0)
            EXPECT_EQ(pane.selection().size(), 1) << "nothing reset";
        else
            EXPECT_TRUE(moved.selection().isEmpty());
    }
}

// Puts the pane into a running search first, then checks what navigate() resets at once and what
// waits for the queue.
TEST_F(PaneNavigation, NavigatingResetsSelectionSearchAndFiltersInOrder)
{
    RecordingPane pane(local(QStringLiteral("/data")));
    pane.setSearchQuery(QStringLiteral("draft"));
    // Set to false so that the check for true further down proves a reset and not just an
    // untouched value.
    pane.writeSearchesPage(false);
    pane.setIsSearching(true);
    // The spies are attached after the setup, so the changes made above are not counted.
    QSignalSpy selectionSpy(&pane, &BrowserState::selectionChanged);
    QSignalSpy searchingSpy(&pane, &BrowserState::isSearchingChanged);

    pane.navigate(local(QStringLiteral("/data/sub")));
    EXPECT_EQ(selectionSpy.count(), 1) << "an empty selection is announced again";
    EXPECT_EQ(searchingSpy.count(), 1);
    EXPECT_EQ(pane.searchQuery(), QString());
    EXPECT_TRUE(pane.searchesPage());
    EXPECT_FALSE(pane.isSearching());
    EXPECT_TRUE(pane.awaitsFolderView());
    // One entry with false: the search was reset exactly once, without keeping its options.
    EXPECT_EQ(pane.resetKeepsOptions, QList<bool>{false});
    // The hooks run in the order of the steps, and the load task only starts later.
    EXPECT_EQ(pane.calls, (QStringList{QStringLiteral("rememberServerSpot"), QStringLiteral("resetSearchRun"),
                                       QStringLiteral("cancelLargeFilesProbe"), QStringLiteral("updateServerCompanion"),
                                       QStringLiteral("watchCurrentFolder")}));
    // The loading flag is already set although performLoad has not run yet, so there is no moment
    // where the pane looks finished with the old content.
    EXPECT_TRUE(pane.isLoading());
    runQueuedCalls();
    EXPECT_EQ(pane.calls.last(), QStringLiteral("performLoad"));
}

// Both filters are set in each row, whatever the start page is, so the target alone decides which
// one survives. The two pages differ: Activity keeps its filter on subpages such as
// Activity/home/anna, while the mail filter is dropped for Mail Attachments/x.
TEST_F(PaneNavigation, ActivityAndMailFiltersStayOnlyOnTheirPages)
{
    struct Case {
        const char *name;
        QUrl start;
        QUrl target;
        bool keepsActivityFilters;
        bool keepsMailFilter;
    };
    const QUrl activity = page("Activity");
    const QUrl mail = local(QLatin1String(MailAttachmentsService::kPagePath));
    const Case cases[] = {
        {"away from the Activity page", activity, local(QStringLiteral("/data")), false, false},
        {"within the Activity page", activity, local(QStringLiteral("/__wrenfold__/Activity/home/anna")), true, false},
        {"to the Mail Attachments page", local(QStringLiteral("/data")), mail, false, true},
        {"to a folder below the Mail Attachments page", mail, local(QStringLiteral("/__wrenfold__/Mail Attachments/x")), false, false},
    };
    for (const Case &c : cases) {
        RecordingPane pane(c.start);
        ActivityFilters filters;
        // One kind is enough to make the filters differ from the default ones, so a cleared set
        // compares unequal below.
        filters.kinds.insert(ActivityQuery::Kind::copied);
        pane.setActivityFilters(filters);
        const MailAttachmentFilter mailFilter{QStringLiteral("acct"), QStringLiteral("a@b.c")};
        pane.setMailFilter(mailFilter);
        pane.navigate(c.target);
        // Comparing two booleans lets one column state both outcomes: kept filters give true,
        // cleared ones false.
        EXPECT_EQ(pane.activityFilters() == filters, c.keepsActivityFilters) << c.name;
        EXPECT_EQ(pane.mailFilter() == mailFilter, c.keepsMailFilter) << c.name;
    }
}

// The listing sorts by size, descending, while the user's own sort waits in sortBeforeLargeFiles.
// Leaving puts that pair back and empties the slot, so it cannot be applied a second time.
TEST_F(PaneNavigation, LeavingTheLargeFilesListingGivesBackTheSort)
{
    RecordingPane pane(local(QStringLiteral("/data")));
    pane.setIsLargeFiles(true);
    pane.setSortKey(SortKey::size);
    pane.setSortAscending(false);
    // Differs from the current sort in both key and direction, so each half of the restore is
    // visible on its own.
    pane.setSortBeforeLargeFiles(std::pair{SortKey::modified, true});
    pane.navigate(local(QStringLiteral("/other")));
    EXPECT_FALSE(pane.isLargeFiles());
    EXPECT_EQ(pane.sortKey(), SortKey::modified);
    EXPECT_TRUE(pane.sortAscending());
    EXPECT_FALSE(pane.sortBeforeLargeFiles().has_value());

    // Without a saved sort the listing still ends and the sort stays.
    pane.setIsLargeFiles(true);
    // The saved sort was used up by the first navigation, so this one has nothing to restore;
    // modified is simply what was in effect.
    pane.navigate(local(QStringLiteral("/third")));
    EXPECT_FALSE(pane.isLargeFiles());
    EXPECT_EQ(pane.sortKey(), SortKey::modified);
}

// reload() picks one of three ways to refresh: list the folder, run the search again, or start the
// Large files listing again. Only the plain listing raises the refresh token, and none of them
// touches selection or history.
TEST_F(PaneNavigation, ReloadRerunsAShownSearchInsteadOfListing)
{
    struct Case {
        const char *name;
        bool searching;
        // The Large files row sets the searching flag too, so this flag has to win over the
        // ordinary search.
        bool largeFiles;
        QString expectedCall;
        int refreshTokens;
    };
    const Case cases[] = {
        {"no search", false, false, QStringLiteral("performLoad"), 1},
        {"a search", true, false, QStringLiteral("rerunSearch"), 0},
        {"the Large files listing", true, true, QStringLiteral("startLargeFilesListing"), 0},
    };
    for (const Case &c : cases) {
        RecordingPane pane(local(QStringLiteral("/data/photos")));
        pane.setIsSearching(c.searching);
        pane.setIsLargeFiles(c.largeFiles);
        // The scope is deliberately the parent of the shown folder, so that the two URLs passed to
        // the Large files listing can be told apart below.
        pane.setSearchScopeURL(local(QStringLiteral("/data")));
        // Remembered walks would let a repeated search answer from old results. They must be gone
        // after reloading a search, and must remain when a plain folder is reloaded.
        pane.searchMemory().local = SearchWalkMemory::Local{.root = QStringLiteral("/data"), .everything = false};
        pane.searchMemory().server = SearchWalkMemory::Server{};
        pane.setSelection({local(QStringLiteral("/data/photos/a.jpg"))});
        pane.reload();
        runQueuedCalls();
        EXPECT_EQ(pane.calls.last(), c.expectedCall) << c.name;
        EXPECT_EQ(pane.refreshToken(), c.refreshTokens) << c.name;
        EXPECT_EQ(bool(pane.searchMemory().local), !c.searching) << c.name << ": walks forgotten while searching";
        EXPECT_EQ(pane.selection().size(), 1) << c.name;
        EXPECT_TRUE(pane.backStack().isEmpty()) << c.name;
        if (c.largeFiles) {
            // Must stop the test here on a wrong size, since the next lines index into the list.
            ASSERT_EQ(pane.largeFilesListings.size(), 1);
            EXPECT_EQ(pane.largeFilesListings[0].first, local(QStringLiteral("/data")));
            EXPECT_EQ(pane.largeFilesListings[0].second, local(QStringLiteral("/data/photos")));
        }
    }
}

// Pins down the contract between load() and its task: the call only queues, a newer load cancels
// the older task, and callers may still set fields before the task body runs.
TEST_F(PaneNavigation, LoadReturnsBeforeItsTaskRunsAndOnlyTheNewestTaskStays)
{
    RecordingPane pane(local(QStringLiteral("/data")));
    pane.setLoadError(QStringLiteral("earlier failure"));
    pane.load();
    EXPECT_EQ(pane.count(QStringLiteral("performLoad")), 0) << "never inside load()";
    EXPECT_TRUE(pane.isLoading());
    EXPECT_EQ(pane.loadError(), std::nullopt);
    ASSERT_TRUE(pane.loadTask().has_value());
    // A copy, because the pane replaces its own task with the next navigation and the old one has
    // to be inspected afterwards.
    const PaneTask first = *pane.loadTask();

    // A caller sets a field right after navigating; the load must see it.
    pane.navigate(local(QStringLiteral("/data/sub")));
    pane.setSelectAfterLoad(local(QStringLiteral("/data/sub/picked")));
    std::optional<QUrl> seenSelectAfterLoad;
    // Reads the field at the moment the load runs. If navigate() loaded directly, the value set
    // one line after it would be missed.
    pane.onPerformLoad = [&](RecordingPane &p) { seenSelectAfterLoad = p.selectAfterLoad(); };
    const PaneTask second = *pane.loadTask();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(second.isCancelled());
    EXPECT_FALSE(first == second);

    runQueuedCalls();
    ASSERT_EQ(pane.loadTasks.size(), 2) << "a cancelled task still starts; its body tells by its token";
    EXPECT_TRUE(pane.loadTasks[0] == first);
    EXPECT_FALSE(pane.loadTasks[0].isLive());
    EXPECT_TRUE(pane.loadTasks[1] == second);
    EXPECT_TRUE(pane.loadTasks[1].isLive());
    // The first task reports /data although the pane already stands at /data/sub when it runs, so
    // a task keeps the URL it was created for.
    EXPECT_EQ(pane.loadedURLs, (QList<QUrl>{local(QStringLiteral("/data")), local(QStringLiteral("/data/sub"))}));
    // The pane holds on to the newest task after it has run; it is not cleared.
    EXPECT_TRUE(pane.loadTask() == second);
    EXPECT_EQ(seenSelectAfterLoad, local(QStringLiteral("/data/sub/picked")));
}

// Only the pane that is not itself a companion looks after one. The counts are read without
// running the queue, because the hook is called inside load() itself.
TEST_F(PaneNavigation, ACompanionDoesNotManageCompanions)
{
    RecordingPane owner(sftp(QStringLiteral("/srv")));
    RecordingPane companion(local(QStringLiteral("/home")));
    companion.setServerOwner(&owner);
    companion.load();
    owner.load();
    EXPECT_EQ(companion.count(QStringLiteral("updateServerCompanion")), 0);
    EXPECT_EQ(owner.count(QStringLiteral("updateServerCompanion")), 1);
}

// The queued load must not reach into a destroyed pane. The counter lives outside the pane, so it
// can be read after the pane is gone.
TEST_F(PaneNavigation, APaneFreedBeforeItsLoadRunsIsLeftAlone)
{
    int ran = 0;
    auto pane = std::make_unique<RecordingPane>(local(QStringLiteral("/data")));
    pane->onPerformLoad = [&](RecordingPane &) { ++ran; };
    pane->load();
    // This copy outlives the pane and then reports no pane and not live, so a task does not keep
    // its pane alive.
    const PaneTask task = *pane->loadTask();
    pane.reset();
    runQueuedCalls();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(task.pane(), nullptr);
    EXPECT_FALSE(task.isLive());
}

// The root has no parent, neither locally nor on a server, and a smart folder URL has none either.
// A virtual page does count as having one.
TEST_F(PaneNavigation, CanGoUpWhereTheLocationHasAParent)
{
    struct Case {
        QUrl location;
        bool canGoUp;
    };
    const Case cases[] = {
        {local(QStringLiteral("/")), false},
        {local(QStringLiteral("/home")), true},
        {local(QStringLiteral("/home/anna/Work")), true},
        {page("Recents"), true},
        {sftp(QStringLiteral("/")), false},
        {sftp(QStringLiteral("/srv/www")), true},
        {QUrl(QStringLiteral("wrenfold-smart://1234")), false},
    };
    for (const Case &c : cases) {
        RecordingPane pane(c.location);
        EXPECT_EQ(pane.canGoUp(), c.canGoUp) << qPrintable(c.location.toString());
    }
}

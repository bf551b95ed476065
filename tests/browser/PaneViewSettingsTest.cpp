// View mode, sorting and per-folder views, played against a real FolderViews.sqlite with the
// sqlite3 tool as the oracle of what was written.

#include "PaneTestSupport.h"

#include "model/FolderViewStore.h"
#include "model/mail/MailAttachmentsService.h"
#include "sidebar/RecentsCache.h"

#include "platform/ThreadPools.h"

#include "support/ItemNames.h"
#include "support/FolderViewRows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>

#include <future>
#include <QtTest/QSignalSpy>

using namespace wf;
using namespace wf::test;
using Entry = FolderViewStore::Entry;

namespace {

// Only the test that turns remembering off writes this key. The others leave it unset and still
// expect saved views to apply, so unset counts as on.
constexpr char kRememberFolderViews[] = "Wrenfold.settings.rememberFolderViews";

QString downloadsPath()
{
    return platform::canonicalPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

// The four sort fields of a pane as one value, so a single comparison checks them all.
// Sort{SortKey::size, false} means size descending without a then-sort. thenAscending is compared
// even when there is no then-key, so {kind, true, nullopt, false} and {kind, true} differ.
struct Sort {
    SortKey key;
    bool ascending;
    std::optional<SortKey> then = std::nullopt;
    bool thenAscending = true;
    friend bool operator==(const Sort &, const Sort &) = default;
};

Sort sortOf(const BrowserState &pane)
{
    return {pane.sortKey(), pane.sortAscending(), pane.secondarySortKey(), pane.secondarySortAscending()};
}

// GoogleTest prints a failed comparison through this. The then-direction is left out when there is
// no then-key.
std::ostream &operator<<(std::ostream &os, const Sort &sort)
{
    os << rawValue(sort.key).toStdString() << (sort.ascending ? " asc" : " desc");
    if (sort.then)
        os << " then " << rawValue(*sort.then).toStdString() << (sort.thenAscending ? " asc" : " desc");
    return os;
}

} // namespace

// Holds a pane whose loads are recorded instead of run, on a store with a real database file. As
// nothing is listed, the tests can navigate to A and B without creating them; the one with a real
// load makes them itself.
class PaneViewSettings : public PaneTest
{
protected:
    void SetUp() override
    {
        // The base goes first so that the in-memory settings are installed before the pane is
        // built. GoogleTest runs TearDown() even after a skip here, when resetting the null pane
        // and store does nothing.
        PaneTest::SetUp();
        if (!hasProgram(QStringLiteral("sqlite3")))
            GTEST_SKIP() << "the sqlite3 tool is the oracle of the rows written";
        // SQLite creates a missing database file but not the folder it lies in.
        QDir().mkpath(tree(QStringLiteral("data")));
        store = std::make_unique<FolderViewStore>(QUrl::fromLocalFile(databasePath()));
        pane = std::make_unique<RecordingPane>(local(tree(QStringLiteral("home"))));
        pane->setFolderViews(*store);
        // The callback runs when a view or sort choice is remembered, which is what the tests
        // count. They zero the counter after arriving in a folder so that the arrival cannot
        // disturb the count.
        pane->setOnNavigate([this] { ++navigations; });
    }
    void TearDown() override
    {
        // The pane was handed the store by reference, so it goes before the store. The base comes
        // last, as it takes the shared settings away.
        pane.reset();
        store.reset();
        PaneTest::TearDown();
    }

    QString databasePath() const { return tree(QStringLiteral("data/FolderViews.sqlite")); }
    QUrl folderA() const { return local(tree(QStringLiteral("A"))); }
    QUrl folderB() const { return local(tree(QStringLiteral("B"))); }

    // What navigation and the load's arrival do.
    void arrive(const QUrl &url)
    {
        // The recording pane lists nothing, so no load calls applyFolderView() and this helper
        // does it by hand. navigate() comes first because it makes the pane await a folder view. A
        // failed ASSERT leaves just this helper, and the calling test carries on.
        pane->navigate(url);
        ASSERT_TRUE(pane->awaitsFolderView());
        pane->applyFolderView();
    }

    // The rows of the database once every write has reached it, path → settings.
    QHash<QString, QJsonObject> rows() { return folderViewRows(*store, databasePath()); }

    // Compared as objects, so field order does not matter but a missing field does. Text that does
    // not parse becomes an empty object, which is also what rows().value() gives for a folder
    // without a row, so the literals have to be valid JSON.
    static QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

    // Declared first and so destroyed last, after the store whose database lies in it.
    TempTree tree;
    std::unique_ptr<FolderViewStore> store;
    std::unique_ptr<RecordingPane> pane;
    int navigations = 0;
};

TEST_F(PaneViewSettings, AFoldersSavedSortHoldsOnlyThere)
{
    store->update(folderA(), [](Entry &e) {
        e.sort = QStringLiteral("size");
        e.ascending = false;
    });

    arrive(folderA());
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::size, false}));
    EXPECT_TRUE(pane->showsFolderView());
    EXPECT_EQ(pane->ambientViewSettings().sort, SortKey::name) << "the pane's own view waits aside";
    // Counts navigations whose view has been applied, whether or not the folder has a saved entry.
    // Applying also clears the awaiting flag.
    EXPECT_EQ(pane->folderViewArrivals(), 1);
    EXPECT_FALSE(pane->awaitsFolderView());

    arrive(folderB());
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::name, true}));
    EXPECT_FALSE(pane->showsFolderView());

    // Switching to the list view in A makes A's view "list", keeps its sort, and carries the
    // live sort on as the pane's own.
    arrive(folderA());
    navigations = 0;
    // A's row gains "list" beside its size-descending sort, and the pane's own settings take over
    // the live view and sort together. That is why B, which has no row, then shows a list by size
    // descending and not by name.
    pane->chooseViewMode(ViewMode::list);
    EXPECT_EQ(navigations, 1);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.lastViewMode")), QStringLiteral("list"));
    arrive(folderB());
    EXPECT_EQ(pane->viewMode(), ViewMode::list);
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::size, false}));

    const QHash<QString, QJsonObject> written = rows();
    EXPECT_EQ(written.value(folderA().toLocalFile()), json(R"({"view":"list","sort":"size","ascending":false})"));
    EXPECT_FALSE(written.contains(folderB().toLocalFile())) << "B was never chosen for";
}

TEST_F(PaneViewSettings, ALoadAppliesTheFoldersViewOnArrivalOnly)
{
    // The real load: it calls applyFolderView() with the first listing after a navigation.
    tree.file(QStringLiteral("A/small"), "s");
    tree.file(QStringLiteral("A/big"), QByteArray(100, 'b'));
    tree.file(QStringLiteral("A/mid"), QByteArray(10, 'm'));
    tree.dir(QStringLiteral("B"));
    store->update(folderA(), [](Entry &e) {
        e.sort = QStringLiteral("size");
        e.ascending = false;
    });
    // A plain BrowserState, since RecordingPane replaces performLoad() and would list nothing.
    BrowserState loading(local(tree(QStringLiteral("B"))));
    loading.setFolderViews(*store);
    // The end of loading alone would not tell which folder was loaded; the URL ties the wait to
    // the navigation just made.
    const auto arrived = [&](const QUrl &url) {
        return waitUntil([&] { return !loading.isLoading() && loading.listedURL() == url; });
    };

    loading.navigate(folderA());
    ASSERT_TRUE(arrived(folderA()));
    EXPECT_EQ(sortOf(loading), (Sort{SortKey::size, false}));
    EXPECT_EQ(loading.folderViewArrivals(), 1);
    EXPECT_EQ(itemNames(loading.filteredItems()), (QStringList{QStringLiteral("big"), QStringLiteral("mid"), QStringLiteral("small")}));

    // A reload of the same folder keeps a sort changed meanwhile.
    loading.setSortKey(SortKey::name);
    // A reload is no navigation, so A's saved size sort is not applied a second time and the
    // arrival count stays at 1.
    loading.reload();
    ASSERT_TRUE(waitUntil([&] { return !loading.isLoading(); }));
    EXPECT_EQ(loading.sortKey(), SortKey::name);
    EXPECT_EQ(loading.folderViewArrivals(), 1);

    loading.navigate(folderB());
    ASSERT_TRUE(arrived(folderB()));
    EXPECT_EQ(sortOf(loading), (Sort{SortKey::name, true})) << "the pane's own view again";
    EXPECT_EQ(loading.folderViewArrivals(), 2);
    // Lets background work on the shared pool finish while the pane still exists.
    platform::ThreadPools::userInitiated()->waitForDone();
}

TEST_F(PaneViewSettings, ChoosingSortKeys)
{
    arrive(folderB());
    // The steps run on one pane and build on each other: each result is the state the next step
    // starts from, so their order counts.
    struct Step {
        const char *name;
        std::function<void(BrowserState &)> choose;
        Sort result;
    };
    // Clearing the then-key leaves its direction behind. Choosing kind twice as then-key makes it
    // descending; taking kind as the primary key then gives {kind, true, none, false}, with that
    // false left over. A new then-key starts ascending, so the last step ends with true.
    const Step steps[] = {
        {"the current key reverses", [](BrowserState &p) { p.chooseSort(SortKey::name); }, {SortKey::name, false}},
        {"another key sorts ascending", [](BrowserState &p) { p.chooseSort(SortKey::size); }, {SortKey::size, true}},
        {"the primary key as then-sort does nothing", [](BrowserState &p) { p.chooseSecondarySort(SortKey::size); }, {SortKey::size, true}},
        {"a then-key", [](BrowserState &p) { p.chooseSecondarySort(SortKey::kind); }, {SortKey::size, true, SortKey::kind, true}},
        {"the then-key again reverses it", [](BrowserState &p) { p.chooseSecondarySort(SortKey::kind); },
         {SortKey::size, true, SortKey::kind, false}},
        {"the then-key as primary clears the then-sort", [](BrowserState &p) { p.chooseSort(SortKey::kind); },
         {SortKey::kind, true, std::nullopt, false}},
        {"a then-key again", [](BrowserState &p) { p.chooseSecondarySort(SortKey::modified); },
         {SortKey::kind, true, SortKey::modified, true}},
        {"no then-sort", [](BrowserState &p) { p.chooseSecondarySort(std::nullopt); }, {SortKey::kind, true, std::nullopt, true}},
    };
    int expectedNavigations = 0;
    navigations = 0;
    for (const Step &step : steps) {
        step.choose(*pane);
        EXPECT_EQ(sortOf(*pane), step.result) << step.name;
        // An ignored choice must not raise the counter. The step is recognised by its text, so
        // both strings have to stay the same; std::string makes this compare characters, not
        // pointers.
        if (std::string(step.name) != "the primary key as then-sort does nothing")
            ++expectedNavigations;
        EXPECT_EQ(navigations, expectedNavigations) << step.name;
    }
    EXPECT_EQ(rows().value(folderB().toLocalFile()), json(R"({"sort":"kind","ascending":true})"))
        << "no then-sort: both then-fields absent";
}

TEST_F(PaneViewSettings, InRankedResultsTheFirstPickOnlyEndsTheRelevanceOrder)
{
    arrive(folderB());
    pane->setIsSearching(true);
    pane->setSearchIsRanked(true);
    navigations = 0;

    // The pane already sorts by name ascending. Outside ranked results the same call would reverse
    // it to descending.
    pane->chooseSort(SortKey::name);
    EXPECT_FALSE(pane->searchIsRanked());
    EXPECT_TRUE(pane->searchSortChosen());
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::name, true})) << "not reversed";
    EXPECT_EQ(navigations, 0) << "not remembered";

    pane->setSearchIsRanked(true);
    pane->chooseSort(SortKey::size);
    EXPECT_FALSE(pane->searchIsRanked());
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::size, true}));
    EXPECT_EQ(navigations, 1);
    EXPECT_EQ(pane->ambientViewSettings().sort, SortKey::size) << "the pane's own view follows";
    EXPECT_TRUE(rows().isEmpty()) << "nothing is written while searching";
}

TEST_F(PaneViewSettings, BuiltInSorts)
{
    QDir().mkpath(downloadsPath());
    const QUrl downloads = local(downloadsPath());
    // own is the sort set before arriving, expected the live sort afterwards. folderView is also
    // true where a built-in sort applies without any saved entry.
    struct Case {
        const char *name;
        QUrl url;
        std::optional<Entry> saved;
        Sort own;
        Sort expected;
        bool folderView;
    };
    const Sort byName{SortKey::name, true};
    // A built-in sort fills in where no sort is saved: Downloads gets date added descending even
    // with saved widths, but a saved size sort wins. Just the key and its direction are replaced,
    // so name ascending then size descending becomes last opened descending then size descending
    // in Recents.
    const Case cases[] = {
        {"Recents: last opened first", RecentsCache::pageURL(), std::nullopt, byName, {SortKey::lastOpened, false}, true},
        {"Recents keeps an ascending last-opened sort", RecentsCache::pageURL(), std::nullopt, {SortKey::lastOpened, true},
         {SortKey::lastOpened, true}, true},
        {"Mail Attachments", local(QLatin1String(MailAttachmentsService::kPagePath)), std::nullopt, byName, {SortKey::dateAdded, false}, true},
        {"the Tags page", local(QStringLiteral("/__wrenfold__/Tags")), std::nullopt, byName, {SortKey::tags, true}, true},
        {"one tag's page has none", local(QStringLiteral("/__wrenfold__/Tags/Red")), std::nullopt, byName, byName, false},
        {"the then-sort is left alone", RecentsCache::pageURL(), std::nullopt, {SortKey::name, true, SortKey::size, false},
         {SortKey::lastOpened, false, SortKey::size, false}, true},
        {"Downloads", downloads, std::nullopt, byName, {SortKey::dateAdded, false}, true},
        {"Downloads with only saved widths", downloads, Entry{.widths = QMap<QString, double>{{QStringLiteral("size"), 90}}}, byName,
         {SortKey::dateAdded, false}, true},
        {"Downloads with a saved sort", downloads, Entry{.sort = QStringLiteral("size"), .ascending = true}, byName, {SortKey::size, true}, true},
        {"an ordinary folder", folderA(), std::nullopt, byName, byName, false},
    };
    for (const Case &c : cases) {
        RecordingPane fresh(local(tree(QStringLiteral("start"))));
        fresh.setFolderViews(*store);
        // The cases share one store and Downloads comes up three times, so each case overwrites
        // the entry left before it. The ordinary folder gets an empty Entry and still expects no
        // folder view: an entry with nothing in it counts as none.
        store->update(c.url, [&](Entry &e) { e = c.saved.value_or(Entry{}); });
        // Plain setters, because chooseSort() would reverse the direction when the current key is
        // picked again. They run before navigate() so that the values count as the pane's own.
        fresh.setSortKey(c.own.key);
        fresh.setSortAscending(c.own.ascending);
        fresh.setSecondarySortKey(c.own.then);
        fresh.setSecondarySortAscending(c.own.thenAscending);
        fresh.navigate(c.url);
        fresh.applyFolderView();
        EXPECT_EQ(sortOf(fresh), c.expected) << c.name;
        EXPECT_EQ(fresh.showsFolderView(), c.folderView) << c.name;

        // Leaving for a folder without a saved view brings the pane's own sort back.
        fresh.navigate(folderB());
        fresh.applyFolderView();
        EXPECT_EQ(sortOf(fresh), c.own) << c.name << ", after leaving";
    }
}

TEST_F(PaneViewSettings, AnEntryWithOnlyWidthsIsStillAFolderView)
{
    // Widths alone are enough to set the pane's own view aside. The later setSortKey() therefore
    // changes just what A shows, and B comes up by name again.
    store->update(folderA(), [](Entry &e) { e.widths = QMap<QString, double>{{QStringLiteral("kind"), 120}}; });
    arrive(folderA());
    EXPECT_TRUE(pane->showsFolderView());
    pane->setSortKey(SortKey::modified); // a change that is not remembered
    arrive(folderB());
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::name, true}));
}

TEST_F(PaneViewSettings, WithRememberingOffNoEntryIsReadOrWritten)
{
    store->update(folderA(), [](Entry &e) {
        e.sort = QStringLiteral("size");
        e.ascending = false;
    });
    // Turned off before the arrival, since that is when an entry would be read.
    defaults.setBool(QLatin1String(kRememberFolderViews), false);

    arrive(folderA());
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::name, true}));
    EXPECT_FALSE(pane->showsFolderView());
    pane->chooseSort(SortKey::kind);
    pane->chooseViewMode(ViewMode::gallery);
    EXPECT_EQ(rows().value(folderA().toLocalFile()), json(R"({"sort":"size","ascending":false})")) << "A's entry stays as it was";

    defaults.setBool(QLatin1String(kRememberFolderViews), true);
    // Entries are applied on arrival, so the pane has to leave A and come back to pick its entry
    // up.
    arrive(folderB());
    arrive(folderA());
    EXPECT_EQ(sortOf(*pane), (Sort{SortKey::size, false})) << "the saved entry applies again";
}

TEST_F(PaneViewSettings, WherePerFolderViewsApply)
{
    // Declared outside the loop so that it outlives the probe that is given a plain pointer to it.
    RecordingPane owner(QUrl(QStringLiteral("sftp://host/srv")));
    struct Case {
        const char *name;
        QUrl url;
        bool searching;
        bool companion;
        bool applies;
    };
    // Each case that does not apply differs from the first in one point: the URL, the search or
    // the owner.
    const Case cases[] = {
        {"a local folder", folderA(), false, false, true},
        {"a page of the app", RecentsCache::pageURL(), false, false, false},
        {"the Trash", local(QDir::homePath() + QStringLiteral("/.local/share/Trash/files")), false, false, false},
        {"a server folder", QUrl(QStringLiteral("sftp://host/srv")), false, false, false},
        {"searching", folderA(), true, false, false},
        {"a server pane's local companion", folderA(), false, true, false},
    };
    for (const Case &c : cases) {
        RecordingPane probe(c.url);
        probe.setIsSearching(c.searching);
        if (c.companion)
            probe.setServerOwner(&owner);
        EXPECT_EQ(probe.usesFolderViews(), c.applies) << c.name;
    }
}

TEST_F(PaneViewSettings, LeavingTheColumnsViewReloadsOnlyWhenTheListingLagsBehind)
{
    // listed is the folder whose items the pane holds, which may lag behind the current one. loads
    // and outlineCatchUps are the expected numbers of performLoad() and
    // loadMissingOutlineChildren() calls.
    struct Case {
        const char *name;
        ViewMode from;
        ViewMode to;
        std::optional<QUrl> listed;
        bool searching;
        bool loading;
        int loads;
        int outlineCatchUps;
    };
    const QUrl here = pane->currentURL();
    const QUrl elsewhere = folderA();
    // A load is expected when the pane leaves columns holding another folder's listing and is
    // neither searching nor loading; having no listing does not count as lagging. The outline
    // catch-up depends on entering the list view from a different one, so gallery to list gives 0
    // loads and 1 catch-up, and list to list gives neither.
    const Case cases[] = {
        {"columns to list, the listing lags", ViewMode::columns, ViewMode::list, elsewhere, false, false, 1, 1},
        {"columns to grid, the listing lags", ViewMode::columns, ViewMode::grid, elsewhere, false, false, 1, 0},
        {"columns to list, the listing is current", ViewMode::columns, ViewMode::list, here, false, false, 0, 1},
        {"columns to grid, nothing listed", ViewMode::columns, ViewMode::grid, std::nullopt, false, false, 0, 0},
        {"columns to grid while searching", ViewMode::columns, ViewMode::grid, elsewhere, true, false, 0, 0},
        {"columns to grid while loading", ViewMode::columns, ViewMode::grid, elsewhere, false, true, 0, 0},
        {"grid to gallery", ViewMode::grid, ViewMode::gallery, elsewhere, false, false, 0, 0},
        {"gallery to list", ViewMode::gallery, ViewMode::list, elsewhere, false, false, 0, 1},
        {"list to list", ViewMode::list, ViewMode::list, elsewhere, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        pane->setViewMode(c.from);
        pane->setListedURL(c.listed);
        pane->setIsSearching(c.searching);
        pane->setIsLoading(c.loading);
        // Setting up the starting mode may record steps of its own; clearing here leaves those of
        // the switch under test.
        pane->calls.clear();
        pane->setViewMode(c.to);
        // Pane tasks start at a later turn of the event loop, so without this the load would not
        // be recorded yet.
        runQueuedCalls();
        EXPECT_EQ(pane->count(QStringLiteral("performLoad")), c.loads) << c.name;
        EXPECT_EQ(pane->count(QStringLiteral("loadMissingOutlineChildren")), c.outlineCatchUps) << c.name;
        pane->setIsLoading(false);
    }
}

TEST_F(PaneViewSettings, TogglesChangeOnePaneAndTheDefaultsOfNewOnes)
{
    store->update(folderA(), [](Entry &e) { e.sort = QStringLiteral("size"); });
    arrive(folderA());
    RecordingPane other(folderB());
    // Member function pointers let one loop check all three settings on three panes: the one
    // toggled, one that existed before and one made afterwards.
    struct Case {
        const char *name;
        const char *key;
        void (BrowserState::*toggle)();
        bool (BrowserState::*value)() const;
    };
    const Case cases[] = {
        {"folders on top", "Wrenfold.settings.keepFoldersOnTop", &BrowserState::toggleKeepFoldersOnTop, &BrowserState::keepFoldersOnTop},
        {"group by kind", "Wrenfold.settings.groupByKind", &BrowserState::toggleGroupByKind, &BrowserState::groupByKind},
        {"group counts", "Wrenfold.settings.showGroupCounts", &BrowserState::toggleShowGroupCounts, &BrowserState::showGroupCounts},
    };
    for (const Case &c : cases) {
        const bool before = ((*pane).*c.value)();
        ((*pane).*c.toggle)();
        EXPECT_EQ(((*pane).*c.value)(), !before) << c.name;
        EXPECT_EQ((other.*c.value)(), before) << c.name << ": the other pane keeps its own";
        EXPECT_EQ(defaults.boolValue(QLatin1String(c.key)), !before) << c.name;
        RecordingPane later(folderB());
        EXPECT_EQ((later.*c.value)(), !before) << c.name << ": a new pane starts from the stored value";
    }
    EXPECT_EQ(rows().value(folderA().toLocalFile()), json(R"({"sort":"size"})")) << "the folder's saved sort is untouched";

    // Image goes in, pdf goes in and image comes out again, which leaves pdf. Both collapsing and
    // opening a group emit the signal, hence 3.
    QSignalSpy collapsed(pane.get(), &BrowserState::collapsedGroupsChanged);
    pane->toggleGroupCollapsed(GroupKind::image);
    pane->toggleGroupCollapsed(GroupKind::pdf);
    pane->toggleGroupCollapsed(GroupKind::image);
    EXPECT_EQ(pane->collapsedGroups(), QSet<GroupKind>{GroupKind::pdf});
    EXPECT_EQ(collapsed.count(), 3);
}

TEST_F(PaneViewSettings, ASavedTabViewIsAppliedAsFarAsItIsUnderstood)
{
    struct Case {
        const char *name;
        std::optional<TabSession::Shown> shown;
        bool serverPane;
        ViewMode view;
        Sort sort;
    };
    // All four fields differ from a new pane's defaults, so a sort left untouched can be told from
    // one that was reset.
    const Sort own{SortKey::kind, false, SortKey::size, false};
    // View and sort are judged apart: "cover" keeps the grid but its name sort applies, while
    // "colour" keeps the old sort but the list view applies. A then-key that is unknown or repeats
    // the key is dropped, and the saved thenAscending is still taken over.
    const Case cases[] = {
        {"none", std::nullopt, false, ViewMode::grid, own},
        {"everything known", TabSession::Shown{QStringLiteral("list"), QStringLiteral("modified"), true, QStringLiteral("name"), true}, false,
         ViewMode::list, {SortKey::modified, true, SortKey::name, true}},
        {"no then-sort", TabSession::Shown{QStringLiteral("columns"), QStringLiteral("name"), false, std::nullopt, false}, false,
         ViewMode::columns, {SortKey::name, false, std::nullopt, false}},
        {"an unknown view keeps the view", TabSession::Shown{QStringLiteral("cover"), QStringLiteral("name"), true, std::nullopt, true}, false,
         ViewMode::grid, {SortKey::name, true, std::nullopt, true}},
        {"an unknown sort keeps all four sort fields", TabSession::Shown{QStringLiteral("list"), QStringLiteral("colour"), true, std::nullopt, true},
         false, ViewMode::list, own},
        {"a then-key equal to the key is none", TabSession::Shown{QStringLiteral("grid"), QStringLiteral("size"), true, QStringLiteral("size"), true},
         false, ViewMode::grid, {SortKey::size, true, std::nullopt, true}},
        {"an unknown then-key is none", TabSession::Shown{QStringLiteral("grid"), QStringLiteral("size"), true, QStringLiteral("?"), true},
         false, ViewMode::grid, {SortKey::size, true, std::nullopt, true}},
        {"a server pane keeps its view", TabSession::Shown{QStringLiteral("list"), QStringLiteral("name"), true, std::nullopt, true}, true,
         ViewMode::grid, own},
    };
    for (const Case &c : cases) {
        RecordingPane target(folderA());
        target.setSortKey(own.key);
        target.setSortAscending(own.ascending);
        target.setSecondarySortKey(own.then);
        target.setSecondarySortAscending(own.thenAscending);
        // A companion makes this a server pane, which ignores the saved tab view as a whole, known
        // names included.
        if (c.serverPane)
            target.setServerCompanion(std::make_shared<RecordingPane>(folderB()));
        target.applySavedView(c.shown);
        EXPECT_EQ(target.viewMode(), c.view) << c.name;
        EXPECT_EQ(sortOf(target), c.sort) << c.name;
        EXPECT_FALSE(target.showsFolderView()) << c.name;
    }
}

TEST_F(PaneViewSettings, TheAmbientPreviewIsTheOneKeptForAServerPane)
{
    pane->setShowPreview(false);
    EXPECT_FALSE(pane->ambientShowPreview());
    // A server pane reports the preview flag kept from before the server. None is kept yet, so the
    // live false shows through; once true is kept, it wins over the live flag.
    pane->setServerCompanion(std::make_shared<RecordingPane>(folderB()));
    EXPECT_FALSE(pane->ambientShowPreview()) << "nothing kept: the live flag";
    pane->setShowPreviewBeforeServer(true);
    EXPECT_TRUE(pane->ambientShowPreview());
}

TEST(TabSessionShown, JsonKeepsTheThenKeyOnlyWhenThereIsOne)
{
    const TabSession::Shown shown{QStringLiteral("list"), QStringLiteral("size"), false, std::nullopt, true};
    EXPECT_EQ(shown.toJson(), QJsonDocument::fromJson(R"({"view":"list","sort":"size","ascending":false,"thenAscending":true})").object());
    EXPECT_EQ(TabSession::Shown::fromJson(shown.toJson()).value(), shown);
    // A missing then-key reads as no then-sort, but thenAscending is required: without it
    // fromJson() returns an error and no value.
    const auto missing = TabSession::Shown::fromJson(QJsonDocument::fromJson(R"({"view":"list","sort":"size","ascending":false})").object());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, DecodingError::Kind::keyNotFound);
}

// A window and its workspace: applying one over real folders, capturing the window, writing it
// back by hand and after a run of changes, the layout owner, the servers a workspace hides and
// the fingerprint. Saved workspaces go through a real settings file.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/GivenLocation.h"
#include "browser/WindowRegistry.h"
#include "model/FolderViewStore.h"
#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Beep.h"
#include "platform/NotificationCenter.h"
#include "ui/IslandNoticeService.h"
#include "platform/Paths.h"
#include "model/locations/ServerStore.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"
#include "window/ToolbarLayoutStore.h"

#include "support/WindowStateTest.h"
#include "../model/ListingSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Workspace = WorkspacesService::Workspace;

// Gives each test its own defaults file behind the shared DefaultsStore and puts the process-wide
// stores back to their defaults. Those stores are singletons, so what one test leaves in them
// would be read by the next; that is why the reset runs both before and after a test.
class WorkspacesInWindowTest : public WindowStateTest
{
protected:
    TempTree settingsDir;
    QString settingsPath;
    // setShared() gets the bare pointer and ownership stays here, so the store has to outlive the
    // work done through shared(). The resets in TearDown run while this member still exists.
    std::unique_ptr<platform::FileDefaultsStore> store;

    void SetUp() override
    {
        WindowStateTest::SetUp();
        settingsPath = settingsDir(QStringLiteral("defaults.json"));
        store = std::make_unique<platform::FileDefaultsStore>(settingsPath);
        // The store has to be in place before load() and the resets below, since they go through
        // DefaultsStore::shared(). Loading from the new, empty file also clears the way for the
        // workspaces of this test.
        platform::DefaultsStore::setShared(store.get());
        // With session restore off, a new AppState begins with the folder it is given; the cases
        // that expect a lone "start" tab rely on this.
        store->setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        WorkspacesService::shared().load();
        resetSharedStores();
    }
    void TearDown() override
    {
        // The delay is static, so the short value some tests set would carry over to later ones.
        // An empty optional ends the override.
        AppState::setWorkspaceSyncDelayForTesting(std::nullopt);
        WorkspacesService::shared().removeAllForTesting();
        resetSharedStores();
        WindowStateTest::TearDown();
    }
    // Brings favorites, pinned tabs, section order, visibility, toolbar and shown servers to a
    // known state. The last call matters for counting too: the tests expect exact numbers from
    // hiddenRefreshesForTesting(), such as 1 after a single apply, and these count from this
    // reset. Stored folder views are not touched here.
    static void resetSharedStores()
    {
        PinnedTabsStore::shared().setEntries({});
        PinnedItemsService::shared().setItems({});
        SidebarOrderStore::shared().setOrder(SidebarOrderStore::knownSections());
        SidebarVisibilityStore::shared().applyLayout({}, {}, SidebarVisibilityStore::defaultPlacesOrder(), QStringList(), {});
        ToolbarLayoutStore::shared().setItems(ToolbarLayoutStore::defaultItems());
        ServerStore::shared().resetShownWorkspaceForTesting();
    }

    /// The stored text of a path's folder, as tabs and workspaces keep it.
    static QString saved(const QString &path) { return savedLocationString(platform::fileUrl(path)); }
    QString dir(const QString &name) { return tree.dir(name); }
    // A failing ASSERT leaves this helper and not the calling test, which records the failure and
    // then runs on with the folder still there.
    static void removeTree(const QString &path) { ASSERT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path}), 0); }

    // Fills the fields a workspace needs and leaves the optional ones unset: no favorites, pane
    // layout, view or hidden servers. Tests depend on that, because an absent field means "keep
    // what is there" when a workspace is applied.
    static Workspace workspace(const QString &id, const QStringList &urls)
    {
        Workspace w;
        w.id = id;
        w.name = QStringLiteral("Space ") + id;
        w.color = WorkspaceColor::green;
        w.symbol = WorkspaceSymbol::code;
        w.urls = urls;
        return w;
    }
    static QStringList unpinned(const AppState &state) { return state.sessionTabs().first; }
    // Pane 0 shows the active tab, so its folder is cut off and what remains are the extra panes.
    // A window with a single pane gives an empty list.
    static QStringList paneFolders(const AppState &state)
    {
        QStringList folders;
        for (const PaneSlot *slot : state.panes())
            folders << savedLocationString(slot->browser()->currentURL());
        return folders.mid(1);
    }
    /// The saved workspaces as the settings file holds them, read through a second store.
    QList<Workspace> storedWorkspaces()
    {
        // The store may still hold changes in memory; without the flush the second store could
        // read an older file.
        store->flush();
        platform::FileDefaultsStore reread(settingsPath);
        // A missing key becomes empty bytes and a failed decode becomes an empty list, so asking
        // for a workspace before the first write gives "not stored" instead of reading an empty
        // optional.
        const QByteArray bytes = reread.dataValue(QLatin1StringView(WorkspacesService::kDefaultsKey)).value_or(QByteArray());
        return WorkspacesService::decode(bytes).value_or(QList<Workspace>());
    }
    // Looks in the settings file, unlike WorkspacesService::workspace(), which answers from
    // memory. The two can differ: setWorkspaces() changes the list in memory, and the file follows
    // with the next write.
    std::optional<Workspace> stored(const QString &id)
    {
        for (const Workspace &w : storedWorkspaces()) {
            if (w.id == id)
                return w;
        }
        return std::nullopt;
    }
};

TEST_F(WorkspacesInWindowTest, ApplyingAWorkspace)
{
    // The folders of one case. The first three serve mostly as tabs, side as a pane, favorite or
    // pinned folder, and start is where the window stands before the workspace is applied.
    struct Setup {
        QString one, two, three, side, start;
    };
    // One row of the table: how to build the workspace, what to remove from disk, and the window
    // expected afterwards. make runs while the folders still exist; removal follows it. check may
    // be left empty, and the loop tests for that before calling it.
    struct Case {
        const char *name;
        bool pinnedTab;
        QStringList removed; ///< of one, two, three
        std::function<Workspace(const Setup &)> make;
        // False means the whole workspace is refused, so the loop expects the earlier tabs and no
        // active workspace.
        bool applies;
        QStringList tabs; ///< expected unpinned tabs, by folder name
        QString active;
        PaneLayout layout;
        QStringList panes;
        std::function<void(const Setup &, AppState &)> check;
    };
    const auto folders = [](const Setup &s) { return QStringList{saved(s.one), saved(s.two), saved(s.three)}; };
    // Written by the make function of the toolbar case and read by its check, both through a
    // reference capture, so it has to live outside the table.
    qint64 toolbarVersion = 0; ///< the toolbar's version before the workspace is applied
    const Case cases[] = {
        {"every folder gone: each still opens, to be shown missing", false, {"one", "two", "three"},
         [&](const Setup &s) {
             Workspace w = workspace("gone", folders(s));
             w.favorites = QStringList{saved(s.side)};
             // The layout asks for two panes but no pane folder is given. The second pane then
             // falls back to the first tab's folder, which is why "one" is expected there although
             // that folder is gone.
             w.paneLayout = "row.2";
             return w;
         },
         true, {"one", "two", "three"}, "one", PaneLayout::row2, {"one"}, {}},
        {"nothing readable: nothing changes", false, {},
         [&](const Setup &s) {
             // None of these three strings gives a folder to open. The favorites, the layout and
             // the pane folder below are readable, and the case shows that they are not applied by
             // themselves: without one usable tab the apply stops before touching anything.
             Workspace w = workspace("unreadable", {QString(), QStringLiteral("http://[::1"), QStringLiteral("mailto:x@y")});
             w.favorites = QStringList{saved(s.side)};
             w.paneLayout = "row.2";
             w.paneURLs = QStringList{saved(s.side)};
             return w;
         },
         false, {"start"}, "start", PaneLayout::single, {},
         [](const Setup &, AppState &state) {
             // The beep counter is reset after the window state is built, so this one beep comes
             // from the refused apply.
             EXPECT_EQ(platform::beepCount(), 1);
             EXPECT_TRUE(PinnedItemsService::shared().items().isEmpty()) << "the sidebar stays";
             EXPECT_FALSE(platform::DefaultsStore::shared().contains(QLatin1String(AppState::kLayoutOwnerKey)));
             EXPECT_FALSE(WorkspacesService::shared().workspace("unreadable")->lastUsed);
             EXPECT_EQ(state.sessionSyncCountForTesting(), 0);
         }},
        {"active index past the end: the last tab", false, {},
         [&](const Setup &s) {
             Workspace w = workspace("past", folders(s));
             // Three tabs have the indices 0 to 2, so 5 is brought down to 2 and "three" becomes
             // active.
             w.activeIndex = 5;
             return w;
         },
         true, {"one", "two", "three"}, "three", PaneLayout::single, {}, {}},
        {"first folder gone: it still opens, and the index counts it", false, {"one"},
         [&](const Setup &s) {
             Workspace w = workspace("shifted", folders(s));
             // The index points at "two" in the saved list. A missing folder keeps its tab, so
             // nothing shifts; if "one" were dropped, index 1 would land on "three".
             w.activeIndex = 1;
             return w;
         },
         true, {"one", "two", "three"}, "two", PaneLayout::single, {}, {}},
        {"an unreadable tab is left out, and the index counts among those that open", false, {},
         [&](const Setup &s) {
             Workspace w = workspace("skipped", {QString(), saved(s.one), saved(s.two)});
             // Here the list does shrink. Of the three strings "one" and "two" open, and index 1
             // among those is "two"; counted in the saved list it would have been "one".
             w.activeIndex = 1;
             return w;
         },
         true, {"one", "two"}, "two", PaneLayout::single, {}, {}},
        {"an unreadable pane string opens the first tab's folder", false, {},
         [&](const Setup &s) {
             Workspace w = workspace("panes", {saved(s.one), saved(s.two)});
             w.paneLayout = "row.3";
             // Row.3 has two panes beside the first, so two strings are needed. The unreadable one
             // is replaced in its place and not skipped, which keeps "side" in the last pane.
             w.paneURLs = QStringList{QString(), saved(s.side)};
             return w;
         },
         true, {"one", "two"}, "one", PaneLayout::row3, {"one", "side"}, {}},
        {"pinned tabs stay in front", true, {},
         [&](const Setup &s) { return workspace("pinned", {saved(s.two)}); },
         true, {"two"}, "two", PaneLayout::single, {},
         [](const Setup &s, AppState &state) {
             // The pinned tab is counted here but not in the table's tab list, which holds the
             // unpinned ones. Applying replaces those and leaves the pinned one where it was.
             ASSERT_EQ(state.tabs().size(), 2);
             EXPECT_TRUE(state.tabs().first()->isPinned());
             EXPECT_EQ(state.tabs().first()->currentURL(), platform::fileUrl(s.side));
         }},
        {"an old second folder: two panes side by side", false, {},
         [&](const Setup &s) {
             Workspace w = workspace("second", {saved(s.one)});
             // No pane layout is named, so the single second folder is enough to give two panes.
             w.secondaryURL = saved(s.side);
             return w;
         },
         true, {"one"}, "one", PaneLayout::row2, {"side"}, {}},
        {"a named layout with its pane folders", false, {},
         [&](const Setup &s) {
             Workspace w = workspace("named", {saved(s.one)});
             w.paneLayout = "row.3";
             w.paneURLs = QStringList{saved(s.side), saved(s.two)};
             // A second folder is set as well, but the named layout with its own pane folders
             // wins: "three" does not show up among the expected panes.
             w.secondaryURL = saved(s.three);
             return w;
         },
         true, {"one"}, "one", PaneLayout::row3, {"side", "two"}, {}},
        {"no view: each folder's stored view", false, {},
         [&](const Setup &s) {
             // Gives "one" a stored view that differs from the defaults in mode, sort key and
             // direction, while "two" gets none. That way the check can tell a folder's own view
             // from the fallback.
             FolderViewStore::shared().update(platform::fileUrl(s.one), [](FolderViewStore::Entry &entry) {
                 entry.view = QStringLiteral("list");
                 entry.sort = QStringLiteral("size");
                 entry.ascending = false;
             });
             // Read back from the database file, not from the store's memory.
             EXPECT_TRUE(waitUntil([&] { return !FolderViewStore::shared().unsavedTurn(platform::fileUrl(s.one)); }));
             Workspace w = workspace("plain", {saved(s.one), saved(s.two)});
             w.sortKey = "kind"; // without a view mode the folder's own view wins over it
             return w;
         },
         true, {"one", "two"}, "one", PaneLayout::single, {},
         [](const Setup &, AppState &state) {
             const BrowserState *one = state.tabs().at(0);
             EXPECT_EQ(one->viewMode(), ViewMode::list);
             EXPECT_EQ(one->sortKey(), SortKey::size);
             EXPECT_FALSE(one->sortAscending());
             const BrowserState *two = state.tabs().at(1);
             EXPECT_EQ(two->viewMode(), AppState::initialViewMode()) << "a folder with no stored view";
             // With nothing stored for "two", the workspace's sort key applies. For "one" the same
             // key, kind, loses to the stored size.
             EXPECT_EQ(two->sortKey(), SortKey::kind);
         }},
        {"a kept view on every tab and pane", false, {},
         [&](const Setup &s) {
             // The pane's folder gets a stored view that disagrees with the workspace, grid
             // against columns and kind against modified, so the check shows which of the two
             // wins.
             FolderViewStore::shared().update(platform::fileUrl(s.three), [](FolderViewStore::Entry &entry) {
                 entry.view = QStringLiteral("grid");
                 entry.sort = QStringLiteral("kind");
             });
             Workspace w = workspace("viewed", {saved(s.one), saved(s.two)});
             w.paneLayout = "row.2";
             w.paneURLs = QStringList{saved(s.three)};
             w.viewMode = "columns";
             w.sortKey = "modified";
             w.sortAscending = false;
             w.secondarySortKey = "name";
             // Far outside the allowed range on purpose: 5000 is expected to arrive as 1200 in
             // each browser of the window.
             w.previewWidth = 5000;
             return w;
         },
         true, {"one", "two"}, "one", PaneLayout::row2, {"three"},
         [](const Setup &, AppState &state) {
             for (const BrowserState *browser : state.allBrowsers()) {
                 EXPECT_EQ(browser->viewMode(), ViewMode::columns);
                 EXPECT_EQ(browser->sortKey(), SortKey::modified);
                 EXPECT_FALSE(browser->sortAscending());
                 EXPECT_EQ(browser->secondarySortKey(), SortKey::name);
                 EXPECT_TRUE(browser->secondarySortAscending()) << "absent reads as ascending";
                 EXPECT_EQ(browser->previewWidth(), 1200) << "clamped";
             }
             // The ambient settings are looked at besides the visible ones. If they still held the
             // folder's grid view, the pane would look right now and could change later.
             const BrowserState::ViewSettings own = state.panes().at(1)->browser()->ambientViewSettings();
             EXPECT_EQ(own.view, ViewMode::columns) << "the workspace's view is the pane's own, over its folder's";
             EXPECT_EQ(own.sort, SortKey::modified);
         }},
        {"sidebar and toolbar: only what is present, unknown names skipped", false, {},
         [&](const Setup &s) {
             // Read before the apply, since the version counts up over the whole process; one save
             // then gives exactly this value plus one.
             toolbarVersion = ToolbarLayoutStore::shared().version();
             Workspace w = workspace("stores", {saved(s.one)});
             w.favorites = QStringList{saved(s.side), QStringLiteral("http://[::1"), saved(s.two)};
             // Four names go in and two come out: the unknown one is skipped, and the second
             // "share" is dropped as a duplicate, leaving share and split in the order of first
             // appearance.
             w.toolbarItems = QStringList{"share", "noSuchItem", "split", "share"};
             w.sidebarHidden = QStringList{"section:tags", "item:music"};
             w.collapsedSections = QStringList{"places"};
             w.hiddenServers = QStringList{"sftp://me@host:22/", "ftp://x:21/"};
             return w;
         },
         true, {"one"}, "one", PaneLayout::single, {},
         [&](const Setup &s, AppState &state) {
             EXPECT_EQ(PinnedItemsService::shared().items(), (QList<QUrl>{platform::fileUrl(s.side), platform::fileUrl(s.two)}));
             EXPECT_EQ(ToolbarLayoutStore::shared().visibleItems(), (QList<ToolbarItemID>{ToolbarItemID::share, ToolbarItemID::split}));
             EXPECT_EQ(ToolbarLayoutStore::shared().version(), toolbarVersion + 1) << "saved once";
             EXPECT_EQ(platform::DefaultsStore::shared().arrayValue(QLatin1String(ToolbarLayoutStore::kKey)),
                       (QVariantList{QStringLiteral("share"), QStringLiteral("split")}));
             EXPECT_EQ(SidebarOrderStore::shared().order(), SidebarOrderStore::knownSections()) << "absent: kept";
             // The keys come back sorted, "item:music" before "section:tags", and not in the order
             // the workspace gave them.
             EXPECT_EQ(SidebarVisibilityStore::shared().workspaceHiddenKeys(), (QStringList{"item:music", "section:tags"}));
             EXPECT_EQ(SidebarVisibilityStore::shared().placesOrder(), SidebarVisibilityStore::defaultPlacesOrder()) << "absent: kept";
             EXPECT_EQ(state.collapsedSidebarSections(), QSet<QString>{"places"});
             const ServerStore::ShownWorkspace shown{QStringLiteral("stores"), {"sftp://me@host:22/", "ftp://x:21/"}};
             EXPECT_EQ(ServerStore::shared().shownWorkspace(), shown);
             // One apply, one refresh of the server list, although two servers are hidden.
             EXPECT_EQ(ServerStore::shared().hiddenRefreshesForTesting(), 1);
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSharedStores();
        // Each case works in a folder root of its own, case1/, case2/ and so on. Stored folder
        // views belong to paths and outlive resetSharedStores(), so shared paths would let the
        // view of one case leak into another, and a folder removed for one would be missing for
        // the next.
        const QString root = QStringLiteral("case%1/").arg(++n);
        const Setup s{dir(root + "one"), dir(root + "two"), dir(root + "three"), dir(root + "side"), dir(root + "start")};
        // Pinned before the window state is built, so the tab belongs to the window's starting
        // point and not to what the apply does.
        if (c.pinnedTab)
            PinnedTabsStore::shared().pin(platform::fileUrl(s.side), std::nullopt);
        const Workspace w = c.make(s);
        WorkspacesService::shared().setWorkspaces({w});
        for (const QString &name : c.removed)
            removeTree(tree.path() + "/" + root + name);
        // A successful apply records the workspace here, and the store lasts for the whole test.
        // Without removing the key, the refused case would find the owner left by the case before
        // it.
        platform::DefaultsStore::shared().remove(QLatin1String(AppState::kLayoutOwnerKey));

        AppState state(platform::fileUrl(s.start));
        platform::resetBeepCount();
        const QList<BrowserState *> before = state.tabs();
        // Connected after construction, so the count holds what applyWorkspace() emits and nothing
        // from setting up the window.
        QSignalSpy workspaceChanges(&state, &AppState::activeWorkspaceIDChanged);
        state.applyWorkspace(w);

        // Cuts trailing slashes first, because the last section of a text ending in "/" would be
        // empty. A text ending in "case1/one/" thus gives "one", the form used in the table.
        const auto name = [](QString text) {
            while (text.endsWith('/'))
                text.chop(1);
            return text.section('/', -1);
        };
        QStringList tabs, panes;
        for (const QString &text : unpinned(state))
            tabs << name(text);
        for (const QString &text : paneFolders(state))
            panes << name(text);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(name(savedLocationString(state.activeTab()->currentURL())), c.active);
        EXPECT_EQ(state.panes().first()->browser(), state.activeTab()) << "pane 0 shows the active tab";
        EXPECT_EQ(state.paneLayout(), c.layout);
        EXPECT_EQ(panes, c.panes);
        if (c.applies) {
            EXPECT_EQ(state.activeWorkspaceID(), w.id);
            EXPECT_EQ(platform::DefaultsStore::shared().stringValue(QLatin1String(AppState::kLayoutOwnerKey)), w.id);
            EXPECT_TRUE(stored(w.id) && stored(w.id)->lastUsed) << "marked used and saved";
            // Reads isPinned() from tabs that may have left the window already, so this loop has
            // to run before the deferred deletions are sent at the end of the case.
            for (BrowserState *old : before) {
                if (!old->isPinned()) {
                    EXPECT_FALSE(state.tabs().contains(old)) << "every earlier unpinned tab goes";
                }
            }
        } else {
            EXPECT_EQ(state.tabs(), before);
            EXPECT_EQ(state.activeWorkspaceID(), std::nullopt);
            EXPECT_EQ(workspaceChanges.count(), 0);
        }
        if (c.check)
            c.check(s, state);
        // The loop over the cases does not return to the event loop by itself, so objects waiting
        // in deleteLater() are removed here before the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WorkspacesInWindowTest, CaptureFillsEveryFieldAndTheViewOnlyWhenAsked)
{
    const QString a = dir("a"), b = dir("b"), c = dir("c"), d = dir("d");
    // The window now holds d as a pinned tab, then a and b. Capturing must leave d out of the
    // folders and also out of the counting of the active index.
    PinnedTabsStore::shared().pin(platform::fileUrl(d), std::nullopt);
    AppState state(platform::fileUrl(a));
    state.addTab(platform::fileUrl(b));
    state.setPaneLayout(PaneLayout::stack2, {platform::fileUrl(c)});
    BrowserState *tab = state.activeTab();
    tab->setViewMode(ViewMode::list);
    tab->setSortKey(SortKey::size);
    tab->setSortAscending(false);
    tab->setSecondarySortKey(SortKey::kind);
    tab->setSecondarySortAscending(false);
    tab->setShowPreview(true);
    tab->setPreviewWidth(333);
    // The order, c before a, is neither alphabetical nor that of the tabs, so the check below
    // shows that favorites are captured as they stand.
    PinnedItemsService::shared().setItems({platform::fileUrl(c), platform::fileUrl(a)});
    SidebarOrderStore::shared().setOrder({"tags", "places"});
    ToolbarLayoutStore::shared().setItems({ToolbarItemID::compare, ToolbarItemID::sort});
    SidebarVisibilityStore::shared().applyWorkspace(QStringList{"section:smart", "item:desktop"}, QStringList{"downloads", "home"});
    state.setCollapsedSidebarSections({"tags", "favorites", "places"});
    Workspace shown = workspace("shown", {});
    // Hidden servers are no property of the window. Capture takes them from the workspace the
    // window shows, hence this entry in the service and the active ID set below.
    shown.hiddenServers = QStringList{"sftp://h:22/"};
    WorkspacesService::shared().setWorkspaces({shown});
    state.setActiveWorkspaceID(QStringLiteral("shown"));

    for (const bool includeView : {true, false}) {
        SCOPED_TRACE(includeView);
        const AppState::WorkspaceContents contents = state.captureWorkspaceContents(includeView);
        EXPECT_EQ(contents.urls, (QStringList{saved(a), saved(b)})) << "pinned tabs are no part";
        // The active tab is b. Among all three tabs it would be number 2; without the pinned one
        // it is 1.
        EXPECT_EQ(contents.activeIndex, 1);
        // The first extra pane is given twice, here in the older single field and below in the
        // list of pane folders.
        EXPECT_EQ(contents.secondaryURL, saved(c));
        EXPECT_EQ(contents.paneLayout, "stack.2");
        EXPECT_EQ(contents.paneURLs, QStringList{saved(c)});
        EXPECT_EQ(contents.favorites, (QStringList{saved(c), saved(a)}));
        EXPECT_EQ(contents.sectionOrder, (QStringList{"tags", "places"}));
        EXPECT_EQ(contents.toolbarItems, (QStringList{"compare", "sort"}));
        EXPECT_EQ(contents.hiddenServers, QStringList{"sftp://h:22/"});
        // The window keeps collapsed sections as a set, which has no order. Capture sorts them, so
        // the same window gives the same list each time.
        EXPECT_EQ(contents.collapsedSections, (QStringList{"favorites", "places", "tags"}));
        EXPECT_EQ(contents.sidebarHidden, (QStringList{"item:desktop", "section:smart"}));
        EXPECT_EQ(contents.placesOrder, (QStringList{"downloads", "home"}));
        // The preview is captured in both rounds; leaving the view out concerns the mode and the
        // sort fields below.
        EXPECT_TRUE(contents.showsPreview);
        EXPECT_EQ(contents.previewWidth, 333);
        if (includeView) {
            EXPECT_EQ(contents.viewMode, "list");
            EXPECT_EQ(contents.sortKey, "size");
            EXPECT_EQ(contents.sortAscending, false);
            EXPECT_EQ(contents.secondarySortKey, "kind");
            EXPECT_EQ(contents.secondarySortAscending, false);
        } else {
            EXPECT_FALSE(contents.viewMode || contents.sortKey || contents.sortAscending || contents.secondarySortKey
                         || contents.secondarySortAscending);
        }
    }
    state.setPaneLayout(PaneLayout::single);
    EXPECT_FALSE(state.captureWorkspaceContents(false).secondaryURL) << "one pane: no second folder";
}

TEST_F(WorkspacesInWindowTest, WritingBackTakesTheWindowButNeverEmptiesOrResurrects)
{
    const QString a = dir("a"), b = dir("b");
    AppState state(platform::fileUrl(a));
    state.addTab(platform::fileUrl(b));
    state.setCollapsedSidebarSections({"tags"});
    state.activeTab()->setViewMode(ViewMode::gallery);

    Workspace kept = workspace("kept", {saved(b)});
    // One workspace keeps a view and the other does not. The window shows gallery, so the first
    // should change from list to gallery and the second should stay without a view.
    kept.viewMode = "list";
    kept.name = QStringLiteral("Kept name");
    kept.hiddenServers = QStringList{"srv"};
    Workspace plain = workspace("plain", {saved(b)});
    WorkspacesService::shared().setWorkspaces({kept, plain});

    // One second of slack, so that a stored time with less precision than the clock still counts
    // as later.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The window has no active workspace here; the call writes into the workspace it is handed,
    // matched by its ID.
    state.syncActiveWorkspace(kept);
    state.syncActiveWorkspace(plain);
    const std::optional<Workspace> keptNow = stored("kept");
    const std::optional<Workspace> plainNow = stored("plain");
    ASSERT_TRUE(keptNow && plainNow);
    for (const Workspace &w : {*keptNow, *plainNow}) {
        SCOPED_TRACE(w.id.toStdString());
        EXPECT_EQ(w.urls, (QStringList{saved(a), saved(b)}));
        EXPECT_EQ(w.activeIndex, 1);
        EXPECT_EQ(w.paneLayout, "single");
        EXPECT_EQ(w.collapsedSections, QStringList{"tags"});
        ASSERT_TRUE(w.savedAt);
        EXPECT_GE(*w.savedAt, before);
        EXPECT_FALSE(w.favorites) << "no layout owner: the arrangements stay as saved";
    }
    EXPECT_EQ(keptNow->viewMode, "gallery") << "a kept view follows the window";
    EXPECT_EQ(keptNow->name, "Kept name");
    EXPECT_EQ(keptNow->hiddenServers, QStringList{"srv"});
    EXPECT_FALSE(plainNow->viewMode) << "a workspace without a view gets none";

    // Two situations in which a write must leave the saved list alone. prepare brings the window
    // or the service into that situation and returns the workspace to write back.
    struct Case {
        const char *name;
        std::function<Workspace()> prepare;
    };
    const Case untouched[] = {
        {"only pinned tabs",
         [&] {
             // With each tab pinned, the list of unpinned folders is empty. Writing it would
             // replace the saved folders with nothing.
             for (BrowserState *tab : state.tabs())
                 state.pinTab(tab->id());
             return *WorkspacesService::shared().workspace("kept");
         }},
        {"deleted meanwhile",
         [&] {
             // Copied before the workspace is taken off the list, as in a window that still holds
             // one deleted elsewhere.
             const Workspace w = *WorkspacesService::shared().workspace("plain");
             WorkspacesService::shared().setWorkspaces({*WorkspacesService::shared().workspace("kept")});
             return w;
         }},
    };
    for (const Case &c : untouched) {
        SCOPED_TRACE(c.name);
        const Workspace w = c.prepare();
        // Taken after prepare, which may change things itself, so the comparison covers the write
        // alone. Comparing the encoded form includes each field, among them the time of the last
        // save.
        const QList<Workspace> listBefore = storedWorkspaces();
        const int saves = WorkspacesService::shared().savesForTesting();
        state.syncActiveWorkspace(w);
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves);
        EXPECT_EQ(WorkspacesService::encode(storedWorkspaces()), WorkspacesService::encode(listBefore));
    }
    EXPECT_FALSE(WorkspacesService::shared().workspace("plain")) << "not brought back";
}

TEST_F(WorkspacesInWindowTest, OnlyTheLayoutOwnerWritesTheAppWideArrangements)
{
    const QString x = dir("x"), y = dir("y"), f = dir("f"), g = dir("g");
    Workspace wx = workspace("X", {saved(x)});
    // X and Y differ in each of the five arrangements, so a value taken from the wrong side shows
    // up in the comparison.
    wx.favorites = QStringList{saved(f)};
    wx.sectionOrder = QStringList{"tags", "places"};
    wx.toolbarItems = QStringList{"sort"};
    wx.sidebarHidden = QStringList{"section:smart"};
    wx.placesOrder = QStringList{"home"};
    Workspace wy = workspace("Y", {saved(y)});
    wy.autoSync = true;
    wy.favorites = QStringList{saved(g)};
    wy.sectionOrder = QStringList{"places"};
    wy.toolbarItems = QStringList{"paste"};
    wy.sidebarHidden = QStringList{"item:music"};
    wy.placesOrder = QStringList{"downloads"};

    struct Case {
        const char *name;
        // Empty means that the key is removed, which is different from naming another workspace.
        std::optional<QString> owner;
        bool takesArrangements;
    };
    const Case cases[] = {
        {"another window applied X", QStringLiteral("X"), false},
        {"no owner recorded", std::nullopt, false},
        {"Y is the owner", QStringLiteral("Y"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row has written into Y, so both workspaces are put back before the next
        // one.
        WorkspacesService::shared().setWorkspaces({wx, wy});
        AppState a(platform::fileUrl(dir("start-a")));
        // Applying X puts its arrangements into the shared stores. The second window gets Y as its
        // active ID without an apply, so the stores keep X's values while Y is being written.
        a.applyWorkspace(wx);
        AppState b(platform::fileUrl(y));
        b.addTab(platform::fileUrl(g));
        b.setActiveWorkspaceID(QStringLiteral("Y"));
        // Has to come after the apply above, which records X as owner by itself.
        if (c.owner)
            platform::DefaultsStore::shared().setString(QLatin1String(AppState::kLayoutOwnerKey), *c.owner);
        else
            platform::DefaultsStore::shared().remove(QLatin1String(AppState::kLayoutOwnerKey));

        b.syncActiveWorkspace(*b.activeWorkspace());
        const std::optional<Workspace> written = stored("Y");
        ASSERT_TRUE(written);
        EXPECT_EQ(written->urls, (QStringList{saved(y), saved(g)})) << "the tabs are always written";
        // If Y is the owner, it takes what is in force now, so its toolbar changes from "paste" to
        // "sort". In the other two rows it keeps "paste", although its tabs are written all the
        // same.
        const Workspace &expected = c.takesArrangements ? wx : wy; // X's arrangement is in force
        EXPECT_EQ(written->favorites, expected.favorites);
        EXPECT_EQ(written->sectionOrder, expected.sectionOrder);
        EXPECT_EQ(written->toolbarItems, expected.toolbarItems);
        EXPECT_EQ(written->sidebarHidden, expected.sidebarHidden);
        EXPECT_EQ(written->placesOrder, expected.placesOrder);
    }
}

TEST_F(WorkspacesInWindowTest, AutoSyncWritesOnceAfterARunOfChanges)
{
    AppState::setWorkspaceSyncDelayForTesting(30ms);
    const QString a = dir("a"), b = dir("b"), c = dir("c");
    // Well over the 30 ms delay, so a second write that was still pending would have happened by
    // the end of it.
    const auto settle = [] { QTest::qWait(200); };
    // Builds a window on a workspace that saves by itself. The ID is set directly and not through
    // applyWorkspace(), which would save the workspace as used and disturb the counts. The state
    // comes in a unique_ptr so that a block can destroy it early.
    const auto syncing = [&](const QString &id) {
        Workspace w = workspace(id, {saved(a)});
        w.autoSync = true;
        WorkspacesService::shared().setWorkspaces({w});
        auto state = std::make_unique<AppState>(platform::fileUrl(a));
        state->setActiveWorkspaceID(id);
        return state;
    };

    {
        SCOPED_TRACE("two changes, one write");
        auto state = syncing("run");
        const int saves = WorkspacesService::shared().savesForTesting();
        state->addTab(platform::fileUrl(b));
        state->addTab(platform::fileUrl(c));
        // No event has been handled since the two changes, so a write here could come just from
        // the calls themselves.
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves) << "not before the delay";
        ASSERT_TRUE(waitUntil([&] { return WorkspacesService::shared().savesForTesting() > saves; }));
        settle();
        // Both tabs are in the one write: the second change joins the pending save and does not
        // add another.
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves + 1);
        EXPECT_EQ(stored("run")->urls, (QStringList{saved(a), saved(b), saved(c)}));
    }
    {
        SCOPED_TRACE("closed before the timer: written by the close, then never again");
        auto state = syncing("closed");
        const int saves = WorkspacesService::shared().savesForTesting();
        state->addTab(platform::fileUrl(b));
        // Closing writes at once instead of waiting for the timer. The count after settling shows
        // that the timer does not write the same window again.
        state->windowWillClose();
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves + 1);
        EXPECT_EQ(stored("closed")->urls, (QStringList{saved(a), saved(b)}));
        settle();
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves + 1);
    }
    {
        SCOPED_TRACE("the window gone before the timer");
        auto state = syncing("gone");
        const int saves = WorkspacesService::shared().savesForTesting();
        state->addTab(platform::fileUrl(b));
        // Destroying the state without windowWillClose() drops the pending save. The timer must
        // not reach for a window that no longer exists.
        state.reset();
        settle();
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves);
    }
    {
        SCOPED_TRACE("only pinned tabs never write");
        auto state = syncing("pins");
        const int saves = WorkspacesService::shared().savesForTesting();
        for (BrowserState *tab : state->tabs())
            state->pinTab(tab->id());
        settle();
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves);
        // The file holds what earlier blocks wrote but no "pins", because setWorkspaces() alone
        // does not write. In memory the workspace still has its one folder.
        EXPECT_EQ(stored("pins"), std::nullopt) << "nothing was ever written";
        EXPECT_EQ(WorkspacesService::shared().workspace("pins")->urls, QStringList{saved(a)});
    }
    {
        SCOPED_TRACE("a workspace that does not sync by itself");
        auto state = syncing("manual");
        Workspace w = *WorkspacesService::shared().workspace("manual");
        // The flag is turned off while the window already shows the workspace, so it must be taken
        // from the service's current list and not from the moment the window got its ID.
        w.autoSync = false;
        WorkspacesService::shared().setWorkspaces({w});
        const int saves = WorkspacesService::shared().savesForTesting();
        state->addTab(platform::fileUrl(b));
        settle();
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves);
    }
}

TEST_F(WorkspacesInWindowTest, MissingFoldersOpenAsMissingAndStaySaved)
{
    AppState::setWorkspaceSyncDelayForTesting(50ms);
    BrowserState::setNearestFolderDelayForTesting(100ms);
    // This delay is static and TearDown does not put it back. The guard does, also when an ASSERT
    // ends the test early.
    const auto restoreDelay = qScopeGuard([] { BrowserState::setNearestFolderDelayForTesting(std::chrono::seconds(2)); });
    const QString a = dir("a"), b = dir("b"), c = dir("c"), start = dir("start");
    Workspace w = workspace("kept", {saved(a), saved(b)});
    w.name = QStringLiteral("Trip");
    w.autoSync = true;
    w.paneLayout = "row.2";
    w.paneURLs = QStringList{saved(c)};
    WorkspacesService::shared().setWorkspaces({w});
    // Removed after the workspace is built, so the saved texts were made while the folders were
    // there.
    removeTree(b);
    removeTree(c);
    // The notice service is shared, and a notice left by an earlier test would end the wait below
    // at once.
    IslandNoticeService::shared().dismissNotice();

    AppState state(platform::fileUrl(start));
    state.applyWorkspace(w);
    ASSERT_EQ(state.tabs().size(), 2);
    BrowserState *tabB = state.tabs().at(1);
    BrowserState *paneC = state.panes().at(1)->browser();
    // The window's views load what they show; there is no window here.
    paneC->reload();
    tabB->reload();
    EXPECT_TRUE(waitUntil([&] { return paneC->loadError() == QStringLiteral("“c” was moved or deleted."); }))
        << paneC->loadError().value_or("none").toStdString();
    // The first tab, a, is active after the apply, since the workspace names no index. Tab b is
    // brought forward as a person would do it.
    state.setActiveTabID(tabB->id());
    EXPECT_TRUE(waitUntil([&] { return tabB->loadError() == QStringLiteral("“b” was moved or deleted."); }))
        << tabB->loadError().value_or("none").toStdString();

    // The notice names both, in this window.
    ASSERT_TRUE(waitUntil([] { return IslandNoticeService::shared().notice().has_value(); }));
    // Copied, so the title, the text and the button's handler can be used whatever happens to the
    // shared notice. Tabs are named before panes: b, then c.
    const IslandNoticeService::Notice notice = *IslandNoticeService::shared().notice();
    EXPECT_EQ(notice.title, QStringLiteral("2 folders of “Trip” aren’t available"));
    EXPECT_EQ(notice.subtitle, QStringLiteral("“b”: Folder was moved or deleted · “c”: Folder was moved or deleted"));
    EXPECT_EQ(notice.tone, IslandNoticeService::Tone::warning);
    EXPECT_EQ(notice.autoDismiss, 8);
    ASSERT_TRUE(notice.primary);
    EXPECT_EQ(notice.primary->title, QStringLiteral("Manage…"));
    // Runs the button's action directly; its effect is on this window's state, which now asks for
    // the workspace manager.
    notice.primary->handler();
    EXPECT_TRUE(state.showWorkspaceManager());

    // Long past the nearest-folder delay, both still show where the workspace put them, and a
    // write of the window keeps them.
    QTest::qWait(600);
    // The wait of 600 ms is six times the shortened delay for going to the nearest folder. Tabs
    // placed by a workspace are exempt from that move, because otherwise the write below would
    // save the wrong folder.
    EXPECT_EQ(tabB->currentURL(), platform::fileUrl(b));
    EXPECT_EQ(paneC->currentURL(), platform::fileUrl(c));
    state.syncActiveWorkspace(*state.activeWorkspace());
    EXPECT_EQ(stored("kept")->urls, (QStringList{saved(a), saved(b)}));
    EXPECT_EQ(stored("kept")->paneURLs, QStringList{saved(c)});

    // Once the person goes elsewhere and back to a folder that is gone, the usual handling applies.
    tabB->setCurrentURL(platform::fileUrl(a));
    // The mark that the workspace put this tab here ends with the first move to another folder,
    // and with it the exemption.
    EXPECT_FALSE(givenLocation(tabB));
}

TEST_F(WorkspacesInWindowTest, AFolderMovedOnItsVolumeIsShownThereAndSavedThere)
{
    AppState::setWorkspaceSyncDelayForTesting(30ms);
    const QString a = dir("a"), b = dir("work/b");
    tree.file(QStringLiteral("work/b/plan.txt"));
    // The target lies beside b on the same file system, so mv renames the folder. It stays the
    // same folder under a new path, which is what lets it be found again.
    const QString moved = tree(QStringLiteral("work/archive-b"));
    Workspace w = workspace("moved", {saved(a), saved(b)});
    w.autoSync = true;
    w.activeIndex = 1;
    WorkspacesService::shared().setWorkspaces({w});
    AppState state(platform::fileUrl(a));
    state.applyWorkspace(w);
    BrowserState *tab = state.activeTab();
    ASSERT_EQ(tab->currentURL(), platform::fileUrl(b));
    tab->reload(); // as the window's view does
    // The folder has to be listed once in its old place before it is moved; only then is the
    // change one that the tab meets while already showing it.
    ASSERT_TRUE(waitUntil([&] { return tab->listedURL() == platform::fileUrl(b) && !tab->isLoading(); }));

    // Done by another process, so the app gets no word of the new path and has to find it.
    ASSERT_EQ(QProcess::execute(QStringLiteral("mv"), {b, moved}), 0);
    tab->reload();
    // The reload asked for b, which is gone. The tab is expected to end up at the new path by
    // itself and without an error message.
    ASSERT_TRUE(waitUntil([&] { return tab->currentURL() == platform::fileUrl(moved) && !tab->isLoading(); }));
    EXPECT_FALSE(tab->loadError());
    // Checks that the workspace is stored before reading it, as the condition is polled from the
    // start. No write is asked for here: the change of folder starts the 30 ms timer.
    EXPECT_TRUE(waitUntil([&] { return stored("moved") && stored("moved")->urls == QStringList{saved(a), saved(moved)}; }))
        << "the automatic save stores where the folder is now";
}

TEST_F(WorkspacesInWindowTest, OneFolderUnavailableIsToldInTheSingular)
{
    const QString a = dir("a"), gone = dir("gone");
    Workspace w = workspace("one", {saved(a), saved(gone)});
    w.name = QStringLiteral("Solo");
    WorkspacesService::shared().setWorkspaces({w});
    removeTree(gone);
    IslandNoticeService::shared().dismissNotice();
    AppState state(platform::fileUrl(a));
    state.applyWorkspace(w);
    // No tab is reloaded in this test, so the notice has to come from applying the workspace and
    // not from a failed listing.
    ASSERT_TRUE(waitUntil([] { return IslandNoticeService::shared().notice().has_value(); }));
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("1 folder of “Solo” isn’t available"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle, QStringLiteral("“gone”: Folder was moved or deleted"));
    // The notice belongs to the active tab, which is a, although the missing folder is in the
    // other one.
    EXPECT_EQ(IslandNoticeService::shared().notice()->state, state.activeTab());
}

TEST_F(WorkspacesInWindowTest, AnUnmountedDriveShowsNotConnectedAndReloadsWhenMounted)
{
    const QString media = dir("media");
    // Makes the temporary folder count as a place where drives are mounted. A path such as
    // media/Backup/Photos then belongs to a drive called Backup.
    setMediaRoots(QStringList{media});
    const auto restoreRoots = qScopeGuard([] { setMediaRoots(std::nullopt); });
    const QString a = dir("a");
    // Just the path: unlike dir(), this creates nothing, so the drive is absent when the workspace
    // is applied.
    const QString photos = tree("media/Backup/Photos");
    Workspace w = workspace("drive", {saved(a), saved(photos)});
    w.activeIndex = 1;
    WorkspacesService::shared().setWorkspaces({w});
    IslandNoticeService::shared().dismissNotice();
    AppState state(platform::fileUrl(a));
    state.applyWorkspace(w);
    BrowserState *tab = state.activeTab();
    ASSERT_EQ(tab->currentURL(), platform::fileUrl(photos));
    tab->reload(); // as the window's view does when it shows the tab
    // The folder is missing as in the tests above, but its drive is missing too, so the message
    // names the drive and does not say that the folder was deleted.
    ASSERT_TRUE(waitUntil([&] { return tab->loadError() && tab->loadError()->startsWith(QStringLiteral("“Backup” isn’t connected")); }))
        << tab->loadError().value_or("none").toStdString();
    ASSERT_TRUE(waitUntil([] { return IslandNoticeService::shared().notice().has_value(); }));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle, QStringLiteral("“Photos”: “Backup” isn’t connected"));

    // The folder has to exist before the notification is sent, because the tab lists it in answer
    // to that and would fail once more.
    dir("media/Backup/Photos");
    // Carries the root of the drive and not the tab's folder, so the tab has to see that its own
    // path lies below it.
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount),
                                                QVariant::fromValue(platform::fileUrl(tree("media/Backup"))));
    // The test calls no reload here; clearing the error is the tab's answer to the mount.
    EXPECT_TRUE(waitUntil([&] { return !tab->loadError() && !tab->isLoading(); }));
    EXPECT_EQ(tab->currentURL(), platform::fileUrl(photos));
}

TEST_F(WorkspacesInWindowTest, FoldersOnAShareAreNotReadOnTheGuiThread)
{
    const QString a = dir("a"), share = dir("share");
    // Two mounts: the root on a local ext4 disk and the temporary folder as a cifs share. Paths
    // below it count as network paths although they lie on the local disk.
    const QString fixture = tree.file(QStringLiteral("mountinfo"),
                                      QStringLiteral("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                     "40 22 0:50 / %1 rw - cifs //nas/share rw\n")
                                          .arg(share)
                                          .toUtf8());
    MountTable table(fixture);
    MountTable::setShared(&table);
    // The table is a local object and the shared pointer is bare. The guard is declared after it
    // and therefore runs first, so the pointer is cleared before the table goes.
    const auto restoreTable = qScopeGuard([] { MountTable::setShared(nullptr); });
    // In place before the window is built, so calls made during construction and apply are
    // recorded as well.
    CountingFileSystemCalls calls;
    Workspace w = workspace("share", {saved(a), saved(share + "/docs")});
    w.paneLayout = "row.2";
    w.paneURLs = QStringList{saved(share + "/more")};
    WorkspacesService::shared().setWorkspaces({w});
    AppState state(platform::fileUrl(a));
    state.applyWorkspace(w);
    // Work put off to later turns of the event loop would also run on the GUI thread, so some time
    // passes before the calls are looked at.
    QTest::qWait(300);
    EXPECT_EQ(state.tabs().size(), 2);
    EXPECT_TRUE(calls.guiThreadCallsUnder(share).isEmpty());
}

TEST_F(WorkspacesInWindowTest, ChangesMadeElsewhereAreNotUndoneByTheNextWrite)
{
    AppState::setWorkspaceSyncDelayForTesting(30ms);
    const QString a = dir("a"), b = dir("b"), c = dir("c");
    for (const bool autoSync : {true, false}) {
        SCOPED_TRACE(autoSync ? "saving by itself" : "saved by hand");
        Workspace w = workspace("edited", {saved(a)});
        w.autoSync = autoSync;
        WorkspacesService::shared().setWorkspaces({w});
        AppState state(platform::fileUrl(a));
        state.applyWorkspace(w);

        // Taken from the service and not from w, because the apply has marked the stored one as
        // used and w lacks that.
        Workspace edited = *WorkspacesService::shared().workspace("edited");
        edited.urls = {saved(b), saved(c)};
        edited.activeIndex = 1;
        edited.paneLayout = "row.2";
        edited.paneURLs = QStringList{saved(a)};
        edited.name = QStringLiteral("Renamed");
        // Stands for an edit made outside this window, for instance in the workspace manager.
        WorkspacesService::shared().replace(edited);

        if (autoSync) {
            // No event is handled in between, so a window that saves by itself takes over the edit
            // within replace(). Otherwise its next save would put the old tabs back.
            EXPECT_EQ(unpinned(state), (QStringList{saved(b), saved(c)}));
            EXPECT_EQ(state.activeTab()->currentURL(), platform::fileUrl(c));
            EXPECT_EQ(state.paneLayout(), PaneLayout::row2);
            EXPECT_EQ(paneFolders(state), QStringList{saved(a)});
        } else {
            EXPECT_EQ(unpinned(state), QStringList{saved(a)}) << "the window stays as it is";
        }
        // Gives a save that was pending, with its 30 ms delay, the time to run; the explicit write
        // then follows, and neither may bring back the old folder.
        QTest::qWait(200);
        state.syncActiveWorkspace(*state.activeWorkspace());
        if (autoSync) {
            EXPECT_EQ(stored("edited")->urls, (QStringList{saved(b), saved(c)}));
            EXPECT_EQ(stored("edited")->paneURLs, QStringList{saved(a)});
            EXPECT_EQ(stored("edited")->name, QStringLiteral("Renamed"));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WorkspacesInWindowTest, FocusHandsTheWindowsWorkspaceToTheServerStore)
{
    Workspace w = workspace("hides", {saved(dir("a"))});
    w.hiddenServers = QStringList{"sftp://one:22/"};
    WorkspacesService::shared().setWorkspaces({w});
    AppState showing(platform::fileUrl(dir("a")));
    AppState plain(platform::fileUrl(dir("b")));
    showing.applyWorkspace(w);
    WindowRegistry &registry = WindowRegistry::shared();
    // Registered without a window, since what counts for the focus here is the state behind the
    // entry. The IDs are kept because focus and removal go by ID.
    const QUuid showingEntry = registry.registerWindow(nullptr, &showing)->id();
    const QUuid plainEntry = registry.registerWindow(nullptr, &plain)->id();

    registry.noteFocused(plainEntry);
    // A window without a workspace hides no servers, so the store falls back to the empty value
    // and does not keep the last one.
    EXPECT_EQ(ServerStore::shared().shownWorkspace(), ServerStore::ShownWorkspace{});
    registry.noteFocused(showingEntry);
    EXPECT_EQ(ServerStore::shared().shownWorkspace(), (ServerStore::ShownWorkspace{QStringLiteral("hides"), {"sftp://one:22/"}}));
    WorkspacesService::shared().setWorkspaces({});
    registry.noteFocused(showingEntry);
    EXPECT_EQ(ServerStore::shared().shownWorkspace(), ServerStore::ShownWorkspace{}) << "a deleted workspace hides nothing";
    // One for the apply, then one for each of the three focus changes: plain, showing, and showing
    // again after its workspace was deleted.
    EXPECT_EQ(ServerStore::shared().hiddenRefreshesForTesting(), 4);
    // The states are locals and the registry is shared, so the entries have to go before the
    // states do.
    registry.unregister(showingEntry);
    registry.unregister(plainEntry);
}

TEST_F(WorkspacesInWindowTest, FingerprintOfATwoPaneWindowInListView)
{
    const QString a = dir("a"), b = dir("b"), c = dir("c");
    AppState state(platform::fileUrl(a));
    state.addTab(platform::fileUrl(c));
    state.setPaneLayout(PaneLayout::row2, {platform::fileUrl(b)});
    // The active tab is c, and it supplies the view part of the fingerprint: list, size,
    // descending.
    state.activeTab()->setViewMode(ViewMode::list);
    state.activeTab()->setSortKey(SortKey::size);
    state.activeTab()->setSortAscending(false);
    // The bar marks where the tabs end and the pane folders begin, so that b is read as a pane and
    // not as a third tab. Pane 0 is not repeated after it, since it shows a tab.
    EXPECT_EQ(state.workspaceFingerprint(),
              QStringList({"row.2", saved(a), saved(c), "|", saved(b), "list", "size", "false"}).join('\n'));
}

} // namespace
} // namespace wf::test

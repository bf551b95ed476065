/*
 * Tests AppState, the state of one window, by building real objects on an in-memory defaults store
 * and reading back their tabs, panes, focus, comparison and settings. The fixture swaps that store
 * in before a test body runs and afterwards clears the shared singletons and test hooks the bodies
 * have filled, so that one test does not feed the next. checkInvariants ties panes, layout, focus
 * and active tab together and is called after layout and focus changes. Several tests loop over a
 * table of cases, some against one shared window, where a row starts from what the row above left.
 * File transfers end in recording hooks instead of moving files.
 */
#include "app/AppState.h"
#include "browser/PaneTestSupport.h"
#include "browser/WindowRegistry.h"
#include "model/locations/VolumeRoot.h"
#include "operations/FileOperations.h"
#include "platform/NotificationCenter.h"
#include "platform/UserFolders.h"
#include "operations/RemoteOperations.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "sidebar/StartPage.h"
#include "views/FocusedPaneBrowser.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"

#include <QtTest/QSignalSpy>

#include <QCoro/QCoroTask>

namespace wf::test {
namespace {

// The expected answer wherever AppState has no usable folder to open and falls back.
QUrl home()
{
    return platform::fileUrl(platform::homeFolderPath());
}

class AppStateTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so this store starts empty and no key
    // survives from one test to the next.
    platform::MemoryDefaultsStore defaults;

    void SetUp() override
    {
        // Must come before the test body: AppState reads its settings while it is constructed.
        platform::DefaultsStore::setShared(&defaults);
        // One window's state at a time: no window reopens what an earlier one left.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    }
    void TearDown() override
    {
        // These objects are shared by the whole process and outlive the fixture, so what a test
        // put into them has to be taken out here.
        PinnedTabsStore::shared().setEntries({});
        WindowOpenerBridge::shared().resetForTesting();
        // The hooks set by the transfer test capture a list local to its loop, which is gone by
        // now. They are dropped before the queued calls run, so that no late call can reach them.
        FileOperations::setCopyForTesting({});
        FileOperations::setTransferForTesting({});
        RemoteOperations::setScriptForTesting({});
        setMediaRoots(std::nullopt);
        // Queued calls go first because they may themselves schedule deletions. Those are then
        // delivered by name, since ordinary event processing outside a running event loop leaves
        // DeferredDelete events waiting.
        runQueuedCalls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Uninstalled last, so the clean-up above still works against the memory store, which dies
        // with the fixture.
        platform::DefaultsStore::setShared(nullptr);
    }

    // The folders in pane order, so that one comparison with a list checks both how many panes
    // there are and where each one is.
    static QList<QUrl> paneFolders(const AppState &state)
    {
        QList<QUrl> folders;
        for (const PaneSlot *slot : state.panes())
            folders << slot->browser()->currentURL();
        return folders;
    }
    // The focus marks in pane order. Comparing the whole list also catches a second marked pane,
    // which looking at focusedPaneIndex() alone would miss.
    static QList<bool> focusFlags(const AppState &state)
    {
        QList<bool> flags;
        for (const PaneSlot *slot : state.panes())
            flags << slot->isFocused();
        return flags;
    }
    /// Whether the window's invariants hold: pane 0 shows the active tab, exactly the
    /// focused slot is marked, and a comparison names valid panes.
    static void checkInvariants(const AppState &state)
    {
        // A failed ASSERT leaves only this function, not the calling test. It guards the first()
        // below, which must not be called on an empty list.
        ASSERT_FALSE(state.panes().isEmpty());
        EXPECT_EQ(state.panes().first()->browser(), state.activeTab());
        // Compares every slot's mark with the index, so no mark, two marks or a mark on the wrong
        // pane all fail.
        for (int i = 0; i < state.panes().size(); ++i)
            EXPECT_EQ(state.panes().at(i)->isFocused(), i == state.focusedPaneIndex()) << "pane " << i;
        EXPECT_EQ(state.panes().size(), paneLayouts::paneCount(state.paneLayout()));
        // A comparison may not outlive its panes: a pair of 0 and 3 in a two-pane layout fails
        // here, since 3 is not less than 2.
        if (state.comparison()) {
            EXPECT_LT(state.comparison()->left, state.panes().size());
            EXPECT_LT(state.comparison()->right, state.panes().size());
        }
    }
};

// ---- Construction ------------------------------------------------------------------------------

TEST_F(AppStateTest, ConstructionOpensPinnedTabsThenOneTabAtTheWindowsFolder)
{
    TempTree tree;
    const QUrl folder = local(tree.dir(QStringLiteral("start")));
    // Two of the four entries survive, and the window's own folder adds one more tab, which gives
    // the three tabs expected below. The unknown colour costs an entry its colour but not its tab.
    PinnedTabsStore::shared().setEntries({
        {QStringLiteral("file:///tmp/pinned-red"), QStringLiteral("red")},
        {QStringLiteral("file:///bad%zz"), std::nullopt},        // does not parse: skipped
        {QStringLiteral("file:///tmp/pinned-mauve"), QStringLiteral("mauve")}, // unknown colour
        {QString(), std::nullopt},                               // empty: skipped
    });
    // Set before construction, because the tabs get their mode as they are opened. No last picked
    // mode is stored, so this setting decides, for pinned tabs and the folder tab alike.
    defaults.setString(QStringLiteral("Wrenfold.settings.defaultViewMode"), QStringLiteral("list"));

    AppState state(folder);
    const QList<BrowserState *> tabs = state.tabs();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0]->currentURL(), QUrl(QStringLiteral("file:///tmp/pinned-red")));
    EXPECT_TRUE(tabs[0]->isPinned());
    EXPECT_EQ(tabs[0]->tabColor(), TagColor::red);
    // The key is the stored string itself, which links the tab to its entry in the store.
    EXPECT_EQ(tabs[0]->pinnedKey(), QStringLiteral("file:///tmp/pinned-red"));
    EXPECT_TRUE(tabs[1]->isPinned());
    EXPECT_EQ(tabs[1]->tabColor(), std::nullopt) << "an unknown colour gives none";
    EXPECT_EQ(tabs[2]->currentURL(), folder);
    EXPECT_FALSE(tabs[2]->isPinned());
    EXPECT_EQ(state.activeTabID(), tabs[2]->id()) << "a pinned tab is never active at first";
    for (const BrowserState *tab : tabs) {
        EXPECT_EQ(tab->host(), &state);
        EXPECT_EQ(tab->viewMode(), ViewMode::list);
    }
    EXPECT_EQ(state.paneLayout(), PaneLayout::single);
    EXPECT_EQ(state.focusedPaneIndex(), 0);
    checkInvariants(state);
    EXPECT_EQ(state.panes().first()->terminal(), (TerminalDock{false, 240}));

    // Emptied first, or the second window would open the pinned tabs again and have more than one
    // tab.
    PinnedTabsStore::shared().setEntries({});
    AppState plain;
    ASSERT_EQ(plain.tabs().size(), 1);
    EXPECT_EQ(plain.tabs().first()->currentURL(), home()) << "no folder: the start folder";
}

// Construction consumes the pending ID whether or not it matches a workspace. If it stayed, the
// next window to open would pick it up. With no match the window opens as usual, with one tab and
// no active workspace.
TEST_F(AppStateTest, APendingWorkspaceIsTakenEvenWhenNoWorkspaceHasIt)
{
    WindowOpenerBridge::shared().setPendingWorkspaceID(QStringLiteral("gone"));
    AppState state;
    EXPECT_FALSE(WindowOpenerBridge::shared().pendingWorkspaceID());
    EXPECT_EQ(state.activeWorkspaceID(), std::nullopt);
    EXPECT_EQ(state.tabs().size(), 1);
}

TEST_F(AppStateTest, CompactSidebarDockedIsReadFromItsKeyAndWrittenOnEveryAssignment)
{
    struct Case {
        const char *name;
        // An invalid QVariant leaves the key absent.
        QVariant stored;
        bool expected;
    };
    // The string row needs a check of the stored type: QVariant's own conversion would turn the
    // text "true" into true.
    const Case cases[] = {
        {"absent", QVariant(), false},
        {"true", QVariant(true), true},
        {"a string is no Bool", QVariant(QStringLiteral("true")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(QStringLiteral("Wrenfold.settings.compactSidebarDocked"));
        if (c.stored.isValid())
            defaults.set(QStringLiteral("Wrenfold.settings.compactSidebarDocked"), c.stored);
        AppState state;
        EXPECT_EQ(state.compactSidebarDocked(), c.expected);
        // Removed again so that, in the row expecting true, the value read back can only come from
        // the setter, although the property already held true.
        defaults.remove(QStringLiteral("Wrenfold.settings.compactSidebarDocked"));
        state.setCompactSidebarDocked(c.expected); // equal: still written
        EXPECT_EQ(defaults.boolValue(QStringLiteral("Wrenfold.settings.compactSidebarDocked")), c.expected);
    }
}

TEST_F(AppStateTest, SettersSignalOnlyOnChangeExceptTheAlwaysFields)
{
    AppState state;
    struct Case {
        const char *name;
        // Writes the value the field already has, so it depends on the window's initial state or
        // on the rows before it.
        std::function<void()> equal;
        std::function<void()> different;
        const char *signal;
        // Signals expected from the equal write: 0 for fields that compare first, 1 for those that
        // signal on every assignment. The different write signals once in either group.
        int equalCount;
    };
    // All rows share one window and run in order. The active tab row leaves an active ID that
    // belongs to no tab, and the rows after it run in that condition.
    const Case cases[] = {
        {"a Bool", [&] { state.setSidebarVisible(true); }, [&] { state.setSidebarVisible(false); },
         SIGNAL(sidebarVisibleChanged()), 0},
        {"a width", [&] { state.setPreviewWidth(state.previewWidth()); }, [&] { state.setPreviewWidth(400); },
         SIGNAL(previewWidthChanged()), 0},
        {"a set", [&] { state.setCollapsedSidebarSections({}); },
         [&] { state.setCollapsedSidebarSections({QStringLiteral("tags")}); }, SIGNAL(collapsedSidebarSectionsChanged()), 0},
        {"an optional", [&] { state.setSelectedSidebarItemID(std::nullopt); },
         [&] { state.setSelectedSidebarItemID(QStringLiteral("home")); }, SIGNAL(selectedSidebarItemIDChanged()), 0},
        {"the layout mode", [&] { state.setLayoutMode(LayoutMode::regular); }, [&] { state.setLayoutMode(LayoutMode::mini); },
         SIGNAL(layoutModeChanged()), 0},
        {"the active tab", [&] { state.setActiveTabID(state.activeTabID()); }, [&] { state.setActiveTabID(QUuid::createUuid()); },
         SIGNAL(activeTabIDChanged()), 0},
        {"tabs: always", [&] { state.setTabs(state.tabs()); }, [&] { state.setTabs(state.tabs()); }, SIGNAL(tabsChanged()), 1},
        {"panes: always", [&] { state.setPanes(state.panes()); }, [&] { state.setPanes(state.panes()); },
         SIGNAL(panesChanged()), 1},
        {"the sidebar draft: always", [&] { state.setSidebarDraft(nullptr); },
         [&] {
             // The draft is handed over as a unique_ptr, so the window owns it from here on.
             state.setSidebarDraft(std::make_unique<SidebarLayoutDraft>(SidebarVisibilityStore::shared(), SidebarOrderStore::shared(),
                                                                        PinnedItemsService::shared()));
         }, SIGNAL(sidebarDraftChanged()), 1},
        {"a batch rename request: always", [&] { state.setPendingBatchRename(std::nullopt); },
         [&] { state.setPendingBatchRename(BatchRenameRequest{QUuid::createUuid(), {}, {}}); },
         SIGNAL(pendingBatchRenameChanged()), 1},
        {"an organize request: always", [&] { state.setPendingOrganize(std::nullopt); },
         [&] { state.setPendingOrganize(AppState::OrganizeRequest{QUuid::createUuid()}); }, SIGNAL(pendingOrganizeChanged()), 1},
        {"the workspace sheet: always", [&] { state.setWorkspaceSheet(std::nullopt); },
         [&] { state.setWorkspaceSheet(AppState::WorkspaceSheetRequest{QUuid::createUuid()}); },
         SIGNAL(workspaceSheetChanged()), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy per row sees that row's signal alone, and clearing it between the two writes
        // keeps their counts apart.
        QSignalSpy spy(&state, c.signal);
        c.equal();
        EXPECT_EQ(spy.count(), c.equalCount) << "equal write";
        spy.clear();
        c.different();
        EXPECT_EQ(spy.count(), 1) << "different write";
    }
}

// Assigning the ID it already has emits nothing, yet still repairs pane 0. An early return on an
// equal ID would leave the wrong browser in the pane and break the rule that pane 0 shows the
// active tab.
TEST_F(AppStateTest, EveryActiveTabAssignmentPutsTheActiveTabBackInPaneZero)
{
    AppState state;
    BrowserState *tab = state.activeTab();
    // Declared after the window and so destroyed before it. By then the assignment below has taken
    // it out of pane 0 again.
    RecordingPane stray(platform::fileUrl(QStringLiteral("/tmp")));
    state.panes().first()->setBrowser(&stray);
    QSignalSpy spy(&state, &AppState::activeTabIDChanged);
    state.setActiveTabID(state.activeTabID());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(state.panes().first()->browser(), tab);
}

TEST_F(AppStateTest, ActiveBrowserAndAllBrowsers)
{
    TempTree tree;
    AppState state(local(tree.dir(QStringLiteral("a"))));
    BrowserState *tab = state.activeTab();
    EXPECT_EQ(state.activeBrowser(), tab);

    // A server pane answers its local companion while it shows its local side.
    tab->openServer(QUrl(QStringLiteral("sftp://me@host/srv")));
    // The companion appears some time after openServer returns, so the test has to wait for it
    // before it switches sides.
    ASSERT_TRUE(waitUntil([&] { return tab->serverCompanion() != nullptr; }));
    EXPECT_EQ(state.activeBrowser(), tab) << "its server side";
    tab->setServerSide(BrowserState::ServerSide::local);
    EXPECT_EQ(state.activeBrowser(), tab->serverCompanion().get()) << "its local side";
    // Back to the server side, so that allBrowsers() is checked below with the tab itself showing
    // rather than its companion.
    tab->setServerSide(BrowserState::ServerSide::server);

    state.setPaneLayout(PaneLayout::row2, {local(tree.dir(QStringLiteral("b")))});
    BrowserState *extra = state.panes().at(1)->browser();
    // Pane 0 shows the active tab, which is already listed as a tab. A plain joining of tabs and
    // panes would name it twice.
    EXPECT_EQ(state.allBrowsers(), (QList<BrowserState *>{tab, extra})) << "the extra pane once, after the tabs";
    state.focusPane(1, false);
    EXPECT_EQ(state.activeBrowser(), extra);
    EXPECT_EQ(state.focusedPane(), state.panes().at(1));
}

TEST_F(AppStateTest, ClosableTabsLeavePinnedTabsAndTheGivenTabOut)
{
    TempTree tree;
    AppState state(local(tree.dir(QStringLiteral("a"))));
    BrowserState *a = state.activeTab();
    // Makes a tab hosted by this window. It is not part of the window until setTabs receives it.
    const auto tab = [&](bool pinned) {
        auto *made = new BrowserState(a->currentURL(), &state);
        made->setIsPinned(pinned);
        return made;
    };
    BrowserState *p = tab(true), *q = tab(true), *b = tab(false);
    // Pinned and unpinned tabs alternate, so a filter that merely skips leading pinned tabs would
    // wrongly keep q.
    state.setTabs({p, a, q, b});
    using Tabs = QList<BrowserState *>;
    // An ID no tab has excludes nothing from the others, so all unpinned tabs come back. It also
    // gives no position to start from, so nothing lies to its right.
    const QUuid unknown = QUuid::createUuid();
    struct Case {
        const char *name;
        Tabs got;
        // The results are taken while the table is built, before the loop. For "others than a",
        // the row p, a, q, b loses a by its ID and p and q as pinned, which leaves b.
        Tabs expected;
    } cases[] = {
        {"others than a", state.closableTabsOtherThan(a->id()), Tabs{b}},
        {"others than a pinned tab", state.closableTabsOtherThan(p->id()), Tabs{a, b}},
        {"others than an unknown tab", state.closableTabsOtherThan(unknown), Tabs{a, b}},
        {"right of a pinned first tab", state.closableTabsRightOf(p->id()), Tabs{a, b}},
        {"right of a", state.closableTabsRightOf(a->id()), Tabs{b}},
        {"right of the last tab", state.closableTabsRightOf(b->id()), Tabs{}},
        {"right of an unknown tab", state.closableTabsRightOf(unknown), Tabs{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// ---- Panes -------------------------------------------------------------------------------------

TEST_F(AppStateTest, LayoutChangesKeepThePaneInvariants)
{
    TempTree tree;
    const QUrl a = local(tree.dir(QStringLiteral("a")));
    const QUrl b = local(tree.dir(QStringLiteral("b")));

    {
        SCOPED_TRACE("grid2x2 from single");
        AppState state(a);
        // Read after construction, so that the layout change alone accounts for the one extra
        // sync.
        const int syncs = state.sessionSyncCountForTesting();
        state.setPaneLayout(PaneLayout::grid2x2);
        checkInvariants(state);
        EXPECT_EQ(paneFolders(state), (QList<QUrl>{a, a, a, a}));
        EXPECT_EQ(state.focusedPaneIndex(), 0);
        EXPECT_EQ(state.sessionSyncCountForTesting(), syncs + 1);
        // Pane 0 is the tab, whose host is covered by the construction test. The browsers made for
        // the extra panes need the same host.
        for (const PaneSlot *slot : state.panes().mid(1))
            EXPECT_EQ(slot->browser()->host(), &state);
    }
    {
        SCOPED_TRACE("row2 with pane 3 focused and panes 0 and 3 compared");
        AppState state(a);
        // One folder for three new panes: pane 1 takes b, and panes 2 and 3 open at the focused
        // pane's folder, a.
        state.setPaneLayout(PaneLayout::grid2x2, {b});
        state.focusPane(3, false);
        state.setComparison(AppState::ComparisonPair{0, 3});
        // Panes 2 and 3 go away. The focused index 3 no longer exists and falls back to 0, and the
        // comparison of 0 with 3 has lost a side and is cleared.
        state.setPaneLayout(PaneLayout::row2);
        checkInvariants(state);
        EXPECT_EQ(paneFolders(state), (QList<QUrl>{a, b}));
        EXPECT_EQ(state.focusedPaneIndex(), 0);
        EXPECT_EQ(focusFlags(state), (QList<bool>{true, false}));
        EXPECT_EQ(state.comparison(), std::nullopt);
    }
    {
        SCOPED_TRACE("new panes follow the focused pane's folder");
        AppState state(a);
        state.setPaneLayout(PaneLayout::row2, {b});
        state.focusPane(1, false);
        // Panes 0 and 1 stay as they are. The third opens at b because pane 1 has the focus, not
        // at the folder of pane 0.
        state.setPaneLayout(PaneLayout::row3);
        EXPECT_EQ(paneFolders(state), (QList<QUrl>{a, b, b}));
    }
    {
        SCOPED_TRACE("a server pane on its local side: new panes open at the local folder");
        AppState state(a);
        BrowserState *tab = state.activeTab();
        tab->openServer(QUrl(QStringLiteral("sftp://me@host/srv")));
        ASSERT_TRUE(waitUntil([&] { return tab->serverCompanion() != nullptr; }));
        // The two sides now show different folders, so the new pane's folder tells which one was
        // followed.
        tab->serverCompanion()->setCurrentURL(b);
        tab->setServerSide(BrowserState::ServerSide::local);
        state.setPaneLayout(PaneLayout::row2);
        EXPECT_EQ(state.panes().at(1)->browser()->currentURL(), b);
        EXPECT_EQ(state.panes().first()->browser(), tab) << "pane 0 is the tab itself, not its companion";
        checkInvariants(state);
    }
    {
        SCOPED_TRACE("choosePaneCount cycles and still saves");
        AppState state(a);
        state.choosePaneCount(2);
        EXPECT_EQ(state.paneLayout(), PaneLayout::row2);
        // Asking for the count already shown moves on to the next layout with that many panes:
        // row2, stack2, then row2 again.
        state.choosePaneCount(2);
        EXPECT_EQ(state.paneLayout(), PaneLayout::stack2);
        state.choosePaneCount(2);
        EXPECT_EQ(state.paneLayout(), PaneLayout::row2);
        checkInvariants(state);
        state.choosePaneCount(1);
        // Read once the window is already single. Choosing one pane again has no other layout to
        // move to, but still counts as a save.
        const int syncs = state.sessionSyncCountForTesting();
        state.choosePaneCount(1);
        EXPECT_EQ(state.paneLayout(), PaneLayout::single);
        EXPECT_EQ(state.sessionSyncCountForTesting(), syncs + 1);
    }
}

// A focus move must name an existing pane other than the focused one, and it posts a notice only
// when asked to. Refused moves are silent and leave the focus alone.
TEST_F(AppStateTest, FocusMovesAndItsNotice)
{
    TempTree tree;
    AppState state(local(tree.dir(QStringLiteral("a"))));
    int posted = 0;
    QVariant postedObject;
    QObject context;
    platform::NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.paneFocused"), &context,
                                                       [&](const platform::Notification &n) {
                                                           ++posted;
                                                           postedObject = n.object;
                                                       });
    state.focusPane(1, true);
    EXPECT_EQ(posted, 0) << "a single pane has no pane 1";
    // The refused move must not reach this shared value either: no pane has been focused so far.
    EXPECT_EQ(focusedPaneBrowser(), nullptr);

    state.setPaneLayout(PaneLayout::row3);
    struct Case {
        const char *name;
        std::function<void()> act;
        int focused;
        int posts;
    };
    // The rows run in order on one window of three panes, each starting where the last one ended.
    // Backward from 0 wraps to 2, forward from 2 wraps to 0, and the last two rows move to 1 and
    // then 2 without a notice.
    const Case cases[] = {
        {"the focused index", [&] { state.focusPane(0, true); }, 0, 0},
        {"past the end", [&] { state.focusPane(3, true); }, 0, 0},
        {"negative", [&] { state.focusPane(-1, true); }, 0, 0},
        {"backward from pane 0 of 3", [&] { state.focusNextPane(false); }, 2, 1},
        {"forward wraps", [&] { state.focusNextPane(true); }, 0, 1},
        {"without a notice", [&] { state.focusPane(1, false); }, 1, 0},
        {"showing a pane's model", [&] { state.focusPaneShowing(state.panes().at(2)->browser()); }, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        posted = 0;
        const int before = state.focusedPaneIndex();
        c.act();
        EXPECT_EQ(state.focusedPaneIndex(), c.focused);
        EXPECT_EQ(posted, c.posts);
        checkInvariants(state);
        // Checked only where the focus moved. The first three rows leave it at 0, and nothing is
        // said there about the shared value.
        if (c.focused != before) {
            EXPECT_EQ(focusedPaneBrowser(), state.panes().at(c.focused)->browser());
        }
    }
    // Pane 2 has the focus here, so this wraps to pane 0 and posts. The notice carries the browser
    // that has just become active, and the other pane, seen from pane 0 of three, is pane 1.
    state.focusNextPane(true);
    EXPECT_EQ(postedObject.value<QObject *>(), state.activeBrowser());
    EXPECT_EQ(state.otherPaneBrowser(), state.panes().at(1)->browser());
}

// Toggling from a single pane opens a second one first and then compares the two if both can be
// compared. The second toggle ends the comparison and keeps both panes.
TEST_F(AppStateTest, ComparisonNeedsTwoComparableSides)
{
    {
        SCOPED_TRACE("the start page");
        AppState state(StartPage::pageURL());
        state.toggleComparison();
        EXPECT_EQ(state.paneLayout(), PaneLayout::row2) << "two panes all the same";
        EXPECT_EQ(state.comparison(), std::nullopt);
        EXPECT_FALSE(state.canTransferBetweenPanes());
    }
    TempTree tree;
    AppState state(local(tree.dir(QStringLiteral("a"))));
    EXPECT_FALSE(state.canTransferBetweenPanes()) << "no other pane";
    state.toggleComparison();
    EXPECT_EQ(state.comparison(), (AppState::ComparisonPair{0, 1}));
    state.toggleComparison();
    EXPECT_EQ(state.comparison(), std::nullopt);
    // Only pane 1's address changes here, so the two answers below come from its scheme: sftp can
    // take a transfer, smb cannot.
    state.panes().at(1)->browser()->setCurrentURL(QUrl(QStringLiteral("sftp://me@host/srv")));
    EXPECT_TRUE(state.canTransferBetweenPanes()) << "a server folder counts";
    state.panes().at(1)->browser()->setCurrentURL(QUrl(QStringLiteral("smb://nas/share")));
    EXPECT_FALSE(state.canTransferBetweenPanes());
}

// Each row sends one file from pane 0 to pane 1 and checks which operation was called and which
// panes loaded again afterwards.
TEST_F(AppStateTest, TransfersToTheOtherPaneReloadWhatChanged)
{
    TempTree tree;
    const QUrl a = local(tree.dir(QStringLiteral("a")));
    const QUrl b = local(tree.dir(QStringLiteral("b")));
    const QUrl item = local(tree.file(QStringLiteral("a/x.txt")));

    // One record type for all three hooks, so a single list shows how many operations ran in total
    // and with what arguments.
    struct Recorded {
        QString operation;
        QList<QUrl> urls;
        QUrl folder;
        platform::UndoManager *undo = nullptr;
    };
    struct Case {
        const char *name;
        bool move;
        QUrl destination;
        QString operation;
        int sourceLoads;
        int otherLoads;
    };
    const Case cases[] = {
        {"a local copy reloads the other pane", false, b, QStringLiteral("copy"), 0, 1},
        {"a local move reloads both", true, b, QStringLiteral("transfer"), 1, 1},
        {"a copy to a server goes the remote way", false, QUrl(QStringLiteral("sftp://me@host/srv")), QStringLiteral("transfer"), 0, 1},
        {"a move to a server goes the remote way", true, QUrl(QStringLiteral("sftp://me@host/srv")), QStringLiteral("move"), 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Local to one row and captured by reference, so the hooks are installed anew for every
        // row.
        QList<Recorded> calls;
        FileOperations::setCopyForTesting([&](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *undo) {
            calls.append({QStringLiteral("copy"), urls, folder, undo});
        });
        FileOperations::setTransferForTesting(
            [&](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *undo, FileTransferKind kind) {
                EXPECT_EQ(kind, FileTransferKind::copy);
                calls.append({QStringLiteral("transfer"), urls, folder, undo});
            });
        RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
            calls.append({call.operation, call.urls, call.target, nullptr});
            // Reports success without contacting a server, so the transfer carries on to its
            // reload.
            return true;
        });

        AppState state(a);
        RecordingPane source(a);
        RecordingPane other(c.destination);
        // The source reaches pane 0 by way of the tabs, because pane 0 follows the active tab.
        // Pane 1 has no tab behind it and can be given its browser directly.
        state.setTabs({&source});
        state.setActiveTabID(source.id());
        state.setPaneLayout(PaneLayout::row2);
        state.panes().at(1)->setBrowser(&other);
        platform::UndoManager undo;

        // Starts as true, so the false checked below must come from the call.
        bool answer = true;
        // The coroutine reads its captures from the lambda object, a temporary. It lives to the
        // end of this statement, and waitFor does not return before the coroutine has finished.
        QCoro::waitFor([&]() -> QCoro::Task<> { answer = co_await state.transferSelectionToOtherPane(c.move, &undo); }());
        EXPECT_FALSE(answer) << "an empty selection";
        EXPECT_TRUE(calls.isEmpty());

        source.setSelection({item});
        QCoro::waitFor([&]() -> QCoro::Task<> { answer = co_await state.transferSelectionToOtherPane(c.move, &undo); }());
        EXPECT_TRUE(answer);
        // Fatal, because the lines below index into the list.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].operation, c.operation);
        EXPECT_EQ(calls[0].urls, QList<QUrl>{item});
        EXPECT_EQ(calls[0].folder, c.destination);
        // The remote hook records no undo manager, so only local transfers can be compared.
        if (c.destination.isLocalFile()) {
            EXPECT_EQ(calls[0].undo, &undo);
        }
        runQueuedCalls(); // a reload starts its load at the next turn
        // The counts run from the creation of the panes, so they also show that the setup above
        // caused no load. A local copy leaves the source folder unchanged and gives 0 and 1, while
        // a local move gives 1 and 1.
        EXPECT_EQ(source.count(QStringLiteral("performLoad")), c.sourceLoads);
        EXPECT_EQ(other.count(QStringLiteral("performLoad")), c.otherLoads);
        // Both recording panes are locals declared after the window and die before it. They are
        // taken out here so that the window is not left pointing at destroyed objects.
        state.setPanes({});
        state.setTabs({});
    }
}

// ---- Start folder and location rules -----------------------------------------------------------

TEST_F(AppStateTest, DefaultStartURL)
{
    TempTree tree;
    // Created and then removed, which gives a well-formed path with nothing behind it.
    const QString deleted = tree.dir(QStringLiteral("deleted"));
    QDir(deleted).removeRecursively();
    struct Case {
        const char *name;
        // No value means the key is absent.
        std::optional<QString> stored;
        QUrl expected;
    };
    // Only a path where nothing exists falls back to home. A path to a file is returned as it is,
    // since the rule asks whether something is there and not whether it is a folder.
    const Case cases[] = {
        {"absent", std::nullopt, home()},
        {"empty", QString(), home()},
        {"the start page", QStringLiteral("__wrenfold.startPage"), StartPage::pageURL()},
        {"a folder", tree.dir(QStringLiteral("here")), local(tree(QStringLiteral("here")))},
        {"a deleted folder", deleted, home()},
        {"an existing file: the pane reports it", tree.file(QStringLiteral("f.txt")), local(tree(QStringLiteral("f.txt")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so the key of the row before has to go first.
        defaults.remove(QStringLiteral("Wrenfold.settings.defaultStartFolder"));
        if (c.stored)
            defaults.setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), *c.stored);
        EXPECT_EQ(AppState::defaultStartURL(), c.expected);
    }
}

// Pane 0 keeps the active tab's folder, and the saved strings fill the panes from 1 on. Extra
// strings are dropped, and panes without one open at the folder a.
TEST_F(AppStateTest, ApplyPaneFoldersRestoresWhatCanBeReopened)
{
    TempTree tree;
    const QUrl a = local(tree.dir(QStringLiteral("a")));
    const QString b = tree.dir(QStringLiteral("b"));
    const QString c = tree.dir(QStringLiteral("c"));
    const QString d = tree.dir(QStringLiteral("d"));
    // Calling the tree only names a path, where dir and file also create it, so this folder never
    // exists.
    const QString gone = tree(QStringLiteral("gone"));
    setMediaRoots(QStringList{tree.dir(QStringLiteral("media"))});
    // Just as absent as the folder above, but below a media root, so it counts as being on a disk
    // that is not plugged in. The pane keeps the address instead of going home.
    const QString unplugged = tree(QStringLiteral("media/Backup/photos"));
    auto url = [](const QString &path) { return platform::fileUrl(path).toString(); };

    struct Case {
        const char *name;
        PaneLayout layout;
        QStringList folders;
        // Decides what happens when no saved folder is left: a legacy save gives up its extra
        // panes and becomes single, while an explicit layout keeps them and opens home.
        bool legacy;
        PaneLayout expectedLayout;
        QList<QUrl> expected;
    };
    const Case cases[] = {
        {"a legacy save whose folder is gone", PaneLayout::row2, {url(gone)}, true, PaneLayout::single, {a}},
        {"the same with an explicit layout", PaneLayout::row2, {url(gone)}, false, PaneLayout::row2, {a, home()}},
        {"a folder of a disk not plugged in", PaneLayout::row2, {url(unplugged)}, false, PaneLayout::row2,
         {a, platform::fileUrl(unplugged)}},
        {"four panes, two folders", PaneLayout::grid2x2, {url(b), url(c)}, false, PaneLayout::grid2x2,
         {a, local(b), local(c), a}},
        {"two panes, three folders", PaneLayout::row2, {url(b), url(c), url(d)}, false, PaneLayout::row2, {a, local(b)}},
        {"a string that does not parse", PaneLayout::row2, {QStringLiteral("file:///x%zz")}, false, PaneLayout::row2, {a, home()}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppState state(a);
        // Starting with three panes and the last one focused makes the restore replace an existing
        // layout and bring the focus back to pane 0.
        state.setPaneLayout(PaneLayout::row3);
        state.focusPane(2, false);
        state.applyPaneFolders(k.layout, k.folders, k.legacy);
        EXPECT_EQ(state.paneLayout(), k.expectedLayout);
        EXPECT_EQ(paneFolders(state), k.expected);
        EXPECT_EQ(state.focusedPaneIndex(), 0);
        checkInvariants(state);
    }
}

TEST_F(AppStateTest, InitialViewModeAndRestorableLocations)
{
    struct ModeCase {
        const char *name;
        QVariant last;
        QVariant fallback;
        ViewMode expected;
    };
    // The last picked mode wins over the default setting as soon as it is a string, even an
    // unknown one: "tiles" gives grid, not the stored columns. A number counts as nothing stored,
    // so 3 lets columns through.
    const ModeCase modes[] = {
        {"nothing stored", {}, {}, ViewMode::grid},
        {"the last one picked", QStringLiteral("list"), QStringLiteral("columns"), ViewMode::list},
        {"the default setting", {}, QStringLiteral("gallery"), ViewMode::gallery},
        {"an unknown name does not fall through", QStringLiteral("tiles"), QStringLiteral("columns"), ViewMode::grid},
        {"a number is no name", 3, QStringLiteral("columns"), ViewMode::columns},
    };
    for (const ModeCase &c : modes) {
        SCOPED_TRACE(c.name);
        // Both keys are cleared, because an empty variant below writes nothing and would let the
        // previous row's value show through.
        defaults.remove(QStringLiteral("Wrenfold.settings.lastViewMode"));
        defaults.remove(QStringLiteral("Wrenfold.settings.defaultViewMode"));
        if (c.last.isValid())
            defaults.set(QStringLiteral("Wrenfold.settings.lastViewMode"), c.last);
        if (c.fallback.isValid())
            defaults.set(QStringLiteral("Wrenfold.settings.defaultViewMode"), c.fallback);
        EXPECT_EQ(AppState::initialViewMode(), c.expected);
    }

    TempTree tree;
    // Makes media a place where disks appear. The row media/Disk/folder is never created, yet can
    // be restored because of this, while gone, equally absent, cannot.
    setMediaRoots(QStringList{tree.dir(QStringLiteral("media"))});
    struct PlaceCase {
        QUrl url;
        bool expected;
    };
    // A local path outside the media root has to be an existing folder, so file.txt is refused
    // although it exists. defaultStartURL() is more lenient and accepts a file.
    const PlaceCase places[] = {
        {StartPage::pageURL(), true},
        {platform::fileUrl(QStringLiteral("/__wrenfold__/Recents")), true},
        {platform::fileUrl(QStringLiteral("/__wrenfold__/Free Up Space")), true},
        {platform::fileUrl(QStringLiteral("/__wrenfold__/Tags/red")), false},
        {QUrl(QStringLiteral("sftp://me@host/srv")), true},
        {QUrl(QStringLiteral("smb://nas/share")), false},
        {local(tree.dir(QStringLiteral("here"))), true},
        {local(tree.file(QStringLiteral("file.txt"))), false},
        {local(tree(QStringLiteral("gone"))), false},
        {local(tree(QStringLiteral("media/Disk/folder"))), true},
    };
    for (const PlaceCase &c : places)
        EXPECT_EQ(AppState::isRestorableLocation(c.url), c.expected) << c.url.toString().toStdString();
}

} // namespace
} // namespace wf::test

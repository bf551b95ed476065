/*
 * Runs commands through CommandContext and compares what changed in the window state, the shared
 * services, the opened windows and the beep count with what each command should do. Most tests
 * follow one path: prepare an AppState, take a World snapshot or read its fields, perform the
 * command, then compare. Others open real windows, give focus to a view that may take the command
 * first, or send key events in a child run under Xvfb. The services are process-wide and the
 * settings live in a store owned by the fixture, so SetUp and TearDown must install and undo them
 * in order.
 */
#include "app/AppState.h"
#include "app/CommandButton.h"
#include "window/CommandReadiness.h"
#include "app/GlobalHotkeyService.h"
#include "app/KeyboardOwningView.h"
#include "app/widgets/CommandContext.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "app/ServerSheetModel.h"
#include "remote/ServerConnectRequest.h"
#include "remote/widgets/ServerSheet.h"
#include "settings/ShortcutSettings.h"
#include "share/ShareLinkService.h"
#include "terminal/TerminalSyncService.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"

#include "app/FocusedWindow.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <functional>

namespace wf::test {
namespace {

// The settings that switch the two terminal commands on. Each test writes them to the fixture's
// own store, and the big table also covers them absent, off and of another type.
const QString kTerminalSync = QStringLiteral("Wrenfold.settings.devtools.terminalSync");
const QString kEmbeddedTerminal = QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal");

/// What a command may change, in one window state and in the services around it.
struct World {
    bool sidebar = false;
    bool preview = false;
    PaneLayout layout = PaneLayout::single;
    int focusedPane = 0;
    // Belongs to the pane that has focus when the snapshot is taken, so moving focus between panes
    // with different docks would show up here too.
    TerminalDock terminal;
    std::optional<ServerConnectRequest> connect;
    // Holds only whether a sheet is requested. A second request replacing the first is not seen as
    // a change.
    bool workspaceSheet = false;
    qsizetype tabs = 0;
    bool drawerRail = false;
    // The service's whole call log up to the snapshot, from which changesSince takes the new tail.
    QList<TerminalSyncService::Call> syncCalls;

    static World of(const AppState &state)
    {
        // The values are matched to the fields by position. Sidebar and preview are both bool, so
        // swapping them would still compile and would report the wrong word.
        return {state.sidebarVisible(),
                state.activeBrowser()->showPreview(),
                state.paneLayout(),
                state.focusedPaneIndex(),
                state.focusedPane()->terminal(),
                state.pendingServerConnect(),
                state.workspaceSheet().has_value(),
                state.tabs().size(),
                DrawerService::shared().showsRail(),
                TerminalSyncService::shared().calls()};
    }

    /// The changes since `before`, one word each.
    QStringList changesSince(const World &before) const
    {
        // The words come out in the order of the checks below, and expected lists must use the
        // same order, as in "sidebar" before "focus 1".
        QStringList changes;
        if (sidebar != before.sidebar)
            changes << QStringLiteral("sidebar");
        if (preview != before.preview)
            changes << QStringLiteral("preview");
        if (layout != before.layout)
            changes << QStringLiteral("layout ") + rawValue(layout);
        // Names the new index, not the distance moved: going from pane 0 to pane 2 gives "focus
        // 2".
        if (focusedPane != before.focusedPane)
            changes << QStringLiteral("focus %1").arg(focusedPane);
        if (terminal.isVisible != before.terminal.isVisible)
            changes << QStringLiteral("terminal");
        if (terminal.height != before.terminal.height)
            changes << QStringLiteral("terminal height");
        if (connect != before.connect)
            changes << QStringLiteral("connect sheet");
        if (workspaceSheet != before.workspaceSheet)
            changes << QStringLiteral("workspace sheet");
        if (tabs != before.tabs)
            changes << QStringLiteral("tabs %1").arg(tabs);
        if (drawerRail != before.drawerRail)
            changes << QStringLiteral("drawer rail");
        // Begins where the earlier log ended, so calls made before the snapshot are left out. With
        // one call before and two now, only the call at index 1 is reported. This relies on the
        // log not being reset between the snapshots.
        for (qsizetype i = before.syncCalls.size(); i < syncCalls.size(); ++i)
            changes << (syncCalls[i].kind == TerminalSyncService::Call::Kind::link ? QStringLiteral("link")
                                                                                   : QStringLiteral("unlink"));
        return changes;
    }
};

class CommandContextTest : public ::testing::Test
{
protected:
    // Shared by address in SetUp, so it must stay alive until TearDown has taken it out of use
    // again.
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    // Guarded pointers, because a browser window is deleted when it closes. Such an entry turns
    // null, and deleting null in TearDown does nothing.
    QList<QPointer<QWidget>> windows;

    void SetUp() override
    {
        // The store is swapped before the drawer service is reset, here and again in TearDown, so
        // that the reset takes place with the new store already in force.
        platform::DefaultsStore::setShared(&defaults);
        DrawerService::resetSharedForTesting();
        // No window folder to open a terminal in, whatever an earlier test of this process
        // installed: Link Terminal never starts a real one here.
        TerminalSyncService::setWindowAccess({});
        // One window's state at a time: no window reopens what an earlier one left.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        // Several tests close their last window, and Qt would otherwise ask the application to
        // quit while later tests still need its event loop.
        QApplication::setQuitOnLastWindowClosed(false);
        resetServices();
    }
    void TearDown() override
    {
        for (const QPointer<QWidget> &window : std::as_const(windows))
            delete window.data();
        // Works on a copy of the list, since unregistering changes the registry while the loop
        // runs. It clears entries that are still there once the windows are deleted.
        const QList<WindowEntry *> entries = WindowRegistry::shared().windows();
        for (const WindowEntry *entry : entries)
            WindowRegistry::shared().unregister(entry->id());
        resetServices();
        runQueuedCalls();
        // Deferred deletions are not reliably delivered by plain event processing outside a
        // running event loop, so they are sent by hand. This happens while the fixture's store is
        // still installed, in case a dying object reads or writes a setting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setQuitOnLastWindowClosed(true);
        // The store is a member of the fixture and dies with it, so the shared pointer must not
        // keep its address.
        platform::DefaultsStore::setShared(nullptr);
        DrawerService::resetSharedForTesting();
    }
    // Called around each test and before each run of the command table, so beeps and link calls
    // count from zero there. It leaves the settings in the store alone, which is why the table
    // removes its two keys itself.
    static void resetServices()
    {
        platform::resetBeepCount();
        TerminalSyncService::shared().resetForTesting();
        ShareLinkService::shared().setRegionBlockedForTesting(false);
        WindowOpenerBridge::shared().resetForTesting();
        PinnedTabsStore::shared().setEntries({});
    }

    QUrl folder() { return local(tree.dir(QStringLiteral("start"))); }

    WrenfoldWindow *openBrowser()
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(folder());
        // Recorded before the caller sees the window, so TearDown deletes it even when a failed
        // ASSERT ends the test early.
        windows << window;
        return window;
    }
    // The widget must have been shown before, because windowHandle() is null until the native
    // window exists. Activation is answered asynchronously, so callers have to assert the result
    // before they rely on the focus.
    static bool activate(QWidget *window)
    {
        window->activateWindow();
        window->windowHandle()->requestActivate();
        return waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    }
};

/// Gives `state` a second, unpinned tab after its first.
void addSecondTab(AppState &state)
{
    // Opens on the same folder and goes to the end of the list. The first tab stays active, which
    // is what makes the new one a tab to the right of it.
    auto *second = new BrowserState(state.activeTab()->currentURL(), &state);
    state.setTabs(state.tabs() + QList<BrowserState *>{second});
}

// ---- The window-level commands, with a window state and without one ---------------------------

TEST_F(CommandContextTest, WindowCommandsWithAndWithoutAWindowState)
{
    using Setup = std::function<void(AppState &, platform::DefaultsStore &)>;
    // Builds a setup step for one layout. The inner function copies l because it runs long after
    // this call has returned.
    const auto layout = [](PaneLayout l) { return [l](AppState &state, platform::DefaultsStore &) { state.setPaneLayout(l); }; };
    const auto setting = [](const QString &key) {
        return [key](AppState &, platform::DefaultsStore &store) { store.setBool(key, true); };
    };
    // One command with its expected outcome, once with a window state and once without. The lists
    // hold the words of changesSince followed by the windows asked for, and an empty setup means a
    // fresh state will do.
    struct Case {
        const char *name;
        CommandID command;
        Setup setup;
        QStringList withState;
        int beepsWithState;
        QStringList withoutState;
        int beepsWithoutState;
    };
    const QStringList none;
    // In the row "new tab", for example, the single tab of a fresh state becomes two, giving "tabs
    // 2" and no beep. Without a state nothing happens, also silently. The beep columns tell
    // commands that refuse aloud from those that do nothing.
    const Case cases[] = {
        {"new window", CommandID::newWindow, {}, {"open browser"}, 0, {"open browser"}, 0},
        {"quick switcher", CommandID::quickSwitcher, {}, {"open switcher"}, 0, {"open switcher"}, 0},
        {"next window, no other window", CommandID::nextWindow, {}, none, 0, none, 0},
        {"previous window, no other window", CommandID::previousWindow, {}, none, 0, none, 0},
        {"drawer button", CommandID::toggleDrawerButton, {}, {"drawer rail"}, 0, {"drawer rail"}, 0},
        {"global new window", CommandID::globalNewWindow, {}, {"bridge opens"}, 0, {"bridge opens"}, 0},
        {"global reveal download", CommandID::globalRevealDownload, {}, none, 0, none, 0},
        {"global drawer", CommandID::globalDrawer, {}, none, 0, none, 0},
        {"new tab", CommandID::newTab, {}, {"tabs 2"}, 0, none, 0},
        {"next tab", CommandID::nextTab, {}, none, 0, none, 0},
        {"previous tab", CommandID::previousTab, {}, none, 0, none, 0},
        {"close tab, no registered window: the last tab stays", CommandID::closeTab, {}, none, 0, none, 0},
        {"close tab, the active tab pinned", CommandID::closeTab,
         [](AppState &state, platform::DefaultsStore &) {
             // A second tab is added so that the pin is what keeps the active tab open, not its
             // being the last one.
             addSecondTab(state);
             state.activeTab()->setIsPinned(true);
         },
         none, 0, none, 0},
        {"close other tabs, one tab", CommandID::closeOtherTabs, {}, none, 1, none, 1},
        {"close other tabs, the other pinned", CommandID::closeOtherTabs,
         [](AppState &state, platform::DefaultsStore &) {
             // The only tab that could be closed is pinned, so there is nothing to do and the
             // command beeps.
             addSecondTab(state);
             state.tabs().last()->setIsPinned(true);
         },
         none, 1, none, 1},
        {"close other tabs, another unpinned", CommandID::closeOtherTabs,
         [](AppState &state, platform::DefaultsStore &) { addSecondTab(state); }, {"tabs 1"}, 0, none, 1},
        {"close tabs to the right, the last tab active", CommandID::closeTabsToRight, {}, none, 1, none, 1},
        {"close tabs to the right, the last of two active", CommandID::closeTabsToRight,
         [](AppState &state, platform::DefaultsStore &) {
             // Of two tabs the second is now active, so nothing lies to its right. Without the
             // selection the first would be active and the command would close a tab.
             addSecondTab(state);
             state.selectTab(state.tabs().last()->id());
         },
         none, 1, none, 1},
        {"close tabs to the right, an unpinned tab after it", CommandID::closeTabsToRight,
         [](AppState &state, platform::DefaultsStore &) { addSecondTab(state); }, {"tabs 1"}, 0, none, 1},
        {"close all tabs, one unpinned", CommandID::closeAllTabs, {}, none, 0, none, 1},
        {"close all tabs, every tab pinned", CommandID::closeAllTabs,
         [](AppState &state, platform::DefaultsStore &) {
             // With each tab pinned none may be closed, and the command beeps. In the row above,
             // the one unpinned tab gives the same tab count but no beep.
             for (BrowserState *tab : state.tabs())
                 tab->setIsPinned(true);
         },
         none, 1, none, 1},
        {"sidebar", CommandID::toggleSidebar, {}, {"sidebar"}, 0, none, 0},
        {"preview", CommandID::togglePreview, {}, {"preview"}, 0, none, 0},
        {"switch pane in single", CommandID::switchPane, {}, none, 1, none, 1},
        {"switch pane backward in single", CommandID::switchPaneBackward, {}, none, 1, none, 1},
        {"switch pane in row2", CommandID::switchPane, layout(PaneLayout::row2), {"focus 1"}, 0, none, 1},
        {"switch pane backward in row3", CommandID::switchPaneBackward, layout(PaneLayout::row3), {"focus 2"}, 0, none, 1},
        {"cycle layout in single", CommandID::cyclePaneLayout, {}, none, 1, none, 1},
        {"cycle layout in row2", CommandID::cyclePaneLayout, layout(PaneLayout::row2), {"layout stack.2"}, 0, none, 1},
        {"cycle layout in stack2 wraps", CommandID::cyclePaneLayout, layout(PaneLayout::stack2), {"layout row.2"}, 0, none, 1},
        {"cycle layout alone in its count", CommandID::cyclePaneLayout, layout(PaneLayout::main4), none, 0, none, 1},
        {"one pane in single", CommandID::paneCount1, {}, none, 0, none, 0},
        {"two panes in single", CommandID::paneCount2, {}, {"layout row.2"}, 0, none, 0},
        {"two panes in row2: the next two-pane layout", CommandID::paneCount2, layout(PaneLayout::row2), {"layout stack.2"}, 0, none, 0},
        {"two panes in row3: the standard two-pane layout", CommandID::paneCount2, layout(PaneLayout::row3), {"layout row.2"}, 0, none, 0},
        {"six panes", CommandID::paneCount6, {}, {"layout grid.3x2"}, 0, none, 0},
        {"connect to server", CommandID::connectToServer, {}, {"connect sheet"}, 0, none, 1},
        {"save workspace", CommandID::saveWorkspace, {}, {"workspace sheet"}, 0, none, 1},
        {"link terminal, setting absent", CommandID::linkTerminal, {}, none, 1, none, 1},
        {"link terminal, setting off", CommandID::linkTerminal,
         [](AppState &, platform::DefaultsStore &store) { store.setBool(kTerminalSync, false); }, none, 1, none, 1},
        // Asked to link; with no window folder to open a terminal in here, one beep.
        {"link terminal, setting on", CommandID::linkTerminal, setting(kTerminalSync), {"link"}, 1, none, 1},
        {"link terminal, setting of another type", CommandID::linkTerminal,
         [](AppState &, platform::DefaultsStore &store) { store.setString(kTerminalSync, QStringLiteral("true")); },
         none, 1, none, 1},
        {"terminal panel, setting absent", CommandID::toggleTerminal, {}, none, 0, none, 0},
        {"terminal panel, setting on", CommandID::toggleTerminal, setting(kEmbeddedTerminal), {"terminal"}, 0, none, 0},
    };
    for (const Case &c : cases) {
        // Both runs use the same setup, so the window state passed to the context is the only
        // difference between them.
        for (const bool withState : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withState ? ", with a window state" : ", without a window state"));
            resetServices();
            defaults.remove(kTerminalSync);
            defaults.remove(kEmbeddedTerminal);
            QStringList opened;
            // Captures a local list by reference. The bridge is reset at the start of the next run
            // or in TearDown, and nothing calls it between the end of this run and that reset.
            WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> folder) {
                EXPECT_EQ(folder, std::nullopt);
                opened << QStringLiteral("bridge opens");
            });
            // Without a window state this one is a bystander that nothing may touch.
            AppState state(folder());
            // Calling an empty std::function throws, hence the test. The setup runs before the
            // snapshot, so its own changes are not counted as the command's.
            if (c.setup)
                c.setup(state, defaults);
            // The opener only notes the scene it was asked for, so no real window appears: the
            // scene "browser" is recorded as "open browser".
            const CommandContext context(withState ? &state : nullptr,
                                         [&](const QString &scene) { opened << QStringLiteral("open ") + scene; });
            const World before = World::of(state);

            context.perform(c.command);

            // Without a window state this also proves that the bystander was left alone, since its
            // changes come first in the compared list.
            EXPECT_EQ(World::of(state).changesSince(before) + opened, withState ? c.withState : c.withoutState);
            EXPECT_EQ(platform::beepCount(), withState ? c.beepsWithState : c.beepsWithoutState);
        }
    }
}

TEST_F(CommandContextTest, TheChangedFieldsHoldWhatTheCommandsSet)
{
    AppState state(folder());
    const CommandContext context(&state);

    // The new request takes the scheme that was remembered last, so one is set here instead of
    // relying on what an earlier test left.
    ServerSheetModel::rememberScheme(RemoteScheme::sftp);
    context.perform(CommandID::connectToServer);
    ASSERT_TRUE(state.pendingServerConnect());
    ServerConnectRequest expected = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    // Checked before the id is copied into the expected request. After the copy a null id would
    // compare equal and go unnoticed.
    EXPECT_FALSE(state.pendingServerConnect()->id.isNull());
    // The id is new for each request and cannot be predicted, so it is taken over and the
    // remaining fields are compared.
    expected.id = state.pendingServerConnect()->id;
    EXPECT_EQ(*state.pendingServerConnect(), expected) << "a blank sftp connection in connect mode";
    const QUuid first = state.pendingServerConnect()->id;
    context.perform(CommandID::connectToServer);
    EXPECT_NE(state.pendingServerConnect()->id, first) << "every request is a new one";

    context.perform(CommandID::saveWorkspace);
    ASSERT_TRUE(state.workspaceSheet());
    EXPECT_FALSE(state.workspaceSheet()->id.isNull());

    // The terminal panel of the focused pane only, its height kept.
    defaults.setBool(kEmbeddedTerminal, true);
    state.setPaneLayout(PaneLayout::row2);
    state.focusPane(1, false);
    // An explicit height, so that a toggle which rebuilt the dock with another height would show.
    state.panes().at(1)->setTerminal({false, 300});
    context.perform(CommandID::toggleTerminal);
    EXPECT_EQ(state.panes().at(1)->terminal(), (TerminalDock{true, 300}));
    EXPECT_FALSE(state.panes().at(0)->terminal().isVisible);
    context.perform(CommandID::toggleTerminal);
    EXPECT_EQ(state.panes().at(1)->terminal(), (TerminalDock{false, 300}));

    // The preview of the focused pane, not of the active tab.
    context.perform(CommandID::togglePreview);
    EXPECT_TRUE(state.panes().at(1)->browser()->showPreview());
    EXPECT_FALSE(state.panes().at(0)->browser()->showPreview());

    // Switching wraps round.
    context.perform(CommandID::switchPane);
    // Of two panes the second had focus, so one step forward goes past the end and back to 0. The
    // step backward below goes from 0 to 1 in the same way.
    EXPECT_EQ(state.focusedPaneIndex(), 0);
    context.perform(CommandID::switchPaneBackward);
    EXPECT_EQ(state.focusedPaneIndex(), 1);

    // Cycling keeps every pane's folder.
    const QUrl elsewhere = local(tree.dir(QStringLiteral("elsewhere")));
    // Gives the second pane a folder of its own. Had both shown the same one, a pane rebuilt from
    // its neighbour would look as if it had been kept.
    state.panes().at(1)->browser()->setCurrentURL(elsewhere);
    context.perform(CommandID::cyclePaneLayout);
    EXPECT_EQ(state.paneLayout(), PaneLayout::stack2);
    // An ASSERT because the next line indexes pane 1, which must exist.
    ASSERT_EQ(state.panes().size(), 2);
    EXPECT_EQ(state.panes().at(1)->browser()->currentURL(), elsewhere);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(CommandContextTest, LinkTerminalAsksToLinkThisWindowThenUnlinks)
{
    defaults.setBool(kTerminalSync, true);
    AppState state(folder());
    const CommandContext context(&state);
    TerminalSyncService &sync = TerminalSyncService::shared();

    context.perform(CommandID::linkTerminal);
    // No terminal runs here to answer the request, so the link is set by hand. The second
    // linkTerminal then finds a link and takes it away.
    sync.setLinkedForTesting(&state); // as a terminal that answered leaves it
    context.perform(CommandID::linkTerminal);
    EXPECT_FALSE(sync.linked());
    using Call = TerminalSyncService::Call;
    // The first entry carries the window state that asked, while unlinking carries none.
    EXPECT_EQ(sync.calls(), (QList<Call>{{Call::Kind::link, &state}, {Call::Kind::unlink, nullptr}}));
}

TEST_F(CommandContextTest, AGoneWindowStateCountsAsNone)
{
    // On the heap so that it can be deleted while the context still refers to it. The context has
    // to notice this and behave as if it had been given null.
    auto *state = new AppState(folder());
    const CommandContext context(state);
    EXPECT_TRUE(context.isEnabled(CommandID::newTab));
    delete state;
    EXPECT_FALSE(context.isEnabled(CommandID::newTab));
    context.perform(CommandID::connectToServer);
    context.perform(CommandID::toggleSidebar);
    EXPECT_EQ(platform::beepCount(), 1) << "connectToServer beeps without a window, the sidebar does nothing";
}

// ---- Availability -----------------------------------------------------------------------------

TEST_F(CommandContextTest, AvailabilityFollowsTheWindowStateItsLayoutAndTheShareRegion)
{
    AppState single(folder());
    AppState split(folder());
    split.setPaneLayout(PaneLayout::row2);
    const CommandContext none(nullptr), inSingle(&single), inSplit(&split);

    // These need no window. Together with needSplit this sorts the whole catalogue, as a command
    // in neither list needs a window but no second pane.
    const QList<CommandID> always = {CommandID::newWindow, CommandID::emptyTrash, CommandID::toggleDrawerButton,
                                     CommandID::quickSwitcher, CommandID::nextWindow, CommandID::previousWindow,
                                     CommandID::globalNewWindow, CommandID::globalRevealDownload, CommandID::globalDrawer};
    const QList<CommandID> needSplit = {CommandID::copyToOtherPane, CommandID::moveToOtherPane, CommandID::switchPane,
                                        CommandID::switchPaneBackward, CommandID::cyclePaneLayout};
    // A command whose feature is not built yet is off wherever it is asked, on top of these
    // rules (app/CommandReadiness.cpp says which, CommandReadinessTest that each is off).
    const auto waits = [](CommandID command, const AppState *state) { return missingFeature(command, state).has_value(); };
    // Goes through the whole enum, so a new command has to fit one of the groups above. For
    // switchPane the rules give off without a window, off in single and on in row2, provided its
    // feature is built.
    for (CommandID command : allCases<CommandID>()) {
        SCOPED_TRACE(rawValue(command).toStdString());
        EXPECT_EQ(none.isEnabled(command), always.contains(command) && !waits(command, nullptr));
        EXPECT_EQ(inSingle.isEnabled(command), !needSplit.contains(command) && !waits(command, &single));
        EXPECT_EQ(inSplit.isEnabled(command), !waits(command, &split));
    }
    // The rules above are not all waiting: most of the catalogue is offered in a split window.
    EXPECT_TRUE(none.isEnabled(CommandID::newWindow));
    EXPECT_TRUE(inSplit.isEnabled(CommandID::copyToOtherPane));
    EXPECT_TRUE(inSplit.isEnabled(CommandID::connectToServer)) << "Connect to Server opens its sheet";

    // Blocked share links take shareLink away, even with files selected, and nothing else.
    const QUrl file = local(tree.file(QStringLiteral("start/a.txt"), "a"));
    split.activeBrowser()->setSelection({file});
    // Taken before the region is blocked, so the second pass compares against what was really on
    // offer. Commands that were off for another reason are expected to stay off.
    QSet<CommandID> offered;
    for (CommandID command : allCases<CommandID>())
        if (inSplit.isEnabled(command))
            offered.insert(command);
    ShareLinkService::shared().setRegionBlockedForTesting(true);
    for (CommandID command : allCases<CommandID>())
        EXPECT_EQ(inSplit.isEnabled(command), offered.contains(command) && command != CommandID::shareLink)
            << rawValue(command).toStdString();
    EXPECT_FALSE(none.isEnabled(CommandID::shareLink));
}

// ---- What is offered first ----------------------------------------------------------------------

namespace {

/// A view that keeps the keyboard, as the terminal does.
class OwningView final : public QWidget, public KeyboardOwningView
{
public:
    OwningView() { setFocusPolicy(Qt::StrongFocus); }
    // True means the view has dealt with the command and the context stops there. False lets it go
    // on to the window. Each offer is recorded before the answer, refused ones included.
    bool handleCommand(CommandID command) override
    {
        offered.append(command);
        return command == CommandID::copyToOtherPane || command == CommandID::connectToServer;
    }
    QList<CommandID> offered;
};

} // namespace

TEST_F(CommandContextTest, AFocusedTextFieldTakesSelectAllAndCopy)
{
    // A file is selected so that a copy reaching the browser would have something to put on the
    // clipboard in place of the field's text.
    const QUrl file = local(tree.file(QStringLiteral("start/a.txt"), "a"));
    AppState state(folder());
    state.activeBrowser()->setSelection({file});
    auto *field = new QLineEdit(QStringLiteral("typed text"));
    FocusedWindow window(field);
    ASSERT_TRUE(window.ready());
    // Emptied first, so the text found later can only have been put there after this point.
    QGuiApplication::clipboard()->clear();

    const CommandContext context(&state);
    context.perform(CommandID::selectAll);
    EXPECT_EQ(field->selectedText(), QStringLiteral("typed text"));
    context.perform(CommandID::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("typed text"));
    EXPECT_EQ(state.activeBrowser()->selection(), QSet<QUrl>{file}) << "the files are left alone";
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(CommandContextTest, AKeyboardOwningViewThatTakesACommandEndsIt)
{
    AppState state(folder());
    // With a second pane both copyToOtherPane and switchPane have somewhere to go, so an unchanged
    // state is due to the view and not to a missing pane.
    state.setPaneLayout(PaneLayout::row2);
    auto *view = new OwningView;
    FocusedWindow window(view);
    ASSERT_TRUE(window.ready());

    const CommandContext context(&state);
    // Used for both comparisons. The second one therefore still shows that the two commands the
    // view took left nothing behind.
    const World before = World::of(state);
    context.perform(CommandID::copyToOtherPane);
    context.perform(CommandID::connectToServer);
    EXPECT_EQ(World::of(state).changesSince(before), QStringList{}) << "the view took both";

    context.perform(CommandID::toggleSidebar);
    context.perform(CommandID::switchPane);
    EXPECT_EQ(World::of(state).changesSince(before), (QStringList{"sidebar", "focus 1"})) << "the view let these go";
    // Each command is offered to the view exactly once, in the order performed, whether it takes
    // the command or not.
    EXPECT_EQ(view->offered, (QList<CommandID>{CommandID::copyToOtherPane, CommandID::connectToServer,
                                                CommandID::toggleSidebar, CommandID::switchPane}));
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- Closing a tab through the registry ----------------------------------------------------------

TEST_F(CommandContextTest, CloseTabOnALastTabClosesItsWindowThroughTheRegistry)
{
    WrenfoldWindow *a = openBrowser();
    WrenfoldWindow *b = openBrowser();
    // Closing deletes the windows, so their end is read from these guards. The raw pointer a must
    // not be used after the first closeTab.
    const QPointer<WrenfoldWindow> first(a), second(b);
    // Closing the window of a last tab goes through its registry entry, so both entries have to be
    // there first.
    ASSERT_TRUE(waitUntil([&] { return WindowRegistry::shared().windows().size() == 2; }));

    // With its window state: the window closes, the other stays.
    CommandContext(a->appState()).perform(CommandID::closeTab);
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); })) << "closed and deleted as a person's close does";
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(waitUntil([&] { return WindowRegistry::shared().windows().size() == 1; }));

    // With two tabs the window stays.
    addSecondTab(*b->appState());
    CommandContext(b->appState()).perform(CommandID::closeTab);
    // Lets a close that was only queued take effect. Without this the checks below could pass
    // before the window had gone.
    runQueuedCalls();
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    // Leaves exactly one tab, so that the next closeTab has to close the window itself.
    b->appState()->setTabs({b->appState()->activeTab()});

    // Without a window state: the key window's entry is found.
    ASSERT_TRUE(activate(b));
    // With no state to ask, the window is found by keyboard focus, which is why the activation
    // above must have succeeded.
    CommandContext(nullptr).perform(CommandID::closeTab);
    EXPECT_TRUE(waitUntil([&] { return second.isNull(); }));
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(CommandContextTest, CloseTabWithoutAWindowStateClosesAnotherKeyWindow)
{
    // Lives on the stack and is not set to delete itself on close, so closing only hides it and
    // isVisible() can still be asked afterwards.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Not a browser window"));
    other.show();
    ASSERT_TRUE(activate(&other));
    CommandContext(nullptr).perform(CommandID::closeTab);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- With no browser window open ----------------------------------------------------------------

TEST_F(CommandContextTest, TheAlwaysAvailableCommandsOpenRealWindowsWithNoWindowOpen)
{
    // The counts below start from an empty registry, so an entry left by an earlier test would
    // make them meaningless.
    ASSERT_TRUE(WindowRegistry::shared().windows().isEmpty());
    const CommandContext context(nullptr); // the real window opener

    context.perform(CommandID::newWindow);
    ASSERT_TRUE(waitUntil([&] { return WindowRegistry::shared().windows().size() == 1; }));
    auto *state = qobject_cast<AppState *>(WindowRegistry::shared().windows().first()->appState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->activeTab()->currentURL(), AppState::defaultStartURL());

    context.perform(CommandID::quickSwitcher);
    QWidget *switcher = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Each top-level widget is noted for deletion, as the switcher is not returned by the
        // command. If deleting one takes another with it, the guarded pointer of the second turns
        // null.
        windows << widget;
        if (widget->isVisible() && widget->windowTitle() == u"Switch Window")
            switcher = widget;
    }
    EXPECT_NE(switcher, nullptr);
    EXPECT_EQ(WindowRegistry::shared().windows().size(), 1) << "the switcher is no browser window";
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- The global commands' stand-in -------------------------------------------------------------

TEST_F(CommandContextTest, OnlyTheGlobalNewWindowOpensAWindowAndOnlyThroughTheBridge)
{
    GlobalHotkeyService &hotkeys = GlobalHotkeyService::shared();
    // Performed before the bridge has anything to call, which must pass quietly. The final beep
    // count covers these calls too.
    for (CommandID command : globalCommands())
        hotkeys.perform(command); // no action handed over yet: nothing to call

    // Optional entries keep two cases apart: an empty list means no window was asked for, one
    // nullopt means a window without a folder.
    QList<std::optional<QUrl>> opened;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> folder) { opened << folder; });
    // The first two are global commands that do not go through the bridge. The last is an ordinary
    // window command, which this service must not turn into a new window either.
    for (CommandID command : {CommandID::globalRevealDownload, CommandID::globalDrawer, CommandID::newWindow})
        hotkeys.perform(command);
    EXPECT_TRUE(opened.isEmpty());
    hotkeys.perform(CommandID::globalNewWindow);
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{std::nullopt}));
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- The window's command buttons -----------------------------------------------------------------

TEST_F(CommandContextTest, ABrowserWindowCarriesOneButtonPerCommandActingOnItsState)
{
    // The fixture does not reset the shortcuts, and the Ctrl+N expected below needs the default
    // bindings, so they are restored before the window is built.
    ShortcutSettings::shared().resetForTesting();
    WrenfoldWindow *window = openBrowser();
    AppState *state = window->appState();
    // Searches the window's actions on each call and gives null when the command has no button.
    // Actions of other types fail the cast and are passed over.
    const auto button = [&](CommandID command) -> CommandButton * {
        for (QAction *action : window->actions()) {
            auto *candidate = qobject_cast<CommandButton *>(action);
            if (candidate && candidate->command() == command)
                return candidate;
        }
        return nullptr;
    };
    int count = 0;
    for (CommandID command : allCases<CommandID>()) {
        SCOPED_TRACE(rawValue(command).toStdString());
        CommandButton *b = button(command);
        EXPECT_EQ(b != nullptr, !isGlobal(command)) << "the global commands are the hotkeys'";
        // The comparison adds 1 for a button found and 0 otherwise.
        count += b != nullptr;
    }
    // The number of commands that are not global. Adding or removing such a command means changing
    // this figure as well.
    EXPECT_EQ(count, 77);
    ASSERT_NE(button(CommandID::newWindow), nullptr);
    EXPECT_EQ(button(CommandID::newWindow)->objectName(),
              QStringLiteral("file.newWindow#%1").arg(ShortcutSettings::shared().version()));
    EXPECT_EQ(button(CommandID::newWindow)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));

    // Triggering acts on this window's state; availability follows its layout.
    button(CommandID::paneCount2)->trigger();
    EXPECT_EQ(state->paneLayout(), PaneLayout::row2);
    // No refresh is called between the layout change and this check, so the button must follow the
    // state by itself. The same holds for the share region below.
    EXPECT_TRUE(button(CommandID::switchPane)->isEnabled());
    button(CommandID::paneCount1)->trigger();
    EXPECT_FALSE(button(CommandID::switchPane)->isEnabled()) << "no other pane to switch to";
    EXPECT_TRUE(button(CommandID::shareLink)->isEnabled());
    ShareLinkService::shared().setRegionBlockedForTesting(true);
    EXPECT_FALSE(button(CommandID::shareLink)->isEnabled());

    const QPointer<WrenfoldWindow> guard(window);
    ASSERT_TRUE(waitUntil([&] { return WindowRegistry::shared().windows().size() == 1; }));
    // Closes the window of the last tab. After this neither window nor state nor the button lookup
    // may be used, only the guard.
    button(CommandID::closeTab)->trigger();
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

TEST_F(CommandContextTest, RealKeysReachTheWindowsCommandsUnderX)
{
    // The variable is set in the child alone, so the child skips this test and does not start
    // another run.
    if (qEnvironmentVariableIsSet("WF_WINDOW_KEYS_CHILD"))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();

    // Names the next test as the one to run in the child, so a renamed test has to be renamed here
    // too.
    expectPassesUnderXvfb("WF_WINDOW_KEYS_CHILD", QStringLiteral("CommandContextTest.RealKeysChild"));
}

TEST_F(CommandContextTest, RealKeysChild)
{
    if (!qEnvironmentVariableIsSet("WF_WINDOW_KEYS_CHILD"))
        GTEST_SKIP() << "runs under Xvfb, started by RealKeysReachTheWindowsCommandsUnderX";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Returns when xdotool has ended, not when the window has handled the key, so each use below
    // is followed by a wait.
    const auto type = [](const char *chord) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(chord)});
    };

    WrenfoldWindow *window = openBrowser();
    const QPointer<WrenfoldWindow> guard(window);
    AppState *state = window->appState();
    ASSERT_TRUE(activate(window));

    type("ctrl+shift+2");
    // Must be seen before the next chord is typed, because the same chord means something else by
    // then: from single it gives row2, from row2 it gives stack2.
    EXPECT_TRUE(waitUntil([&] { return state->paneLayout() == PaneLayout::row2; }, 3000));
    type("ctrl+shift+2");
    EXPECT_TRUE(waitUntil([&] { return state->paneLayout() == PaneLayout::stack2; }, 3000)) << "the next two-pane layout";
    type("ctrl+shift+1");
    EXPECT_TRUE(waitUntil([&] { return state->paneLayout() == PaneLayout::single; }, 3000));
    // The window has one tab, so closing it closes the window as well. Its state goes too, and
    // only the guard is read from here on.
    type("ctrl+w");
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }, 3000)) << "the last tab's window closes";
    EXPECT_EQ(platform::beepCount(), 0);
}

} // namespace
} // namespace wf::test

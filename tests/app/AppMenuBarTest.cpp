/*
 * Opens a browser window, finds its menu bar among the window's children, and compares what the
 * bar's actions show, when they are enabled and what triggering them changes in the window's
 * AppState. Items are reached by string id, and state is changed either through the model, to see
 * the menu follow, or through the menu, to see the model follow. Chords are tried with Qt key
 * events in this process, and again with real X key presses in a child run under Xvfb. Shortcut
 * bindings, pins, the drawer, the app delegate and the beep count are shared by the whole process,
 * so the fixture resets them around the tests.
 */
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/CommandButton.h"
#include "app/widgets/AppCommands.h"
#include "app/widgets/AppMenuBar.h"
#include "app/widgets/KeyNamingMenu.h"
#include "settings/HabitKeys.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "settings/ShortcutSettings.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QDesktopServices>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace wf::test {
namespace {

// Names of stored settings that the tests flip through `defaults`. They have to equal the names
// the menu reads, or a flip would leave the menu as it was and the checks that expect a change
// would fail.
const QString kEmbeddedTerminal = QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal");
const QString kTerminalSync = QStringLiteral("Wrenfold.settings.devtools.terminalSync");
const QString kShowHiddenFiles = QStringLiteral("Wrenfold.settings.showHiddenFiles");

/// The visible entries of a menu, in order: titles, "---" for separators, and a submenu's
/// entries indented under its title.
QStringList entries(const QMenu *menu, const QString &indent = {})
{
    QStringList list;
    for (QAction *action : menu->actions()) {
        // Hidden actions stay in their menu, so an item that a setting turns off, such as Link
        // Terminal, has to be skipped here to leave the list.
        if (!action->isVisible())
            continue;
        // Separators are told apart before the text is read, because a separator's text is
        // normally empty and would show up as a blank line in the list.
        if (action->isSeparator()) {
            list << indent + QStringLiteral("---");
            continue;
        }
        list << indent + action->text();
        // Each level adds two spaces, so the Panes submenu yields "Panes", then "  1 Pane", and
        // its own separators come out as "  ---" and not as "---".
        if (action->menu())
            list << entries(action->menu(), indent + QStringLiteral("  "));
    }
    return list;
}

/// Every action of the menu bar, hidden ones too, in menu order.
QList<QAction *> allActions(const QMenuBar *bar)
{
    // The result holds pointers in menu order, so comparing two results tells whether the same
    // objects are still there in the same places, which comparing titles could not.
    QList<QAction *> list;
    // A std::function because the walk calls itself; a lambda held in `auto` cannot name itself
    // inside its own body.
    const std::function<void(const QMenu *)> walk = [&](const QMenu *menu) {
        for (QAction *action : menu->actions()) {
            list << action;
            if (action->menu())
                walk(action->menu());
        }
    };
    // The menu of a top-level entry is walked without a null check, so each entry directly on the
    // bar must carry a menu.
    for (QAction *top : bar->actions()) {
        list << top;
        walk(top->menu());
    }
    return list;
}

// Fixture for the menu tests. Several checks count things from zero (beeps, tabs, syncs), so what
// an earlier test left in the shared objects must be gone before a window opens.
class AppMenuBarTest : public BrowserWindowsTest
{
protected:
    TempTree tree;

    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        DrawerService::resetSharedForTesting();
        // A test that ran the real app in this process leaves the delegate ending the app,
        // which would swallow every Quit here.
        AppDelegate::shared().resetForTesting();
        // Later checks expect a count of exactly 0, which has meaning only if the count starts at
        // 0 in this test.
        platform::resetBeepCount();
        ShortcutSettings::shared().resetForTesting();
        // A new window opens the stored pinned tabs first, so leftover pins would shift the tab
        // positions that the tests address by number.
        PinnedTabsStore::shared().setEntries({});
    }
    void TearDown() override
    {
        BrowserWindowsTest::TearDown();
        DrawerService::resetSharedForTesting();
        ShortcutSettings::shared().resetForTesting();
        PinnedTabsStore::shared().setEntries({});
        // Calls still queued by this test run here, after the stores are emptied, so they cannot
        // arrive in the middle of the next test.
        runQueuedCalls();
        // The delegate comes last, so whatever a queued call did to it is undone too.
        AppDelegate::shared().resetForTesting();
    }

    WrenfoldWindow *openBrowser()
    {
        // The window starts in a folder inside "start", which leaves "start" itself free as a
        // different place to navigate to.
        WrenfoldWindow *window = WindowOpener::openBrowser(local(tree.dir(QStringLiteral("start/inner"))));
        windows << window;
        return window;
    }
    // Gives null when the window has no bar. The first test asserts on that; the others use the
    // result directly.
    static AppMenuBar *menuBarOf(WrenfoldWindow *window) { return window->findChild<AppMenuBar *>(); }
    // Looks the menu up by object name ("file", "view" and so on), not by its visible title, and
    // gives null for an unknown id.
    static QMenu *menu(AppMenuBar *bar, const char *id) { return bar->findChild<QMenu *>(QString::fromLatin1(id)); }
    static bool activate(QWidget *window)
    {
        // Qt gives a window's shortcuts their chords only while that window is active, so the key
        // tests have to get a true result from here first. Activation is asynchronous on a real
        // window system, hence the wait; the result is false when it times out. The window must
        // already have a native handle, since windowHandle() is dereferenced.
        window->activateWindow();
        window->windowHandle()->requestActivate();
        return waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    }
    static void addTab(AppState *state)
    {
        // Writes the tab list directly instead of going through AppState::addTab, so this call
        // does not itself select the new tab. The tab opens on the active tab's folder and is
        // owned by the state.
        state->setTabs(state->tabs() + QList<BrowserState *>{new BrowserState(state->activeTab()->currentURL(), state)});
    }
};

// ---- The menus as a person sees them ----------------------------------------------------------

TEST_F(AppMenuBarTest, EveryMenuHoldsItsItemsInOrderBetweenItsSeparators)
{
    // Compares whole lists, so a missing, extra or misplaced item or separator fails, and not only
    // a wrong title.
    WrenfoldWindow *window = openBrowser();
    AppMenuBar *bar = menuBarOf(window);
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction *top : bar->actions())
        titles << top->text();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Go", "Window", "Help"}));

    // This title depends on whether the preview is showing when the window opens, so the expected
    // text is worked out from the state instead of being fixed.
    const QString preview = window->appState()->activeBrowser()->showPreview() ? QStringLiteral("Hide Preview")
                                                                                : QStringLiteral("Show Preview");
    const QString name = AppCommands::appName();
    struct Case {
        const char *menu;
        QStringList expected;
    };
    // These are the lists with both terminal settings off, so no terminal item is expected in
    // them. The indented lines belong to the Panes submenu, written the way entries() indents
    // them.
    const Case cases[] = {
        {"file",
         {"New Window", "New Tab", "New Folder", "New File", "New Folder with Selection", "---", "Open", "Quick Look",
          "Rename", "Duplicate", "Get Info", "Show Activity", "---", "Move to Trash", "Delete Immediately…",
          "Empty Trash…", "Eject", "---", "Close Tab", "Close Other Tabs", "Close Tabs to the Right", "Close All Tabs",
          "Compress", "Extract", "Send as Link", "---", "Close Window", "---", "Quit"}},
        {"edit",
         {"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Move Items Here", "---", "Copy to Other Pane",
          "Move to Other Pane", "---", "Select All", "Deselect All", "---", "Find", "---", "Settings…"}},
        {"view",
         {"Hide Sidebar", preview, "---", "As Icons", "As List", "As Columns", "As Gallery", "---",
          "Show Hidden Files", "---", "Group by Kind", "Keep Folders on Top", "---", "Panes", "  1 Pane", "  2 Panes",
          "  3 Panes", "  4 Panes", "  5 Panes", "  6 Panes", "  ---", "  Single Pane", "  Two Side by Side",
          "  Two Stacked", "  Three in a Row", "  Four in a Row", "  Four in a 2 by 2 Grid", "  Six in a 3 by 2 Grid",
          "  Six in a 2 by 3 Grid", "  Main Pane and Two", "  Main Pane and Three", "  Main Pane and Three Below",
          "  Main Pane and Four", "  ---", "  Next Pane Layout", "  Next Pane", "  Previous Pane", "---",
          "Show Drawer Button"}},
        {"go",
         {"Back", "Forward", "Enclosing Folder", "Enclosing Folder in New Window", "---", "Recents", "Home Folder",
          "Desktop", "Documents", "Downloads", "Applications", "Free Up Space", "---", "Go to Folder…",
          "Connect to Server…", "---", "Reload"}},
        {"window",
         {"Go to Tab…", "Save Workspace…", "---", "Next Window", "Previous Window", "---", "Next Tab", "Previous Tab",
          "---", "Tab 1", "Tab 2", "Tab 3", "Tab 4", "Tab 5", "Tab 6", "Tab 7", "Tab 8", "Tab 9"}},
        {"help", {name + QStringLiteral(" Help"), "Check for Updates…", "---", QStringLiteral("About ") + name}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        QMenu *m = menu(bar, c.menu);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(entries(m), c.expected);
    }

    // With the terminal settings on, View ends with the panel item after a separator and Go
    // offers Link Terminal; both leave again with the settings.
    defaults.setBool(kEmbeddedTerminal, true);
    defaults.setBool(kTerminalSync, true);
    // Taking the last three entries also pins down the separator: it has to appear together with
    // the panel item, directly after the drawer button.
    EXPECT_EQ(entries(menu(bar, "view")).mid(entries(menu(bar, "view")).size() - 3),
              QStringList({"Show Drawer Button", "---", "Show Terminal Panel"}));
    EXPECT_TRUE(entries(menu(bar, "go")).contains(QStringLiteral("Link Terminal")));
    defaults.setBool(kEmbeddedTerminal, false);
    defaults.setBool(kTerminalSync, false);
    // Checking the last entry shows that the separator left as well; had only the panel item gone,
    // "---" would be last.
    EXPECT_EQ(entries(menu(bar, "view")).last(), QStringLiteral("Show Drawer Button"));
    EXPECT_FALSE(entries(menu(bar, "go")).contains(QStringLiteral("Link Terminal")));
}

// Each title is read right after its state changes, with no menu opened in between, so the actions
// themselves must follow the state's changes. Chords depend on this too, because they work without
// a menu ever being shown.
TEST_F(AppMenuBarTest, TitlesAndAvailabilityFollowTheWindowWithNoMenuOpen)
{
    WrenfoldWindow *window = openBrowser();
    AppMenuBar *bar = menuBarOf(window);
    AppState *state = window->appState();
    BrowserState *pane = state->activeBrowser();
    // Starts from a known value, so that turning the preview on below is a real change whatever
    // the window opened with.
    pane->setShowPreview(false);
    // Both helpers dereference the result of itemAction, so they are for ids that exist. They look
    // the action up again on each call.
    const auto text = [&](const char *id) { return bar->itemAction(QString::fromLatin1(id))->text(); };
    const auto enabled = [&](const char *id) { return bar->itemAction(QString::fromLatin1(id))->isEnabled(); };

    state->setSidebarVisible(false);
    EXPECT_EQ(text("view.toggleSidebar"), QStringLiteral("Show Sidebar"));
    pane->setShowPreview(true);
    EXPECT_EQ(text("view.togglePreview"), QStringLiteral("Hide Preview"));
    pane->setGroupByKind(true);
    EXPECT_EQ(text("view.groupByKind"), QStringLiteral("Don’t Group"));
    pane->setKeepFoldersOnTop(true);
    EXPECT_EQ(text("view.keepFoldersOnTop"), QStringLiteral("Don’t Keep Folders on Top"));
    DrawerService::shared().toggleButton();
    EXPECT_EQ(text("view.drawerButton"), QStringLiteral("Hide Drawer Button"));
    defaults.setBool(kEmbeddedTerminal, true);
    state->focusedPane()->setTerminal({true, 200});
    EXPECT_EQ(text("terminal.togglePanel"), QStringLiteral("Hide Terminal Panel"));

    // Tabs and panes decide what can be used.
    EXPECT_FALSE(enabled("tab1"));
    // Tab ids count from zero while titles count from one: "tab1" is the item titled Tab 2. With a
    // single tab there is neither a second tab nor a next one, so both items are off.
    EXPECT_FALSE(enabled("window.nextTab"));
    addTab(state);
    EXPECT_TRUE(enabled("tab1"));
    EXPECT_TRUE(enabled("window.nextTab"));
    EXPECT_TRUE(enabled("file.closeTabsToRight"));
    // Sets the flag on the tab itself instead of calling pinTab, which would move the tab to the
    // front. It stays in second place, so there is a tab to the right, but none that may be
    // closed.
    state->tabs().last()->setIsPinned(true);
    EXPECT_FALSE(enabled("file.closeTabsToRight")) << "only a pinned tab follows";
    EXPECT_FALSE(enabled("view.switchPane"));
    state->setPaneLayout(PaneLayout::row2);
    EXPECT_TRUE(enabled("view.switchPane"));
    EXPECT_TRUE(bar->itemAction(QStringLiteral("layout.row.2"))->isChecked());
    EXPECT_FALSE(bar->itemAction(QStringLiteral("layout.single"))->isChecked());

    // Navigation follows the pane that is active now.
    state->focusPane(1, false);
    BrowserState *second = state->activeBrowser();
    ASSERT_NE(second, pane);
    EXPECT_FALSE(enabled("go.back"));
    // The first pane's browser has never navigated, so only the second one can have a way back.
    // The item turning on therefore shows that it reads the pane that is active now.
    second->navigate(local(tree.dir(QStringLiteral("start"))));
    EXPECT_TRUE(enabled("go.back"));

    // The hidden-files setting is read when a menu is about to show.
    defaults.setBool(kShowHiddenFiles, true);
    // Emitting the signal by hand does what opening the menu would do for the bar, without a popup
    // that takes over the input.
    Q_EMIT menu(bar, "view")->aboutToShow();
    EXPECT_EQ(text("view.toggleHiddenFiles"), QStringLiteral("Hide Hidden Files"));
}

TEST_F(AppMenuBarTest, ChoosingALayoutAppliesItTheCheckedOneIncluded)
{
    WrenfoldWindow *window = openBrowser();
    AppMenuBar *bar = menuBarOf(window);
    AppState *state = window->appState();
    QAction *row2 = bar->itemAction(QStringLiteral("layout.row.2"));
    row2->trigger();
    EXPECT_EQ(state->paneLayout(), PaneLayout::row2);
    EXPECT_TRUE(row2->isChecked());
    // Taken after the first trigger, because the second one changes neither the layout nor the
    // check mark; only a higher sync count can show that it was carried out.
    const int syncs = state->sessionSyncCountForTesting();
    // On its own, a checkable action outside an exclusive group loses its mark when triggered a
    // second time, so this is where the mark could get lost.
    row2->trigger();
    EXPECT_EQ(state->paneLayout(), PaneLayout::row2);
    EXPECT_TRUE(row2->isChecked()) << "choosing the checked layout leaves it checked";
    EXPECT_GT(state->sessionSyncCountForTesting(), syncs) << "and applies it again";
    bar->itemAction(QStringLiteral("layout.grid.2x2"))->trigger();
    EXPECT_EQ(state->paneLayout(), PaneLayout::grid2x2);
    EXPECT_FALSE(row2->isChecked());

    // A bar with no window state checks no layout and choosing one does nothing.
    QWidget plain;
    // The bar is a child of `plain` but lives on the stack, so it must be declared after it. It is
    // then destroyed first and leaves its parent; in the other order the parent would delete a
    // stack object.
    AppMenuBar stateless(nullptr, &plain);
    QAction *single = stateless.itemAction(QStringLiteral("layout.single"));
    single->trigger();
    EXPECT_FALSE(single->isChecked());
    // Without a state the items differ: even "tab0", the first tab, is off, and so is Close All
    // Tabs, while Close Tab stays usable.
    EXPECT_FALSE(stateless.itemAction(QStringLiteral("tab0"))->isEnabled());
    EXPECT_TRUE(stateless.itemAction(QStringLiteral("file.closeTab"))->isEnabled());
    EXPECT_FALSE(stateless.itemAction(QStringLiteral("file.closeAllTabs"))->isEnabled());
    EXPECT_EQ(state->paneLayout(), PaneLayout::grid2x2) << "another window's state is not this bar's";
}

// ---- Shortcuts --------------------------------------------------------------------------------

TEST_F(AppMenuBarTest, KeyChordsReachTheirItemsOnceAndOnlyWhenEnabled)
{
    WrenfoldWindow *window = openBrowser();
    AppMenuBar *bar = menuBarOf(window);
    AppState *state = window->appState();
    addTab(state);
    ASSERT_TRUE(activate(window));
    // Key events go to the widget with the focus, as they would from a keyboard, and to the window
    // itself when nothing inside it has the focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;

    QTest::keyClick(target, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state->activeTab(), state->tabs().at(1)) << "Ctrl+Alt+2 selects tab 2";
    QTest::keyClick(target, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state->activeTab(), state->tabs().at(0));

    // The chord is a toggle, which makes a double delivery visible: a press handled twice would
    // switch the setting on and off again and leave it false. An absent setting counts as false.
    QTest::keyClick(target, Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(defaults.boolValue(kShowHiddenFiles).value_or(false)) << "Ctrl+Shift+. shows hidden files";
    QTest::keyClick(target, Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(defaults.boolValue(kShowHiddenFiles).value_or(false)) << "once per press";

    // A disabled item's chord does nothing: Close All Tabs with every tab pinned would beep.
    for (BrowserState *tab : state->tabs())
        tab->setIsPinned(true);
    ASSERT_FALSE(bar->itemAction(QStringLiteral("file.closeAllTabs"))->isEnabled());
    QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    // Tab 3 does not exist while two tabs are open, so this chord belongs to a disabled item as
    // well and must leave the selection on the first tab.
    QTest::keyClick(target, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state->tabs().size(), 2);
    EXPECT_EQ(state->activeTab(), state->tabs().at(0));
    EXPECT_EQ(platform::beepCount(), 0);
    // Unpins the tabs again so that the rest of the test works with ordinary ones.
    for (BrowserState *tab : state->tabs())
        tab->setIsPinned(false);

    // A chord given to a second command leaves the first: the menu follows at once.
    ShortcutSettings::shared().setBinding({QStringLiteral("j"), KeyboardShortcutBinding::control}, CommandID::newTab);
    EXPECT_EQ(bar->itemAction(QStringLiteral("file.newTab"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    QTest::keyClick(target, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(state->tabs().size(), 3);
    // Qt treats a chord shared by two enabled actions as ambiguous and triggers neither, so New
    // Tab has to give Ctrl+J up in the same step in which Reload gets it.
    ShortcutSettings::shared().setBinding({QStringLiteral("j"), KeyboardShortcutBinding::control}, CommandID::reload);
    EXPECT_EQ(bar->itemAction(QStringLiteral("go.reload"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    EXPECT_EQ(bar->itemAction(QStringLiteral("file.newTab"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")))
        << "New Tab goes back to its own default";
    // Ctrl+J opened the third tab a moment ago; a count that stays at 3 shows the chord no longer
    // reaches New Tab.
    QTest::keyClick(target, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(state->tabs().size(), 3);

    // A command bound to Ctrl+Alt+2 takes it from tab 2; removing the binding gives it back.
    ShortcutSettings::shared().setBinding({QStringLiteral("2"), KeyboardShortcutBinding::control | KeyboardShortcutBinding::alt}, CommandID::goFreeUpSpace);
    EXPECT_TRUE(bar->itemAction(QStringLiteral("tab1"))->shortcuts().isEmpty());
    // The id passed to itemAction stays "tab1" although the object name ends in the current
    // settings version, so the two must not be mixed up when looking an action up. The version is
    // read after the binding was set.
    EXPECT_EQ(bar->itemAction(QStringLiteral("tab1"))->objectName(),
              QStringLiteral("tab1#%1").arg(ShortcutSettings::shared().version()));
    ShortcutSettings::shared().clearBinding(CommandID::goFreeUpSpace);
    EXPECT_EQ(bar->itemAction(QStringLiteral("tab1"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+2")));
    EXPECT_EQ(platform::beepCount(), 0);
}

// Some keys, such as F2 and Space, are handled by the file views. The menu draws them beside the
// item but must not register them, or it would take them away from the view or a text field.
TEST_F(AppMenuBarTest, ItemsNameTheKeysTheViewsAnswerWithoutTakingThem)
{
    WrenfoldWindow *window = openBrowser();
    AppMenuBar *bar = menuBarOf(window);
    // The cast gives null both when the menu is missing and when it is some other kind of QMenu
    // without drawnText.
    auto *file = qobject_cast<KeyNamingMenu *>(menu(bar, "file"));
    ASSERT_NE(file, nullptr);
    ShortcutSettings &shortcuts = ShortcutSettings::shared();
    using Binding = KeyboardShortcutBinding;

    // One row: `set` changes the bindings starting from the defaults, then the item of `command`
    // is compared with `drawn`.
    struct Case {
        const char *settings;
        std::function<void()> set;
        CommandID command;
        QString drawn; ///< the item as the menu draws it, its key after the tab
    };
    const Case cases[] = {
        {"as installed", [] {}, CommandID::rename, QStringLiteral("Rename\tF2")},
        {"as installed", [] {}, CommandID::quickLook, QStringLiteral("Quick Look\tSpace")},
        {"as installed", [] {}, CommandID::newTab, QStringLiteral("New Tab\tCtrl+T")},
        {"a key of the person's own", [&] { shortcuts.setBinding(Binding{QStringLiteral("r"), Binding::alt}, CommandID::rename); },
         CommandID::rename, QStringLiteral("Rename\tAlt+R")},
        {"a chord with Ctrl", [&] { shortcuts.setBinding(Binding{QStringLiteral("y"), Binding::control}, CommandID::quickLook); },
         CommandID::quickLook, QStringLiteral("Quick Look\tCtrl+Y")},
        {"F2 given to Get Info",
         [&] {
             // Rename loses any binding of its own and would fall back to F2, but Get Info holds
             // that key now. Rename is therefore drawn with no key at all, so that F2 is not shown
             // twice.
             shortcuts.setBinding(Binding{QStringLiteral("F2"), 0}, CommandID::getInfo);
             shortcuts.clearBinding(CommandID::rename);
         },
         CommandID::rename, QStringLiteral("Rename")},
        {"F2 given to Get Info",
         [&] {
             // The same bindings as in the row before, looked at from the command that received
             // the key.
             shortcuts.setBinding(Binding{QStringLiteral("F2"), 0}, CommandID::getInfo);
             shortcuts.clearBinding(CommandID::rename);
         },
         CommandID::getInfo, QStringLiteral("Get Info\tF2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.settings) + ", " + rawValue(c.command).toStdString());
        // Each row needs the default bindings; otherwise a binding from one row, such as Alt+R for
        // Rename, would carry over into the next.
        shortcuts.resetForTesting();
        c.set();
        QAction *item = bar->itemAction(rawValue(c.command));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(file->drawnText(item), c.drawn);
        // A key without Ctrl stays the views' (a text field's Space is a space): the item only
        // names it, and the context menu and a screen reader name the same one.
        const QString key = c.drawn.section(u'\t', 1);
        // The key is the part after the tab: "Rename\tAlt+R" gives "Alt+R", which has no Ctrl and
        // so must not be a shortcut of the item. Plain "Rename" gives an empty key, and the same
        // checks then require that no key is named elsewhere either.
        if (!key.contains(QStringLiteral("Ctrl"))) {
            EXPECT_TRUE(item->shortcuts().isEmpty());
            EXPECT_EQ(commandKeyText(c.command, shortcuts), key);
        }
    }
    shortcuts.resetForTesting();

    // The key column is wide enough for its widest key, whichever kind it is.
    QAction *rename = bar->itemAction(rawValue(CommandID::rename));
    const QFontMetrics metrics = file->fontMetrics();
    // The geometry must fit title and key side by side. F2 is not a registered shortcut here, so a
    // width based on shortcuts alone would leave no room for it.
    EXPECT_GE(file->actionGeometry(rename).width(),
              metrics.horizontalAdvance(rename->text()) + metrics.horizontalAdvance(QStringLiteral("F2")));
}

TEST_F(AppMenuBarTest, CommandsLeftOutAnswerNoChord)
{
    WrenfoldWindow *window = openBrowser();
    QList<CommandButton *> silent;
    // These commands are looked for among the actions attached to the window itself, because they
    // have no visible menu item in this state.
    for (QAction *action : window->actions()) {
        auto *button = qobject_cast<CommandButton *>(action);
        if (button && (button->command() == CommandID::airDrop || button->command() == CommandID::goUtilities
                       || button->command() == CommandID::goICloudDrive || button->command() == CommandID::toggleTerminal
                       || button->command() == CommandID::linkTerminal))
            silent << button;
    }
    // One button for each of the five commands. Asserting the count first keeps the loop below
    // from passing on an empty list.
    ASSERT_EQ(silent.size(), 5);
    for (CommandButton *button : silent) {
        SCOPED_TRACE(rawValue(button->command()).toStdString());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->shortcuts().isEmpty());
    }
    // Every chord the window answers belongs to one action only.
    QHash<QKeySequence, QString> owners;
    // Searches the window's whole object tree, so menu items and actions attached to the window
    // are held against each other. Two owners of one chord would leave it ambiguous.
    for (QAction *action : window->findChildren<QAction *>()) {
        for (const QKeySequence &key : action->shortcuts()) {
            EXPECT_FALSE(owners.contains(key)) << key.toString().toStdString() << ": " << owners.value(key).toStdString()
                                               << " and " << action->text().toStdString();
            // The newest owner replaces the older one, so a third action with the same chord is
            // reported against the second.
            owners.insert(key, action->text());
        }
    }
}

TEST_F(AppMenuBarTest, RealKeysReachTheMenuItemsUnderX)
{
    // The child process has this variable set; without the skip, a child that reached this test
    // would start yet another child.
    if (qEnvironmentVariableIsSet("WF_MENU_KEYS_CHILD"))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    // The second argument names the test below as text, so renaming that test means changing it
    // here too.
    expectPassesUnderXvfb("WF_MENU_KEYS_CHILD", QStringLiteral("AppMenuBarTest.RealKeysChild"));
}

/// Receives the web addresses the app asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Keeps each address in order, repeats included, so a page opened twice would show.
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // called "open" that takes one URL.
    void open(const QUrl &url) { opened << url; }
};

TEST_F(AppMenuBarTest, RealKeysChild)
{
    if (!qEnvironmentVariableIsSet("WF_MENU_KEYS_CHILD"))
        GTEST_SKIP() << "runs under Xvfb, started by RealKeysReachTheMenuItemsUnderX";
    // xdotool sends its keys to the X server, so a window on another Qt platform would never see
    // them.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Waits for xdotool to exit, but the key reaches the window only through the event loop, which
    // is why each press below is followed by waitUntil.
    const auto type = [](const char *chord) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(chord)});
    };
    WrenfoldWindow *window = openBrowser();
    AppState *state = window->appState();
    addTab(state);
    addTab(state);
    ASSERT_TRUE(activate(window));

    type("ctrl+alt+2");
    EXPECT_TRUE(waitUntil([&] { return state->activeTab() == state->tabs().at(1); }, 3000)) << "tab 2";
    type("ctrl+shift+period");
    EXPECT_TRUE(waitUntil([&] { return defaults.boolValue(kShowHiddenFiles).value_or(false); }, 3000)) << "hidden files";
    UrlRecorder recorder;
    // Catches the help page's address instead of letting the desktop open a web browser. The
    // recorder lives on the stack, so the handler is removed again before it goes away.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    type("ctrl+question");
    EXPECT_TRUE(waitUntil([&] { return !recorder.opened.isEmpty(); }, 3000)) << "help";
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    const QPointer<WrenfoldWindow> guard(window);
    // Closing comes last because it destroys the window that the earlier checks use. The QPointer
    // turns null at that moment, while the plain `window` pointer must not be used any more.
    type("ctrl+shift+w");
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }, 3000)) << "close window";
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- The desktop's standard items ------------------------------------------------------------------

TEST_F(AppMenuBarTest, StandardItemsReachTheirCounterparts)
{
    WrenfoldWindow *window = openBrowser();
    const QPointer<WrenfoldWindow> guard(window);
    AppMenuBar *bar = menuBarOf(window);

    // Settings opens through the window's opener.
    int settingsOpened = 0;
    WindowOpenerBridge::shared().setOpenSettings([&] { ++settingsOpened; });
    EXPECT_TRUE(bar->itemAction(QStringLiteral("app.settings"))->isEnabled());
    bar->itemAction(QStringLiteral("app.settings"))->trigger();
    // Waited for instead of read at once, so the opener may also run from the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return settingsOpened == 1; }));

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    bar->itemAction(QStringLiteral("app.help"))->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(recorder.opened, QList<QUrl>{AppCommands::documentationURL()});

    EXPECT_TRUE(bar->itemAction(QStringLiteral("app.checkForUpdates"))->isEnabled()) << "enabled while no check runs";
    EXPECT_EQ(bar->itemAction(QStringLiteral("app.quit"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // Quit is the app's one orderly quit: with nothing waiting to upload it ends the app once.
    int terminated = 0;
    // Replaces the real end of the app with a counter; otherwise Quit would end the test process
    // itself.
    AppDelegate::shared().setTerminateActionForTesting([&terminated] { ++terminated; });
    bar->itemAction(QStringLiteral("app.quit"))->trigger();
    bar->itemAction(QStringLiteral("app.quit"))->trigger();
    EXPECT_EQ(terminated, 1) << "a second Quit while ending does nothing";
    // Takes the delegate out of its ending state before the window is closed below.
    AppDelegate::shared().resetForTesting();

    bar->itemAction(QStringLiteral("app.closeWindow"))->trigger();
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the window closes, whatever its tabs";
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- The actions are kept -----------------------------------------------------------------------

TEST_F(AppMenuBarTest, StateChangesKeepTheSameActions)
{
    WrenfoldWindow *window = openBrowser();
    AppMenuBar *bar = menuBarOf(window);
    AppState *state = window->appState();
    // Items keep their identity when they are hidden, so showing or hiding the terminal items must
    // not alter this list.
    const QList<QAction *> before = allActions(bar);
    // Counts every action under the window, so one that is created and dropped into no menu is
    // noticed as well.
    const qsizetype created = window->findChildren<QAction *>().size();

    for (int i = 0; i < 100; ++i) {
        // A hundred rounds over ten kinds of change run each kind ten times, mixed with the
        // others.
        switch (i % 10) {
        case 0: state->setSidebarVisible(!state->sidebarVisible()); break;
        case 1: state->activeBrowser()->setShowPreview(!state->activeBrowser()->showPreview()); break;
        case 2: addTab(state); break;
        // The remainder by 20 alternates the layout: round 3 sets three panes, round 13 a single
        // one, round 23 three again.
        case 3: state->setPaneLayout(i % 20 == 3 ? PaneLayout::row3 : PaneLayout::single); break;
        case 4: defaults.setBool(kEmbeddedTerminal, !defaults.boolValue(kEmbeddedTerminal).value_or(false)); break;
        case 5: defaults.setBool(kTerminalSync, !defaults.boolValue(kTerminalSync).value_or(false)); break;
        case 6: DrawerService::shared().toggleButton(); break;
        case 7:
            // The digit moves on each time: rounds 7, 17 and 27 give 8, 9 and 1. Find thus takes
            // the chord of a different tab item and gives the previous one back, which changes
            // shortcuts on existing actions.
            ShortcutSettings::shared().setBinding({QStringLiteral("%1").arg(i % 9 + 1),
                                                                     KeyboardShortcutBinding::control | KeyboardShortcutBinding::alt}, CommandID::find);
            break;
        // The remainder keeps the index inside the list as it grows: in round 38 there are five
        // tabs, so tab 3 is selected.
        case 8: state->selectTabAt(i % state->tabs().size()); break;
        case 9: Q_EMIT menu(bar, "window")->aboutToShow(); break;
        }
    }
    EXPECT_EQ(allActions(bar), before);
    EXPECT_EQ(window->findChildren<QAction *>().size(), created);
}

} // namespace
} // namespace wf::test

#include "AppMenuBarTest.moc"

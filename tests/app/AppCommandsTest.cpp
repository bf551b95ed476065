#include "app/AppState.h"
#include "app/widgets/AppCommands.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "platform/DefaultsStore.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"

#include "support/TestSupport.h"

#include <memory>

namespace wf::test {
namespace {

const QString kStartFolderKey = QStringLiteral("Wrenfold.settings.defaultStartFolder");

/// One item as a person reads it: its title, "[off]" when disabled, "[x]" or "[ ]" when
/// checkable, and its shortcuts in angle brackets; "-" when the menus do not have it.
QString describe(const AppCommands::Item *item)
{
    if (!item)
        return QStringLiteral("-");
    QString text = item->title;
    if (!item->enabled)
        text += QStringLiteral(" [off]");
    if (item->checked)
        text += *item->checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
    QStringList keys;
    for (const QKeySequence &key : item->shortcuts)
        keys << key.toString(QKeySequence::PortableText);
    if (!keys.isEmpty())
        text += QStringLiteral(" <%1>").arg(keys.join(QStringLiteral(", ")));
    return text;
}

/// "menu:<id>" gives the ids of the menu's sections, "section:<id>" the ids of its items;
/// any other key is an item, described.
QString look(const std::vector<AppCommands::Menu> &menus, const QString &key)
{
    QStringList parts;
    if (key.startsWith(u"menu:")) {
        for (const AppCommands::Menu &menu : menus) {
            if (menu.id == key.mid(5)) {
                for (const AppCommands::Section &section : menu.sections)
                    parts << section.id;
                return parts.join(u' ');
            }
        }
        return QStringLiteral("no menu");
    }
    if (key.startsWith(u"section:")) {
        const std::function<bool(const std::vector<AppCommands::Section> &)> walk = [&](const auto &sections) {
            for (const AppCommands::Section &section : sections) {
                if (section.id == key.mid(8)) {
                    for (const AppCommands::Item &item : section.items)
                        parts << item.id;
                    return true;
                }
                for (const AppCommands::Item &item : section.items) {
                    if (walk(item.submenu))
                        return true;
                }
            }
            return false;
        };
        for (const AppCommands::Menu &menu : menus) {
            if (walk(menu.sections))
                return parts.join(u' ');
        }
        return QStringLiteral("no section");
    }
    return describe(AppCommands::find(menus, key));
}

KeyboardShortcutBinding chord(const char *key, int modifiers)
{
    return {QString::fromLatin1(key), modifiers};
}

constexpr int ctrl = KeyboardShortcutBinding::control;
constexpr int shift = KeyboardShortcutBinding::shift;
constexpr int alt = KeyboardShortcutBinding::alt;

class AppCommandsTest : public ::testing::Test
{
public:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    std::unique_ptr<AppState> state;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        defaults.setString(kStartFolderKey, tree.dir(QStringLiteral("start/inner")));
        PinnedTabsStore::shared().setEntries({});
    }
    void TearDown() override
    {
        state.reset();
        PinnedTabsStore::shared().setEntries({});
        runQueuedCalls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// `count` tabs on the start folder; the first is active.
    AppState *makeState(int count)
    {
        state = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start/inner"))));
        QList<BrowserState *> tabs = state->tabs();
        while (tabs.size() < count)
            tabs << new BrowserState(tabs.first()->currentURL(), state.get());
        state->setTabs(tabs);
        return state.get();
    }
};

// ---- The model over its edge cases -------------------------------------------------------------

TEST_F(AppCommandsTest, ItemsFollowTheWindowTheSettingsAndTheBindings)
{
    using Setup = std::function<void(AppCommandsTest &, AppCommands::Inputs &)>;
    const auto tabs = [](int count) { return [count](AppCommandsTest &t, AppCommands::Inputs &in) { in.appState = t.makeState(count); }; };
    struct Case {
        const char *name;
        Setup setup;
        QList<std::pair<const char *, const char *>> expected;
    };
    const Case cases[] = {
        {"no window state",
         [](AppCommandsTest &, AppCommands::Inputs &in) { in.embeddedTerminal = true; },
         {{"file.closeTab", "Close Tab <Ctrl+W>"},
          {"file.closeOtherTabs", "Close Other Tabs [off]"},
          {"file.closeTabsToRight", "Close Tabs to the Right [off]"},
          {"file.closeAllTabs", "Close All Tabs [off] <Ctrl+Alt+W>"},
          {"file.newTab", "New Tab [off] <Ctrl+T>"},
          {"file.newWindow", "New Window <Ctrl+N>"},
          {"view.toggleSidebar", "Hide Sidebar <Ctrl+Alt+S>"},
          {"view.togglePreview", "Show Preview [off] <Ctrl+Shift+P>"},
          {"view.groupByKind", "Group by Kind <Ctrl+Alt+0>"},
          {"view.keepFoldersOnTop", "Keep Folders on Top"},
          {"terminal.togglePanel", "Show Terminal Panel <Ctrl+Alt+Shift+T>"},
          {"layout.single", "Single Pane [ ]"},
          {"layout.row.2", "Two Side by Side [ ]"},
          {"edit.copyToOtherPane", "Copy to Other Pane [off]"},
          {"go.back", "Back [off] <Ctrl+[>"},
          {"go.up", "Enclosing Folder [off] <Ctrl+Up>"},
          {"go.home", "Home Folder <Ctrl+Shift+H>"},
          {"window.nextTab", "Next Tab [off] <Ctrl+Shift+], Ctrl+Tab, Ctrl+PgDown>"},
          {"tab0", "Tab 1 [off] <Ctrl+Alt+1>"},
          {"tab8", "Tab 9 [off] <Ctrl+Alt+9>"}}},
        {"one tab", tabs(1),
         {{"file.closeTab", "Close Tab <Ctrl+W>"},
          {"file.closeOtherTabs", "Close Other Tabs [off]"},
          {"file.closeTabsToRight", "Close Tabs to the Right [off]"},
          {"file.closeAllTabs", "Close All Tabs <Ctrl+Alt+W>"},
          {"window.nextTab", "Next Tab [off] <Ctrl+Shift+], Ctrl+Tab, Ctrl+PgDown>"},
          {"window.previousTab", "Previous Tab [off] <Ctrl+Shift+[, Ctrl+Shift+Backtab, Ctrl+PgUp>"},
          {"tab0", "Tab 1 <Ctrl+Alt+1>"},
          {"tab1", "Tab 2 [off] <Ctrl+Alt+2>"},
          {"go.up", "Enclosing Folder <Ctrl+Up>"},
          {"go.back", "Back [off] <Ctrl+[>"},
          {"view.toggleSidebar", "Hide Sidebar <Ctrl+Alt+S>"}}},
        {"twelve tabs: only nine reachable", tabs(12),
         {{"file.closeOtherTabs", "Close Other Tabs"},
          {"file.closeTabsToRight", "Close Tabs to the Right"},
          {"window.nextTab", "Next Tab <Ctrl+Shift+], Ctrl+Tab, Ctrl+PgDown>"},
          {"tab8", "Tab 9 <Ctrl+Alt+9>"},
          {"tab9", "-"},
          {"section:window.4", "tab0 tab1 tab2 tab3 tab4 tab5 tab6 tab7 tab8"}}},
        {"all tabs pinned",
         [](AppCommandsTest &t, AppCommands::Inputs &in) {
             in.appState = t.makeState(2);
             for (BrowserState *tab : in.appState->tabs())
                 tab->setIsPinned(true);
         },
         {{"file.closeTab", "Close Tab <Ctrl+W>"},
          {"file.closeOtherTabs", "Close Other Tabs [off]"},
          {"file.closeTabsToRight", "Close Tabs to the Right [off]"},
          {"file.closeAllTabs", "Close All Tabs [off] <Ctrl+Alt+W>"}}},
        {"the active tab is the last unpinned one, pinned ones follow",
         [](AppCommandsTest &t, AppCommands::Inputs &in) {
             in.appState = t.makeState(3);
             const QList<BrowserState *> list = in.appState->tabs();
             list[2]->setIsPinned(true);
             in.appState->setActiveTabID(list[1]->id());
         },
         {{"file.closeOtherTabs", "Close Other Tabs"},
          {"file.closeTabsToRight", "Close Tabs to the Right [off]"},
          {"file.closeAllTabs", "Close All Tabs <Ctrl+Alt+W>"}}},
        {"a single pane", tabs(1),
         {{"edit.copyToOtherPane", "Copy to Other Pane [off]"},
          {"edit.moveToOtherPane", "Move to Other Pane [off]"},
          {"view.cyclePaneLayout", "Next Pane Layout [off]"},
          {"view.switchPane", "Next Pane [off]"},
          {"view.switchPaneBackward", "Previous Pane [off]"},
          {"view.panes.2", "2 Panes <Ctrl+Shift+2>"},
          {"layout.single", "Single Pane [x]"},
          {"layout.row.2", "Two Side by Side [ ]"}}},
        {"two panes side by side",
         [](AppCommandsTest &t, AppCommands::Inputs &in) {
             in.appState = t.makeState(1);
             in.appState->setPaneLayout(PaneLayout::row2);
         },
         {{"edit.copyToOtherPane", "Copy to Other Pane"},
          {"edit.moveToOtherPane", "Move to Other Pane"},
          {"view.cyclePaneLayout", "Next Pane Layout"},
          {"view.switchPane", "Next Pane"},
          {"view.switchPaneBackward", "Previous Pane"},
          {"layout.single", "Single Pane [ ]"},
          {"layout.row.2", "Two Side by Side [x]"},
          {"layout.main.4", "Main Pane and Four [ ]"}}},
        {"nothing to undo or redo", tabs(1),
         {{"edit.undo", "Undo [off] <Ctrl+Z>"}, {"edit.redo", "Redo [off] <Ctrl+Shift+Z>"}}},
        {"Undo and Redo name the steps they would run",
         [](AppCommandsTest &t, AppCommands::Inputs &in) {
             in.appState = t.makeState(1);
             platform::UndoManager &undo = in.appState->undoManager();
             AppState *target = in.appState;
             undo.registerUndo(target, [] {});
             undo.setActionName(QStringLiteral("Paste"));
             QCoreApplication::processEvents();
             undo.registerUndo(target, [&undo, target] { undo.registerUndo(target, [] {}); });
             undo.setActionName(QStringLiteral("Rename"));
             QCoreApplication::processEvents();
             undo.undo();
         },
         {{"edit.undo", "Undo Paste <Ctrl+Z>"}, {"edit.redo", "Redo Rename <Ctrl+Shift+Z>"}}},
        {"the person binds Ctrl+Alt+3: tab 3 gives it up",
         [](AppCommandsTest &t, AppCommands::Inputs &in) {
             in.appState = t.makeState(3);
             in.overrides.insert(rawValue(CommandID::newFile), chord("3", ctrl | alt));
         },
         {{"file.newFile", "New File <Ctrl+Alt+3>"},
          {"tab1", "Tab 2 <Ctrl+Alt+2>"},
          {"tab2", "Tab 3"},
          {"tab3", "Tab 4 [off] <Ctrl+Alt+4>"}}},
        {"a default of Ctrl+Alt+3 takes it from tab 3",
         [](AppCommandsTest &, AppCommands::Inputs &in) {
             in.defaults = [](CommandID command) -> std::optional<KeyboardShortcutBinding> {
                 if (command == CommandID::compress)
                     return chord("3", ctrl | alt);
                 return defaultShortcut(command);
             };
         },
         {{"file.compress", "Compress [off] <Ctrl+Alt+3>"}, {"tab2", "Tab 3 [off]"}}},
        {"that default moved elsewhere frees Ctrl+Alt+3",
         [](AppCommandsTest &, AppCommands::Inputs &in) {
             in.defaults = [](CommandID command) -> std::optional<KeyboardShortcutBinding> {
                 if (command == CommandID::compress)
                     return chord("3", ctrl | alt);
                 return defaultShortcut(command);
             };
             in.overrides.insert(rawValue(CommandID::compress), chord("j", ctrl | shift));
         },
         {{"file.compress", "Compress [off] <Ctrl+Shift+J>"}, {"tab2", "Tab 3 [off] <Ctrl+Alt+3>"}}},
        {"two bindings on one chord: the first item in menu order has it",
         [](AppCommandsTest &, AppCommands::Inputs &in) {
             in.overrides.insert(rawValue(CommandID::find), chord("j", ctrl));
             in.overrides.insert(rawValue(CommandID::reload), chord("j", ctrl));
             in.overrides.insert(rawValue(CommandID::newFile), chord("q", ctrl));
             in.overrides.insert(rawValue(CommandID::goFreeUpSpace), chord("w", ctrl | shift));
         },
         {{"edit.find", "Find <Ctrl+J>"},
          {"go.reload", "Reload"},
          {"file.newFile", "New File [off] <Ctrl+Q>"},
          {"app.quit", "Quit"},
          {"app.closeWindow", "Close Window <Ctrl+Shift+W>"},
          {"go.freeUpSpace", "Free Up Space"}}},
        {"a binding without Ctrl stays with the file views",
         [](AppCommandsTest &, AppCommands::Inputs &in) { in.overrides.insert(rawValue(CommandID::newTab), chord("t", alt)); },
         {{"file.newTab", "New Tab [off]"}, {"file.quickLook", "Quick Look [off]"}}},
        {"terminal settings off",
         [](AppCommandsTest &t, AppCommands::Inputs &in) { in.appState = t.makeState(1); },
         {{"terminal.togglePanel", "-"},
          {"terminal.link", "-"},
          {"menu:view", "view.1 view.2 view.3 view.4 view.5 view.6"},
          {"section:go.3", "go.toFolder go.connectToServer"}}},
        {"terminal settings on, the focused pane's terminal shown",
         [](AppCommandsTest &t, AppCommands::Inputs &in) {
             in.appState = t.makeState(1);
             in.embeddedTerminal = true;
             in.terminalSync = true;
             in.appState->focusedPane()->setTerminal({true, 200});
         },
         {{"terminal.togglePanel", "Hide Terminal Panel <Ctrl+Alt+Shift+T>"},
          {"terminal.link", "Link Terminal <Ctrl+Alt+Shift+L>"},
          {"menu:view", "view.1 view.2 view.3 view.4 view.5 view.6 view.7"},
          {"section:go.3", "go.toFolder go.connectToServer terminal.link"}}},
        {"the active pane's states and the read settings",
         [](AppCommandsTest &t, AppCommands::Inputs &in) {
             in.appState = t.makeState(1);
             in.appState->setSidebarVisible(false);
             BrowserState *pane = in.appState->activeBrowser();
             pane->setShowPreview(true);
             pane->setGroupByKind(true);
             pane->setKeepFoldersOnTop(true);
             in.showHiddenFiles = true;
             in.showsRail = true;
             in.canCheckForUpdates = true;
         },
         {{"view.toggleSidebar", "Show Sidebar <Ctrl+Alt+S>"},
          {"view.togglePreview", "Hide Preview <Ctrl+Shift+P>"},
          {"view.toggleHiddenFiles", "Hide Hidden Files <Ctrl+Shift+., Ctrl+H>"},
          {"view.groupByKind", "Don’t Group <Ctrl+Alt+0>"},
          {"view.keepFoldersOnTop", "Don’t Keep Folders on Top"},
          {"view.drawerButton", "Hide Drawer Button <Ctrl+Alt+Shift+D>"},
          {"app.checkForUpdates", "Check for Updates…"}}},
        {"no display name and no application name",
         [](AppCommandsTest &, AppCommands::Inputs &in) { in.appName = AppCommands::appName({}, {}); },
         {{"app.help", "Wrenfold Help <Ctrl+?>"},
          {"app.about", "About Wrenfold"},
          {"app.checkForUpdates", "Check for Updates… [off]"},
          {"app.settings", "Settings… <Ctrl+,>"},
          {"app.closeWindow", "Close Window <Ctrl+Shift+W>"},
          {"app.quit", "Quit <Ctrl+Q>"},
          {"file.airDrop", "-"},
          {"go.utilities", "-"},
          {"go.iCloudDrive", "-"},
          {"section:go.2", "go.recents go.home go.desktop go.documents go.downloads go.applications go.freeUpSpace"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppCommands::Inputs inputs;
        if (c.setup)
            c.setup(*this, inputs);
        const std::vector<AppCommands::Menu> menus = AppCommands::menus(inputs);
        for (const auto &[key, expected] : c.expected)
            EXPECT_EQ(look(menus, QString::fromUtf8(key)), QString::fromUtf8(expected)) << key;
        state.reset();
    }
}

TEST_F(AppCommandsTest, TheAppNameFallsBackInTurn)
{
    EXPECT_EQ(AppCommands::appName(QStringLiteral("Files"), QStringLiteral("wrenfold")), QStringLiteral("Files"));
    EXPECT_EQ(AppCommands::appName({}, QStringLiteral("wrenfold")), QStringLiteral("wrenfold"));
    EXPECT_EQ(AppCommands::appName({}, {}), QStringLiteral("Wrenfold"));
    EXPECT_EQ(AppCommands::documentationURL().path(), QStringLiteral("/docs"));
    EXPECT_EQ(AppCommands::documentationURL().scheme(), QStringLiteral("https"));
}

} // namespace
} // namespace wf::test

#include "app/widgets/AppCommands.h"

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "settings/HabitKeys.h"
#include "app/UpdaterController.h"
#include "activity/ActivityLog.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "drawer/DrawerService.h"
#include "platform/DefaultsStore.h"
#include "settings/ReservedShortcuts.h"
#include "settings/ShortcutSettings.h"
#include "terminal/TerminalSyncService.h"
#include "window/PaneSlot.h"

#include <QtCore/QSet>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace wf {

namespace {

/// The maker's web site, which the documentation lives on.
constexpr char kMakerSiteHost[] = "fenwickery.com";

const QString kTerminalSyncKey = QString::fromLatin1(TerminalSyncService::kSettingKey);
const QString kEmbeddedTerminalKey = QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal");
const QString kShowHiddenFilesKey = QStringLiteral("Wrenfold.settings.showHiddenFiles");

using Item = AppCommands::Item;
using Section = AppCommands::Section;

bool several(const AppState *state)
{
    return state && state->paneLayout() != PaneLayout::single;
}

Item commandItem(CommandID command, bool enabled = true, std::optional<QString> title = std::nullopt)
{
    Item item;
    item.id = rawValue(command);
    item.command = command;
    item.title = title.value_or(wf::title(command));
    item.enabled = enabled;
    return item;
}

Item plainItem(const QString &id, AppCommands::Action action, const QString &title, bool enabled = true)
{
    Item item;
    item.id = id;
    item.action = action;
    item.title = title;
    item.enabled = enabled;
    return item;
}

using reservedShortcuts::MenuBarChord;

/// The fixed chord of a menu bar item, from the table that also keeps commands off it.
QKeySequence menuBarAccelerator(MenuBarChord::Item item)
{
    return QKeySequence(QLatin1StringView(reservedShortcuts::menuBarChord(item).accelerator));
}

/// The shortcuts an item would have if no earlier item claimed them.
QList<QKeySequence> wantedShortcuts(const Item &item, const AppCommands::Inputs &inputs)
{
    if (item.command) {
        const std::optional<KeyboardShortcutBinding> binding = inputs.binding(*item.command);
        QList<QKeySequence> chords;
        // Chords without Ctrl stay with the file views' key handling.
        if (binding && (binding->modifiers & KeyboardShortcutBinding::control))
            chords = binding->keyboardShortcuts();
        // Habit chords follow, so the menu shows one only where the command has no shortcut.
        chords << habitAccelerators(*item.command, [&inputs](CommandID command) { return inputs.binding(command); });
        return chords;
    }
    switch (item.action) {
    case AppCommands::Action::selectTab:
        if (const std::optional<QKeySequence> chord = AppCommands::tabShortcut(item.tabIndex + 1, inputs))
            return {*chord};
        return {};
    case AppCommands::Action::closeWindow: return {menuBarAccelerator(MenuBarChord::Item::closeWindow)};
    case AppCommands::Action::quit: return {menuBarAccelerator(MenuBarChord::Item::quit)};
    case AppCommands::Action::settings: return {menuBarAccelerator(MenuBarChord::Item::settings)};
    case AppCommands::Action::help: return {menuBarAccelerator(MenuBarChord::Item::help)};
    default: return {};
    }
}

KeyNaming keyNaming(CommandID command, const AppCommands::Inputs &inputs)
{
    KeyNaming naming;
    if (const auto own = inputs.overrides.constFind(rawValue(command)); own != inputs.overrides.cend())
        naming.own = *own;
    naming.bindingInForce = [&inputs](CommandID other) { return inputs.binding(other); };
    naming.functionKeyTaken = inputs.functionKeyTaken;
    return naming;
}

/// Qt fires no shortcut that two actions of one window share, so each chord goes to the first
/// item in menu order that claims it, the way a desktop menu bar resolves it.
void assignShortcuts(std::vector<Section> &sections, const AppCommands::Inputs &inputs, QSet<QKeySequence> &claimed)
{
    for (Section &section : sections) {
        for (Item &item : section.items) {
            if (!item.submenu.empty()) {
                assignShortcuts(item.submenu, inputs, claimed);
                continue;
            }
            for (const QKeySequence &chord : wantedShortcuts(item, inputs)) {
                if (!claimed.contains(chord)) {
                    claimed.insert(chord);
                    item.shortcuts << chord;
                }
            }
            if (item.command && item.shortcuts.isEmpty())
                item.keyText = commandKeyText(*item.command, keyNaming(*item.command, inputs), NamedKeys::withoutControl);
        }
    }
}

/// A command waiting for its feature is greyed wherever its menu shows it; its shortcut stays
/// shown, so the person learns the key it will have.
void greyWaitingCommands(std::vector<Section> &sections, const AppState *state)
{
    for (Section &section : sections) {
        for (Item &item : section.items) {
            greyWaitingCommands(item.submenu, state);
            if (item.command && missingFeature(*item.command, state))
                item.enabled = false;
        }
    }
}

void addSection(std::vector<Section> &sections, const QString &id, std::vector<Item> items)
{
    if (!items.empty())
        sections.push_back({id, std::move(items)});
}

std::vector<Section> fileMenu(AppState *state)
{
    std::vector<Section> sections;
    std::vector<Item> items;
    int n = 1;
    for (CommandID command : commands(CommandCategory::file)) {
        if (command == CommandID::openSelection || command == CommandID::moveToTrash || command == CommandID::closeTab) {
            addSection(sections, QStringLiteral("file.%1").arg(n++), std::move(items));
            items.clear();
        }
        if (!hasCounterpartHere(command))
            continue;
        items.push_back(commandItem(command, AppCommands::isFileCommandEnabled(command, state)));
    }
    addSection(sections, QStringLiteral("file.%1").arg(n++), std::move(items));
    addSection(sections, QStringLiteral("file.%1").arg(n++),
               {plainItem(QStringLiteral("app.closeWindow"), AppCommands::Action::closeWindow, AppCommands::tr("Close Window"))});
    addSection(sections, QStringLiteral("file.%1").arg(n++),
               {plainItem(QStringLiteral("app.quit"), AppCommands::Action::quit, AppCommands::tr("Quit"))});
    return sections;
}

/// Undo and Redo, each named after the step it would run ("Undo Rename") and off when there
/// is none. The Activity page undoes its own selected entries, so Undo stays on there.
std::vector<Item> undoItems(AppState *state)
{
    const platform::UndoManager *undo = state ? &state->undoManager() : nullptr;
    const BrowserState *pane = state ? state->activeBrowser() : nullptr;
    const bool onActivityPage = pane && pane->activityPage() && ActivityLog::isActivityURL(pane->currentURL());
    const QString undoName = undo ? undo->undoActionName() : QString();
    const QString redoName = undo ? undo->redoActionName() : QString();
    //: Edit menu item: undoes the step named by the argument ("Undo Rename")
    const QString undoTitle = undoName.isEmpty() || onActivityPage ? title(CommandID::undo) : AppCommands::tr("Undo %1").arg(undoName);
    //: Edit menu item: does again the step named by the argument ("Redo Rename")
    const QString redoTitle = redoName.isEmpty() ? title(CommandID::redo) : AppCommands::tr("Redo %1").arg(redoName);
    return {commandItem(CommandID::undo, onActivityPage || (undo && undo->canUndo()), undoTitle),
            commandItem(CommandID::redo, undo && undo->canRedo(), redoTitle)};
}

std::vector<Section> editMenu(AppState *state)
{
    std::vector<Section> sections;
    addSection(sections, QStringLiteral("edit.1"), undoItems(state));
    addSection(sections, QStringLiteral("edit.2"),
               {commandItem(CommandID::cut), commandItem(CommandID::copy), commandItem(CommandID::paste),
                commandItem(CommandID::moveHere)});
    addSection(sections, QStringLiteral("edit.3"),
               {commandItem(CommandID::copyToOtherPane, several(state)),
                commandItem(CommandID::moveToOtherPane, several(state))});
    addSection(sections, QStringLiteral("edit.4"), {commandItem(CommandID::selectAll), commandItem(CommandID::deselectAll)});
    addSection(sections, QStringLiteral("edit.5"), {commandItem(CommandID::find)});
    addSection(sections, QStringLiteral("edit.6"),
               {plainItem(QStringLiteral("app.settings"), AppCommands::Action::settings, AppCommands::tr("Settings…"),
                          !missingSettingsWindow())});
    return sections;
}

std::vector<Section> panesMenu(AppState *state)
{
    std::vector<Section> sections;
    std::vector<Item> counts;
    for (CommandID command : {CommandID::paneCount1, CommandID::paneCount2, CommandID::paneCount3, CommandID::paneCount4,
                              CommandID::paneCount5, CommandID::paneCount6})
        counts.push_back(commandItem(command));
    addSection(sections, QStringLiteral("panes.1"), std::move(counts));
    std::vector<Item> layouts;
    for (PaneLayout layout : allCases<PaneLayout>()) {
        Item item = plainItem(QStringLiteral("layout.") + rawValue(layout), AppCommands::Action::paneLayout,
                              paneLayouts::title(layout));
        item.layout = layout;
        item.checked = state && state->paneLayout() == layout;
        layouts.push_back(std::move(item));
    }
    addSection(sections, QStringLiteral("panes.2"), std::move(layouts));
    addSection(sections, QStringLiteral("panes.3"),
               {commandItem(CommandID::cyclePaneLayout, several(state)), commandItem(CommandID::switchPane, several(state)),
                commandItem(CommandID::switchPaneBackward, several(state))});
    return sections;
}

/// The title of a View item that names what choosing it does, given whether the thing it
/// toggles is on now.
QString toggleTitle(CommandID command, bool on)
{
    switch (command) {
    case CommandID::toggleSidebar:
        //: View menu item while the sidebar shows: hides it.
        return on ? AppCommands::tr("Hide Sidebar")
                  //: View menu item while the sidebar is hidden: shows it.
                  : AppCommands::tr("Show Sidebar");
    case CommandID::togglePreview:
        //: View menu item while the preview panel shows: hides it.
        return on ? AppCommands::tr("Hide Preview")
                  //: View menu item while the preview panel is hidden: shows it.
                  : AppCommands::tr("Show Preview");
    case CommandID::toggleHiddenFiles:
        //: View menu item while hidden files are listed: stops listing them.
        return on ? AppCommands::tr("Hide Hidden Files")
                  //: View menu item while hidden files are left out: lists them too.
                  : AppCommands::tr("Show Hidden Files");
    case CommandID::groupByKind:
        //: View menu item while the pane groups its items by kind: stops grouping.
        return on ? AppCommands::tr("Don’t Group")
                  //: View menu item while the pane does not group: groups its items by kind.
                  : AppCommands::tr("Group by Kind");
    case CommandID::keepFoldersOnTop:
        //: View menu item while folders come first: sorts them among the files.
        return on ? AppCommands::tr("Don’t Keep Folders on Top")
                  //: View menu item while folders sort among the files: puts them first.
                  : AppCommands::tr("Keep Folders on Top");
    case CommandID::toggleDrawerButton:
        //: View menu item while the Drawer's button shows at the screen edge: hides it.
        return on ? AppCommands::tr("Hide Drawer Button")
                  //: View menu item while the Drawer's button is hidden: shows it at the screen edge.
                  : AppCommands::tr("Show Drawer Button");
    case CommandID::toggleTerminal:
        //: View menu item while the focused pane's terminal panel shows: hides it.
        return on ? AppCommands::tr("Hide Terminal Panel")
                  //: View menu item while the focused pane's terminal panel is hidden: shows it.
                  : AppCommands::tr("Show Terminal Panel");
    default:
        return title(command);
    }
}

Item toggleItem(CommandID command, bool on)
{
    return commandItem(command, true, toggleTitle(command, on));
}

std::vector<Section> viewMenu(const AppCommands::Inputs &inputs)
{
    AppState *state = inputs.appState;
    const BrowserState *browser = state ? state->activeBrowser() : nullptr;
    std::vector<Section> sections;
    // Without a window the sidebar reads as shown, as a new window has it.
    addSection(sections, QStringLiteral("view.1"),
               {toggleItem(CommandID::toggleSidebar, !state || state->sidebarVisible()),
                toggleItem(CommandID::togglePreview, browser && browser->showPreview())});
    addSection(sections, QStringLiteral("view.2"),
               {commandItem(CommandID::asGrid), commandItem(CommandID::asList), commandItem(CommandID::asColumns),
                commandItem(CommandID::asGallery)});
    addSection(sections, QStringLiteral("view.3"), {toggleItem(CommandID::toggleHiddenFiles, inputs.showHiddenFiles)});
    addSection(sections, QStringLiteral("view.4"),
               {toggleItem(CommandID::groupByKind, browser && browser->groupByKind()),
                toggleItem(CommandID::keepFoldersOnTop, browser && browser->keepFoldersOnTop())});
    Item panes = plainItem(QStringLiteral("view.panes"), AppCommands::Action::submenu, AppCommands::tr("Panes"));
    panes.submenu = panesMenu(state);
    addSection(sections, QStringLiteral("view.5"), {std::move(panes)});
    addSection(sections, QStringLiteral("view.6"), {toggleItem(CommandID::toggleDrawerButton, inputs.showsRail)});
    if (inputs.embeddedTerminal) {
        const PaneSlot *pane = state ? state->focusedPane() : nullptr;
        addSection(sections, QStringLiteral("view.7"),
                   {toggleItem(CommandID::toggleTerminal, pane && pane->terminal().isVisible)});
    }
    return sections;
}

std::vector<Section> goMenu(const AppCommands::Inputs &inputs)
{
    const BrowserState *browser = inputs.appState ? inputs.appState->activeBrowser() : nullptr;
    const bool canGoUp = browser && browser->canGoUp();
    std::vector<Section> sections;
    addSection(sections, QStringLiteral("go.1"),
               {commandItem(CommandID::goBack, browser && !browser->backStack().isEmpty()),
                commandItem(CommandID::goForward, browser && !browser->forwardStack().isEmpty()),
                commandItem(CommandID::goUp, canGoUp), commandItem(CommandID::goUpInNewWindow, canGoUp)});
    // Recents leads, ahead of Home; places with no counterpart here are left out.
    std::vector<Item> folders;
    for (const CommandID command : {CommandID::goRecents, CommandID::goHome, CommandID::goDesktop, CommandID::goDocuments,
                                    CommandID::goDownloads, CommandID::goApplications, CommandID::goUtilities,
                                    CommandID::goICloudDrive, CommandID::goFreeUpSpace}) {
        if (hasCounterpartHere(command))
            folders.push_back(commandItem(command));
    }
    addSection(sections, QStringLiteral("go.2"), std::move(folders));
    std::vector<Item> places{commandItem(CommandID::goToFolder), commandItem(CommandID::connectToServer)};
    if (inputs.terminalSync)
        places.push_back(commandItem(CommandID::linkTerminal));
    addSection(sections, QStringLiteral("go.3"), std::move(places));
    addSection(sections, QStringLiteral("go.4"), {commandItem(CommandID::reload)});
    return sections;
}

std::vector<Section> windowMenu(AppState *state)
{
    const qsizetype tabCount = state ? state->tabs().size() : 0;
    std::vector<Section> sections;
    addSection(sections, QStringLiteral("window.1"), {commandItem(CommandID::quickSwitcher), commandItem(CommandID::saveWorkspace)});
    addSection(sections, QStringLiteral("window.2"), {commandItem(CommandID::nextWindow), commandItem(CommandID::previousWindow)});
    addSection(sections, QStringLiteral("window.3"),
               {commandItem(CommandID::nextTab, tabCount > 1), commandItem(CommandID::previousTab, tabCount > 1)});
    std::vector<Item> tabItems;
    for (int i = 0; i < 9; ++i) {
        //: Window menu item that shows the tab at this position (1 to 9).
        Item item = plainItem(QStringLiteral("tab%1").arg(i), AppCommands::Action::selectTab,
                              AppCommands::tr("Tab %1").arg(i + 1), i < tabCount);
        item.tabIndex = i;
        tabItems.push_back(std::move(item));
    }
    addSection(sections, QStringLiteral("window.4"), std::move(tabItems));
    return sections;
}

std::vector<Section> helpMenu(const AppCommands::Inputs &inputs)
{
    std::vector<Section> sections;
    addSection(sections, QStringLiteral("help.1"),
               {plainItem(QStringLiteral("app.help"), AppCommands::Action::help,
                          //: Help menu item; the argument is the app's name.
                          AppCommands::tr("%1 Help").arg(inputs.appName)),
                plainItem(QStringLiteral("app.checkForUpdates"), AppCommands::Action::checkForUpdates,
                          AppCommands::tr("Check for Updates…"), inputs.canCheckForUpdates)});
    addSection(sections, QStringLiteral("help.2"),
               {plainItem(QStringLiteral("app.about"), AppCommands::Action::about,
                          //: Help menu item; the argument is the app's name.
                          AppCommands::tr("About %1").arg(inputs.appName))});
    return sections;
}

const Item *findIn(const std::vector<Section> &sections, const QString &id)
{
    for (const Section &section : sections) {
        for (const Item &item : section.items) {
            if (item.id == id)
                return &item;
            if (const Item *inner = findIn(item.submenu, id))
                return inner;
        }
    }
    return nullptr;
}

} // namespace

AppCommands::Inputs AppCommands::Inputs::current(AppState *state)
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    Inputs inputs;
    inputs.appState = state;
    inputs.terminalSync = defaults.boolValue(kTerminalSyncKey).value_or(false);
    inputs.embeddedTerminal = defaults.boolValue(kEmbeddedTerminalKey).value_or(false);
    inputs.showsRail = DrawerService::shared().showsRail();
    inputs.showHiddenFiles = defaults.boolValue(kShowHiddenFilesKey).value_or(false);
    inputs.canCheckForUpdates = UpdaterController::shared().canCheckForUpdates();
    inputs.appName = AppCommands::appName();
    inputs.overrides = ShortcutSettings::shared().overrides();
    inputs.functionKeyTaken = [](const KeyboardShortcutBinding &binding) {
        return ShortcutSettings::shared().functionKeyCommand(binding.key, binding.modifiers).has_value();
    };
    return inputs;
}

std::optional<KeyboardShortcutBinding> AppCommands::Inputs::binding(CommandID command) const
{
    if (const auto it = overrides.constFind(rawValue(command)); it != overrides.constEnd())
        return *it;
    return defaults ? defaults(command) : std::nullopt;
}

std::vector<AppCommands::Menu> AppCommands::menus(const Inputs &inputs)
{
    AppState *state = inputs.appState;
    std::vector<Menu> menus;
    menus.push_back({QStringLiteral("file"), tr("File"), fileMenu(state)});
    menus.push_back({QStringLiteral("edit"), tr("Edit"), editMenu(state)});
    menus.push_back({QStringLiteral("view"), tr("View"), viewMenu(inputs)});
    menus.push_back({QStringLiteral("go"), tr("Go"), goMenu(inputs)});
    menus.push_back({QStringLiteral("window"), tr("Window"), windowMenu(state)});
    menus.push_back({QStringLiteral("help"), tr("Help"), helpMenu(inputs)});
    QSet<QKeySequence> claimed;
    for (Menu &menu : menus) {
        assignShortcuts(menu.sections, inputs, claimed);
        greyWaitingCommands(menu.sections, state);
    }
    return menus;
}

bool AppCommands::isFileCommandEnabled(CommandID command, AppState *state)
{
    switch (command) {
    case CommandID::closeTab:
        return true;
    case CommandID::closeOtherTabs:
        return state && !state->closableTabsOtherThan(state->activeTabID()).isEmpty();
    case CommandID::closeTabsToRight:
        return state && !state->closableTabsRightOf(state->activeTabID()).isEmpty();
    case CommandID::closeAllTabs: {
        if (!state)
            return false;
        const QList<BrowserState *> tabs = state->tabs();
        return std::ranges::any_of(tabs, [](const BrowserState *tab) { return !tab->isPinned(); });
    }
    default:
        return CommandContext(state).isEnabled(command);
    }
}

std::optional<QKeySequence> AppCommands::tabShortcut(int number, const Inputs &inputs)
{
    const QString key = QString::number(number);
    constexpr int ctrlAlt = KeyboardShortcutBinding::control | KeyboardShortcutBinding::alt;
    for (CommandID command : allCases<CommandID>()) {
        const std::optional<KeyboardShortcutBinding> binding = inputs.binding(command);
        if (binding && binding->key == key && binding->modifiers == ctrlAlt)
            return std::nullopt;
    }
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key(Qt::Key_0 + number)));
}

QString AppCommands::appName(const QString &displayName, const QString &applicationName)
{
    if (!displayName.isEmpty())
        return displayName;
    if (!applicationName.isEmpty())
        return applicationName;
    return QStringLiteral("Wrenfold");
}

QString AppCommands::appName()
{
    return appName(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

QUrl AppCommands::documentationURL()
{
    static const QUrl url(QStringLiteral("https://%1/docs").arg(QLatin1String(kMakerSiteHost)));
    return url;
}

const AppCommands::Item *AppCommands::find(const std::vector<Menu> &menus, const QString &id)
{
    for (const Menu &menu : menus) {
        if (const Item *item = findIn(menu.sections, id))
            return item;
    }
    return nullptr;
}

} // namespace wf

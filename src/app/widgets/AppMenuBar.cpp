/*
 * Keeps one fixed set of menu actions and repaints their state from freshly computed menus. The
 * constructor collects the window's command buttons, builds an action for each item and separator,
 * then connects the change signals. Those signals lead to sync(), which refills m_shown and copies
 * it onto the actions by item id; where the watched tabs, pane or browser may have changed,
 * observe() runs first to move the connections. The command buttons read the same m_shown through
 * the rules installed on them, so it must be filled before their answers mean anything. Clicks on
 * the bar's own items go to perform(), while command items run through their buttons.
 */
#include "app/widgets/AppMenuBar.h"

#include "app/AppDelegate.h"

#include "app/AppState.h"
#include "app/CommandButton.h"
#include "app/UpdaterController.h"
#include "app/widgets/CommandContext.h"
#include "app/widgets/KeyNamingMenu.h"
#include "app/widgets/WindowOpener.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "settings/ShortcutSettings.h"
#include "share/ShareLinkService.h"
#include "window/PaneLayoutGlyph.h"
#include "window/PaneSlot.h"
#include "ui/WindowMotion.h"

#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

const QString kSeparatorPrefix = QStringLiteral("separator:");

/// The settings whose change adds or removes items.
bool changesItems(const QString &key)
{
    // Both settings match the inputs that build() forces on. An item gated by another setting
    // needs an entry in both places, or it may have no action to show or stay out of date until
    // some other cause runs sync().
    return key == u"Wrenfold.settings.devtools.terminalSync" || key == u"Wrenfold.settings.devtools.embeddedTerminal";
}

} // namespace

// The order matters: the buttons are collected before build() looks them up, and the rules are set
// after it so that buttons build() had to make get them too. The closing sync() is needed because
// build() leaves even the items that are absent now visible.
AppMenuBar::AppMenuBar(AppState *state, QWidget *window)
    : QMenuBar(window)
    , m_state(state)
{
    for (QAction *action : window->actions()) {
        if (auto *button = qobject_cast<CommandButton *>(action))
            m_buttons.insert(rawValue(button->command()), button);
    }
    build();
    // Availability and the chords are decided over the whole bar, so a button asking again by
    // itself (the window refreshes its buttons, the shortcut settings change) gets the same.
    for (CommandButton *button : std::as_const(m_buttons)) {
        const QString id = rawValue(button->command());
        // The rules look the id up at each call instead of keeping a result. An id that is missing
        // from m_shown yields a default Shown, which means disabled and without shortcuts.
        button->setRules([this, id](CommandID) { return m_shown.value(id).enabled; },
                         [this, id](CommandID) { return m_shown.value(id).shortcuts; });
    }

    const auto resync = [this] { sync(); };
    // These signals can change which tabs, pane or browser count, so a plain resync would leave
    // the connections of observe() on the former objects.
    const auto reobserve = [this] {
        observe();
        sync();
    };
    if (m_state) {
        connect(m_state, &AppState::sidebarVisibleChanged, this, resync);
        connect(m_state, &AppState::paneLayoutChanged, this, resync);
        connect(m_state, &AppState::tabsChanged, this, reobserve);
        connect(m_state, &AppState::activeTabIDChanged, this, reobserve);
        connect(m_state, &AppState::panesChanged, this, reobserve);
        connect(m_state, &AppState::focusedPaneIndexChanged, this, reobserve);
        // Undo and Redo carry the name of the step they would run, and are off without one.
        connect(&m_state->undoManager(), &platform::UndoManager::changed, this, resync);
    }
    connect(&DrawerService::shared(), &DrawerService::showsRailChanged, this, resync);
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, resync);
    connect(&ShareLinkService::shared(), &ShareLinkService::regionBlockedChanged, this, resync);
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (changesItems(key))
            sync();
    });
    observe();
    sync();
}

AppMenuBar::~AppMenuBar()
{
    // Buttons that outlive the bar decide by themselves again.
    for (CommandButton *button : std::as_const(m_buttons)) {
        // The rules capture this bar, so a button that lives on must drop them. Buttons parented
        // to the bar are deleted with it, and a button the window has already deleted reads as
        // null here.
        if (button && button->parent() != this)
            button->setRules({}, {});
    }
}

QAction *AppMenuBar::itemAction(const QString &id) const
{
    // The prefix is cut off before the lookup: "separator:x" looks for the section id "x". The
    // first section filled into a menu has no separator, so its id gives null.
    if (id.startsWith(kSeparatorPrefix))
        return m_separators.value(id.mid(kSeparatorPrefix.size()));
    return m_actions.value(id).data();
}

void AppMenuBar::build()
{
    // Every item that can ever show gets its action now; sync() hides what is absent.
    AppCommands::Inputs everything = AppCommands::Inputs::current(m_state);
    everything.terminalSync = true;
    everything.embeddedTerminal = true;
    for (const AppCommands::Menu &menu : AppCommands::menus(everything)) {
        auto *qmenu = new KeyNamingMenu(menu.title, this);
        addMenu(qmenu);
        m_menus << qmenu;
        qmenu->setObjectName(menu.id);
        // The read-only inputs are current whenever a menu opens.
        connect(qmenu, &QMenu::aboutToShow, this, &AppMenuBar::sync);
        addSections(qmenu, menu.sections);
    }
}

void AppMenuBar::addSections(QMenu *menu, const std::vector<AppCommands::Section> &sections)
{
    for (const AppCommands::Section &section : sections) {
        // Separators of all menus share one hash, so section ids must be unique over the whole
        // bar. A repeated id would replace the earlier entry, and sync() would no longer reach
        // that separator.
        if (!menu->actions().isEmpty())
            m_separators.insert(section.id, menu->addSeparator());
        for (const AppCommands::Item &item : section.items) {
            if (!item.submenu.empty()) {
                auto *submenu = new KeyNamingMenu(item.title, menu);
                menu->addMenu(submenu);
                m_menus << submenu;
                submenu->setObjectName(item.id);
                connect(submenu, &QMenu::aboutToShow, this, &AppMenuBar::sync);
                // The submenu's own menu action is stored like any item, so sync() can retitle,
                // disable or hide the whole submenu through it.
                m_actions.insert(item.id, submenu->menuAction());
                addSections(submenu, item.submenu);
                continue;
            }
            QAction *action = makeItemAction(item);
            menu->addAction(action);
            m_actions.insert(item.id, action);
        }
    }
}

QAction *AppMenuBar::makeItemAction(const AppCommands::Item &item)
{
    if (item.command) {
        // The buttons are keyed by their command's raw value but looked up by item id, so a
        // command item's id has to equal that raw value.
        if (CommandButton *button = m_buttons.value(item.id))
            return button;
        // A window always carries every non-global command; a bar on another widget makes its own.
        auto *button = new CommandButton(
            *item.command, [state = m_state](CommandID command) { CommandContext(state).perform(command); }, {}, this);
        // Registering the button here lets the constructor's later loop install its rules.
        m_buttons.insert(item.id, button);
        return button;
    }
    auto *action = new QAction(item.title, this);
    action->setShortcutContext(Qt::WindowShortcut);
    if (item.layout) {
        action->setCheckable(true);
        action->setIcon(PaneLayoutGlyph::menuImage(*item.layout));
    }
    // The item is copied into the handler, which therefore doesn't depend on the list build()
    // walks. Its layout and tab index stay those of build time; sync() updates only what the
    // action displays.
    connect(action, &QAction::triggered, this, [this, item] { perform(item); });
    return action;
}

void AppMenuBar::perform(const AppCommands::Item &item)
{
    switch (item.action) {
    case AppCommands::Action::command:
    case AppCommands::Action::submenu:
        return;
    case AppCommands::Action::paneLayout:
        if (m_state) {
            // The scope object lives until the closing brace, so it spans the layout change but
            // not the sync() after it. The item must carry a layout, since the optional is
            // dereferenced unchecked.
            const WindowMotion::Scope moving;
            m_state->setPaneLayout(*item.layout);
        }
        // Choosing the checked layout unchecks its action and changes no layout: check it again.
        sync();
        return;
    case AppCommands::Action::selectTab:
        if (m_state)
            m_state->selectTabAt(item.tabIndex);
        return;
    case AppCommands::Action::closeWindow:
        window()->close();
        return;
    case AppCommands::Action::quit:
        // The orderly quit: pending uploads to servers first, then workspaces and the index.
        AppDelegate::shared().requestQuit();
        return;
    case AppCommands::Action::settings:
        // With no opener set, the item does nothing.
        if (const WindowOpenerBridge::OpenSettingsAction &open = WindowOpenerBridge::shared().openSettings())
            open();
        return;
    case AppCommands::Action::help:
        QDesktopServices::openUrl(AppCommands::documentationURL());
        return;
    case AppCommands::Action::checkForUpdates:
        UpdaterController::shared().checkForUpdates();
        return;
    case AppCommands::Action::about:
        WindowOpener::openSettings(SettingsSection::about);
        return;
    }
}

void AppMenuBar::observe()
{
    // Dropping the old connections first keeps repeated calls from stacking up duplicates, which
    // would run sync() several times for one change, and from following tabs that are no longer
    // listed.
    for (const QMetaObject::Connection &connection : std::as_const(m_observed))
        disconnect(connection);
    m_observed.clear();
    if (!m_state)
        return;
    const auto resync = [this] { sync(); };
    // Run from a signal, this disconnects the very connection that called it. Qt keeps the running
    // slot object alive until it returns.
    const auto reobserve = [this] {
        observe();
        sync();
    };
    // Which tabs are pinned decides the close items.
    for (BrowserState *tab : m_state->tabs())
        m_observed << connect(tab, &BrowserState::isPinnedChanged, this, resync);
    if (PaneSlot *pane = m_state->focusedPane()) {
        m_observed << connect(pane, &PaneSlot::terminalChanged, this, resync);
        m_observed << connect(pane, &PaneSlot::browserChanged, this, reobserve);
    }
    if (BrowserState *browser = m_state->activeBrowser()) {
        m_observed << connect(browser, &BrowserState::showPreviewChanged, this, resync);
        m_observed << connect(browser, &BrowserState::groupByKindChanged, this, resync);
        m_observed << connect(browser, &BrowserState::keepFoldersOnTopChanged, this, resync);
        m_observed << connect(browser, &BrowserState::backStackChanged, this, resync);
        m_observed << connect(browser, &BrowserState::forwardStackChanged, this, resync);
        m_observed << connect(browser, &BrowserState::currentURLChanged, this, resync);
        // Undo stays on while the Activity page lends its hooks, which it does once shown.
        m_observed << connect(browser, &BrowserState::activityPageChanged, this, resync);
        // A server pane answers its local side while it shows that.
        m_observed << connect(browser, &BrowserState::serverCompanionChanged, this, reobserve);
    }
}

void AppMenuBar::sync()
{
    const std::vector<AppCommands::Menu> menus = AppCommands::menus(AppCommands::Inputs::current(m_state));
    // Everything is recomputed, so an item that has gone leaves no stale entry. Until the refill
    // below ends, a button asking its rules would be told it is disabled.
    m_shown.clear();
    QSet<QString> sections;
    // The function calls itself for submenus, which needs a named std::function captured by
    // reference. Nested items land in the same flat hash as top-level ones, so item ids must be
    // unique across the bar.
    const std::function<void(const std::vector<AppCommands::Section> &)> collect =
        [&](const std::vector<AppCommands::Section> &list) {
            for (const AppCommands::Section &section : list) {
                sections.insert(section.id);
                for (const AppCommands::Item &item : section.items) {
                    m_shown.insert(item.id, {item.title, item.enabled, item.checked, item.shortcuts, item.keyText});
                    collect(item.submenu);
                }
            }
        };
    for (const AppCommands::Menu &menu : menus)
        collect(menu.sections);

    const int version = ShortcutSettings::shared().version();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction *action = it.value();
        if (!action)
            continue;
        const auto shown = m_shown.constFind(it.key());
        if (shown == m_shown.cend()) {
            // The action is kept, only hidden, and its chords are cleared as well. When the item
            // returns, the lines below restore its visibility, availability and shortcuts.
            action->setVisible(false);
            action->setEnabled(false);
            action->setShortcuts(QList<QKeySequence>{});
            continue;
        }
        action->setVisible(true);
        action->setText(shown->title);
        action->setEnabled(shown->enabled);
        // An item without a checked value keeps its action's check state. setChecked() emits
        // toggled but not triggered, so mirroring a check never runs perform().
        if (shown->checked)
            action->setChecked(*shown->checked);
        // An action that opens a submenu is given no shortcuts.
        if (!action->menu())
            action->setShortcuts(shown->shortcuts);
        // The tab items carry the shortcut settings' version in their identity, as the buttons do.
        if (it.key().startsWith(u"tab"))
            action->setObjectName(it.key() + QLatin1Char('#') + QString::number(version));
    }
    // The table is keyed by action and covers the whole bar, so each menu gets the same one.
    // Hidden items are left out of it.
    QHash<const QAction *, QString> keys;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.value() && m_shown.contains(it.key()))
            keys.insert(it.value(), m_shown.value(it.key()).keyText);
    }
    for (const QPointer<KeyNamingMenu> &menu : std::as_const(m_menus)) {
        if (menu)
            menu->setKeyTexts(keys);
    }
    for (auto it = m_separators.cbegin(); it != m_separators.cend(); ++it)
        it.value()->setVisible(sections.contains(it.key()));
    // Commands that have no item here (left out on Linux, or switched off) answer no chord.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (it.value() && !m_actions.contains(it.key())) {
            // build() made no item for this button. With no entry in m_shown either, its rules
            // answer disabled and without shortcuts, and refresh() makes it ask them again.
            it.value()->setVisible(false);
            it.value()->refresh();
        }
    }
}

} // namespace wf

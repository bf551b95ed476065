/*
 * Routes a command to whatever should act on it. perform() tries its receivers in a fixed order: a
 * focused view that owns the keyboard, a focused text field for the editing commands, the
 * window-level switch, and last performPaneCommand(). isEnabled() only answers a question, and
 * perform() does not consult it, so branches that need the window state test it themselves. That
 * state sits in a QPointer, which is null when no window was meant and becomes null when the state
 * is destroyed.
 */
#include "app/widgets/CommandContext.h"

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "app/GlobalHotkeyService.h"
#include "app/widgets/FirstResponder.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "operations/FileClipboard.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "app/ServerSheetModel.h"
#include "remote/ServerConnectRequest.h"
#include "share/ShareLinkService.h"
#include "terminal/TerminalSyncService.h"
#include "ui/WindowMotion.h"
#include "window/PaneSlot.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <algorithm>

namespace wf {

namespace {

const QString kTerminalSyncKey = QString::fromLatin1(TerminalSyncService::kSettingKey);
const QString kEmbeddedTerminalKey = QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal");

// A key with no stored value counts as off. The store is asked at each call, so nothing here has
// to be told when a setting changes.
bool settingIsOn(const QString &key)
{
    return platform::DefaultsStore::shared().boolValue(key).value_or(false);
}

// Shared by isEnabled() and performWindowCommand(), so both use the same test. A true answer also
// proves that the state is not null.
bool hasSeveralPanes(const AppState *state)
{
    // A lone server split has two sides to move between and to copy across.
    return state && (state->paneLayout() != PaneLayout::single || state->onlyServerSplit());
}

/// The registry entry of the key window; with no key window, an entry that has no window.
WindowEntry *keyWindowEntry(QWindow *keyWindow)
{
    const QList<WindowEntry *> &entries = WindowRegistry::shared().windows();
    const auto it = std::ranges::find_if(entries, [&](const WindowEntry *entry) { return entry->window() == keyWindow; });
    return it == entries.end() ? nullptr : *it;
}

} // namespace

CommandContext::CommandContext(AppState *appState, OpenWindow openWindow)
    : appState(appState)
    , openWindow(std::move(openWindow))
    , clipboard(&FileClipboard::shared())
{
    // The parameter has the member's name and has already been moved from, so the test must go
    // through this->. Filling in a default here lets the commands call openWindow unchecked;
    // calling an empty std::function would throw.
    if (!this->openWindow)
        this->openWindow = [](const QString &scene) { WindowOpener::open(scene); };
}

CommandContext CommandContext::forActiveWindow()
{
    // The active window is looked up once. A context that is kept goes on meaning that window
    // after the focus moves.
    return CommandContext(activeAppState());
}

bool CommandContext::forwardToFirstResponder(CommandID command)
{
    return FirstResponder::forwardToFirstResponder(command);
}

bool CommandContext::isEnabled(CommandID command) const
{
    // Comes first so that a missing feature also disables the commands that are otherwise
    // available unconditionally.
    if (missingFeature(command, appState))
        return false;
    switch (command) {
    // These need no window state, so they stay available when no browser window is active.
    case CommandID::newWindow:
    case CommandID::emptyTrash:
    case CommandID::toggleDrawerButton:
    case CommandID::quickSwitcher:
    case CommandID::nextWindow:
    case CommandID::previousWindow:
    case CommandID::globalNewWindow:
    case CommandID::globalRevealDownload:
    case CommandID::globalDrawer:
        return true;
    case CommandID::copyToOtherPane:
    case CommandID::moveToOtherPane:
    case CommandID::switchPane:
    case CommandID::switchPaneBackward:
    case CommandID::cyclePaneLayout:
        return hasSeveralPanes(appState);
    case CommandID::shareLink:
        return appState && !ShareLinkService::shared().regionBlocked();
    default:
        // Having a window state is enough. Whether there is something to act on shows only on use:
        // cut with an empty selection is enabled, and then beeps in performPaneCommand().
        return !appState.isNull();
    }
}

void CommandContext::perform(CommandID command) const
{
    // Asked before anything else, for every command: a view that returns true has dealt with it,
    // and nothing below may act a second time.
    if (FirstResponder::offerToKeyboardOwningView(command))
        return;
    switch (command) {
    case CommandID::cut:
    case CommandID::copy:
    case CommandID::paste:
    case CommandID::selectAll:
    case CommandID::moveToTrash:
        // The text field must be asked before the files. Otherwise the delete chord, pressed while
        // a name is being typed, would trash the selected items instead of removing a character.
        if (forwardToFirstResponder(command))
            return;
        break;
    default:
        break;
    }
    // True means the command belongs to the window level, even when it could only beep. Passing it
    // on after that could act or beep twice.
    if (!performWindowCommand(command))
        performPaneCommand(command);
}

bool CommandContext::performWindowCommand(CommandID command) const
{
    AppState *const state = appState;
    switch (command) {
    case CommandID::newWindow:
        openWindow(QStringLiteral("browser"));
        return true;
    case CommandID::quickSwitcher:
        openWindow(QStringLiteral("switcher"));
        return true;
    case CommandID::nextWindow:
    case CommandID::previousWindow:
        WindowRegistry::shared().cycleWindows(command == CommandID::nextWindow);
        return true;
    case CommandID::toggleDrawerButton:
        DrawerService::shared().toggleButton();
        return true;
    case CommandID::globalNewWindow:
    case CommandID::globalRevealDownload:
    case CommandID::globalDrawer:
        GlobalHotkeyService::shared().perform(command);
        return true;
    case CommandID::closeTab:
        closeTab();
        return true;
    case CommandID::newTab:
        if (state)
            state->addTab(AppState::defaultStartURL());
        return true;
    case CommandID::nextTab:
        if (state)
            state->selectNextTab();
        return true;
    case CommandID::previousTab:
        if (state)
            state->selectPreviousTab();
        return true;
    case CommandID::closeOtherTabs:
        if (!state || state->closableTabsOtherThan(state->activeTabID()).isEmpty())
            platform::beep();
        else
            state->closeOtherTabs(state->activeTabID());
        return true;
    case CommandID::closeTabsToRight: {
        // One list serves both the test and the closing, so what is closed is exactly what was
        // found. Without a state the list is empty, which leads to the beep.
        const QList<BrowserState *> closable = state ? state->closableTabsRightOf(state->activeTabID()) : QList<BrowserState *>();
        if (closable.isEmpty())
            platform::beep();
        else
            state->closeTabs(closable, state->activeTabID());
        return true;
    }
    case CommandID::closeAllTabs:
        // all_of is true for an empty list too, so a window without tabs beeps like one whose tabs
        // are all pinned.
        if (!state || std::ranges::all_of(state->tabs(), &BrowserState::isPinned))
            platform::beep();
        else
            state->closeAllTabs();
        return true;
    case CommandID::toggleSidebar:
        if (state) {
            // Named so that it lives to the end of the block and the change happens inside it; an
            // unnamed temporary would be gone before the setter runs.
            const WindowMotion::Scope moving;
            state->setSidebarVisible(!state->sidebarVisible());
        }
        return true;
    case CommandID::togglePreview:
        if (BrowserState *pane = state ? state->activeBrowser() : nullptr) {
            const WindowMotion::Scope moving;
            pane->setShowPreview(!pane->showPreview());
        }
        return true;
    case CommandID::switchPane:
    case CommandID::switchPaneBackward:
        if (hasSeveralPanes(state))
            state->focusNextPane(command == CommandID::switchPane);
        else
            platform::beep();
        return true;
    case CommandID::cyclePaneLayout:
        if (hasSeveralPanes(state)) {
            const WindowMotion::Scope moving;
            state->cyclePaneLayout();
        } else
            platform::beep();
        return true;
    case CommandID::connectToServer:
        if (state)
            state->setPendingServerConnect(ServerConnectRequest::forNewServer(ServerSheetModel::lastUsedScheme()));
        else
            platform::beep();
        return true;
    case CommandID::linkTerminal:
        if (!state || !settingIsOn(kTerminalSyncKey)) {
            platform::beep();
        } else {
            TerminalSyncService &sync = TerminalSyncService::shared();
            // The question is not tied to a window: while a link exists, the command removes it
            // from whichever window it is given.
            if (sync.linked())
                sync.unlink();
            else
                sync.link(state);
        }
        return true;
    case CommandID::toggleTerminal:
        if (PaneSlot *pane = state ? state->focusedPane() : nullptr; pane && settingIsOn(kEmbeddedTerminalKey)) {
            // A copy: the pane sees nothing until setTerminal() hands back the whole dock.
            TerminalDock dock = pane->terminal();
            dock.isVisible = !dock.isVisible; // the height stays
            const WindowMotion::Scope moving;
            pane->setTerminal(dock);
        }
        return true;
    case CommandID::saveWorkspace:
        // Every request gets a new id, so two requests in a row are never equal.
        if (state)
            state->setWorkspaceSheet(AppState::WorkspaceSheetRequest{QUuid::createUuid()});
        else
            platform::beep();
        return true;
    default:
        // The commands that choose a number of panes are recognised by paneCount() rather than
        // listed as cases. Any command without a count is reported as not handled, which sends it
        // to performPaneCommand().
        if (const std::optional<int> count = paneCount(command)) {
            if (state) {
                const WindowMotion::Scope moving;
                state->choosePaneCount(*count);
            }
            return true;
        }
        return false;
    }
}

void CommandContext::closeTab() const
{
    AppState *state = appState;
    // Without a state the window with the focus is meant. If it is registered with a browser
    // state, its tab is closed under the usual rules; any other window is simply closed.
    if (!state) {
        QWindow *keyWindow = QGuiApplication::focusWindow();
        const WindowEntry *entry = keyWindowEntry(keyWindow);
        state = entry ? qobject_cast<AppState *>(entry->appState()) : nullptr;
        if (!state) {
            if (keyWindow)
                keyWindow->close();
            return;
        }
    }
    // A window's last tab is never closed: the window goes instead.
    if (state->tabs().size() == 1) {
        // With one tab the window closes, with two only the active tab does. If the registry knows
        // no window for this state, control goes on to closeTab() below.
        const WindowEntry *entry = WindowRegistry::shared().entryFor(state);
        if (QWindow *window = entry ? entry->window() : nullptr) {
            window->close();
            return;
        }
    }
    state->closeTab(state->activeTabID());
}

} // namespace wf

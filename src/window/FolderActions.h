#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

namespace wf {

class WindowActions;
class BrowserState;
class PaneSlot;

/// The rules and actions of the folder gear at the end of the filter chips bar: organize the
/// folder, show or hide the pane's terminal panel, open the folder in a terminal. GUI thread
/// for the actions; the rules are pure apart from reading the mount table's cached list.
namespace FolderActions {

/// What the gear's rules ask of a location.
struct Place {
    bool isVirtual = false; ///< a page of the app, a server or device location, an archive entry
    bool isCloud = false;
    bool isRemote = false; ///< a device or server, or a folder on a network mount
    friend bool operator==(const Place &, const Place &) = default;
};
Place place(const QUrl &url);

/// "Wrenfold.settings.devtools.embeddedTerminal" (off when absent).
bool embeddedTerminalOn();

enum class Item { organize, terminalPanel, openInTerminal };

/// Whether the terminal-panel item is offered: a local, non-virtual folder with the setting on.
bool offersTerminalPanel(const Place &place, bool embeddedTerminal);
/// Whether the gear shows: never on a virtual location, nor on a cloud one unless the
/// terminal-panel item is offered.
bool gearShown(const Place &place, bool embeddedTerminal);
/// The menu's items, in order.
QList<Item> items(const Place &place, bool embeddedTerminal);

/// The slot whose terminal panel the item reads and flips: the first of the window's panes
/// whose browser is this very pane, else the focused pane.
PaneSlot *terminalSlot(const WindowActions &app, const BrowserState *pane);
/// Asks the window to open the organize sheet for the pane's whole listing: on the rules tab
/// when a folder rule applies to the location, else on the organize tab.
void organize(WindowActions &app, BrowserState &pane);
/// Flips the terminal panel of terminalSlot(), its height unchanged.
void toggleTerminalPanel(WindowActions &app, const BrowserState &pane);

} // namespace FolderActions
} // namespace wf

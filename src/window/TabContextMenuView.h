#pragma once

#include "window/FileContextMenuModel.h"
#include "window/TabGroup.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

class WindowActions;
class BrowserState;
enum class CommandID;

/// The tab menu a right click on a tab pill opens: pin, colour, group, move, reload, reveal,
/// copy path and the ways of closing tabs, each shown only where it applies. The rows are
/// worked out here and drawn by the context-menu panel. GUI thread.
namespace TabContextMenuView {

struct GroupChoice {
    TabGroup group;
    bool isCurrent = false; ///< the tab belongs to it
};
/// Every group of the window's store, in store order, with whether the tab is in it.
QList<GroupChoice> groupChoices(const BrowserState &tab, const WindowActions &app);

/// The "Add to Group" submenu: "New Group…", then, when there are groups, a divider and one row
/// per group with its colour dot and a check mark on the tab's own group.
QList<FileContextMenuRow::SubmenuItem> groupItems(BrowserState &tab, WindowActions &app,
                                                         const std::function<void()> &dismiss);

/// Whether the location is one of the app's pages without a folder of its own (Home, Recents,
/// Shared, Free Up Space, Activity and its pages, Pinned, Tags and the tag pages): such a tab
/// has nothing to reveal or copy. Pure.
bool isVirtualPage(const QUrl &url);

/// The menu's rows for the tab as things stand. Every row but the colour row calls `dismiss`
/// before it acts; the colour row acts first. `tearOff` moves the tab to a new window.
QList<FileContextMenuRow> rows(BrowserState &tab, WindowActions &app, const std::function<bool()> &tearOff,
                                      const std::function<void()> &dismiss);

/// The shown text of a command's shortcut in force ("Ctrl+W"), empty without one.
QString shortcutText(CommandID command);

} // namespace TabContextMenuView
} // namespace wf

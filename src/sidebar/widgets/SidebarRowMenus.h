#pragma once

#include "sidebar/SidebarSections.h"

#include <memory>
#include <optional>

class QMenu;
class QPoint;
class QWidget;

namespace wf {

class AppState;

/// The context menus of sidebar rows, each adding nothing unless the row is its kind. GUI thread.

namespace FavoriteRowActions {
/// A pinned row ("pin:"): "Open in New Tab" when its target (a link followed, unless on a
/// network mount) is an existing folder, opening the target; then "Remove from Favorites".
void addActions(QMenu &menu, const SidebarItem &item, AppState &app);
} // namespace FavoriteRowActions

namespace SmartFolderRowMenu {
/// A saved search's row: "Delete Saved Search".
void addActions(QMenu &menu, const QUrl &url);
} // namespace SmartFolderRowMenu

namespace PlaceRowActions {
/// A row that stands for a place of this computer (Places, projects, cloud folders, volumes,
/// network mounts): "Open" (as a click), "Open in New Tab", then for a folder on disk "Copy
/// Path" and "Get Info", and "Eject" for a row that offers it. Nothing for favourites, saved
/// searches, servers, phones, placeholders and rows that stand for nothing openable.
void addActions(QMenu &menu, const SidebarItem &item, AppState &app);
} // namespace PlaceRowActions

/// Where "Open in New Tab" and a middle click take a row: a pinned folder (a link followed,
/// unless on a network mount), else the row's own location when it is a page of the app or a
/// folder (one on a network mount by the mount table alone); none for anything else.
std::optional<QUrl> sidebarRowNewTabLocation(const SidebarItem &item);

/// The menu of a row, with the saved-search, Favorites, server and place parts in that order;
/// none when it would be empty.
std::unique_ptr<QMenu> sidebarRowMenu(const SidebarItem &item, AppState &app, QWidget *parent = nullptr);

/// Shows `menu` at `globalPos` until it closes, then deletes it, unless it went with its
/// parent meanwhile: the sidebar makes its rows and tree anew whenever a store it follows
/// changes, also while a menu is open (a volume mounted, the sections loaded at start-up).
/// A row's menu is best parented to a widget that outlives its rows (sidebarMenuParent()).
void execSidebarMenu(std::unique_ptr<QMenu> menu, const QPoint &globalPos);

/// What a menu for `row` hangs off so that it stays open when the rows are made anew: the
/// sidebar or rail around it, else the row itself.
QWidget *sidebarMenuParent(QWidget *row);

} // namespace wf

#pragma once

#include "sidebar/SidebarSections.h"

#include <memory>

class QMenu;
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

/// The menu of a row, with the saved-search, Favorites and server parts in that order; none
/// when it would be empty.
std::unique_ptr<QMenu> sidebarRowMenu(const SidebarItem &item, AppState &app, QWidget *parent = nullptr);

} // namespace wf

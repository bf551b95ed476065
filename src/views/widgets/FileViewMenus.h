#pragma once

#include "window/SelectionActionPill.h"

#include <QtCore/QList>
#include <QtCore/QPoint>

#include <optional>

namespace wf {

class BrowserState;
struct FileItem;

/// What the file views (list and grid) do on a secondary click and for the selection pill,
/// acting on their pane. GUI thread.
namespace FileViewMenus {

/// While one lives, the menus below that open "at the pointer" open at its point (screen)
/// instead: a menu the keyboard asks for opens at the item it is for, wherever the pointer
/// rests. GUI thread; the innermost one holds.
class MenuPoint
{
public:
    explicit MenuPoint(QPoint at);
    ~MenuPoint();
    MenuPoint(const MenuPoint &) = delete;
    MenuPoint &operator=(const MenuPoint &) = delete;

private:
    std::optional<QPoint> m_before;
};

/// A secondary click on an item: an unselected item becomes the whole selection, then its
/// file menu shows in the context-menu panel at the pointer. Nothing without a pane.
void showItemMenu(BrowserState *state, const FileItem &item);
/// The file menu of `item` in the context-menu panel at `at` (screen), leaving the selection
/// as it is. Nothing without a pane.
void showItemMenuAt(BrowserState *state, const FileItem &item, QPoint at);
/// A secondary click on empty space: the folder's menu in the context-menu panel at the
/// pointer. Nothing without a pane.
void showFolderMenu(BrowserState *state);
/// The pill's actions: none while the pill setting is off or while the context-menu panel
/// shows.
std::optional<QList<SelectionPillAction>> pillActions(BrowserState *state);

} // namespace FileViewMenus

} // namespace wf

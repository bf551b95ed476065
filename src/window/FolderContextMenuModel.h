#pragma once

#include <QtCore/QPointer>

#include <functional>

namespace wf {

class AppState;
class BrowserState;

/// The context menu of a folder's background (right click on empty space): the pane and the
/// window it acts on, and how it closes its panel.
// TODO(stand-in): the menu's sections and commands come with the context menus.
struct FolderContextMenuModel
{
    QPointer<BrowserState> state;
    QPointer<AppState> app;
    std::function<void()> dismiss;
};

} // namespace wf

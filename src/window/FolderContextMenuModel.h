#pragma once

#include "window/FileContextMenuModel.h"

#include <QtCore/QPointer>

#include <functional>

namespace wf {

class AppState;
class BrowserState;

/// The context menu of a folder's background (right click on empty space): the pane and the
/// window it acts on, how it closes its panel, its quick-action bar and three sections of rows.
// TODO(stand-in): the menu's sections and commands come with the folder context menu.
struct FolderContextMenuModel
{
    FolderContextMenuModel() = default;
    /// The menu of the pane `state` in the window `app`; `dismiss` closes its panel.
    FolderContextMenuModel(BrowserState *state, AppState *app, std::function<void()> dismiss);

    QPointer<BrowserState> state;
    QPointer<AppState> app;
    std::function<void()> dismiss;

    QList<FileContextMenuModel::QuickAction> quickActions;
    QList<FileContextMenuRow> viewSection;
    QList<FileContextMenuRow> createSection;
    QList<FileContextMenuRow> utilitySection;
};

} // namespace wf

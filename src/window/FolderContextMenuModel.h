#pragma once

#include "window/FileContextMenuModel.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

class WindowActions;
class BrowserState;

/// The context menu of a folder's background (right click on empty space), built once at the
/// click from the pane, its window and how the menu closes: a bar of quick actions and three
/// sections of rows (view and sort, create, utility), each row carrying its own handler. Its
/// marks, titles and roles are those of the click (the submenus' of their opening). Every
/// handler dismisses first and then acts on the pane and window while they live. GUI thread.
struct FolderContextMenuModel
{
    FolderContextMenuModel() = default;
    /// The menu of the pane `state` in the window `app`; `dismiss` closes its panel.
    FolderContextMenuModel(BrowserState *state, WindowActions *app, std::function<void()> dismiss);

    QPointer<BrowserState> state;
    QPointer<WindowActions> app;
    std::function<void()> dismiss;

    QUrl folderURL;     ///< the pane's location at the click
    QString folderName; ///< its last component, else "Folder"
    QList<FileContextMenuModel::QuickAction> quickActions;
    QList<FileContextMenuRow> viewSection;
    QList<FileContextMenuRow> createSection;
    QList<FileContextMenuRow> utilitySection;

    /// The menu's Paste: a paste of the app's clipboard into `folder` as one activity group,
    /// then a reload; without one, what the system clipboard holds as a new file there (a beep
    /// when it holds nothing usable). Returns at once.
    static void paste(const QPointer<BrowserState> &pane, const QUrl &folder);
    /// Get Info of the folder: a server or device folder as a record made without the disk,
    /// else the item read from it (off the GUI thread on a network mount); nothing when it
    /// cannot be read.
    static void showFolderInfo(const QUrl &folder, const QString &name);
};

} // namespace wf

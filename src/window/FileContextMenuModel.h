#pragma once

#include "model/FileItem.h"
#include "model/TagColor.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

class AppState;
class BrowserState;

/// The custom context menu of a file or folder: the item clicked, the pane and the window it
/// acts on. A plain record.
// TODO(stand-in): the menu's sections and commands come with the context menus.
class FileContextMenuModel
{
public:
    FileContextMenuModel() = default;
    /// The menu of `selection`, the item clicked, in the pane `state` of the window `app`.
    FileContextMenuModel(const FileItem &selection, BrowserState *state, AppState *app);
    /// The same, with what "Open in New Window" does with a folder and how the menu closes.
    FileContextMenuModel(const FileItem &selection, BrowserState *state, AppState *app,
                         std::function<void(const QUrl &)> openInNewWindow, std::function<void()> dismiss);

    FileItem selection;
    QPointer<BrowserState> state;
    QPointer<AppState> app;
    /// Opens a folder in a new window; empty where the menu's host offers none.
    std::function<void(const QUrl &)> openInNewWindow;
    /// Closes the menu's panel.
    std::function<void()> dismiss;

    /// The seven colour tags (model/TagColor.h), in menu order.
    using TagColor = wf::TagColor;
};

} // namespace wf

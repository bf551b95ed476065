#pragma once

#include "model/FileItem.h"
#include "model/RawValue.h"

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

    /// The seven Finder colour tags, in menu order. Stored by raw value (the lower-case
    /// word); allCases<TagColor>() lists them in this order.
    enum class TagColor { red, orange, yellow, green, blue, purple, gray };
};

template<>
inline constexpr auto rawValueTable<FileContextMenuModel::TagColor> =
    std::to_array<RawValueEntry<FileContextMenuModel::TagColor>>({
        {FileContextMenuModel::TagColor::red, "red"},
        {FileContextMenuModel::TagColor::orange, "orange"},
        {FileContextMenuModel::TagColor::yellow, "yellow"},
        {FileContextMenuModel::TagColor::green, "green"},
        {FileContextMenuModel::TagColor::blue, "blue"},
        {FileContextMenuModel::TagColor::purple, "purple"},
        {FileContextMenuModel::TagColor::gray, "gray"},
    });

} // namespace wf

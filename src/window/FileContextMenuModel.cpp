#include "window/FileContextMenuModel.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"

namespace wf {

FileContextMenuModel::FileContextMenuModel(const FileItem &selection, BrowserState *state, AppState *app)
    : selection(selection)
    , state(state)
    , app(app)
{
}

FileContextMenuModel::FileContextMenuModel(const FileItem &selection, BrowserState *state, AppState *app,
                                           std::function<void(const QUrl &)> openInNewWindow,
                                           std::function<void()> dismiss)
    : selection(selection)
    , state(state)
    , app(app)
    , openInNewWindow(std::move(openInNewWindow))
    , dismiss(std::move(dismiss))
{
}

} // namespace wf

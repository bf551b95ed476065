#include "window/FolderContextMenuModel.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"

namespace wf {

FolderContextMenuModel::FolderContextMenuModel(BrowserState *paneState, AppState *window, std::function<void()> dismissAction)
    : state(paneState)
    , app(window)
    , dismiss(std::move(dismissAction))
{
}

} // namespace wf

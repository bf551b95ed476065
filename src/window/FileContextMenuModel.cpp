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

} // namespace wf

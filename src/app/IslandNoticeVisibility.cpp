/*
 * Decides whether a window shows a notice; the folder rule is tested first, so it wins even over a
 * living pane.
 */
#include "app/IslandNoticeVisibility.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"

namespace wf {

bool isNoticeVisible(const IslandNoticeService::Notice &notice, const AppState *window, bool multiPane)
{
    if (multiPane && notice.folder)
        return false;
    const BrowserState *owner = notice.state.data();
    if (!owner)
        return true;
    return window && window->hosts(owner);
}

} // namespace wf

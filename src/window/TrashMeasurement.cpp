#include "window/TrashMeasurement.h"

#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "operations/TrashFolders.h"
#include "window/BrowserHeaderTexts.h"

namespace wf {

void TrashMeasurement::follow(const BrowserState *pane)
{
    if (!pane) {
        m_key.reset();
        return;
    }
    // The Trash's count once its own listing is in; -1 anywhere else.
    const bool listed = BrowserHeaderTexts::isTrash(pane->currentURL()) && pane->listedURL() == pane->currentURL();
    const qsizetype key = listed ? pane->items().size() : -1;
    if (m_key == key)
        return;
    m_key = key;
    // The service runs one measurement at a time: one asked for meanwhile follows it, with
    // the newest folders, so the last word is always the newest count's.
    if (key >= 0)
        DiskSpaceService::shared().refreshTrashSize(allTrashFolderURLs());
}

} // namespace wf

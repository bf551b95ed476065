// The end of a drag that began in the app (declared in PendingDrop.h).

#include "operations/PendingDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "drawer/DrawerService.h"

namespace wf {

void handleDragEnded(Qt::DropAction action, bool droppedOutside)
{
    ArchiveEntryPromise::setDragInProgress(false);
    // Refused, or taken by one of our own windows: nothing went to another application.
    if (action == Qt::IgnoreAction || !droppedOutside)
        return;
    DrawerService::shared().noteDragOut();
}

} // namespace wf

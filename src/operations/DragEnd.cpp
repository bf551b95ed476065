// The end of a drag that began in the app (declared in PendingDrop.h).

#include "operations/PendingDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "drawer/DrawerService.h"

namespace wf {

namespace {

int g_dragEnds = 0;

} // namespace

int dragEndCountForTesting()
{
    return g_dragEnds;
}

void handleDragEnded(Qt::DropAction action, bool droppedOutside)
{
    ++g_dragEnds;
    ArchiveEntryPromise::setDragInProgress(false);
    // Refused, or taken by one of our own windows: nothing went to another application.
    if (action == Qt::IgnoreAction || !droppedOutside)
        return;
    DrawerService::shared().noteDragOut();
}

} // namespace wf

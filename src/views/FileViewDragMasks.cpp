#include "views/FileViewDragMasks.h"

#include "model/locations/VirtualLocations.h"
#include "model/mail/MailAttachmentsService.h"

namespace wf {

FileViewDragMasks FileViewDragMasks::forListing(const std::optional<QUrl> &listed)
{
    const Qt::DropActions all = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    if (listed && listed->isLocalFile() && standardizedPath(*listed) == QLatin1String(MailAttachmentsService::kPagePath))
        return {Qt::CopyAction, Qt::CopyAction};
    return {all, !listed || listed->isLocalFile() ? all : Qt::DropActions(Qt::CopyAction | Qt::LinkAction)};
}

} // namespace wf

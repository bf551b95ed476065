#include "views/GalleryActions.h"

#include "archives/ArchiveService.h"
#include "model/locations/LocationPredicates.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/ImageRotation.h"

namespace wf {

GalleryActions::Primary GalleryActions::primary(const FileItem &item)
{
    if (!item.isDirectory && ArchiveService::hasArchiveExtension(item.url))
        return Primary::extract;
    if (!item.isDirectory && ImageRotation::canRotate(item.url))
        return Primary::rotate;
    return Primary::open;
}

std::optional<QString> GalleryActions::renameTarget(const FileItem &item, const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name == item.name || name == item.displayName())
        return std::nullopt;
    if (isProtectedStandardLocation(item.url) || isInMailStorage(item.url))
        return std::nullopt;
    return name;
}

} // namespace wf

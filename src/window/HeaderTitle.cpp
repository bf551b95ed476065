/*
 * Maps a location to its title by testing the app's own pages and cloud roots in turn, the first
 * match winning, and falls back to the location's own name.
 */
#include "window/HeaderTitle.h"

#include "model/locations/VirtualLocations.h"
#include "model/TagsService.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/locations/LocationNames.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QCoreApplication>

namespace wf {

QString headerTitle(const QUrl &url)
{
    const QString path = standardizedPath(url);
    if (path == standardizedPath(RecentsCache::pageURL()))
        return QCoreApplication::translate("BrowserHeader", "Recents");
    if (const std::optional<QString> tag = TagsService::tagName(url))
        return TagsService::Tag(*tag).name;
    // The path alone carries neither scheme nor host, so the local-file test keeps a server folder
    // with this same path from being titled as the app's page. The Mail Attachments test below
    // does likewise.
    if (url.isLocalFile() && path == QLatin1String(kTagsPagePath))
        return QCoreApplication::translate("BrowserHeader", "Tags");
    if (url.isLocalFile() && path == QLatin1String(MailAttachmentsService::kPagePath))
        //: Page title: files received by e-mail
        return QCoreApplication::translate("BrowserHeader", "Mail Attachments");
    if (CloudProvidersService::isDomainRoot(url))
        return CloudProvidersService::displayName(platform::lastPathComponent(path), false);
    // The home Trash's folder is "files" on disk: localizedName() names it "Trash".
    return localizedName(url);
}

} // namespace wf

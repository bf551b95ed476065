/*
 * Maps a URL to the source that lists it. The tests run from particular locations to the general
 * case, the first that holds returns, and an ordinary folder is what remains.
 */
#include "browser/LoadSource.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "model/locations/VirtualLocations.h"
#include "diskspace/DiskSpaceService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"
#include "model/locations/RemoteUrl.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "model/TagsService.h"

namespace wf {

namespace {

QString pathOf(const QUrl &page)
{
    return page.path(QUrl::FullyDecoded);
}

} // namespace

LoadSource LoadSource::choose(const QUrl &url)
{
    using enum Kind;
    // Has to come before the path comparisons: several of them ignore the scheme, so a server
    // folder whose path equals a local page's would be taken for that page.
    if (isInAppRemote(url))
        return {remote};
    const QString path = standardizedPath(url);
    if (path == pathOf(StartPage::pageURL()) || isNetworkPageLocation(url) || path == pathOf(ShareLinkService::pageURL())
        || path == pathOf(DiskSpaceService::pageURL()) || ActivityLog::isActivityURL(url))
        return {page};
    if (ArchiveBrowser::isEntryURL(url))
        return {archive};
    if (path == pathOf(RecentsCache::pageURL()))
        return {recents};
    if (path == pathOf(PinnedItemsService::pageURL()))
        return {pinned};
    if (url.isLocalFile() && path == QLatin1String(MailAttachmentsService::kPagePath))
        return {mail};
    if (url.isLocalFile() && path == QLatin1String(kTagsPagePath))
        return {tags};
    if (const std::optional<QString> tag = TagsService::tagName(url))
        return {tagPage, *tag};
    if (path == pathOf(homeTrashURL()))
        return {trash};
    const QString driveRoot = ICloudStatusService::iCloudDriveRootPath();
    // The empty root is ruled out before its canonical path is taken, and showsICloudDrive() is
    // asked only once the path matches. When it answers no, the drive's root is listed as an
    // ordinary folder.
    if (!driveRoot.isEmpty() && path == platform::canonicalPath(driveRoot) && ICloudStatusService::showsICloudDrive())
        return {iCloudDriveRoot};
    return {folder};
}

} // namespace wf

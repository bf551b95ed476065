#include "browser/VirtualLocations.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "diskspace/DiskSpaceService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationNames.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"
#include "model/locations/RemoteUrl.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"

namespace wf {

namespace {

inline constexpr char kSmartFolderScheme[] = "wrenfold-smart";

QString pathOf(const QUrl &page)
{
    return page.path(QUrl::FullyDecoded);
}

bool isTagsPagePath(const QString &path)
{
    return platform::isSameOrInside(path, QLatin1String(kTagsPagePath));
}

bool isUnderVirtualPrefix(const QString &path)
{
    return path.startsWith(QLatin1String(kVirtualPagePrefix));
}

} // namespace

QString standardizedPath(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    return platform::canonicalPath(path);
}

bool isVirtualLocation(const QUrl &url)
{
    const QString path = standardizedPath(url);
    const bool isFile = url.isLocalFile();
    // In the order of the checks the design gives; several compare paths of any scheme.
    if (path == pathOf(homeTrashURL()) || path == pathOf(RecentsCache::pageURL())
        || path == pathOf(StartPage::pageURL()) || path == pathOf(PinnedItemsService::pageURL()))
        return true;
    if (isFile && (isTagsPagePath(path) || path == QLatin1String(MailAttachmentsService::kPagePath)))
        return true;
    if (isInAppRemote(url) || path == pathOf(ShareLinkService::pageURL()) || ActivityLog::isActivityURL(url)
        || path == pathOf(DiskSpaceService::pageURL()))
        return true;
    if (isFile && isUnderVirtualPrefix(url.path(QUrl::FullyDecoded)))
        return true;
    return url.scheme() == QLatin1String(kArchiveEntryScheme);
}

bool allowsOutline(const QUrl &url)
{
    if (url.isLocalFile() && isUnderVirtualPrefix(url.path(QUrl::FullyDecoded))) {
        const QString path = standardizedPath(url);
        if (path == pathOf(RecentsCache::pageURL()) || isTagsPagePath(path))
            return false;
    }
    return url.scheme() != QLatin1String(kSmartFolderScheme);
}

bool isOrdinaryFolder(const QUrl &url)
{
    if (!url.isLocalFile() || isInAppRemote(url))
        return false;
    const QString path = standardizedPath(url);
    // Every page lives under the prefix, and nothing there exists on disk.
    if (platform::isSameOrInside(path, platform::canonicalPath(QLatin1String(kVirtualPagePrefix))))
        return false;
    const QString driveRoot = ICloudStatusService::iCloudDriveRootPath();
    return driveRoot.isEmpty() || path != platform::canonicalPath(driveRoot);
}

bool isFileSystemLocation(const QUrl &url)
{
    return url.isLocalFile() && !isVirtualLocation(url);
}

} // namespace wf

/*
 * Classifies URLs by scheme and by decoded path, mostly in the canonical form that
 * standardizedPath() gives. isFileSystemLocation() is built on isVirtualLocation(), but
 * isOrdinaryFolder() makes its own checks, so the two differ: the home Trash is an ordinary folder
 * yet no file-system location.
 */
#include "model/locations/VirtualLocations.h"

#include "model/cloud/ICloudStatusService.h"
#include "model/locations/ArchiveEntryScheme.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/TrashLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Paths.h"

namespace wf {

namespace {

inline constexpr char kSmartFolderScheme[] = "wrenfold-smart";

// Decoded, so that a space in a page's key compares as a space and not as "%20". The path is not
// made canonical here.
QString pathOf(const QUrl &page)
{
    return page.path(QUrl::FullyDecoded);
}

bool isTagsPagePath(const QString &path)
{
    return platform::isSameOrInside(path, QLatin1String(kTagsPagePath));
}

// Compares the text as given, without resolving "." or "..".
bool isUnderVirtualPrefix(const QString &path)
{
    return path.startsWith(QLatin1String(kVirtualPagePrefix));
}

// The pages' own services name the same locations (RecentsCache::pageURL() and the others);
// they sit above this floor, so the pages are named here by their keys.
QString pagePath(const char *key)
{
    return pathOf(virtualPageURL(QLatin1StringView(key)));
}

const QString &recentsPath()
{
    static const QString path = pagePath("Recents");
    return path;
}

} // namespace

// A path without a leading "/", an empty one included, skips the canonical step.
QString standardizedPath(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    return platform::canonicalPath(path);
}

// Every check that matches answers true, so their order affects only the cost, not the result.
bool isVirtualLocation(const QUrl &url)
{
    const QString path = standardizedPath(url);
    const bool isFile = url.isLocalFile();
    // In the order of the checks the design gives; several compare paths of any scheme.
    static const QString homePath = pagePath("Home");
    static const QString pinnedPath = pagePath("Pinned");
    static const QString sharedPath = pagePath("Shared");
    static const QString freeUpSpacePath = pagePath("Free Up Space");
    if (path == pathOf(homeTrashURL()) || path == recentsPath() || path == homePath || path == pinnedPath)
        return true;
    // These pages count only as file URLs; the same path under another scheme goes on to the
    // checks below.
    if (isFile && (isTagsPagePath(path) || path == QLatin1String(MailAttachmentsService::kPagePath)))
        return true;
    if (isInAppRemote(url) || path == sharedPath || isActivityURL(url) || path == freeUpSpacePath)
        return true;
    if (isFile && isUnderVirtualPrefix(url.path(QUrl::FullyDecoded)))
        return true;
    // Archive entries are known by their scheme alone, whatever their path.
    return url.scheme() == QLatin1String(kArchiveEntryScheme);
}

bool allowsOutline(const QUrl &url)
{
    // The prefix test spares folders outside the pages the canonical step. Pages other than
    // Recents and Tags fall through to the scheme test, which a file URL passes.
    if (url.isLocalFile() && isUnderVirtualPrefix(url.path(QUrl::FullyDecoded))) {
        const QString path = standardizedPath(url);
        if (path == recentsPath() || isTagsPagePath(path))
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
    // Only the root itself is excluded: a folder below it is still ordinary. With no root known,
    // there is nothing to exclude.
    return driveRoot.isEmpty() || path != platform::canonicalPath(driveRoot);
}

bool isFileSystemLocation(const QUrl &url)
{
    return url.isLocalFile() && !isVirtualLocation(url);
}

} // namespace wf

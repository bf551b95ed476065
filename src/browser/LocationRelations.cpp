/*
 * Tells how two locations relate and whether a local one lies on a volume that is gone. The
 * relations compare different forms, namely components of local paths, URL paths together with a
 * server key, or encoded URL strings in archive form, so one cannot simply replace another.
 */
#include "browser/LocationRelations.h"

#include "archives/ArchiveBrowser.h"
#include "model/locations/VirtualLocations.h"
#include "model/MountTable.h"
#include "network/GvfsShareFolder.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QDir>

#include <sys/stat.h>

namespace wf {

namespace {

QStringList components(const QString &canonical)
{
    // "/a/b" becomes "/", "a", "b" and the root becomes "/" alone, so two absolute paths share at
    // least their first component.
    QStringList parts = canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.prepend(QStringLiteral("/"));
    return parts;
}

QString withTrailingSlash(QString text)
{
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

} // namespace

QUrl parentLocation(const QUrl &url)
{
    if (url.isLocalFile())
        return platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(url)));
    QUrl parent = url;
    platform::setUrlPath(parent, platform::deletingLastPathComponent(platform::urlPath(url)));
    return parent;
}

bool sharesBranch(const QUrl &url, const QUrl &current)
{
    const std::optional<QString> target = platform::localPath(url);
    const std::optional<QString> folder = platform::localPath(current);
    if (!target || !folder || isVirtualLocation(url))
        return false;
    const QStringList a = components(*target);
    const QStringList b = components(*folder);
    const qsizetype n = std::min(a.size(), b.size());
    // Only the shorter length is compared: "/a/b" and "/a/b/c" agree over three components and
    // share a branch, while "/a/b" and "/a/c" differ at the third.
    return std::equal(a.begin(), a.begin() + n, b.begin());
}

bool isSameOrInside(const QUrl &url, const QUrl &folder)
{
    // Without this, the same path on two servers would count as one folder.
    if (remoteServerKey(url) != remoteServerKey(folder))
        return false;
    const QString path = platform::urlPath(url);
    const QString folderPath = platform::urlPath(folder);
    // The slash is added on both sides, so "/a/b" still matches the folder "/a/b/"; a path that
    // already ends in one, such as the root, gets no second.
    return path == folderPath || withTrailingSlash(path).startsWith(withTrailingSlash(folderPath));
}

bool liesInside(const QUrl &url, const QUrl &folder)
{
    const QString inner = ArchiveBrowser::pathURL(url).toString(QUrl::FullyEncoded);
    const QString outer = ArchiveBrowser::pathURL(folder).toString(QUrl::FullyEncoded);
    return inner.startsWith(withTrailingSlash(outer));
}

QString folderKey(const QUrl &url)
{
    QUrl form = ArchiveBrowser::pathURL(url);
    if (form.isLocalFile())
        form = platform::canonicalUrl(form);
    QString key = form.toString(QUrl::FullyEncoded);
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

bool isOnUnmountedVolume(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const std::optional<VolumeRoot> volume = volumeRoot(*path);
    if (!volume)
        return missingGvfsShare(*path).has_value();
    MountTable &mounts = MountTable::shared();
    if (mounts.mountEntry(volume->path).has_value())
        return false;
    // Not a mount point, so the folder sits on the file system that holds the media root. When
    // that is a network share (a /mnt mounted over NFS), looking could hang: say nothing.
    if (mounts.networkMountPoint(platform::fileUrl(volume->path)).has_value())
        return false;
    // A link is not followed (its target might be such a share); a volume folder is never a
    // link, so a link counts as something else that is there.
    const std::optional<QByteArray> native = platform::nativePath(volume->path);
    if (!native)
        return false;
    struct stat info {};
    if (::lstat(native->constData(), &info) != 0)
        return true;
    if (S_ISLNK(info.st_mode))
        return false;
    if (!S_ISDIR(info.st_mode))
        return true;
    // QDir::Hidden matters: without it a folder holding only ".x" would read as empty and pass for
    // what an unmount leaves behind.
    return QDir(volume->path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace wf

/*
 * Picks theme icon names for MIME types, mounted file systems and special folders, without loading
 * an image. The folder lookup builds on the two mount rules: it asks the mount table last and
 * names a mount point's icon only when the mount counts as a volume.
 */
#include "model/icons/FileIconRules.h"

#include "platform/UserFolders.h"

#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>

namespace wf::FileIconRules {

QStringList typeIconNames(const std::optional<QString> &type)
{
    QStringList names;
    if (type && !type->isEmpty()) {
        // For "text/plain" the list becomes "text-plain", "text-x-generic",
        // "application-octet-stream", "unknown". The contains() checks keep a name from being
        // tried twice, as when the type's own icon name is already "application-octet-stream".
        const QMimeType mime = QMimeDatabase().mimeTypeForName(*type);
        if (mime.isValid()) {
            names.append(mime.iconName());
            if (const QString generic = mime.genericIconName(); !names.contains(generic))
                names.append(generic);
        }
    }
    for (const char *fallback : {"application-octet-stream", "unknown"}) {
        if (const QString name = QLatin1String(fallback); !names.contains(name))
            names.append(name);
    }
    return names;
}

QString mountIconName(const MountEntry &entry)
{
    // The file system type is tested before the path, so a share mounted below "/run/media/" is
    // still "folder-remote".
    if (MountTable::isNetworkFileSystem(entry.fileSystemType))
        return QStringLiteral("folder-remote");
    const QString point = MountTable::normalizedPath(entry.mountPoint);
    // The trailing slashes matter: "/media/usb" matches, while "/media" itself or "/mediafiles"
    // gets "drive-harddisk".
    if (point.startsWith(QLatin1String("/media/")) || point.startsWith(QLatin1String("/run/media/")))
        return QStringLiteral("drive-removable-media");
    return QStringLiteral("drive-harddisk");
}

bool isVolume(const MountEntry &entry)
{
    return entry.source.startsWith(QLatin1String("/dev/")) || MountTable::isNetworkFileSystem(entry.fileSystemType);
}

std::optional<QString> specialFolderIconName(const QString &path)
{
    // Home comes first, so a user folder configured to be the home folder itself still shows
    // "user-home".
    if (path == platform::homeFolderPath())
        return QStringLiteral("user-home");
    static const QHash<QString, QString> kUserFolderIcons = {
        {QStringLiteral("DESKTOP"), QStringLiteral("user-desktop")},
        {QStringLiteral("DOCUMENTS"), QStringLiteral("folder-documents")},
        {QStringLiteral("DOWNLOAD"), QStringLiteral("folder-download")},
        {QStringLiteral("MUSIC"), QStringLiteral("folder-music")},
        {QStringLiteral("PICTURES"), QStringLiteral("folder-pictures")},
        {QStringLiteral("VIDEOS"), QStringLiteral("folder-videos")},
        {QStringLiteral("TEMPLATES"), QStringLiteral("folder-templates")},
        {QStringLiteral("PUBLICSHARE"), QStringLiteral("folder-publicshare")},
    };
    for (const platform::UserFolder &folder : platform::userFolders()) {
        if (folder.path == path) {
            // A user folder whose key is not in the table does not end the search; the path can
            // still match a volume below.
            if (const auto icon = kUserFolderIcons.constFind(folder.key); icon != kUserFolderIcons.cend())
                return *icon;
        }
    }
    if (const std::optional<MountEntry> mount = MountTable::shared().mountEntry(path); mount && isVolume(*mount))
        return mountIconName(*mount);
    return std::nullopt;
}

} // namespace wf::FileIconRules

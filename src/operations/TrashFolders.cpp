#include "operations/TrashFolders.h"

#include "network/MountTable.h"
#include "network/MountWatcher.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

enum class Link { follow, refuse };

// Whether a path is a folder; with `refuse`, a symbolic link never is. `sticky` also asks for
// the sticky bit.
bool isFolder(const QString &path, Link link, bool sticky = false)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    if (!native || (link == Link::follow ? ::stat(native->constData(), &st) : ::lstat(native->constData(), &st)) != 0)
        return false;
    return S_ISDIR(st.st_mode) && (!sticky || (st.st_mode & S_ISVTX));
}

// The Trash folders of this user at the top of one volume.
QList<QString> volumeTrashFolders(const QString &top)
{
    const QString uid = QString::number(::getuid());
    const QString base = top == QLatin1String("/") ? QString() : top;
    QList<QString> folders;
    // The shared ".Trash" is trusted only as a real sticky folder: otherwise another user
    // could have put it there to read what this user trashes.
    const QString shared = base + QStringLiteral("/.Trash");
    const QString sharedFiles = shared + QLatin1Char('/') + uid + QStringLiteral("/files");
    if (isFolder(shared, Link::refuse, true) && isFolder(sharedFiles, Link::follow))
        folders.append(sharedFiles);
    const QString own = base + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files");
    if (isFolder(own, Link::follow))
        folders.append(own);
    return folders;
}

} // namespace

QUrl homeTrashURL()
{
    static const QUrl url = platform::fileUrl(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"));
    return url;
}

QList<QUrl> allTrashFolderURLs()
{
    QList<QUrl> urls{homeTrashURL()};
    for (const MountEntry &entry : MountTable::shared().entries()) {
        if (!MountWatcher::isVolume(entry) || MountTable::isNetworkFileSystem(entry.fileSystemType))
            continue;
        for (const QString &folder : volumeTrashFolders(MountTable::normalizedPath(entry.mountPoint))) {
            const QUrl url = platform::fileUrl(folder);
            if (!urls.contains(url))
                urls.append(url);
        }
    }
    return urls;
}

bool isInsideTrash(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || *path == u"/")
        return false;
    if (platform::deletingLastPathComponent(*path) == platform::localPathOrEmpty(homeTrashURL()))
        return true;

    const QString uid = QString::number(::getuid());
    const QString ownTrash = QStringLiteral(".Trash-") + uid;
    const QStringList components = path->split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only what lies below the user's Trash folder counts, not the folder itself.
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (components[i] == ownTrash && i + 1 < components.size())
            return true;
        if (components[i] == u".Trash" && i + 2 < components.size() && components[i + 1] == uid)
            return true;
    }
    return false;
}

bool isTrashFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const QString standardized = QDir::cleanPath(*path);
    if (standardized == platform::localPathOrEmpty(homeTrashURL()))
        return true;
    const QStringList components = standardized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype n = components.size();
    if (n < 2 || components[n - 1] != u"files")
        return false;
    const QString uid = QString::number(::getuid());
    if (components[n - 2] == QStringLiteral(".Trash-") + uid)
        return true;
    return n >= 3 && components[n - 2] == uid && components[n - 3] == u".Trash";
}

} // namespace wf

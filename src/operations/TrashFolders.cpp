#include "operations/TrashFolders.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace wf {

namespace {

enum class Link { follow };

// Whether a path is a folder, a link to one included.
bool isFolder(const QString &path, Link)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    return native && ::stat(native->constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mount point of the file system holding `path` once its links are resolved; a folder
// not made yet is judged by the nearest one that exists.
std::optional<QString> mountHolding(QString path)
{
    while (path != u"/" && !platform::existsWithoutFollowingLinks(path))
        path = platform::deletingLastPathComponent(path);
    const std::optional<MountedFileSystem> fileSystem = MountTable::shared().fileSystemHolding(platform::resolvingSymlinks(path));
    if (!fileSystem)
        return std::nullopt;
    return fileSystem->mountPoint + u'\n' + QString::number(fileSystem->device);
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
    if (platform::Trash::isRealFolder(shared, true) && isFolder(sharedFiles, Link::follow))
        folders.append(sharedFiles);
    const QString own = base + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files");
    if (isFolder(own, Link::follow))
        folders.append(own);
    return folders;
}

} // namespace

platform::Trash homeTrash()
{
    return platform::Trash::home(platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL())));
}

namespace {
std::function<std::optional<platform::PosixError>(const QString &)> &chooserFault()
{
    static std::function<std::optional<platform::PosixError>(const QString &)> fault;
    return fault;
}
} // namespace

void TrashChooser::setFaultForTesting(std::function<std::optional<platform::PosixError>(const QString &)> fault)
{
    chooserFault() = std::move(fault);
}

TrashChooser::Place TrashChooser::placeOf(const QString &path)
{
    if (!m_homeLooked) {
        m_homeLooked = true;
        m_homeMount = mountHolding(homeTrash().root());
    }
    // The items of one operation mostly share a folder: it is resolved once.
    const QString folder = platform::deletingLastPathComponent(platform::canonicalPath(path));
    auto folderKnown = m_folders.constFind(folder);
    if (folderKnown == m_folders.cend())
        folderKnown = m_folders.insert(folder, MountTable::shared().fileSystemHolding(platform::resolvingSymlinks(folder)));
    const std::optional<MountedFileSystem> &fileSystem = *folderKnown;
    // Without a mount table nothing tells the volumes apart: the home Trash is tried, and a
    // rename into it that would cross file systems fails rather than copies.
    const QString mount = fileSystem ? fileSystem->mountPoint + u'\n' + QString::number(fileSystem->device) : QString();
    const bool home = !fileSystem || !m_homeMount || mount == *m_homeMount;
    return Place{home, home ? QString() : mount, fileSystem};
}

namespace {

/// Whether the volume of `fileSystem` can hold a Trash at all: not a share (whose Trash would
/// be read over the network at every listing) and not read-only.
bool volumeTakesTrash(const MountedFileSystem &fileSystem)
{
    struct statvfs volume {};
    const std::optional<QByteArray> top = platform::nativePath(fileSystem.mountPoint);
    return !MountTable::isNetworkFileSystem(fileSystem.fileSystemType) && top && ::statvfs(top->constData(), &volume) == 0
        && !(volume.f_flag & ST_RDONLY);
}

bool isWritableFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native && platform::Trash::isRealFolder(path) && ::access(native->constData(), W_OK | X_OK) == 0;
}

bool isOwnRealFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    return native && ::lstat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

} // namespace

bool TrashChooser::canTrash(const QString &path)
{
    if (const auto &fault = chooserFault(); fault && fault(path))
        return false;
    const Place place = placeOf(path);
    if (const auto known = m_byMount.constFind(place.key); known != m_byMount.cend())
        return known->has_value();
    if (place.home) {
        // The home Trash, or the nearest folder above it that is there, which would take it.
        QString folder = homeTrash().root();
        if (platform::existsWithoutFollowingLinks(folder))
            return platform::Trash::isRealFolder(folder);
        while (folder != u"/" && !platform::existsWithoutFollowingLinks(folder))
            folder = platform::deletingLastPathComponent(folder);
        return isWritableFolder(folder);
    }
    if (!volumeTakesTrash(*place.fileSystem))
        return false;
    const QString top = place.fileSystem->mountPoint;
    const QString base = top == u"/" ? QString() : top;
    const QString uid = QString::number(::getuid());
    const QString shared = base + QStringLiteral("/.Trash");
    if (platform::Trash::isRealFolder(shared, true) && (isOwnRealFolder(shared + u'/' + uid) || isWritableFolder(shared)))
        return true;
    return isOwnRealFolder(base + QStringLiteral("/.Trash-") + uid) || isWritableFolder(top);
}

std::expected<platform::Trash, platform::PosixError> TrashChooser::trashFor(const QString &path)
{
    if (const auto &fault = chooserFault()) {
        if (std::optional<platform::PosixError> error = fault(path))
            return std::unexpected(*error);
    }
    const Place place = placeOf(path);
    const auto known = m_byMount.constFind(place.key);
    if (known != m_byMount.cend())
        return *known;
    if (place.home) {
        std::expected<platform::Trash, platform::PosixError> trash = homeTrash();
        if (const std::expected<void, platform::PosixError> ready = trash->prepare(); !ready)
            trash = std::unexpected(ready.error());
        return *m_byMount.insert(place.key, trash);
    }
    std::expected<platform::Trash, platform::PosixError> trash = std::unexpected(platform::PosixError::fromErrno(ENOTSUP));
    if (volumeTakesTrash(*place.fileSystem)) {
        trash = platform::Trash::topDirectory(place.fileSystem->mountPoint, ::getuid());
        if (trash) {
            if (const std::expected<void, platform::PosixError> ready = trash->prepare(); !ready)
                trash = std::unexpected(platform::PosixError::fromErrno(ENOTSUP));
        }
    }
    return *m_byMount.insert(place.key, trash);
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

} // namespace wf

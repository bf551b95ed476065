#include "VolumeIdentity.h"

#include "Paths.h"

#include <QtCore/QUuid>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstring>

namespace wf::platform {

namespace {

/// The by-uuid entry whose block device is `device`, in upper case.
std::optional<QString> uuidOfDevice(dev_t device, const QString &folder)
{
    const std::optional<QByteArray> native = nativePath(folder);
    if (!native)
        return std::nullopt;
    DIR *dir = ::opendir(native->constData());
    if (!dir)
        return std::nullopt;
    std::optional<QString> found;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat status {};
        // The entries are links to the device nodes: follow them.
        if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISBLK(status.st_mode) && status.st_rdev == device) {
            found = QString::fromUtf8(entry->d_name).toUpper();
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::optional<QString> volumeIdentity(const QString &path, const QString &byUuidFolder)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return std::nullopt;
    struct stat status {};
    if (::stat(native->constData(), &status) != 0)
        return std::nullopt;
    if (std::optional<QString> uuid = uuidOfDevice(status.st_dev, byUuidFolder))
        return uuid;
    struct statfs fileSystem {};
    if (::statfs(native->constData(), &fileSystem) != 0)
        return std::nullopt;
    QByteArray fsid(sizeof fileSystem.f_fsid, '\0');
    std::memcpy(fsid.data(), &fileSystem.f_fsid, sizeof fileSystem.f_fsid);
    if (fsid.count('\0') == fsid.size())
        return std::nullopt;
    // A name-based UUID of the fsid's bytes: stable for the file system, in the same form.
    static const QUuid space = QUuid::fromString(QStringLiteral("{7c0d2b1e-4a5f-4c8e-9b3d-6f1a2e5c8d40}"));
    return QUuid::createUuidV5(space, fsid).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace wf::platform

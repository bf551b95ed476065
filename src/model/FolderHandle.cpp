#include "model/FolderHandle.h"

#include "model/VolumeTraits.h"
#include "model/MountTable.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace wf {

namespace {

bool isIdentity(const struct stat &st, const FileIdentity &identity)
{
    return quint64(st.st_dev) == identity.device && quint64(st.st_ino) == identity.inode;
}

// A descriptor held open would keep the volume from being unmounted, or (FUSE, network) ask
// a server; those keep the search near the old path.
bool mayHoldOn(const QString &path, const FileIdentity &identity)
{
    const std::optional<MountedFileSystem> fileSystem = MountTable::shared().fileSystemHolding(path);
    // A device that differs means a link on the way to another volume: nothing known of it.
    if (!fileSystem || fileSystem->device != identity.device)
        return false;
    if (VolumeTraits::mayBeRemote(fileSystem->fileSystemType))
        return false;
    return !VolumeTraits::isRemovableBlockDevice(identity.device);
}

} // namespace

std::shared_ptr<const FolderHandle> FolderHandle::hold(const QUrl &url, const FileIdentity &identity)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native || !mayHoldOn(*path, identity))
        return nullptr;
    const int fd = ::open(native->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !isIdentity(st, identity)) {
        ::close(fd); // replaced since it was listed
        return nullptr;
    }
    return std::shared_ptr<const FolderHandle>(new FolderHandle(fd, identity));
}

FolderHandle::~FolderHandle()
{
    ::close(m_fd);
}

std::optional<QUrl> FolderHandle::currentURL() const
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", m_fd);
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link, target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    // A deleted folder reads as its last path with " (deleted)" appended; a path outside this
    // process's root does not begin with "/". Either way, the path must lead to the folder.
    struct stat st {};
    if (!target.startsWith('/') || ::lstat(target.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || !isIdentity(st, m_identity))
        return std::nullopt;
    return platform::fileUrl(platform::pathFromNative(target));
}

} // namespace wf

#include "RenameNoReplace.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

std::expected<void, PosixError> failure(int code)
{
    return std::unexpected(PosixError::fromErrno(code));
}

/// Whether `to` names the very item `from` names, under another letter case, in the same
/// folder: a case-insensitive file system reports the new spelling as taken by the item itself.
bool isCaseChangeOfSameItem(const QString &from, const QString &to, const QByteArray &fromBytes,
                            const QByteArray &toBytes)
{
    if (deletingLastPathComponent(from) != deletingLastPathComponent(to))
        return false;
    const QString a = lastPathComponent(from);
    const QString b = lastPathComponent(to);
    if (a == b || a.compare(b, Qt::CaseInsensitive) != 0)
        return false;
    struct stat x {}, y {};
    if (::lstat(fromBytes.constData(), &x) != 0 || ::lstat(toBytes.constData(), &y) != 0)
        return false;
    if (x.st_dev == y.st_dev && x.st_ino == y.st_ino)
        return true;
    // FUSE may number one item differently under two spellings: then the folder must hold no
    // other entry that the new spelling could name.
    const std::optional<QByteArray> folder = nativePath(deletingLastPathComponent(from));
    DIR *listing = folder ? ::opendir(folder->constData()) : nullptr;
    if (!listing)
        return false;
    bool onlyOurs = true;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = pathFromNative(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        if (name != a && name.compare(b, Qt::CaseInsensitive) == 0)
            onlyOurs = false;
    }
    ::closedir(listing);
    return onlyOurs;
}

std::expected<void, PosixError> renameFolderOverClaim(const char *from, const char *to)
{
    if (::mkdir(to, 0700) != 0)
        return failure(errno);
    // rename(2) replaces an empty folder only; one that was filled after our mkdir stays.
    if (::rename(from, to) == 0)
        return {};
    const int code = errno;
    ::rmdir(to);
    if (code != EPERM && code != EEXIST && code != ENOTSUP)
        return failure(code);
    // Some FUSE file systems (fusefat) never rename over a folder, even an empty one. Without
    // the claim only an empty folder made in this instant could be replaced; a file or a
    // filled folder there still makes the rename fail.
    struct stat status {};
    if (::lstat(to, &status) == 0)
        return failure(EEXIST);
    if (::rename(from, to) != 0)
        return failure(errno);
    return {};
}

std::expected<void, PosixError> renameFileWithoutFlag(const char *from, const char *to)
{
    if (::link(from, to) == 0) {
        ::unlink(from);
        return {};
    }
    const int linkError = errno;
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS && linkError != EMLINK)
        return failure(linkError);
    const int claim = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return failure(errno);
    ::close(claim);
    if (::rename(from, to) != 0) {
        const int code = errno;
        ::unlink(to);
        return failure(code);
    }
    return {};
}

// The file systems (by device) that refused the flag for a file that could then be linked: on a
// FUSE mount every refusal is a round trip to its daemon, which a folder of small files pays
// once per file. A device number reused by another mount only costs that one the link path,
// which never replaces either.
struct RefusingDevices {
    std::mutex mutex;
    std::unordered_set<dev_t> devices;
};

RefusingDevices &refusingDevices()
{
    static RefusingDevices known;
    return known;
}

bool refusesFlag(dev_t device)
{
    RefusingDevices &known = refusingDevices();
    const std::lock_guard lock(known.mutex);
    return known.devices.contains(device);
}

void noteRefusal(dev_t device)
{
    RefusingDevices &known = refusingDevices();
    const std::lock_guard lock(known.mutex);
    known.devices.insert(device);
}

} // namespace

std::expected<void, PosixError> renameNoReplace(const QString &from, const QString &to)
{
    const std::optional<QByteArray> fromBytes = nativePath(from);
    const std::optional<QByteArray> toBytes = nativePath(to);
    if (!fromBytes || !toBytes)
        return failure(EINVAL);
    struct stat known {};
    if (::lstat(fromBytes->constData(), &known) == 0 && !S_ISDIR(known.st_mode) && refusesFlag(known.st_dev)) {
        if (isCaseChangeOfSameItem(from, to, *fromBytes, *toBytes)) {
            if (::rename(fromBytes->constData(), toBytes->constData()) != 0)
                return failure(errno);
            return {};
        }
        return renameFileWithoutFlag(fromBytes->constData(), toBytes->constData());
    }
    if (::renameat2(AT_FDCWD, fromBytes->constData(), AT_FDCWD, toBytes->constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int code = errno;
    if ((code == EEXIST || code == EINVAL) && isCaseChangeOfSameItem(from, to, *fromBytes, *toBytes)) {
        if (::rename(fromBytes->constData(), toBytes->constData()) != 0)
            return failure(errno);
        return {};
    }
    if (code != EINVAL)
        return failure(code);
    struct stat status {};
    if (::lstat(fromBytes->constData(), &status) != 0)
        return failure(errno);
    if (S_ISDIR(status.st_mode))
        return renameFolderOverClaim(fromBytes->constData(), toBytes->constData());
    std::expected<void, PosixError> renamed = renameFileWithoutFlag(fromBytes->constData(), toBytes->constData());
    if (renamed)
        noteRefusal(status.st_dev);
    return renamed;
}

} // namespace wf::platform

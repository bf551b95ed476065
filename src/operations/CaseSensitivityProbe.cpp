/*
 * Decides whether a folder tells names apart by letter case, trying an experiment first and the
 * volume's properties second. A cache lookup by canonical path comes first; on a miss a probe file
 * is made and looked up under its upper-case spelling, and only when that gives no answer are the
 * folder's flags and the mount's type read. The cache and the replaceable file maker share one
 * mutex, which is held for lookups and updates but not during disk work.
 */
#include "CaseSensitivityProbe.h"

#include "model/MountTable.h"
#include "platform/Paths.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

struct State {
    QMutex mutex;
    QHash<QString, std::optional<bool>> cache;
    CaseSensitivityProbe::CreateFile create;
};

State &state()
{
    static State s;
    return s;
}

// O_EXCL makes an existing item, even a dangling link, fail with EEXIST, so the probe later
// unlinks only a file it made itself.
int createSystemFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// An inode number is unique only within its device, so both are compared.
struct Identity {
    quint32 major = 0, minor = 0;
    quint64 inode = 0;
    friend bool operator==(const Identity &, const Identity &) = default;
};

std::optional<Identity> identity(const QByteArray &path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_INO, &status) != 0)
        return std::nullopt;
    return Identity{status.stx_dev_major, status.stx_dev_minor, status.stx_ino};
}

bool exists(const QByteArray &path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

// Compares names byte for byte with what the folder lists; a folder that cannot be opened counts
// as not listing the name.
bool isListed(const QByteArray &folder, const QByteArray &name)
{
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(listing)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

} // namespace

void CaseSensitivityProbe::setCreateFile(CreateFile create)
{
    QMutexLocker lock(&state().mutex);
    state().create = std::move(create);
}

std::optional<bool> CaseSensitivityProbe::probe(const QString &folder)
{
    const QString name = QLatin1String(kProbePrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const auto probePath = platform::nativePath(platform::appendingPathComponent(folder, name));
    const auto twinPath = platform::nativePath(platform::appendingPathComponent(folder, name.toUpper()));
    if (!probePath || !twinPath)
        return std::nullopt;
    // Copied out so that the function runs without the lock: a slow disk then holds up no other
    // thread.
    CreateFile create;
    {
        QMutexLocker lock(&state().mutex);
        create = state().create;
    }
    if ((create ? create(*probePath) : createSystemFile(*probePath)) != 0)
        return std::nullopt;
    auto removeProbe = [&] { ::unlink(probePath->constData()); };
    if (!exists(*twinPath)) {
        removeProbe();
        return true;
    }
    // Both identities are taken while the probe still exists; after its removal a second spelling
    // of it could no longer be compared.
    const std::optional<Identity> mine = identity(*probePath);
    const std::optional<Identity> twin = identity(*twinPath);
    removeProbe();
    // The upper-case name was found but cannot be told from the probe, so the cautious answer is
    // given.
    if (!mine || !twin)
        return false;
    if (*mine == *twin)
        return false;
    // FUSE may number one file differently under two spellings: a twin that went with the
    // probe was the probe. The listing is asked, not a lookup, which the kernel may still
    // answer from its cache of the name.
    return isListed(*platform::nativePath(folder), name.toUpper().toUtf8());
}

std::optional<bool> CaseSensitivityProbe::volumeAnswer(const QString &folder)
{
    if (const auto bytes = platform::nativePath(folder)) {
        const int fd = ::open(bytes->constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            int flags = 0;
            const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            ::close(fd);
#ifdef FS_CASEFOLD_FL
            // Checked before the type, because casefolding is set per folder: a flagged folder on
            // ext4 answers false here, though ext4 is in the sensitive list below.
            if (read && (flags & FS_CASEFOLD_FL))
                return false;
#else
            if (read && (flags & 0x40000000))
                return false;
#endif
        }
    }
    const std::optional<MountedFileSystem> system =
        MountTable::shared().fileSystemHolding(platform::resolvingSymlinks(folder));
    if (!system)
        return false;
    static const QStringList insensitive = {QStringLiteral("vfat"), QStringLiteral("msdos"), QStringLiteral("exfat"),
                                            QStringLiteral("cifs"), QStringLiteral("smb3"), QStringLiteral("smbfs"),
                                            QStringLiteral("hfsplus")};
    static const QStringList sensitive = {QStringLiteral("ext2"),  QStringLiteral("ext3"), QStringLiteral("ext4"),
                                          QStringLiteral("xfs"),   QStringLiteral("btrfs"), QStringLiteral("f2fs"),
                                          QStringLiteral("tmpfs"), QStringLiteral("zfs"),  QStringLiteral("nfs"),
                                          QStringLiteral("nfs4"),  QStringLiteral("9p"),   QStringLiteral("overlay")};
    if (insensitive.contains(system->fileSystemType))
        return false;
    if (sensitive.contains(system->fileSystemType))
        return true;
    // A type in neither list, such as a FUSE one, stays unknown.
    return std::nullopt;
}

std::optional<bool> CaseSensitivityProbe::isCaseSensitive(const QString &folder)
{
    const QString key = platform::canonicalPath(folder);
    {
        QMutexLocker lock(&state().mutex);
        // A found entry may itself hold nothing: a cached unknown is returned as it is, without a
        // new probe.
        const auto found = state().cache.constFind(key);
        if (found != state().cache.cend())
            return *found;
    }
    std::optional<bool> answer = probe(key);
    if (!answer)
        answer = volumeAnswer(key);
    // The lock was released while probing, so two threads may both probe a new folder; the later
    // insert simply replaces the earlier one.
    QMutexLocker lock(&state().mutex);
    state().cache.insert(key, answer);
    return answer;
}

} // namespace wf

/*
 * Walks a folder's tree by descriptors and gives the items below it the mode and grants that
 * changeFor() works out. apply() opens the top folder and notes its device; a Walk then handles
 * the direct entries of a folder before it enters the subfolders, recursing once per level, and
 * gathers the count and the failures in its report. A failure on one item is recorded and the walk
 * goes on.
 */
#include "inspect/EnclosedPermissions.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WF_DEFINE_LOG(lcEnclosedPermissions, "enclosedpermissions")

namespace wf::EnclosedPermissions {

namespace {

QMutex g_hookMutex;
std::function<void(const QByteArray &)> g_beforeEnter;

void beforeEnter(const QByteArray &path)
{
    // Copied under the lock and run after its release, so a hook may itself set the hook without a
    // deadlock.
    std::function<void(const QByteArray &)> hook;
    {
        const QMutexLocker lock(&g_hookMutex);
        hook = g_beforeEnter;
    }
    if (hook)
        hook(path);
}

class Walk
{
public:
    Walk(quint32 folderMode, const QList<ACLEntry> &entries, dev_t device)
        : m_folderMode(folderMode)
        , m_entries(entries)
        , m_device(device)
    {
    }

    // Takes over `dirfd`: once fdopendir() succeeds the stream owns it and closedir() closes it,
    // otherwise it is closed here. Each level of depth keeps its descriptor open until its
    // subfolders are done.
    void folder(int dirfd, const QByteArray &path)
    {
        DIR *dir = ::fdopendir(dirfd);
        if (!dir) {
            fail(path, errno);
            ::close(dirfd);
            return;
        }
        std::vector<QByteArray> subfolders;
        while (dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray child = path + '/' + name;
            if (item(::dirfd(dir), name, child))
                subfolders.push_back(name);
        }
        for (const QByteArray &name : subfolders) {
            const QByteArray child = path + '/' + name;
            beforeEnter(child);
            // The name is looked up again because it may stand for something else since item() saw
            // it. A link or file put there after this check is turned away by the open's flags,
            // and that is not a failure either.
            struct stat expected {};
            if (::fstatat(::dirfd(dir), name.constData(), &expected, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(expected.st_mode))
                continue; // gone, or swapped for a link or a file: not entered
            const int fd = ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                if (errno != ELOOP && errno != ENOTDIR)
                    fail(child, errno);
                continue;
            }
            folder(fd, child);
        }
        ::closedir(dir);
    }

    Report report;

private:
    /// Changes one entry of a folder; answers whether it is a folder to enter.
    bool item(int dirfd, const QByteArray &name, const QByteArray &path)
    {
        struct stat status {};
        if (::fstatat(dirfd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry gone since readdir() is neither reached nor failed; another error counts as
            // both.
            if (errno != ENOENT) {
                ++report.reached;
                fail(path, errno);
            }
            return false;
        }
        if (S_ISLNK(status.st_mode))
            return false;
        // A different device number means another file system. Answering false also keeps the walk
        // from entering it.
        if (status.st_dev != m_device) {
            qCInfo(lcEnclosedPermissions) << "left a mounted volume as it is:" << path;
            return false;
        }
        ++report.reached;
        // O_PATH needs no read permission on the item itself, so a file of mode 0000 can still be
        // opened for the change.
        const int fd = ::openat(dirfd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(path, errno);
            return false;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || opened.st_ino != status.st_ino || opened.st_dev != status.st_dev || S_ISLNK(opened.st_mode)) {
            // Swapped between the status read and the open: not this walk's item any more.
            ::close(fd);
            return false;
        }
        const bool isDirectory = S_ISDIR(opened.st_mode);
        // The special bits come from the opened descriptor, so they belong to the very item that
        // is written.
        const Change change = changeFor(m_folderMode, m_entries, isDirectory, opened.st_mode & 07000);
        const AccessList::Result result = AccessList::writeModeAndGrants(fd, change.mode, change.grants);
        ::close(fd);
        if (!result)
            fail(path, result.error().description);
        // This holds even when the change failed: the folder's contents are still tried.
        return isDirectory;
    }

    void fail(const QByteArray &path, int code) { fail(path, platform::PosixError::fromErrno(code).description); }

    /// One failure per item: a folder that could be neither changed nor entered counts once.
    void fail(const QByteArray &path, const QString &reason)
    {
        qCWarning(lcEnclosedPermissions) << "couldn't change" << path << reason;
        // The first reason is the one reported; a later one for the same path is only logged.
        if (m_failed.contains(path))
            return;
        m_failed.insert(path);
        report.failures.append({QFile::decodeName(path), reason});
    }

    quint32 m_folderMode;
    QList<ACLEntry> m_entries;
    dev_t m_device;
    QSet<QByteArray> m_failed;
};

} // namespace

Change changeFor(quint32 folderMode, const QList<ACLEntry> &entries, bool isDirectory, quint32 itemSpecialBits)
{
    Change change;
    // Folder mode 0755 gives a file 0644, and a subfolder with set-group-ID 02755. The mask 03000
    // leaves out set-user-ID, so a subfolder loses that bit.
    change.mode = isDirectory ? (folderMode & 0777) | (itemSpecialBits & 03000) : folderMode & 0666;
    for (const ACLEntry &entry : entries)
        change.grants.append({entry.kind, entry.qualifier, rights(entry.access, isDirectory)});
    return change;
}

Report apply(const QString &folder, quint32 folderMode, const QList<ACLEntry> &entries)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    Report report;
    const int fd = native ? ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat status {};
    // A path without a native form ends here too, since `fd` is then -1.
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        report.folderUnreadable = true;
        qCWarning(lcEnclosedPermissions) << "couldn't open" << folder;
        return report;
    }
    Walk walk(folderMode, entries, status.st_dev);
    // The walk closes `fd`, so it must not be used or closed after this.
    walk.folder(fd, *native);
    return walk.report;
}

void setBeforeEnterHookForTesting(std::function<void(const QByteArray &path)> hook)
{
    const QMutexLocker lock(&g_hookMutex);
    g_beforeEnter = std::move(hook);
}

} // namespace wf::EnclosedPermissions

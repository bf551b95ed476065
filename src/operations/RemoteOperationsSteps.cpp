#include "operations/RemoteOperationsSteps.h"

#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace wf::remote_steps {

Outcome makeLocalFolders(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0777) == 0)
        return {};
    int error = errno;
    if (error == ENOENT && QFileInfo(path).path() != path) {
        if (Outcome parent = makeLocalFolders(QFileInfo(path).path()); !parent)
            return parent;
        if (::mkdir(name.constData(), 0777) == 0)
            return {};
        error = errno;
    }
    struct stat there {};
    if (error == EEXIST && ::stat(name.constData(), &there) == 0 && S_ISDIR(there.st_mode))
        return {};
    return std::unexpected(fileError(error, path));
}

bool isLocalFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct statx status {};
    // A walk never leaves its tree through a link: a link is no folder here.
    return native
        && ::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &status) == 0
        && (status.stx_mask & STATX_TYPE) && S_ISDIR(status.stx_mode);
}

std::expected<QList<LocalEntry>, RemoteError> listLocalFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(RemoteError::localFile(EINVAL, path));
    DIR *folder = ::opendir(native->constData());
    if (!folder)
        return std::unexpected(RemoteError::localFile(errno, path));
    QList<LocalEntry> entries;
    errno = 0;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            const QString decoded = platform::pathFromNative(name);
            entries.append({decoded, isLocalFolder(platform::appendingPathComponent(path, decoded))});
        }
        errno = 0;
    }
    const int failed = errno;
    ::closedir(folder);
    if (failed)
        return std::unexpected(RemoteError::localFile(failed, path));
    std::sort(entries.begin(), entries.end(), [](const LocalEntry &a, const LocalEntry &b) { return a.name < b.name; });
    return entries;
}

std::expected<LocalFileFacts, RemoteError> localFileFacts(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(RemoteError::localFile(EINVAL, path));
    // Through a link: its target's bytes are what the upload sends.
    struct statx status {};
    if (::statx(AT_FDCWD, native->constData(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_MTIME, &status) != 0)
        return std::unexpected(RemoteError::localFile(errno, path));
    if (S_ISDIR(status.stx_mode))
        return std::unexpected(RemoteError::localFile(EISDIR, path));
    LocalFileFacts facts;
    facts.size = qint64(status.stx_size);
    if (status.stx_mask & STATX_MTIME)
        facts.modified = QDateTime::fromMSecsSinceEpoch(qint64(status.stx_mtime.tv_sec) * 1000 + status.stx_mtime.tv_nsec / 1000000, Qt::UTC);
    return facts;
}

bool transferCancelled(const QUuid &operation, const platform::CancelToken &cancel)
{
    return cancel.isCancelled() || FileTransferService::shared().isCancelled(operation);
}

QCoro::Task<Outcome> endOldest(FilesInFlight &inFlight)
{
    QCoro::Task<Outcome> oldest = std::move(inFlight.front());
    inFlight.pop_front();
    co_return co_await std::move(oldest);
}

QCoro::Task<Outcome> endInOrder(FilesInFlight &inFlight)
{
    Outcome first;
    while (!inFlight.empty()) {
        QCoro::Task<Outcome> oldest = std::move(inFlight.front());
        inFlight.pop_front();
        Outcome ended = co_await std::move(oldest);
        if (first && !ended)
            first = std::move(ended);
    }
    co_return first;
}

QCoro::Task<> waitUnlessCancelled(std::chrono::nanoseconds duration, QUuid operation, platform::CancelToken cancel)
{
    if (transferCancelled(operation, cancel))
        co_return;
    FileTransferService &service = FileTransferService::shared();
    const std::shared_ptr<platform::TimeSource> time = service.timeSource();
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    bool ended = false;
    const auto end = [&] {
        if (!ended) {
            ended = true;
            promise.finish();
        }
    };
    const std::unique_ptr<platform::Timer> timer = time->makeTimer();
    timer->start(duration, end);
    // The connection goes with this frame, whenever that ends.
    const QObject watcher;
    QObject::connect(&service, &FileTransferService::operationsChanged, &watcher, [&] {
        if (transferCancelled(operation, cancel))
            end();
    });
    co_await done;
}

} // namespace wf::remote_steps

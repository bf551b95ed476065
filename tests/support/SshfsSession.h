#pragma once

// A RemoteSession over SshfsMount's folder, so that the bytes of a test travel over the loopback
// sshd: server path "/x" is the mount's "x". The file work runs on a pool; errors are mapped as
// an SFTP client maps them (ENOENT to status 2, EACCES and EPERM to 3, a dead mount to network).
// cut() ends the SSH connection under the mount by killing, by process id, the sshd child that
// carries it; the factory mounts again for a reconnect and counts the mounts.

#include "platform/PosixError.h"
#include "platform/RenameNoReplace.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSession.h"
#include "support/SshfsMount.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThreadPool>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace wf::test {

inline RemoteError sftpErrorOf(int error, const QString &path)
{
    switch (error) {
    case ENOENT: return RemoteError::sftpStatus(2, QStringLiteral("No such file"));
    case EACCES:
    case EPERM: return RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    case EEXIST: return RemoteError::alreadyExists(path);
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case EIO: return RemoteError::network(platform::darwinErrorNumber(error));
    default: return RemoteError::sftpStatus(4, QString::fromLocal8Bit(::strerror(error)));
    }
}

// sshfs unmounts itself when its connection ends: a folder that is no longer a mount point is a
// dead connection, whatever a call saw of the bare folder underneath.
inline bool isMountPoint(const QString &folder)
{
    struct stat root {}, parent {};
    return ::stat(QFile::encodeName(folder).constData(), &root) == 0
        && ::stat(QFile::encodeName(folder + QStringLiteral("/..")).constData(), &parent) == 0 && root.st_dev != parent.st_dev;
}

class SshfsSession final : public RemoteSession
{
public:
    SshfsSession(QString root, QString base) : m_root(std::move(root)), m_base(std::move(base)) { m_pool.setMaxThreadCount(2); }
    ~SshfsSession() override { m_pool.waitForDone(); }

    Result<QList<FileItem>> list(const QString &path) override
    {
        return run<QList<FileItem>>([this, path]() -> std::expected<QList<FileItem>, RemoteError> {
            // readdir, not QDir: a dead mount must fail, not list as empty.
            DIR *folder = ::opendir(QFile::encodeName(local(path)).constData());
            if (!folder)
                return std::unexpected(sftpErrorOf(errno, path));
            QStringList names;
            errno = 0;
            while (const dirent *entry = ::readdir(folder)) {
                const QString name = QFile::decodeName(entry->d_name);
                if (name != QLatin1String(".") && name != QLatin1String(".."))
                    names << name;
                errno = 0;
            }
            const int failed = errno;
            ::closedir(folder);
            if (failed)
                return std::unexpected(sftpErrorOf(failed, path));
            QList<FileItem> items;
            const QString parent = path.endsWith(u'/') ? path : path + u'/';
            for (const QString &name : names) {
                struct stat entry {};
                if (::lstat(QFile::encodeName(local(parent + name)).constData(), &entry) != 0)
                    continue;
                FileItem item;
                item.name = name;
                item.url = QUrl(m_base + parent + name);
                item.isSymlink = S_ISLNK(entry.st_mode);
                struct stat target {};
                item.isDirectory = S_ISDIR(entry.st_mode)
                    || (item.isSymlink && ::stat(QFile::encodeName(local(parent + name)).constData(), &target) == 0 && S_ISDIR(target.st_mode));
                if (!item.isDirectory)
                    item.size = entry.st_size;
                item.modifiedDate = QDateTime::fromSecsSinceEpoch(entry.st_mtime);
                items.append(item);
            }
            return items;
        });
    }
    Result<std::optional<qint64>> size(const QString &path) override
    {
        return run<std::optional<qint64>>([this, path]() -> std::expected<std::optional<qint64>, RemoteError> {
            struct stat status {};
            if (::stat(QFile::encodeName(local(path)).constData(), &status) != 0)
                return std::unexpected(sftpErrorOf(errno, path));
            return S_ISDIR(status.st_mode) ? std::nullopt : std::optional<qint64>(status.st_size);
        });
    }
    QFuture<std::optional<QDateTime>> modificationDate(const QString &path) override
    {
        return QtConcurrent::run(&m_pool, [this, path]() -> std::optional<QDateTime> {
            struct stat status {};
            if (::stat(QFile::encodeName(local(path)).constData(), &status) != 0)
                return std::nullopt;
            return QDateTime::fromSecsSinceEpoch(status.st_mtime);
        });
    }
    QFuture<void> setModificationDate(const QDateTime &date, const QString &path) override
    {
        return QtConcurrent::run(&m_pool, [this, date, path] {
            const timespec times[2] = {{0, UTIME_OMIT}, {time_t(date.toSecsSinceEpoch()), 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(local(path)).constData(), times, 0);
        });
    }
    QFuture<bool> isFolder(const QString &path) override
    {
        return QtConcurrent::run(&m_pool, [this, path] {
            struct stat status {};
            return ::stat(QFile::encodeName(local(path)).constData(), &status) == 0 && S_ISDIR(status.st_mode);
        });
    }
    using RemoteSession::download;
    using RemoteSession::upload;
    Result<QUrl> download(const QString &path, const TransferOptions &) override
    {
        return run<QUrl>([this, path]() -> std::expected<QUrl, RemoteError> {
            const std::expected<QUrl, platform::PosixError> copy = RemoteEditService::temporaryURL(path);
            if (!copy)
                return std::unexpected(RemoteError::localFile(copy.error().code, path));
            if (const auto copied = copyBytes(local(path), copy->toLocalFile(), 0, path); !copied) {
                RemoteEditService::removeTemporaryCopy(*copy);
                return std::unexpected(copied.error());
            }
            return *copy;
        });
    }
    Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) override
    {
        return upload(localFile, path, 0, options);
    }
    bool supportsResume() const override { return true; }
    Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) override
    {
        offsets.append(offset);
        return run<void>([this, path, localFile, offset, options] {
            return copyBytes(local(path), localFile.toLocalFile(), offset, path, options.progress, std::nullopt, options.expectedSize);
        });
    }
    /// The offsets downloads into a local file started at, in order (GUI thread).
    QList<qint64> offsets;
    Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) override
    {
        return run<void>([this, path, localFile, offset, options] {
            return copyBytes(localFile.toLocalFile(), local(path), offset, path, options.progress, options.cancel);
        });
    }
    Result<void> setPermissions(int mode, const QString &path) override
    {
        return call(path, [this, mode, path] { return ::chmod(QFile::encodeName(local(path)).constData(), mode_t(mode & 07777)); });
    }
    Result<void> makeFolder(const QString &path) override
    {
        return call(path, [this, path] { return ::mkdir(QFile::encodeName(local(path)).constData(), 0755); });
    }
    Result<void> rename(const QString &path, const QString &newPath) override
    {
        return run<void>([this, path, newPath]() -> std::expected<void, RemoteError> {
            const auto renamed = platform::renameNoReplace(local(path), local(newPath));
            if (!renamed)
                return std::unexpected(sftpErrorOf(renamed.error().code, newPath));
            return {};
        });
    }
    Result<void> remove(const QString &path, bool isFolder) override
    {
        return call(path, [this, path, isFolder] {
            const QByteArray name = QFile::encodeName(local(path));
            return isFolder ? ::rmdir(name.constData()) : ::unlink(name.constData());
        });
    }
    QFuture<void> close() override { return QtFuture::makeReadyFuture(); }
    QFuture<std::optional<int>> permissions(const QString &path) override
    {
        return QtConcurrent::run(&m_pool, [this, path]() -> std::optional<int> {
            struct stat status {};
            if (::stat(QFile::encodeName(local(path)).constData(), &status) != 0)
                return std::nullopt;
            return int(status.st_mode & 07777);
        });
    }
    bool canReplaceAtomically() const override { return true; }
    Result<void> replace(const QString &path, const QString &withPath) override
    {
        return call(path, [this, path, withPath] {
            return ::rename(QFile::encodeName(local(withPath)).constData(), QFile::encodeName(local(path)).constData());
        });
    }

private:
    QString local(const QString &path) const { return m_root + (path.startsWith(u'/') ? path : u'/' + path); }

    bool mounted() const { return isMountPoint(m_root); }

    template <typename T>
    Result<T> run(std::function<std::expected<T, RemoteError>()> work)
    {
        return QtConcurrent::run(&m_pool, [this, work = std::move(work)]() -> std::expected<T, RemoteError> {
            const RemoteError dead = RemoteError::network(platform::darwinErrorNumber(ENOTCONN));
            if (!mounted())
                return std::unexpected(dead);
            std::expected<T, RemoteError> answer = work();
            if (!mounted())
                return std::unexpected(dead);
            return answer;
        });
    }
    Result<void> call(const QString &path, std::function<int()> work)
    {
        return run<void>([path, work]() -> std::expected<void, RemoteError> {
            if (work() != 0)
                return std::unexpected(sftpErrorOf(errno, path));
            return {};
        });
    }
    static std::expected<void, RemoteError> copyBytes(const QString &from, const QString &to, qint64 offset, const QString &path,
                                                      const std::function<void(qint64)> &progress = {},
                                                      std::optional<platform::CancelToken> cancel = std::nullopt,
                                                      std::optional<qint64> expectedSize = std::nullopt)
    {
        const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return std::unexpected(sftpErrorOf(errno, path));
        // Read ahead as cp does: over FUSE the wider window keeps more reads in flight on the
        // connection, and the benchmark compares the queue with cp, not two reading styles.
        (void)::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (offset > 0 ? 0 : O_TRUNC), 0644);
        if (out < 0) {
            const int error = errno;
            ::close(in);
            return std::unexpected(sftpErrorOf(error, path));
        }
        std::expected<void, RemoteError> answer;
        if (offset > 0 && (::ftruncate(out, offset) != 0 || ::lseek(in, offset, SEEK_SET) < 0 || ::lseek(out, offset, SEEK_SET) < 0))
            answer = std::unexpected(sftpErrorOf(errno, path));
        // The size cp reads a FUSE file in: the benchmark compares the queue with cp over the
        // same mount, not two buffer sizes.
        std::vector<char> buffer(128 << 10);
        qint64 reached = offset;
        while (answer) {
            if (cancel && cancel->isCancelled()) {
                answer = std::unexpected(RemoteError::cancelled());
                break;
            }
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                answer = std::unexpected(sftpErrorOf(errno, path));
                break;
            }
            if (got == 0)
                break;
            if (::write(out, buffer.data(), size_t(got)) != got) {
                answer = std::unexpected(sftpErrorOf(errno, path));
            } else {
                reached += got;
                if (progress)
                    progress(got);
            }
        }
        // As a session must: a read that ends below the size the caller was told, while the
        // file still holds more, is no whole copy. A mount whose connection was cut may end
        // reads early; it then cannot say what the file holds either.
        if (answer && expectedSize && reached < *expectedSize) {
            struct stat now {};
            if (::stat(QFile::encodeName(from).constData(), &now) != 0)
                answer = std::unexpected(sftpErrorOf(errno, path));
            else if (now.st_size != reached)
                answer = std::unexpected(RemoteError::cutShort(path, reached, *expectedSize));
        }
        ::close(in);
        if (::close(out) != 0 && answer)
            answer = std::unexpected(sftpErrorOf(errno, path));
        return answer;
    }

    QString m_root;
    QString m_base;
    QThreadPool m_pool;
};

/// The sessions of one SshfsMount: a factory for the registry that mounts again for every
/// sign-in after the first, and cut(), which ends the SSH connection under the mount.
class SshfsServer
{
public:
    explicit SshfsServer(SshfsMount &mount) : m_mount(mount) { }

    QString base() const { return QStringLiteral("sftp://127.0.0.1:%1").arg(m_mount.port()); }
    std::shared_ptr<SshfsSession> session() { return std::make_shared<SshfsSession>(m_mount.mountDir, base()); }
    int mounts = 1;

    std::function<QCoro::Task<SessionResult>(RemoteConnection, std::optional<QString>)> factory()
    {
        return [this](RemoteConnection, std::optional<QString>) -> QCoro::Task<SessionResult> {
            ++mounts;
            if (!m_mount.remount())
                co_return std::unexpected(RemoteError::network(61));
            co_return SessionBox{session()};
        };
    }

    /// Kills the sshd children that carry a connection (found under /proc by their parent), and
    /// waits until sshfs has noticed and left the mount: what a later call meets is the cut.
    int cut() const
    {
        const int killed = killConnections();
        waitUntil([&] { return !isMountPoint(m_mount.mountDir); }, 20000);
        return killed;
    }

private:
    int killConnections() const
    {
        int killed = 0;
        for (const qint64 pid : m_mount.sshd().sessionPids())
            killed += ::kill(pid_t(pid), SIGKILL) == 0;
        return killed;
    }

    SshfsMount &m_mount;
};

} // namespace wf::test

#pragma once

// An in-memory server for the remote layer's tests. A FakeServer holds the folders and files;
// each FakeRemoteSession is one signed-in connection to it, which answers on a later turn of the
// GUI thread's event loop, logs its calls, fails on request and can drop its connection. The
// server's factory counts sign-ins.

#include "model/locations/RemoteConnection.h"
#include "platform/Delay.h"
#include "platform/TimeSource.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QPromise>
#include <QtCore/QStringList>

#include <memory>

namespace wf::test {

class FakeServer;

class FakeRemoteSession final : public RemoteSession, public std::enable_shared_from_this<FakeRemoteSession>
{
public:
    FakeRemoteSession(std::shared_ptr<FakeServer> server, QString scheme) : m_server(std::move(server)), m_scheme(std::move(scheme)) { }

    /// Every call from now on fails with network(54), until a new session is made.
    void drop() { m_dropped = true; }
    bool isClosed() const { return m_closed; }
    /// This session's own calls, "list /a", in order (the server's `calls` holds every session's).
    QStringList ownCalls;

    Result<QList<FileItem>> list(const QString &path) override;
    Result<std::optional<qint64>> size(const QString &path) override;
    QFuture<std::optional<QDateTime>> modificationDate(const QString &path) override;
    QFuture<void> setModificationDate(const QDateTime &date, const QString &path) override;
    QFuture<bool> isFolder(const QString &path) override;
    using RemoteSession::download;
    using RemoteSession::upload;
    Result<QUrl> download(const QString &path, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) override
    {
        return upload(localFile, path, 0, options);
    }
    bool supportsResume() const override;
    Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) override;
    Result<void> setPermissions(int mode, const QString &path) override;
    Result<void> makeFolder(const QString &path) override;
    Result<void> rename(const QString &path, const QString &newPath) override;
    Result<void> remove(const QString &path, bool isFolder) override;
    QFuture<void> close() override;
    /// FakeServer::home, logged as "homePath".
    QFuture<std::optional<QString>> homePath() override;
    QFuture<std::optional<int>> permissions(const QString &path) override;
    bool canReplaceAtomically() const override;
    bool listsExactDates() const override;
    Result<void> replace(const QString &path, const QString &withPath) override;

private:
    template <typename T>
    Result<T> later(const QString &call, const QString &path, std::function<std::expected<T, RemoteError>()> work);
    template <typename T>
    QFuture<T> laterNeverFails(const QString &call, const QString &path, std::function<T()> work);

    std::shared_ptr<FakeServer> m_server;
    QString m_scheme;
    bool m_dropped = false;
    bool m_closed = false;
};

/// The server's state, shared by its sessions. GUI thread.
class FakeServer : public std::enable_shared_from_this<FakeServer>
{
public:
    struct Node {
        bool folder = false;
        QByteArray bytes;
        QDateTime modified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        int mode = 0644;
        bool symlink = false; ///< with `folder`: a link to a folder
    };

    explicit FakeServer(QString scheme = QStringLiteral("sftp"), QString host = QStringLiteral("fake.lan"))
        : scheme(std::move(scheme))
        , host(std::move(host))
    {
        nodes.insert(QStringLiteral("/"), Node{true, {}, {}, 0755});
    }

    void addFolder(const QString &path, int mode = 0755) { nodes.insert(path, Node{true, {}, {}, mode}); }
    void addFile(const QString &path, const QByteArray &bytes, int mode = 0644)
    {
        Node node;
        node.bytes = bytes;
        node.mode = mode;
        nodes.insert(path, node);
    }
    /// An entry that a folder's listing shows without checking its name (unsafe names).
    void addRawEntry(const QString &folder, const FileItem &item) { rawEntries[folder].append(item); }

    /// The next `times` calls of `call` ("list", "download", "remove"…) on `path` fail.
    void failNext(const QString &call, const QString &path, RemoteError error, int times = 1)
    {
        failures.append({call, path, std::move(error), times});
    }
    /// A signed-in session; counted.
    std::shared_ptr<FakeRemoteSession> signIn()
    {
        ++signIns;
        latest = std::make_shared<FakeRemoteSession>(shared_from_this(), scheme);
        signedIn.append(latest);
        return latest;
    }
    /// The registry's way to open a session of this server.
    std::function<QCoro::Task<SessionResult>(RemoteConnection, std::optional<QString>)> factory()
    {
        std::weak_ptr<FakeServer> weak = shared_from_this();
        return [weak](RemoteConnection, std::optional<QString> password) -> QCoro::Task<SessionResult> {
            std::shared_ptr<FakeServer> server = weak.lock();
            if (!server)
                co_return std::unexpected(RemoteError::network(61));
            server->passwords.append(password.value_or(QString()));
            if (server->refuseSignIn)
                co_return std::unexpected(*server->refuseSignIn);
            co_return SessionBox{server->signIn()};
        };
    }
    QString url(const QString &path) const { return scheme + QStringLiteral("://") + host + path; }

    // The failure waiting for a call, if any; counted down.
    std::optional<RemoteError> takeFailure(const QString &call, const QString &path)
    {
        for (qsizetype i = 0; i < failures.size(); ++i) {
            if (failures[i].call != call || failures[i].path != path)
                continue;
            RemoteError error = failures[i].error;
            if (--failures[i].times <= 0)
                failures.removeAt(i);
            return error;
        }
        return std::nullopt;
    }

    QString scheme;
    QString host;
    QMap<QString, Node> nodes;
    QHash<QString, QList<FileItem>> rawEntries;
    struct Failure {
        QString call;
        QString path;
        RemoteError error;
        int times;
    };
    QList<Failure> failures;
    QStringList calls;           ///< "list /a", in order, of every session
    QStringList passwords;       ///< each sign-in's password
    int signIns = 0;
    std::optional<RemoteError> refuseSignIn;
    bool resumes = true;
    bool atomicReplace = true;
    bool exactListingDates = false; ///< what its sessions' listsExactDates() answers
    std::optional<qint64> cutAfter; ///< a transfer fails with network(54) after this many bytes
    /// How long a call ("upload"…) takes on `clock`, when both are set; others answer at once.
    std::shared_ptr<platform::TimeSource> clock;
    QHash<QString, std::chrono::nanoseconds> delays;
    QString selfContaining;         ///< a folder that lists itself inside itself, at every depth
    std::shared_ptr<FakeRemoteSession> latest;
    QList<std::shared_ptr<FakeRemoteSession>> signedIn; ///< every session, in the order they signed in
    /// Every download into a local file, in order: where it started and whether it was paced.
    struct Download {
        QString path;
        qint64 offset = 0;
        bool throttled = false;
        friend bool operator==(const Download &, const Download &) = default;
    };
    QList<Download> downloads;
    /// Every upload from a local file, in order, the same way.
    QList<Download> uploads;
    std::optional<QString> home; ///< the home folder its sessions tell; none as FTP servers
};

// ---- The session ---------------------------------------------------------------------------

inline QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

template <typename T>
RemoteSession::Result<T> FakeRemoteSession::later(const QString &call, const QString &path, std::function<std::expected<T, RemoteError>()> work)
{
    auto promise = std::make_shared<QPromise<std::expected<T, RemoteError>>>();
    promise->start();
    QFuture<std::expected<T, RemoteError>> future = promise->future();
    m_server->calls.append(call + u' ' + path);
    ownCalls.append(call + u' ' + path);
    std::optional<RemoteError> failure = m_dropped || m_closed ? std::optional(RemoteError::network(54)) : m_server->takeFailure(call, path);
    auto answer = [promise, failure, work = std::move(work)] {
        promise->addResult(failure ? std::expected<T, RemoteError>(std::unexpected(*failure)) : work());
        promise->finish();
    };
    if (m_server->clock && m_server->delays.contains(call)) {
        // The call takes its time on the test's clock, and does its work at the end.
        auto waiting = [](std::shared_ptr<platform::TimeSource> clock, std::chrono::nanoseconds duration,
                          std::function<void()> then) -> QCoro::Task<> {
            QCoro::Task<> pause = platform::delay(std::move(clock), duration);
            co_await std::move(pause);
            then();
        };
        QCoro::Task<> started = waiting(m_server->clock, m_server->delays.value(call), std::move(answer));
        return future;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(answer), Qt::QueuedConnection);
    return future;
}

template <typename T>
QFuture<T> FakeRemoteSession::laterNeverFails(const QString &call, const QString &path, std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    m_server->calls.append(call + u' ' + path);
    ownCalls.append(call + u' ' + path);
    const bool failing = m_dropped || m_closed || m_server->takeFailure(call, path);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [promise, failing, work = std::move(work)] {
            if constexpr (std::is_void_v<T>) {
                if (!failing)
                    work();
            } else {
                promise->addResult(failing ? T() : work());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

inline bool FakeRemoteSession::listsExactDates() const
{
    return m_server->exactListingDates;
}

inline RemoteSession::Result<QList<FileItem>> FakeRemoteSession::list(const QString &path)
{
    return later<QList<FileItem>>(QStringLiteral("list"), path, [server = m_server, path]() -> std::expected<QList<FileItem>, RemoteError> {
        const auto folder = server->nodes.constFind(path);
        const bool looped = !server->selfContaining.isEmpty() && path.startsWith(server->selfContaining + u'/');
        if (!looped && (folder == server->nodes.cend() || !folder->folder))
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        QList<FileItem> items;
        for (auto it = server->nodes.cbegin(); it != server->nodes.cend(); ++it) {
            if (it.key() == path || it.key() == QLatin1String("/") || parentOf(it.key()) != path)
                continue;
            FileItem item;
            item.url = QUrl(server->url(it.key()));
            item.name = it.key().mid(it.key().lastIndexOf(u'/') + 1);
            item.isDirectory = it->folder;
            item.isSymlink = it->symlink;
            if (!it->folder)
                item.size = it->bytes.size();
            item.modifiedDate = it->modified;
            items.append(item);
        }
        items.append(server->rawEntries.value(path));
        // A folder that holds itself, however deep one goes (a bind mount on the server).
        if (!server->selfContaining.isEmpty() && (path == server->selfContaining || path.startsWith(server->selfContaining + u'/'))) {
            FileItem again;
            again.name = path.mid(path.lastIndexOf(u'/') + 1);
            again.url = QUrl(server->url(path + u'/' + again.name));
            again.isDirectory = true;
            items.append(again);
        }
        return items;
    });
}

inline RemoteSession::Result<std::optional<qint64>> FakeRemoteSession::size(const QString &path)
{
    return later<std::optional<qint64>>(QStringLiteral("size"), path, [server = m_server, path]() -> std::expected<std::optional<qint64>, RemoteError> {
        const auto node = server->nodes.constFind(path);
        if (node == server->nodes.cend())
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        return node->folder ? std::nullopt : std::optional<qint64>(node->bytes.size());
    });
}

inline QFuture<std::optional<QDateTime>> FakeRemoteSession::modificationDate(const QString &path)
{
    return laterNeverFails<std::optional<QDateTime>>(QStringLiteral("modificationDate"), path, [server = m_server, path]() -> std::optional<QDateTime> {
        const auto node = server->nodes.constFind(path);
        return node == server->nodes.cend() ? std::nullopt : std::optional(node->modified);
    });
}

inline QFuture<void> FakeRemoteSession::setModificationDate(const QDateTime &date, const QString &path)
{
    return laterNeverFails<void>(QStringLiteral("setModificationDate"), path, [server = m_server, path, date] {
        if (auto node = server->nodes.find(path); node != server->nodes.end())
            node->modified = date;
    });
}

inline QFuture<bool> FakeRemoteSession::isFolder(const QString &path)
{
    return laterNeverFails<bool>(QStringLiteral("isFolder"), path, [server = m_server, path] {
        const auto node = server->nodes.constFind(path);
        return node != server->nodes.cend() && node->folder;
    });
}

inline RemoteSession::Result<QUrl> FakeRemoteSession::download(const QString &path, const TransferOptions &options)
{
    return later<QUrl>(QStringLiteral("download"), path, [server = m_server, path, options]() -> std::expected<QUrl, RemoteError> {
        const auto node = server->nodes.constFind(path);
        if (node == server->nodes.cend() || node->folder)
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        const std::expected<QUrl, platform::PosixError> copy = RemoteEditService::temporaryURL(path);
        if (!copy)
            return std::unexpected(RemoteError::localFile(copy.error().code, path));
        QFile file(copy->toLocalFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(node->bytes) != node->bytes.size())
            return std::unexpected(RemoteError::localFile(EIO, copy->toLocalFile()));
        if (options.progress)
            for (qint64 done = 0; done < node->bytes.size(); done += 65536)
                options.progress(std::min<qint64>(65536, node->bytes.size() - done));
        return *copy;
    });
}

inline bool FakeRemoteSession::supportsResume() const
{
    return m_server->resumes;
}

inline RemoteSession::Result<void> FakeRemoteSession::download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options)
{
    m_server->downloads.append({path, offset, options.throttled});
    return later<void>(QStringLiteral("download"), path, [server = m_server, path, localFile, offset, options]() -> std::expected<void, RemoteError> {
        const auto node = server->nodes.constFind(path);
        if (node == server->nodes.cend() || node->folder)
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        QFile file(localFile.toLocalFile());
        if (!file.open(offset > 0 ? QIODevice::ReadWrite : QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(offset)
            || !file.seek(offset))
            return std::unexpected(RemoteError::localFile(EIO, localFile.toLocalFile()));
        for (qint64 done = offset; done < node->bytes.size(); done += 65536) {
            if (options.cancel.isCancelled())
                return std::unexpected(RemoteError::cancelled());
            qint64 chunk = std::min<qint64>(65536, node->bytes.size() - done);
            if (server->cutAfter && done + chunk > *server->cutAfter) {
                file.write(node->bytes.mid(done, *server->cutAfter - done));
                return std::unexpected(RemoteError::network(54));
            }
            file.write(node->bytes.mid(done, chunk));
            if (options.progress)
                options.progress(chunk);
        }
        return {};
    });
}

inline RemoteSession::Result<void> FakeRemoteSession::upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options)
{
    m_server->uploads.append({path, offset, options.throttled});
    return later<void>(QStringLiteral("upload"), path, [server = m_server, path, localFile, offset, options]() -> std::expected<void, RemoteError> {
        QFile file(localFile.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::unexpected(RemoteError::localFile(ENOENT, localFile.toLocalFile()));
        const auto parent = server->nodes.constFind(parentOf(path));
        if (parent == server->nodes.cend() || !parent->folder)
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        const QByteArray bytes = file.readAll();
        FakeServer::Node node = server->nodes.value(path);
        if (node.folder)
            return std::unexpected(RemoteError::sftpStatus(4, QStringLiteral("Is a folder")));
        node.bytes = node.bytes.left(offset);
        for (qint64 done = offset; done < bytes.size(); done += 65536) {
            if (options.cancel.isCancelled())
                return std::unexpected(RemoteError::cancelled());
            const qint64 chunk = std::min<qint64>(65536, bytes.size() - done);
            if (server->cutAfter && done + chunk > *server->cutAfter) {
                node.bytes += bytes.mid(done, *server->cutAfter - done);
                server->nodes.insert(path, node);
                return std::unexpected(RemoteError::network(54));
            }
            node.bytes += bytes.mid(done, chunk);
            if (options.progress)
                options.progress(chunk);
        }
        server->nodes.insert(path, node);
        return {};
    });
}

inline RemoteSession::Result<void> FakeRemoteSession::setPermissions(int mode, const QString &path)
{
    return later<void>(QStringLiteral("setPermissions"), path, [server = m_server, path, mode]() -> std::expected<void, RemoteError> {
        auto node = server->nodes.find(path);
        if (node == server->nodes.end())
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        node->mode = mode & 07777;
        return {};
    });
}

inline RemoteSession::Result<void> FakeRemoteSession::makeFolder(const QString &path)
{
    return later<void>(QStringLiteral("makeFolder"), path, [server = m_server, path]() -> std::expected<void, RemoteError> {
        if (server->nodes.contains(path))
            return std::unexpected(RemoteError::alreadyExists(path));
        if (!server->nodes.value(parentOf(path)).folder)
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        server->addFolder(path);
        return {};
    });
}

inline RemoteSession::Result<void> FakeRemoteSession::rename(const QString &path, const QString &newPath)
{
    return later<void>(QStringLiteral("rename"), path, [server = m_server, path, newPath]() -> std::expected<void, RemoteError> {
        if (!server->nodes.contains(path))
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        if (server->nodes.contains(newPath))
            return std::unexpected(RemoteError::alreadyExists(newPath));
        QMap<QString, FakeServer::Node> moved;
        for (auto it = server->nodes.begin(); it != server->nodes.end();) {
            if (it.key() == path || it.key().startsWith(path + u'/')) {
                moved.insert(newPath + it.key().mid(path.size()), *it);
                it = server->nodes.erase(it);
            } else {
                ++it;
            }
        }
        server->nodes.insert(moved);
        return {};
    });
}

inline RemoteSession::Result<void> FakeRemoteSession::remove(const QString &path, bool isFolder)
{
    return later<void>(QStringLiteral("remove"), path, [server = m_server, path, isFolder]() -> std::expected<void, RemoteError> {
        const auto node = server->nodes.constFind(path);
        if (node == server->nodes.cend())
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        if (isFolder != (node->folder && !node->symlink))
            return std::unexpected(RemoteError::sftpStatus(4, QStringLiteral("Wrong kind")));
        if (isFolder)
            for (auto it = server->nodes.cbegin(); it != server->nodes.cend(); ++it)
                if (it.key().startsWith(path + u'/'))
                    return std::unexpected(RemoteError::sftpStatus(4, QStringLiteral("Folder not empty")));
        server->nodes.remove(path);
        return {};
    });
}

inline QFuture<void> FakeRemoteSession::close()
{
    m_server->calls.append(QStringLiteral("close"));
    m_closed = true;
    return QtFuture::makeReadyFuture();
}

inline QFuture<std::optional<QString>> FakeRemoteSession::homePath()
{
    return laterNeverFails<std::optional<QString>>(QStringLiteral("homePath"), QString(), [server = m_server] { return server->home; });
}

inline QFuture<std::optional<int>> FakeRemoteSession::permissions(const QString &path)
{
    return laterNeverFails<std::optional<int>>(QStringLiteral("permissions"), path, [server = m_server, path]() -> std::optional<int> {
        const auto node = server->nodes.constFind(path);
        return node == server->nodes.cend() ? std::nullopt : std::optional(node->mode);
    });
}

inline bool FakeRemoteSession::canReplaceAtomically() const
{
    return m_server->atomicReplace;
}

inline RemoteSession::Result<void> FakeRemoteSession::replace(const QString &path, const QString &withPath)
{
    return later<void>(QStringLiteral("replace"), path, [server = m_server, path, withPath]() -> std::expected<void, RemoteError> {
        const auto source = server->nodes.constFind(withPath);
        if (source == server->nodes.cend() || source->folder)
            return std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")));
        const FakeServer::Node node = *source;
        server->nodes.remove(withPath);
        server->nodes.insert(path, node);
        return {};
    });
}

} // namespace wf::test

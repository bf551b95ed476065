#pragma once

#include "model/FileItem.h"
#include "model/locations/RemoteConnection.h"
#include "platform/CancelToken.h"
#include "remote/RemoteError.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

/// How a transfer reports and stops. `progress` gets the bytes moved since its previous call,
/// on any thread, and returns at once; `cancel` is checked between chunks. While `throttled`
/// is set the session paces each chunk at the person's speed limit on its own thread
/// (TransferThrottle::paceIfNeeded() inside a ThrottledScope): the flag cannot follow a call
/// onto another thread by itself.
struct TransferOptions {
    std::function<void(qint64)> progress;
    platform::CancelToken cancel;
    bool throttled = false;
    /// The download's whole size as the caller learned it just before (a size request, a
    /// listing). A download that ends below it while the server's file still holds more fails
    /// with cutShort. None: the session goes by what the server tells at the transfer's start.
    std::optional<qint64> expectedSize;
};

/// The one way Wrenfold reads and changes files that are not on this computer's file system: an
/// SFTP or FTP server, or a phone's camera roll. Always held as a std::shared_ptr and compared
/// by identity: whether a session is still the one that failed. Paths are absolute server paths,
/// "/" the root. Calls that can fail answer an expected; those that never fail a neutral value.
/// A future may finish on any thread: callers continue on a context object. One session serves
/// every caller of its server at once; keeping its protocol's commands in order is its own work.
///
/// Nothing is ever half-written or replaced by surprise: rename() never replaces (onto an
/// existing name it fails with alreadyExists), and a caller that must put a file in place
/// writes it under another name and then replace()s when canReplaceAtomically() holds.
class RemoteSession
{
public:
    template <typename T>
    using Result = QFuture<std::expected<T, RemoteError>>;

    virtual ~RemoteSession();

    /// The folder's entries.
    virtual Result<QList<FileItem>> list(const QString &path) = 0;
    /// None: the server gave no size.
    virtual Result<std::optional<qint64>> size(const QString &path) = 0;
    virtual QFuture<std::optional<QDateTime>> modificationDate(const QString &path) = 0;
    virtual QFuture<void> setModificationDate(const QDateTime &date, const QString &path) = 0;
    /// False also when the question could not be answered.
    virtual QFuture<bool> isFolder(const QString &path) = 0;
    /// A temporary copy the caller owns, in a folder of its own made by
    /// RemoteEditService::temporaryURL(); RemoteEditService::removeTemporaryCopy() removes it.
    virtual Result<QUrl> download(const QString &path, const TransferOptions &options) = 0;
    virtual Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) = 0;
    /// Whether transfers may start at an offset; read without waiting.
    virtual bool supportsResume() const = 0;
    /// From `offset` on, the local file (download) or the server file (upload) is continued;
    /// callers pass an offset above 0 only when supportsResume() holds.
    virtual Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) = 0;
    virtual Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) = 0;
    /// The low 12 bits of `mode`.
    virtual Result<void> setPermissions(int mode, const QString &path) = 0;
    virtual Result<void> makeFolder(const QString &path) = 0;
    /// Never replaces: onto an existing name it fails with alreadyExists and both items stay.
    virtual Result<void> rename(const QString &path, const QString &newPath) = 0;
    /// One item; a folder's contents go first, by the caller.
    virtual Result<void> remove(const QString &path, bool isFolder) = 0;
    /// May be called on a session that has lost its connection already.
    virtual QFuture<void> close() = 0;
    /// The server's home folder; none unless the session knows one.
    virtual QFuture<std::optional<QString>> homePath();
    /// The permission bits (low 12), or none when the server does not tell.
    virtual QFuture<std::optional<int>> permissions(const QString &path) = 0;
    /// Whether replace() swaps a file in one step.
    virtual bool canReplaceAtomically() const = 0;
    /// Whether the dates of list() are the server's own, to the second, as modificationDate()
    /// answers them (an FTP listing often shows only the minute or the year).
    virtual bool listsExactDates() const { return false; }
    /// Puts the file at `withPath` under the name `path` in one step, replacing the file there.
    virtual Result<void> replace(const QString &path, const QString &withPath) = 0;

    /// download() and upload() without progress.
    Result<QUrl> download(const QString &path);
    Result<void> upload(const QUrl &localFile, const QString &path);
};

/// A new session carried out of a coroutine. (A QCoro::Task of an expected shared_ptr does not
/// compile with GCC 12: its assert compares the task's handle, and std::expected's comparison
/// with a shared_ptr inside recurses on itself.)
struct SessionBox {
    std::shared_ptr<RemoteSession> session;
};
using SessionResult = std::expected<SessionBox, RemoteError>;

/// Opens a signed-in session for a server: smb, webdav and davs fail with invalidURL (they are
/// mounted, not served in the app); ftp and ftps make an FTPProvider without TLS-session
/// sharing, sftp an SFTPProvider; each signs in with the password, or the empty text when
/// there is none. A failed sign-in is reported unchanged. GUI thread.
QCoro::Task<SessionResult> openSession(RemoteConnection connection, std::optional<QString> password);

} // namespace wf

#pragma once

// Small steps the server transfers of RemoteOperations share: server paths, pool work, answers
// of futures that never fail, and the disk work on this computer's side of a tree.

#include "platform/CancelToken.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteError.h"
#include "remote/RemoteSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <cerrno>
#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <utility>

namespace wf {
class TransferLedger;
}

namespace wf::remote_steps {

/// How many times an item is tried again after its first failure, 1, 2 and 3 s apart.
inline constexpr int kRetries = 3;

/// Whether a try that ended with `error` after one that ended with `previous` is the last: a
/// server that stopped answering twice in a row is waited on no more, so that the whole wait
/// stays within two stall deadlines, as long as one FTP server's is.
inline bool stalledAgain(const RemoteError &error, const std::optional<RemoteError> &previous)
{
    return error.isStall() && previous && previous->isStall();
}

using Outcome = std::expected<void, RemoteError>;

/// The server path of an in-app URL, "/" for an empty one.
inline QString serverPath(const QUrl &url)
{
    const QString path = url.path();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

/// A failure of this computer's disk at `path`; a taken name is alreadyExists.
inline RemoteError fileError(int code, const QString &path)
{
    return code == EEXIST ? RemoteError::alreadyExists(path) : RemoteError::localFile(code, path);
}

/// Disk work of a transfer: the folder may be on a network mount.
template <typename Fn>
auto onPool(Fn &&fn)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), std::forward<Fn>(fn));
}

/// A future that ended without an answer (its promise dropped) answers `fallback`.
template <typename T>
QCoro::Task<T> answerOf(QFuture<T> future, T fallback)
{
    co_await QFuture<void>(future);
    co_return future.isCanceled() || future.resultCount() == 0 ? fallback : future.result();
}

/// A folder with its missing parents; an existing folder is reused, anything else there fails.
/// Blocks on disk.
Outcome makeLocalFolders(const QString &path);

/// An entry of a folder of this computer, its kind read without following a link.
struct LocalEntry {
    QString name;
    bool isFolder = false;
};
/// The entries of a folder of this computer, hidden ones included, sorted by name; the
/// system's error when it cannot be read. Blocks on disk.
std::expected<QList<LocalEntry>, RemoteError> listLocalFolder(const QString &path);
/// Whether the item at `path` is a folder itself (a link to one is not); false when that cannot
/// be read. Blocks on disk.
bool isLocalFolder(const QString &path);

/// What the upload of a local file reads of it, through a link: its size and date.
struct LocalFileFacts {
    qint64 size = 0;
    std::optional<QDateTime> modified;
};
/// The facts of the file at `path`, following a link; the system's error when it cannot be
/// read, and "Is a directory" for a folder. Blocks on disk.
std::expected<LocalFileFacts, RemoteError> localFileFacts(const QString &path);

/// One file of this computer uploaded to `remotePath` over `session`, by the rules of
/// RemoteOperations::uploadItem() for a file; `into` is the server folder, whose registered
/// session removes a cancelled upload's temporary file. GUI thread.
QCoro::Task<Outcome> uploadLocalFile(QString localPath, QString remotePath, QUrl into, std::shared_ptr<RemoteSession> session,
                                     std::shared_ptr<TransferLedger> ledger, TransferOptions options, QString token, bool mayReplace);

/// The files of a folder's walk on their way at once, oldest first.
using FilesInFlight = std::deque<QCoro::Task<Outcome>>;
/// Waits for the oldest file in flight and answers its outcome.
QCoro::Task<Outcome> endOldest(FilesInFlight &inFlight);
/// Waits for every file in flight, oldest first, and answers the first failure.
QCoro::Task<Outcome> endInOrder(FilesInFlight &inFlight);

/// After a failed upload: a cancelled one's temporary file `temporary` (in the server folder
/// `into`) is removed at once, in the background, through the folder's registered session (the
/// session that carried the upload may be the one the cancel cut); any other the ledger
/// remembers under `key`, for RemoteOperations::removeUploadTemporaries() at the end of the
/// action unless a later try finishes it.
void forgetFailedUpload(const RemoteError &error, const TransferOptions &options, TransferLedger &ledger, const QString &key, QUrl into,
                        QString temporary);

/// `token`, or a fresh one of 8 hex digits when it is empty: an upload always has one.
QString uploadTokenOr(const QString &token);

/// Whether `name` may name one item inside a folder; unsafeName when not.
Outcome checkChildName(const QString &name);

/// Whether a server transfer should stop: its token is cancelled, or its operation was
/// cancelled or is no longer listed in the transfer queue. GUI thread.
bool transferCancelled(const QUuid &operation, const platform::CancelToken &cancel);

/// Waits `duration` on the transfer service's clock, ending early once transferCancelled().
/// GUI thread.
QCoro::Task<> waitUnlessCancelled(std::chrono::nanoseconds duration, QUuid operation, platform::CancelToken cancel);

} // namespace wf::remote_steps

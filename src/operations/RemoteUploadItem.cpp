// Uploading items of this computer to a server: the folder walk, and the resumable file upload
// that only ever puts a whole file at its name.

#include "operations/RemoteOperations.h"

#include "operations/RemoteOperationsSteps.h"
#include "operations/TransferLedger.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/RemoteUpload.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <deque>
#include <optional>

namespace wf {

namespace remote_steps {

Outcome checkChildName(const QString &name)
{
    if (!platform::isSafeChildName(name))
        return std::unexpected(RemoteError::unsafeName(name));
    return {};
}

QString uploadTokenOr(const QString &token)
{
    return token.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) : token;
}

namespace {

// Through the server's registered session, so that a connection dropped meanwhile is reopened
// for it; the outcome is of no use to anyone.
QCoro::Task<> removeThroughRegistry(QUrl into, QString temporary)
{
    QCoro::Task<Outcome> removing = RemoteSessionRegistry::shared().withSession<void>(
        std::move(into), [temporary](std::shared_ptr<RemoteSession> session) { return awaitedResult(session->remove(temporary, false)); });
    (void)co_await std::move(removing);
}

} // namespace

void forgetFailedUpload(const RemoteError &error, const TransferOptions &options, TransferLedger &ledger, const QString &key, QUrl into,
                        QString temporary)
{
    // Only this paste's temporary file goes, never the final name: what stands there may be a
    // good file the person meant to keep.
    if (options.cancel.isCancelled() || error.kind() == RemoteError::Kind::cancelled) {
        QCoro::Task<> cleaning = removeThroughRegistry(std::move(into), std::move(temporary));
        return;
    }
    ledger.noteUploadTemporary(key, {std::move(into), std::move(temporary)});
}

} // namespace remote_steps

QCoro::Task<> RemoteOperations::removeUploadTemporaries(std::shared_ptr<TransferLedger> ledger)
{
    // One after the other: each may have to reopen the server's connection first.
    const QList<TransferLedger::UploadTemporary> left = ledger->takeUploadTemporaries();
    for (const TransferLedger::UploadTemporary &temporary : left) {
        QCoro::Task<> removing = remote_steps::removeThroughRegistry(temporary.folder, temporary.path);
        co_await std::move(removing);
    }
}

namespace remote_steps {

QCoro::Task<Outcome> uploadLocalFile(QString localPath, QString remotePath, QUrl into, std::shared_ptr<RemoteSession> session,
                                     std::shared_ptr<TransferLedger> ledger, TransferOptions options, QString token, bool mayReplace)
{
    // Uploaded by an earlier attempt of the same paste, even if the file changed since.
    const QString key = QStringLiteral("upload:") + remotePath;
    if (ledger->isFinished(key))
        co_return Outcome();
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    const bool begunBefore = !ledger->beginUpload(key);
    QFuture<std::expected<LocalFileFacts, RemoteError>> reading = onPool([localPath] { return localFileFacts(localPath); });
    const std::expected<LocalFileFacts, RemoteError> facts = co_await reading;
    if (!facts)
        co_return std::unexpected(facts.error());

    // The temporary file of this paste is where an earlier attempt stopped; the final name
    // tells nothing about it, and a first attempt has nothing to continue.
    token = uploadTokenOr(token);
    const QString temporary = uploadTemporaryPath(remotePath, token);
    qint64 offset = 0;
    if (begunBefore && session->supportsResume()) {
        QCoro::Task<std::expected<std::optional<qint64>, RemoteError>> sizing = awaitedResult(session->size(temporary));
        const std::expected<std::optional<qint64>, RemoteError> sized = co_await std::move(sizing);
        if (sized && *sized && **sized > 0 && **sized < facts->size)
            offset = **sized;
    }

    UploadPlacement placement;
    placement.mayReplace = mayReplace;
    placement.token = token;
    placement.offset = offset;
    placement.keepsCutUpload = true;
    placement.modificationDate = facts->modified;
    placement.options = options;
    placement.options.throttled = true;
    const QUrl file = QUrl::fromLocalFile(localPath);
    QCoro::Task<Outcome> sending = uploadViaTemporaryName(session, file, remotePath, placement);
    Outcome sent = co_await std::move(sending);
    // A server that refuses to continue for good may still take the whole file.
    if (!sent && offset > 0 && RemoteOperations::isPermanentRefusal(sent.error())) {
        placement.offset = 0;
        QCoro::Task<Outcome> again = uploadViaTemporaryName(session, file, remotePath, placement);
        sent = co_await std::move(again);
    }
    if (!sent) {
        forgetFailedUpload(sent.error(), options, *ledger, key, std::move(into), temporary);
        co_return sent; // the key stays begun: the next attempt continues the temporary file
    }
    ledger->markFinished(key);
    co_return Outcome();
}

} // namespace remote_steps

namespace {

using namespace remote_steps;

// How many files of a folder are on their way at once: the session overlaps their opens,
// writes, closes, dates and renames, so that it never waits on one file's round trips alone.
constexpr std::size_t kFilesInFlight = std::size_t(RemoteOperations::kFilesInFlight);

// A file met by a folder's walk: uploadTree() for a file.
QCoro::Task<Outcome> uploadFileOfTree(QString localPath, QUrl into, std::shared_ptr<RemoteSession> session, std::shared_ptr<TransferLedger> ledger,
                                      TransferOptions options, QString name, QString token, bool mayReplace)
{
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    if (Outcome safe = checkChildName(name); !safe)
        co_return safe;
    const QString remotePath = platform::appendingPathComponent(serverPath(into), name);
    QCoro::Task<Outcome> sending = uploadLocalFile(localPath, remotePath, into, session, ledger, options, token, mayReplace);
    co_return co_await std::move(sending);
}

// `isFolder`: what the parent's listing said, or none for the item the walk starts with.
QCoro::Task<Outcome> uploadTree(QString localPath, QUrl into, std::shared_ptr<RemoteSession> session, std::shared_ptr<TransferLedger> ledger,
                                TransferOptions options, QString name, QString token, bool mayReplace, int depth,
                                std::optional<bool> isFolder)
{
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    if (Outcome safe = checkChildName(name); !safe)
        co_return safe;
    if (!isFolder) {
        QFuture<bool> asking = onPool([localPath] { return isLocalFolder(localPath); });
        isFolder = co_await asking;
    }
    const QString remotePath = platform::appendingPathComponent(serverPath(into), name);
    if (!*isFolder) {
        QCoro::Task<Outcome> sending = uploadLocalFile(localPath, remotePath, into, session, ledger, options, token, mayReplace);
        co_return co_await std::move(sending);
    }
    if (depth >= RemoteOperations::kMaxFolderDepth)
        co_return std::unexpected(RemoteError::tooDeep());
    // A folder already there is merged into; one that could not be made fails its entries.
    // A folder made just now holds nothing to replace: its files are not looked for first.
    QCoro::Task<Outcome> making = awaitedResult(session->makeFolder(remotePath));
    if (const Outcome made = co_await std::move(making); made)
        mayReplace = false;
    // A folder that cannot be read is a failure: copying it empty would tell a move that the
    // original may go.
    QFuture<std::expected<QList<LocalEntry>, RemoteError>> listing = onPool([localPath] { return listLocalFolder(localPath); });
    const std::expected<QList<LocalEntry>, RemoteError> entries = co_await listing;
    if (!entries)
        co_return std::unexpected(entries.error());
    QUrl folder = into;
    folder.setPath(remotePath, QUrl::DecodedMode);
    // A few files at a time, in listing order; a folder waits until the files before it ended.
    // The first failure starts nothing more: the files already on their way end first, and
    // what they copied stays, as one file at a time would leave it.
    FilesInFlight inFlight;
    for (const LocalEntry &entry : *entries) {
        const QString childPath = platform::appendingPathComponent(localPath, entry.name);
        if (entry.isFolder || inFlight.size() >= kFilesInFlight) {
            QCoro::Task<Outcome> ending = entry.isFolder ? endInOrder(inFlight) : endOldest(inFlight);
            if (Outcome ended = co_await std::move(ending); !ended) {
                QCoro::Task<Outcome> rest = endInOrder(inFlight);
                (void)co_await std::move(rest);
                co_return ended;
            }
        }
        if (entry.isFolder) {
            QCoro::Task<Outcome> child = uploadTree(childPath, folder, session, ledger, options, entry.name, token, mayReplace, depth + 1, true);
            if (Outcome sent = co_await std::move(child); !sent)
                co_return sent;
            continue;
        }
        inFlight.push_back(uploadFileOfTree(childPath, folder, session, ledger, options, entry.name, token, mayReplace));
    }
    QCoro::Task<Outcome> ending = endInOrder(inFlight);
    co_return co_await std::move(ending);
}

} // namespace

QCoro::Task<std::expected<void, RemoteError>> RemoteOperations::uploadItem(QUrl local, QUrl into, std::shared_ptr<RemoteSession> session,
                                                                           std::optional<QString> name, std::shared_ptr<TransferLedger> ledger,
                                                                           TransferOptions options, QString token, bool mayReplace)
{
    if (!session)
        co_return std::unexpected(RemoteError::notConnected());
    const QString path = local.isLocalFile() ? QDir::cleanPath(local.toLocalFile()) : QString();
    if (!QDir::isAbsolutePath(path))
        co_return std::unexpected(RemoteError::invalidURL());
    const QString ownName = name ? *name : platform::lastPathComponent(path);
    QCoro::Task<Outcome> walking = uploadTree(path, std::move(into), std::move(session), std::move(ledger), std::move(options), ownName,
                                              uploadTokenOr(token), mayReplace, 0, std::nullopt);
    co_return co_await std::move(walking);
}

} // namespace wf

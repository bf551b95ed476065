// Copying an item, a file or a whole tree, in every direction a server takes part in: up,
// down, and from one server folder to another through a temporary copy on this computer.

#include "operations/RemoteOperations.h"

#include "operations/RemoteOperationsSteps.h"
#include "operations/TransferLedger.h"
#include "platform/Paths.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/RemoteUpload.h"

#include <QtCore/QDir>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

using namespace remote_steps;

struct Sessions {
    std::shared_ptr<RemoteSession> source;
    std::shared_ptr<RemoteSession> destination;
};

QString ownName(const QUrl &source, const std::optional<QString> &name)
{
    return name ? *name : source.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyDecoded);
}

QUrl withPath(QUrl url, const QString &path)
{
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// A path of this computer named in full: a relative or empty path would put the files wherever the
// process happens to be.
std::optional<QString> absoluteLocalPath(const QUrl &into)
{
    const QString folder = into.isLocalFile() ? QDir::cleanPath(into.toLocalFile()) : QString();
    return QDir::isAbsolutePath(folder) ? std::optional(folder) : std::nullopt;
}

// One file from one server to another. Nothing of it is resumed: the temporary copy is whole
// or gone.
QCoro::Task<Outcome> copyBetweenServers(QUrl source, QUrl into, QString name, Sessions sessions, std::shared_ptr<TransferLedger> ledger,
                                        TransferOptions options, QString token, bool mayReplace)
{
    // Copied by an earlier attempt of this paste; a move must know what it copied, so the
    // ledger keeps it.
    const QString key = TransferLedger::downloadKey(source);
    if (ledger->isFinished(key))
        co_return Outcome();
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    const QString path = serverPath(source);
    const QString destinationPath = platform::appendingPathComponent(serverPath(into), name);

    // What the source shows as its copy begins is what a move compares before it deletes.
    QCoro::Task<std::expected<std::optional<qint64>, RemoteError>> sizing = awaitedResult(sessions.source->size(path));
    const std::expected<std::optional<qint64>, RemoteError> sized = co_await std::move(sizing);
    const std::optional<qint64> size = sized ? *sized : std::nullopt;
    QCoro::Task<std::optional<QDateTime>> dating = answerOf(sessions.source->modificationDate(path), std::optional<QDateTime>());
    const std::optional<QDateTime> date = co_await std::move(dating);

    TransferOptions fetching = options;
    fetching.throttled = true;
    QCoro::Task<std::expected<QUrl, RemoteError>> downloading = awaitedResult(sessions.source->download(path, fetching));
    const std::expected<QUrl, RemoteError> copy = co_await std::move(downloading);
    if (!copy)
        co_return std::unexpected(copy.error());

    // The bytes were counted once, as they came down.
    UploadPlacement placement;
    placement.mayReplace = mayReplace;
    placement.token = uploadTokenOr(token);
    placement.modificationDate = date;
    placement.options.cancel = options.cancel;
    placement.options.throttled = true;
    QCoro::Task<Outcome> sending = uploadViaTemporaryName(sessions.destination, *copy, destinationPath, placement);
    const Outcome sent = co_await std::move(sending);
    QFuture<void> removing = onPool([copy = *copy] { RemoteEditService::removeTemporaryCopy(copy); });
    co_await removing;
    if (!sent) {
        forgetFailedUpload(sent.error(), options, *ledger, key, into, uploadTemporaryPath(destinationPath, placement.token));
        co_return sent;
    }
    ledger->markFinished(key, size, date);
    co_return Outcome();
}

// `isFolder`: what the parent's listing said, or none for the item the walk starts with.
QCoro::Task<Outcome> serverTree(QUrl source, QUrl into, Sessions sessions, std::shared_ptr<TransferLedger> ledger, TransferOptions options,
                                QString name, QString token, bool mayReplace, int depth, std::optional<bool> isFolder)
{
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    // A name from one server builds a path on the other: it must name one child, no more.
    if (Outcome safe = checkChildName(name); !safe)
        co_return safe;
    const QString path = serverPath(source);
    if (!isFolder) {
        QCoro::Task<bool> asking = answerOf(sessions.source->isFolder(path), false);
        isFolder = co_await std::move(asking);
    }
    if (!*isFolder) {
        QCoro::Task<Outcome> copying = copyBetweenServers(source, into, name, sessions, ledger, options, token, mayReplace);
        co_return co_await std::move(copying);
    }
    if (depth >= RemoteOperations::kMaxFolderDepth)
        co_return std::unexpected(RemoteError::tooDeep());
    const QString target = platform::appendingPathComponent(serverPath(into), name);
    // A folder already there is merged into; one that could not be made fails its entries.
    QCoro::Task<Outcome> making = awaitedResult(sessions.destination->makeFolder(target));
    (void)co_await std::move(making);
    QCoro::Task<std::expected<QList<FileItem>, RemoteError>> listing = awaitedResult(sessions.source->list(path));
    const std::expected<QList<FileItem>, RemoteError> entries = co_await std::move(listing);
    if (!entries)
        co_return std::unexpected(entries.error());
    const QUrl folder = withPath(into, target);
    for (const FileItem &entry : *entries) {
        QCoro::Task<Outcome> child =
            serverTree(entry.url, folder, sessions, ledger, options, entry.name, token, mayReplace, depth + 1, entry.isDirectory);
        if (Outcome copied = co_await std::move(child); !copied)
            co_return copied;
    }
    co_return Outcome();
}

std::expected<Sessions, RemoteError> sessionsFor(const QUrl &source, const QUrl &into, bool sourceIsRemote, bool destinationIsRemote)
{
    if (!sourceIsRemote && !destinationIsRemote)
        return std::unexpected(RemoteError::invalidURL()); // no server takes part: not ours to copy
    const RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    Sessions sessions;
    if (sourceIsRemote && !(sessions.source = registry.session(source)))
        return std::unexpected(RemoteError::notConnected());
    if (destinationIsRemote && !(sessions.destination = registry.session(into)))
        return std::unexpected(RemoteError::notConnected());
    return sessions;
}

// The file alone, without asking whether it is a folder.
QCoro::Task<Outcome> transferOneFile(QUrl source, QUrl into, Sessions sessions, std::shared_ptr<TransferLedger> ledger, TransferOptions options,
                                     QString name, QString token, bool mayReplace)
{
    if (options.cancel.isCancelled())
        co_return std::unexpected(RemoteError::cancelled());
    if (Outcome safe = checkChildName(name); !safe)
        co_return safe;
    if (!sessions.destination) {
        const std::optional<QString> folder = absoluteLocalPath(into);
        if (!folder)
            co_return std::unexpected(RemoteError::invalidURL());
        QCoro::Task<Outcome> fetching =
            RemoteOperations::downloadFile(std::move(source), sessions.source, QUrl::fromLocalFile(platform::appendingPathComponent(*folder, name)),
                                           std::move(ledger), std::move(options), mayReplace);
        co_return co_await std::move(fetching);
    }
    if (!sessions.source) {
        const std::optional<QString> file = absoluteLocalPath(source);
        if (!file)
            co_return std::unexpected(RemoteError::invalidURL());
        const QString remotePath = platform::appendingPathComponent(serverPath(into), name);
        QCoro::Task<Outcome> sending = uploadLocalFile(*file, remotePath, std::move(into), sessions.destination, std::move(ledger),
                                                       std::move(options), std::move(token), mayReplace);
        co_return co_await std::move(sending);
    }
    QCoro::Task<Outcome> copying =
        copyBetweenServers(std::move(source), std::move(into), name, sessions, std::move(ledger), std::move(options), std::move(token), mayReplace);
    co_return co_await std::move(copying);
}

QCoro::Task<Outcome> transferEither(bool wholeItem, QUrl source, QUrl into, bool sourceIsRemote, bool destinationIsRemote,
                              std::shared_ptr<TransferLedger> ledger, TransferOptions options, std::optional<QString> name, QString token,
                              bool mayReplace)
{
    const std::expected<Sessions, RemoteError> sessions = sessionsFor(source, into, sourceIsRemote, destinationIsRemote);
    if (!sessions)
        co_return std::unexpected(sessions.error());
    token = uploadTokenOr(token);
    const QString top = ownName(source, name);
    if (!wholeItem) {
        QCoro::Task<Outcome> copying = transferOneFile(std::move(source), std::move(into), *sessions, std::move(ledger), std::move(options), top,
                                                       std::move(token), mayReplace);
        co_return co_await std::move(copying);
    }
    if (!destinationIsRemote) {
        QCoro::Task<Outcome> fetching = RemoteOperations::downloadItem(std::move(source), std::move(into), sessions->source, std::move(ledger),
                                                                       std::move(options), std::move(name), mayReplace);
        co_return co_await std::move(fetching);
    }
    if (!sourceIsRemote) {
        QCoro::Task<Outcome> sending = RemoteOperations::uploadItem(std::move(source), std::move(into), sessions->destination, std::move(name),
                                                                    std::move(ledger), std::move(options), std::move(token), mayReplace);
        co_return co_await std::move(sending);
    }
    QCoro::Task<Outcome> walking =
        serverTree(std::move(source), std::move(into), *sessions, std::move(ledger), std::move(options), top, std::move(token), mayReplace, 0, std::nullopt);
    co_return co_await std::move(walking);
}

} // namespace

QCoro::Task<std::expected<void, RemoteError>> RemoteOperations::transferItem(QUrl source, QUrl into, bool sourceIsRemote,
                                                                             bool destinationIsRemote, std::shared_ptr<TransferLedger> ledger,
                                                                             TransferOptions options, std::optional<QString> name,
                                                                             QString token, bool mayReplace)
{
    return transferEither(true, std::move(source), std::move(into), sourceIsRemote, destinationIsRemote, std::move(ledger), std::move(options),
                    std::move(name), std::move(token), mayReplace);
}

QCoro::Task<std::expected<void, RemoteError>> RemoteOperations::transferFile(QUrl source, QUrl into, bool sourceIsRemote,
                                                                             bool destinationIsRemote, std::shared_ptr<TransferLedger> ledger,
                                                                             TransferOptions options, std::optional<QString> name,
                                                                             QString token, bool mayReplace)
{
    return transferEither(false, std::move(source), std::move(into), sourceIsRemote, destinationIsRemote, std::move(ledger), std::move(options),
                    std::move(name), std::move(token), mayReplace);
}

} // namespace wf

// Several items of one server transfer at once, one lane per session; the retry rounds an
// upload's failed items get; the pane refresh every transfer shares; the progress closure.

#include "operations/RemoteOperations.h"

#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "operations/RemoteOperationsSteps.h"
#include "platform/TimeSource.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include <QCoro/QCoroFuture>

#include <chrono>

namespace wf {

namespace {

using namespace remote_steps;
using namespace std::chrono_literals;
using Status = FileTransferItemStatus;

std::optional<std::chrono::nanoseconds> &lastPaneRefresh()
{
    static std::optional<std::chrono::nanoseconds> last; // none: never, as good as long ago
    return last;
}

bool isCancelled(const RemoteOperations::LaneInputs &inputs)
{
    return transferCancelled(inputs.operation, inputs.options.cancel);
}

QCoro::Task<> waitUnlessCancelled(std::chrono::nanoseconds duration, RemoteOperations::LaneInputs inputs)
{
    return remote_steps::waitUnlessCancelled(duration, inputs.operation, inputs.options.cancel);
}

QString nameOf(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyDecoded);
}

std::optional<QString> renamed(const RemoteOperations::LaneInputs &inputs, const QString &name)
{
    const auto hit = inputs.rename.constFind(name);
    return hit == inputs.rename.cend() ? std::nullopt : std::optional(*hit);
}

bool givesUp(const RemoteError &error, int attempt, const RemoteOperations::LaneInputs &inputs)
{
    return isCancelled(inputs) || error.kind() == RemoteError::Kind::cancelled || RemoteOperations::isPermanentRefusal(error)
        || attempt >= kRetries;
}

// A new connection for the lane, in place of `current`, which is closed; `current` itself when
// none opens. Mounted kinds of server have no session of the app to open.
QCoro::Task<SessionBox> replacement(std::shared_ptr<RemoteSession> current, RemoteOperations::LaneInputs inputs)
{
    const RemoteScheme scheme = inputs.connection.scheme;
    if (scheme == RemoteScheme::smb || scheme == RemoteScheme::webdav || scheme == RemoteScheme::davs)
        co_return SessionBox{current};
    QCoro::Task<SessionResult> opening = RemoteSessionRegistry::shared().open(inputs.connection, inputs.password);
    const SessionResult opened = co_await std::move(opening);
    if (!opened || !opened->session)
        co_return SessionBox{current};
    (void)current->close();
    co_return SessionBox{opened->session};
}

QCoro::Task<qint64> sizeOf(std::shared_ptr<RemoteSession> session, QString path)
{
    QCoro::Task<std::expected<std::optional<qint64>, RemoteError>> sizing = awaitedResult(session->size(path));
    const std::expected<std::optional<qint64>, RemoteError> size = co_await std::move(sizing);
    co_return size && *size ? std::max<qint64>(**size, 0) : 0;
}

QCoro::Task<qint64> localTotal(QUrl url)
{
    QFuture<qint64> measuring = onPool([url] { return FileTransferService::totalBytes(url); });
    const qint64 total = co_await measuring;
    co_return total;
}

void complete(const RemoteOperations::LaneInputs &inputs, int index, qint64 total)
{
    FileTransferService::shared().updateItem(inputs.operation, index, Status::completed, total > 0 ? std::optional(total) : std::nullopt);
    RemoteOperations::refreshPaneThrottled(inputs.pane);
}

void fail(const RemoteOperations::LaneInputs &inputs, int index, const RemoteError &error)
{
    FileTransferService::shared().updateItem(inputs.operation, index, Status::failed, std::nullopt, RemoteFailure::oneLine(error));
}

// An item failed: its partial files (of `downloaded`, when it is a download) go with it.
QCoro::Task<> failItem(RemoteOperations::LaneInputs inputs, int index, QUrl downloaded, RemoteError error)
{
    fail(inputs, index, error);
    if (downloaded.isEmpty())
        co_return;
    QCoro::Task<> discarding = RemoteOperations::discardPartials(inputs.ledger, downloaded);
    co_await std::move(discarding);
}

using Attempt = std::function<QCoro::Task<std::expected<qint64, RemoteError>>(std::shared_ptr<RemoteSession>)>;

// One item of a lane, tried until it works or the lane gives up on it, waiting `step`, twice
// `step`, then three times `step` between tries, each over a fresh session when one opens.
// Answers the session the lane goes on with. `attempt` answers the item's byte count. The
// partial files of a download (`downloaded`, the server item; empty for an upload) are kept
// from one try to the next and go as soon as the item has failed.
QCoro::Task<SessionBox> laneItem(std::shared_ptr<RemoteSession> session, RemoteOperations::LaneInputs inputs, int index,
                                 std::chrono::nanoseconds step, QUrl downloaded, Attempt attempt)
{
    std::optional<RemoteError> firstError;
    std::optional<RemoteError> previousError;
    for (int tries = 0;; ++tries) {
        QCoro::Task<std::expected<qint64, RemoteError>> trying = attempt(session);
        const std::expected<qint64, RemoteError> tried = co_await std::move(trying);
        if (tried) {
            complete(inputs, index, *tried);
            co_return SessionBox{session};
        }
        if (!firstError)
            firstError = tried.error();
        const bool stalledTwice = stalledAgain(tried.error(), previousError);
        previousError = tried.error();
        if (givesUp(tried.error(), tries, inputs) || stalledTwice) {
            QCoro::Task<> failed = failItem(inputs, index, downloaded, RemoteOperations::reasonAfterTries(tried.error(), firstError));
            co_await std::move(failed);
            co_return SessionBox{session};
        }
        QCoro::Task<> waiting = waitUnlessCancelled(step * (tries + 1), inputs);
        co_await std::move(waiting);
        if (isCancelled(inputs)) {
            QCoro::Task<> failed = failItem(inputs, index, downloaded, RemoteError::cancelled());
            co_await std::move(failed);
            co_return SessionBox{session};
        }
        QCoro::Task<SessionBox> replacing = replacement(session, inputs);
        session = (co_await std::move(replacing)).session;
    }
}

// A download asks the size again before every try: the file may have changed between tries.
QCoro::Task<std::expected<qint64, RemoteError>> downloadAttempt(std::shared_ptr<RemoteSession> session, RemoteOperations::LaneItem item,
                                                                RemoteOperations::LaneInputs inputs)
{
    QCoro::Task<qint64> sizing = sizeOf(session, serverPath(item.url));
    const qint64 size = co_await std::move(sizing);
    FileTransferService::shared().setItemTotalBytes(inputs.operation, item.index, size);
    const QString name = nameOf(item.url);
    QCoro::Task<Outcome> fetching = RemoteOperations::downloadItem(item.url, inputs.destination, session, inputs.ledger, inputs.options,
                                                                   renamed(inputs, name), inputs.replace.contains(name));
    const Outcome fetched = co_await std::move(fetching);
    if (!fetched)
        co_return std::unexpected(fetched.error());
    co_return size;
}

QCoro::Task<std::expected<qint64, RemoteError>> uploadAttempt(std::shared_ptr<RemoteSession> session, RemoteOperations::LaneItem item,
                                                              RemoteOperations::LaneInputs inputs, qint64 total)
{
    const QString name = nameOf(item.url);
    QCoro::Task<Outcome> sending = RemoteOperations::uploadItem(item.url, inputs.destination, session, renamed(inputs, name), inputs.ledger,
                                                                inputs.options, inputs.token, inputs.replace.contains(name));
    const Outcome sent = co_await std::move(sending);
    if (!sent)
        co_return std::unexpected(sent.error());
    co_return total;
}

using Lane = QCoro::Task<> (*)(std::shared_ptr<RemoteSession>, QList<RemoteOperations::LaneItem>, RemoteOperations::LaneInputs);

QCoro::Task<> runLanes(Lane lane, QList<std::shared_ptr<RemoteSession>> sessions, QList<QList<RemoteOperations::LaneItem>> batches,
                       RemoteOperations::LaneInputs inputs)
{
    // All started before any is awaited: their network work overlaps on the sessions' threads.
    std::vector<QCoro::Task<>> lanes;
    for (qsizetype i = 0; i < std::min(sessions.size(), batches.size()); ++i)
        lanes.push_back(lane(sessions.at(i), batches.at(i), inputs));
    for (QCoro::Task<> &running : lanes)
        co_await std::move(running);
}

} // namespace

QCoro::Task<> RemoteOperations::runDownloadLanes(QList<std::shared_ptr<RemoteSession>> sessions, QList<QList<LaneItem>> batches, LaneInputs inputs)
{
    return runLanes(&RemoteOperations::downloadLane, std::move(sessions), std::move(batches), std::move(inputs));
}

QCoro::Task<> RemoteOperations::runUploadLanes(QList<std::shared_ptr<RemoteSession>> sessions, QList<QList<LaneItem>> batches, LaneInputs inputs)
{
    return runLanes(&RemoteOperations::uploadLane, std::move(sessions), std::move(batches), std::move(inputs));
}

QCoro::Task<> RemoteOperations::downloadLane(std::shared_ptr<RemoteSession> session, QList<LaneItem> items, LaneInputs inputs)
{
    for (const LaneItem &item : std::as_const(items)) {
        if (isCancelled(inputs))
            break; // the items not reached keep their status
        FileTransferService::shared().updateItem(inputs.operation, item.index, Status::copying);
        QCoro::Task<SessionBox> trying = laneItem(session, inputs, item.index, 400ms, item.url, [item, inputs](std::shared_ptr<RemoteSession> current) {
            return downloadAttempt(std::move(current), item, inputs);
        });
        session = (co_await std::move(trying)).session;
    }
    (void)session->close();
}

QCoro::Task<> RemoteOperations::uploadLane(std::shared_ptr<RemoteSession> session, QList<LaneItem> items, LaneInputs inputs)
{
    for (const LaneItem &item : std::as_const(items)) {
        if (isCancelled(inputs))
            break;
        if (inputs.skip.contains(nameOf(item.url))) {
            FileTransferService::shared().updateItem(inputs.operation, item.index, Status::skipped);
            continue;
        }
        QCoro::Task<qint64> measuring = localTotal(item.url);
        const qint64 total = co_await std::move(measuring);
        FileTransferService::shared().setItemTotalBytes(inputs.operation, item.index, total);
        FileTransferService::shared().updateItem(inputs.operation, item.index, Status::copying);
        QCoro::Task<SessionBox> trying = laneItem(session, inputs, item.index, 1s, QUrl(), [item, inputs, total](std::shared_ptr<RemoteSession> current) {
            return uploadAttempt(std::move(current), item, inputs, total);
        });
        session = (co_await std::move(trying)).session;
    }
    (void)session->close();
}

QCoro::Task<> RemoteOperations::retryFailedItems(QList<QUrl> sources, LaneInputs inputs)
{
    QList<int> failed = FileTransferService::shared().failedItemIndices(inputs.operation);
    if (failed.isEmpty() || isCancelled(inputs))
        co_return;
    QCoro::Task<> pause = waitUnlessCancelled(2s, inputs);
    co_await std::move(pause);
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    for (int round = 0;;) {
        for (const int index : std::as_const(failed)) {
            if (isCancelled(inputs))
                co_return; // the items not reached stay failed
            if (index < 0 || index >= sources.size())
                continue;
            const QUrl source = sources.at(index);
            const QString name = nameOf(source);
            FileTransferService::shared().updateItem(inputs.operation, index, Status::copying);
            for (int attempt = 0;; ++attempt) {
                const std::shared_ptr<RemoteSession> used = registry.session(inputs.destination);
                QCoro::Task<Outcome> sending = transferItem(source, inputs.destination, false, true, inputs.ledger, inputs.options,
                                                            renamed(inputs, name), inputs.token, inputs.replace.contains(name));
                const Outcome sent = co_await std::move(sending);
                if (sent) {
                    QCoro::Task<qint64> measuring = localTotal(source);
                    complete(inputs, index, co_await std::move(measuring));
                    break;
                }
                if (givesUp(sent.error(), attempt, inputs)) {
                    fail(inputs, index, sent.error());
                    break;
                }
                QCoro::Task<> waiting = waitUnlessCancelled(1s * (attempt + 1), inputs);
                co_await std::move(waiting);
                if (isCancelled(inputs)) {
                    fail(inputs, index, RemoteError::cancelled());
                    break;
                }
                // Only a connection that is gone is reopened, and only while nobody replaced it
                // already: every pane and transfer of the server shares it.
                if (isDroppedConnection(sent.error()) && !isCancelled(inputs) && registry.session(inputs.destination) == used) {
                    QFuture<RemoteSessionRegistry::Reconnected> reconnecting = registry.reconnect(inputs.destination);
                    co_await QFuture<void>(reconnecting);
                }
            }
        }
        failed = FileTransferService::shared().failedItemIndices(inputs.operation);
        if (failed.isEmpty() || ++round == 2 || isCancelled(inputs))
            co_return;
        QCoro::Task<> between = waitUnlessCancelled(4s, inputs);
        co_await std::move(between);
    }
}

void RemoteOperations::refreshPaneThrottled(BrowserState *pane)
{
    const std::chrono::nanoseconds now = FileTransferService::shared().timeSource()->now();
    std::optional<std::chrono::nanoseconds> &last = lastPaneRefresh();
    if (last && now - *last <= 1500ms)
        return;
    last = now;
    if (pane)
        pane->reload();
}

void RemoteOperations::resetPaneRefreshForTesting()
{
    lastPaneRefresh().reset();
}

std::function<void(qint64)> RemoteOperations::progressFor(const QUuid &operation)
{
    std::shared_ptr<TransferTally> tally = FileTransferService::shared().tally(operation);
    return [tally = std::move(tally)](qint64 bytes) { tally->addWritten(bytes); };
}

} // namespace wf

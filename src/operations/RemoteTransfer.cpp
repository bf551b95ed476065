// Copies and moves in which a server or phone takes part: the queue's operation that shows them,
// the run behind it (the collision plan, lanes or one item after another, retries and the end),
// and a move's removal of the originals that were copied.

#include "operations/RemoteOperations.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "model/locations/RemoteUrl.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TransferLedger.h"
#include "operations/RemoteOperationsSteps.h"
#include "remote/RemoteFailure.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteSessionRegistry.h"
#include "platform/SafeNames.h"
#include "platform/Beep.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <chrono>

namespace wf {

namespace {

using namespace remote_steps;
using namespace std::chrono_literals;
using Status = FileTransferItemStatus;

RemoteOperations::CompletionScript &completionScript()
{
    static RemoteOperations::CompletionScript script;
    return script;
}

QString nameOf(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyDecoded);
}

QString pathOf(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QUrl folderOf(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

QUrl childOf(const QUrl &folder, const QString &name)
{
    QUrl child = folder;
    QString path = folder.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    child.setPath(path + name, QUrl::DecodedMode);
    return child;
}

FileTransferOperation operationFor(const QList<QUrl> &sources, const QUrl &destination)
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = FileTransferKind::copy; // a move too: its originals go afterwards
    operation.sourceLabelURL = sources.isEmpty() ? destination : folderOf(sources.first());
    operation.destinationFolder = destination;
    for (const QUrl &source : sources) {
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = source;
        item.destination = childOf(destination, nameOf(source));
        operation.items.append(item);
    }
    return operation;
}

std::optional<QString> renamed(const QHash<QString, QString> &rename, const QString &name)
{
    const auto hit = rename.constFind(name);
    return hit == rename.cend() ? std::nullopt : std::optional(*hit);
}

// Marks the items a server-to-server paste must leave out: a folder the destination lies in (or
// is) fails, and an item already in the destination folder is left where it is unless the plan
// gave it a keep-both name. Only sources on the destination's own server are compared.
void checkWithinOneServer(const QList<QUrl> &sources, const QUrl &destination, const QUuid &operation,
                          const QHash<QString, QString> &rename, QSet<QString> &skip)
{
    const std::optional<QString> destinationKey = remoteServerKey(destination);
    const QString destinationPath = pathOf(destination);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QUrl &source = sources.at(i);
        if (remoteServerKey(source) != destinationKey)
            continue;
        const QString name = nameOf(source);
        const QString sourcePath = pathOf(source);
        const bool inside = destinationPath == sourcePath
            || destinationPath.startsWith(sourcePath == u'/' ? sourcePath : sourcePath + u'/');
        if (inside) {
            skip.insert(name);
            FileTransferService::shared().updateItem(
                operation, int(i), Status::failed, std::nullopt,
                QCoreApplication::translate("RemoteOperations", "A folder can’t be copied into itself.",
                                            "Transfer error: destination is inside the source folder"));
        } else if (pathOf(folderOf(source)) == destinationPath && !rename.contains(name)) {
            skip.insert(name);
        }
    }
}

// Reconnects the registered session of `side` before a retry, only when the connection dropped,
// the run goes on, and nobody replaced the session that failed: every pane of the server shares it.
QCoro::Task<> reconnectIfDropped(QUrl side, std::shared_ptr<RemoteSession> used, RemoteError error, QUuid operation,
                                 platform::CancelToken cancel)
{
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    if (!isDroppedConnection(error) || transferCancelled(operation, cancel) || registry.session(side) != used)
        co_return;
    QFuture<RemoteSessionRegistry::Reconnected> reconnecting = registry.reconnect(side);
    co_await QFuture<void>(reconnecting);
}

struct Run {
    QList<QUrl> sources;
    QUrl destination;
    QPointer<BrowserState> pane;
    QUuid operation;
    bool destinationIsRemote = false;
    RemotePastePlan plan;
    TransferOptions options;
    QSet<QString> skip;
    QHash<QString, QString> rename;
};

// One item after another over the registered sessions, each tried up to four times.
QCoro::Task<> copyOneByOne(Run run)
{
    FileTransferService &service = FileTransferService::shared();
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    const QString token = run.plan.uploadToken();
    for (qsizetype at = 0; at < run.sources.size(); ++at) {
        const int i = int(at);
        if (transferCancelled(run.operation, run.options.cancel))
            break; // the items not reached stay queued
        const QUrl source = run.sources.at(i);
        const bool sourceIsRemote = isInAppRemote(source);
        const QString name = nameOf(source);
        if ((!run.destinationIsRemote && !sourceIsRemote) || run.skip.contains(name)) {
            service.updateItem(run.operation, i, Status::skipped);
            continue;
        }
        QCoro::Task<qint64> sizing = RemoteOperations::itemSize(source, sourceIsRemote);
        const qint64 size = co_await std::move(sizing);
        service.setItemTotalBytes(run.operation, i, size);
        service.updateItem(run.operation, i, Status::copying);
        const std::optional<QString> given = renamed(run.rename, name);
        std::optional<RemoteError> firstError;
        std::optional<RemoteError> previousError;
        for (int attempt = 0;; ++attempt) {
            service.setAttempt(run.operation, attempt, kRetries + 1);
            const std::shared_ptr<RemoteSession> usedSource = sourceIsRemote ? registry.session(source) : nullptr;
            const std::shared_ptr<RemoteSession> usedDestination = run.destinationIsRemote ? registry.session(run.destination) : nullptr;
            QCoro::Task<Outcome> copying = RemoteOperations::transferItem(source, run.destination, sourceIsRemote, run.destinationIsRemote,
                                                                          run.plan->ledger, run.options, given, token,
                                                                          run.plan.mayReplace(name));
            const Outcome copied = co_await std::move(copying);
            if (copied) {
                service.updateItem(run.operation, i, Status::completed, size > 0 ? std::optional(size) : std::nullopt);
                RemoteOperations::refreshPaneThrottled(run.pane);
                break;
            }
            const RemoteError &error = copied.error();
            if (!firstError)
                firstError = error;
            const bool stalledTwice = stalledAgain(error, previousError);
            previousError = error;
            std::optional<RemoteError> failed;
            if (RemoteOperations::isPermanentRefusal(error) || error.kind() == RemoteError::Kind::cancelled
                || transferCancelled(run.operation, run.options.cancel) || attempt >= kRetries || stalledTwice) {
                failed = RemoteOperations::reasonAfterTries(error, firstError);
            } else {
                QCoro::Task<> waiting = waitUnlessCancelled(1s * (attempt + 1), run.operation, run.options.cancel);
                co_await std::move(waiting);
                if (transferCancelled(run.operation, run.options.cancel))
                    failed = RemoteError::cancelled();
            }
            if (failed) {
                service.updateItem(run.operation, i, Status::failed, std::nullopt, RemoteFailure::oneLine(*failed));
                // No later try continues what the item left half copied.
                if (sourceIsRemote) {
                    QCoro::Task<> discarding = RemoteOperations::discardPartials(run.plan->ledger, source);
                    co_await std::move(discarding);
                }
                break;
            }
            if (run.destinationIsRemote) {
                QCoro::Task<> reconnecting = reconnectIfDropped(run.destination, usedDestination, error, run.operation, run.options.cancel);
                co_await std::move(reconnecting);
            }
            if (sourceIsRemote) {
                QCoro::Task<> reconnecting = reconnectIfDropped(source, usedSource, error, run.operation, run.options.cancel);
                co_await std::move(reconnecting);
            }
        }
    }
}

// Lanes when the person allows two or more and the server's record is known: answers false when
// the run must go one item after another instead (fewer than two sessions opened, which are
// closed again).
QCoro::Task<bool> copyInLanes(Run run, bool upload, RemoteOperations::LaneInputs inputs)
{
    const int allowed = RemoteOperations::parallelTransfers();
    if (allowed < 2 || run.sources.isEmpty())
        co_return false;
    const std::optional<QString> key = remoteServerKey(upload ? run.destination : run.sources.first());
    if (!key)
        co_return false;
    QCoro::Task<std::optional<RemoteSessionRegistry::Opened>> finding = RemoteSessionRegistry::shared().savedConnection(*key);
    const std::optional<RemoteSessionRegistry::Opened> saved = co_await std::move(finding);
    if (!saved)
        co_return false;
    QCoro::Task<QList<std::shared_ptr<RemoteSession>>> opening =
        RemoteOperations::openExtraSessions(saved->connection, saved->password, int(std::min<qsizetype>(run.sources.size(), allowed)));
    const QList<std::shared_ptr<RemoteSession>> sessions = co_await std::move(opening);
    if (sessions.size() < 2) {
        for (const std::shared_ptr<RemoteSession> &session : sessions) {
            QFuture<void> closing = session->close();
            co_await closing;
        }
        co_return false;
    }
    inputs.connection = saved->connection;
    inputs.password = saved->password;
    QList<QList<RemoteOperations::LaneItem>> batches(sessions.size());
    for (qsizetype i = 0; i < run.sources.size(); ++i) {
        const QUrl &source = run.sources.at(i);
        // A download lane serves one server: an item of this computer among its sources, like
        // one left out by the plan, is skipped.
        if (!upload && (run.skip.contains(nameOf(source)) || !isInAppRemote(source))) {
            FileTransferService::shared().updateItem(run.operation, int(i), Status::skipped);
            continue;
        }
        batches[i % sessions.size()].append({int(i), source});
    }
    QCoro::Task<> lanes = upload ? RemoteOperations::runUploadLanes(sessions, batches, inputs)
                                 : RemoteOperations::runDownloadLanes(sessions, batches, inputs);
    co_await std::move(lanes);
    co_return true;
}

// Whether a server file is still what its copy read: the size and date the server showed when
// the copy began, to the second (listings and date requests differ below that).
bool unchangedSinceCopied(const FileItem &now, const TransferLedger::FinishedStamp &copied)
{
    const auto seconds = [](const std::optional<QDateTime> &date) {
        return date ? std::optional(date->toSecsSinceEpoch()) : std::nullopt;
    };
    return now.size == copied.size && seconds(now.modifiedDate) == seconds(copied.date);
}

// Removes of a moved server item what was copied, as it was copied: a file only when the ledger
// has it finished and it is unchanged since, a folder only when everything in it went. What
// stays is changedDuringCopy, reported once the walk has tried everything else; another failure
// stops the walk.
QCoro::Task<Outcome> removeCopiedTree(FileItem item, std::shared_ptr<RemoteSession> session, std::shared_ptr<TransferLedger> ledger,
                                      int depth)
{
    const QString path = serverPath(item.url);
    if (item.isDirectory && !item.isSymlink) {
        if (depth >= RemoteOperations::kMaxFolderDepth)
            co_return std::unexpected(RemoteError::tooDeep());
        QCoro::Task<std::expected<QList<FileItem>, RemoteError>> reading = awaitedResult(session->list(path));
        const std::expected<QList<FileItem>, RemoteError> children = co_await std::move(reading);
        if (!children)
            co_return std::unexpected(children.error());
        std::optional<RemoteError> kept;
        for (const FileItem &child : *children) {
            if (!platform::isSafeChildName(child.name))
                co_return std::unexpected(RemoteError::unsafeName(child.name));
            QCoro::Task<Outcome> removing = removeCopiedTree(child, session, ledger, depth + 1);
            const Outcome removed = co_await std::move(removing);
            if (!removed && removed.error().kind() != RemoteError::Kind::changedDuringCopy)
                co_return removed;
            if (!removed && !kept)
                kept = removed.error();
        }
        if (kept)
            co_return std::unexpected(*kept); // the folder holds what changed, so it stays
    } else {
        const std::optional<TransferLedger::FinishedStamp> copied = ledger->finishedStamp(TransferLedger::downloadKey(item.url));
        if (!copied || !unchangedSinceCopied(item, *copied))
            co_return std::unexpected(RemoteError::changedDuringCopy(path));
    }
    QCoro::Task<Outcome> deleting = awaitedResult(session->remove(path, item.isDirectory && !item.isSymlink));
    co_return co_await std::move(deleting);
}

// The moved original at `url`, found in its folder's listing first; one no longer there is gone
// already, which counts as removed.
QCoro::Task<Outcome> removeCopiedOriginal(QUrl url, std::shared_ptr<RemoteSession> session, std::shared_ptr<TransferLedger> ledger)
{
    const QString path = pathOf(url);
    QCoro::Task<std::expected<QList<FileItem>, RemoteError>> reading = awaitedResult(session->list(pathOf(folderOf(url))));
    const std::expected<QList<FileItem>, RemoteError> siblings = co_await std::move(reading);
    if (!siblings)
        co_return std::unexpected(siblings.error());
    for (const FileItem &sibling : *siblings) {
        if (pathOf(sibling.url) != path)
            continue;
        QCoro::Task<Outcome> removing = removeCopiedTree(sibling, session, ledger, 0);
        co_return co_await std::move(removing);
    }
    co_return Outcome();
}

} // namespace

QCoro::Task<> RemoteOperations::copyItems(QList<QUrl> sources, QUrl destination, QPointer<BrowserState> pane, QUuid operation,
                                          bool destinationIsRemote, PastePlan plan, platform::CancelToken cancel)
{
    // What the caller's context says (an actor, a grouping) applies to the queue's record at
    // the end, after every wait.
    const ActivityContext context = ActivityContext::current();
    FileTransferService &service = FileTransferService::shared();
    const bool sourcesAllLocal = std::none_of(sources.cbegin(), sources.cend(), isInAppRemote);

    Run run;
    run.sources = sources;
    run.destination = destination;
    run.pane = pane;
    run.operation = operation;
    run.destinationIsRemote = destinationIsRemote;
    run.plan = plan;
    run.options.progress = progressFor(operation);
    run.options.cancel = cancel;

    const auto finish = [&] {
        const ActivityContext::Scope scope(context);
        FileTransferService::shared().setReceipt(std::nullopt, operation);
        if (pane)
            pane->reload();
    };

    if (!plan->decided) {
        QCoro::Task<CollisionPlan> planning = planCollisions(sources, destination, destinationIsRemote);
        const CollisionPlan answered = co_await std::move(planning);
        if (answered.cancelled || answered.failure) {
            // Nothing is copied and the plan stays open: the next use of it asks again.
            for (qsizetype i = 0; i < sources.size(); ++i) {
                if (answered.failure)
                    service.updateItem(operation, int(i), Status::failed, std::nullopt, RemoteFailure::oneLine(*answered.failure));
                else
                    service.updateItem(operation, int(i), Status::skipped);
            }
            finish();
            co_return;
        }
        plan->skip = answered.skip;
        plan->rename = answered.rename;
        plan->replace = answered.replace;
        plan->decided = true;
    }
    run.skip = plan->skip;
    run.rename = plan->rename;
    if (sources.isEmpty()) {
        finish();
        co_return;
    }
    if (destinationIsRemote && !sourcesAllLocal)
        checkWithinOneServer(sources, destination, operation, run.rename, run.skip);

    LaneInputs inputs;
    inputs.operation = operation;
    inputs.destination = destination;
    inputs.ledger = plan->ledger;
    inputs.options = run.options;
    inputs.skip = run.skip;
    inputs.rename = run.rename;
    inputs.replace = plan->replace;
    inputs.token = plan.uploadToken();
    inputs.pane = pane;

    const bool upload = sourcesAllLocal && destinationIsRemote;
    const bool download = !sourcesAllLocal && !destinationIsRemote;
    bool laned = false;
    if (upload || download) {
        QCoro::Task<bool> lanes = copyInLanes(run, upload, inputs);
        laned = co_await std::move(lanes);
    }
    if (!laned) {
        QCoro::Task<> copying = copyOneByOne(run);
        co_await std::move(copying);
    }
    if (upload) {
        QCoro::Task<> rounds = retryFailedItems(sources, inputs);
        co_await std::move(rounds);
    }
    // What no try finished is not left on a server under a temporary name, nor in the cache:
    // a Retry from the island starts its files again.
    if (destinationIsRemote) {
        QCoro::Task<> clearing = removeUploadTemporaries(plan->ledger);
        co_await std::move(clearing);
    }
    if (!sourcesAllLocal) {
        QCoro::Task<> discarding = discardLeftPartials(plan->ledger);
        co_await std::move(discarding);
    }
    finish();
}

QCoro::Task<QList<QUrl>> RemoteOperations::transfer(QList<QUrl> sources, QUrl destination, QPointer<BrowserState> pane, PastePlan plan)
{
    if (isScriptedForTesting() || completionScript()) {
        if (isScriptedForTesting())
            handToScript({QStringLiteral("transfer"), sources, destination, {}, false, pane.data()});
        co_return completionScript() ? completionScript()(sources, destination) : QList<QUrl>();
    }
    const ActivityContext context = ActivityContext::current();
    FileTransferService &service = FileTransferService::shared();
    const bool destinationIsRemote = isInAppRemote(destination);
    const QUuid operation = service.startExternal(operationFor(sources, destination));
    const platform::CancelToken cancel;
    QCoro::Task<> running = copyItems(sources, destination, pane, operation, destinationIsRemote, plan, cancel);
    service.setExternalCancel([cancel] { cancel.cancel(); }, operation);
    service.setExternalRetry([pane, destination, plan](const QList<QUrl> &urls) {
        RemoteOperations::retryTransfer(urls, pane, destination, plan);
    }, operation);
    co_await std::move(running);
    const ActivityContext::Scope scope(context);
    FileTransferService &after = FileTransferService::shared();
    after.removeExternalCancel(operation);
    co_return after.completedSources(operation);
}

void RemoteOperations::setTransferCompletionForTesting(CompletionScript script)
{
    completionScript() = std::move(script);
}

QCoro::Task<QList<QUrl>> RemoteOperations::transferWithNewPlan(QList<QUrl> sources, QUrl destination, QPointer<BrowserState> pane)
{
    QCoro::Task<QList<QUrl>> transferring = transfer(std::move(sources), std::move(destination), std::move(pane), PastePlan{});
    co_return co_await std::move(transferring);
}

void RemoteOperations::retryTransfer(QList<QUrl> urls, QPointer<BrowserState> pane, QUrl destination, PastePlan plan)
{
    if (!pane)
        return;
    // Started, not awaited: the new run queues an operation of its own and lives on its own.
    (void)transfer(std::move(urls), std::move(destination), std::move(pane), std::move(plan));
}

QCoro::Task<QList<QUrl>> RemoteOperations::move(QList<QUrl> urls, QUrl destination, QPointer<BrowserState> destinationPane,
                                                QPointer<BrowserState> source)
{
    if (isScriptedForTesting()) {
        const std::optional<bool> moved =
            handToScript({QStringLiteral("move"), urls, destination, {}, false, destinationPane.data(), source.data()});
        co_return moved.value_or(false) ? urls : QList<QUrl>{};
    }
    const ActivityContext context = ActivityContext::current();
    const PastePlan plan;
    QCoro::Task<QList<QUrl>> copying = transfer(urls, destination, destinationPane, plan);
    const QList<QUrl> copied = co_await std::move(copying);
    if (copied.isEmpty())
        co_return copied;

    QList<QUrl> local;
    QList<QUrl> remote;
    for (const QUrl &url : copied)
        (isInAppRemote(url) ? remote : local).append(url);
    if (!local.isEmpty()) {
        // No undo step: a move's copies cannot be taken back by putting the originals back.
        QCoro::Task<> trashing = ActivityContext::startedIn(context, [&local] {
            return ActivityLog::grouping([local]() -> QCoro::Task<> {
                QCoro::Task<int> moving =
                    FileOperations::moveToTrash(local, nullptr, QCoreApplication::translate("RemoteOperations", "Move"));
                co_await std::move(moving);
            });
        });
        co_await std::move(trashing);
    }
    std::optional<RemoteError> firstError;
    for (const QUrl &original : std::as_const(remote)) {
        // Only what was copied goes, as it was copied: a file added or rewritten meanwhile was
        // never copied, and stays with its folder.
        QCoro::Task<std::expected<void, RemoteError>> removing = RemoteSessionRegistry::shared().withSession<void>(
            original, [original, ledger = plan->ledger](std::shared_ptr<RemoteSession> session) {
                return removeCopiedOriginal(original, std::move(session), ledger);
            });
        const std::expected<void, RemoteError> removed = co_await std::move(removing);
        if (!removed && !firstError)
            firstError = removed.error();
    }
    if (source) {
        QSet<QUrl> selection = source->selection();
        for (const QUrl &url : copied)
            selection.remove(url);
        source->setSelection(selection);
        source->reload();
    }
    if (firstError) {
        platform::beep();
        QCoro::Task<> showing =
            showError(*firstError, QCoreApplication::translate("RemoteOperations", "The items were copied, but some originals couldn’t be removed"));
        co_await std::move(showing);
    }
    co_return copied;
}

} // namespace wf

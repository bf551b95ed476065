#include "operations/RemoteOperations.h"

#include "browser/BrowserState.h"
#include "operations/TransferLedger.h"
#include "platform/SafeNames.h"
#include "remote/AwaitedResult.h"
#include "model/locations/RemoteUrl.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace wf {

namespace {
RemoteOperations::Script &script()
{
    static RemoteOperations::Script s;
    return s;
}

} // namespace

bool RemoteOperations::isScriptedForTesting()
{
    return bool(script());
}

bool RemoteOperations::involvesInAppServer(const QUrl &destination, const QList<QUrl> &sources)
{
    return isInAppRemote(destination) || std::any_of(sources.cbegin(), sources.cend(), isInAppRemote);
}

std::optional<bool> RemoteOperations::handToScript(const Call &call)
{
    return script() ? script()(call) : std::nullopt;
}

void RemoteOperations::setScriptForTesting(Script script_)
{
    script() = std::move(script_);
}

namespace {

QCoro::Task<std::expected<void, RemoteError>> deleteTree(FileItem item, std::shared_ptr<RemoteSession> session, int depth)
{
    const QString path = item.url.path().isEmpty() ? QStringLiteral("/") : item.url.path();
    // A link to a folder goes as a link: what it points to is not walked.
    if (item.isDirectory && !item.isSymlink) {
        if (depth >= RemoteOperations::kMaxFolderDepth)
            co_return std::unexpected(RemoteError::tooDeep());
        QFuture<std::expected<QList<FileItem>, RemoteError>> listing = session->list(path);
        QCoro::Task<std::expected<QList<FileItem>, RemoteError>> reading = awaitedResult(listing);
        const std::expected<QList<FileItem>, RemoteError> children = co_await std::move(reading);
        if (!children)
            co_return std::unexpected(children.error());
        for (const FileItem &child : *children) {
            // A name that would leave the folder is never acted on.
            if (!platform::isSafeChildName(child.name))
                co_return std::unexpected(RemoteError::unsafeName(child.name));
            QCoro::Task<std::expected<void, RemoteError>> removing = deleteTree(child, session, depth + 1);
            const std::expected<void, RemoteError> removed = co_await std::move(removing);
            if (!removed)
                co_return removed;
        }
    }
    QFuture<std::expected<void, RemoteError>> deleting = session->remove(path, item.isDirectory && !item.isSymlink);
    QCoro::Task<std::expected<void, RemoteError>> waiting = awaitedResult(deleting);
    co_return co_await std::move(waiting);
}

} // namespace

QCoro::Task<std::expected<void, RemoteError>> RemoteOperations::deleteRecursively(FileItem item, std::shared_ptr<RemoteSession> session)
{
    QCoro::Task<std::expected<void, RemoteError>> removing = deleteTree(std::move(item), std::move(session), 0);
    co_return co_await std::move(removing);
}

QCoro::Task<std::expected<void, RemoteError>> RemoteOperations::deleteOriginal(QUrl url, std::shared_ptr<RemoteSession> session)
{
    QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QStringLiteral("/") : trimmed.left(slash);
    QFuture<std::expected<QList<FileItem>, RemoteError>> listing = session->list(parent);
    QCoro::Task<std::expected<QList<FileItem>, RemoteError>> reading = awaitedResult(listing);
    const std::expected<QList<FileItem>, RemoteError> siblings = co_await std::move(reading);
    if (!siblings)
        co_return std::unexpected(siblings.error());
    for (const FileItem &sibling : *siblings) {
        if (sibling.url.path() != path)
            continue;
        QCoro::Task<std::expected<void, RemoteError>> removing = deleteTree(sibling, session, 0);
        co_return co_await std::move(removing);
    }
    co_return {}; // already gone
}

} // namespace wf

#include "remote/RemoteOperations.h"

#include "browser/BrowserState.h"
#include "operations/TransferLedger.h"
#include "platform/Log.h"
#include "model/locations/RemoteUrl.h"

#include <algorithm>

namespace wf {

WF_DEFINE_LOG(lcRemoteOperations, "remote")

namespace {
RemoteOperations::Script &script()
{
    static RemoteOperations::Script s;
    return s;
}

std::optional<bool> hand(const RemoteOperations::Call &call)
{
    if (script())
        return script()(call);
    qCWarning(lcRemoteOperations) << call.operation << "on servers is not built yet";
    return std::nullopt;
}
} // namespace

bool RemoteOperations::openIfRemote(const FileItem &item, BrowserState *pane)
{
    if (!isInAppRemote(item.url))
        return false;
    if (const std::optional<bool> answer = hand({QStringLiteral("openIfRemote"), {item.url}, {}, {}, false, pane}))
        return *answer;
    if (item.isDirectory && pane)
        pane->navigate(item.url);
    return true;
}

QCoro::Task<> RemoteOperations::downloadToDownloads(FileItem item)
{
    hand({QStringLiteral("downloadToDownloads"), {item.url}, {}, {}, false, nullptr});
    co_return;
}

QCoro::Task<> RemoteOperations::deleteItems(QList<FileItem> items, bool confirmed, QPointer<BrowserState> pane)
{
    hand({QStringLiteral("deleteItems"), FileItem::urls(items), {}, {}, confirmed, pane.data()});
    co_return;
}

void RemoteOperations::newFolder(BrowserState *pane, const QString &name)
{
    hand({QStringLiteral("newFolder"), {}, pane ? pane->currentURL() : QUrl(), name, false, pane});
}

void RemoteOperations::newFile(BrowserState *pane, const QString &name)
{
    hand({QStringLiteral("newFile"), {}, pane ? pane->currentURL() : QUrl(), name, false, pane});
}

void RemoteOperations::rename(const FileItem &item, const QString &name, BrowserState *pane)
{
    const QString trimmed = name.trimmed();
    if (trimmed == item.name)
        return;
    hand({QStringLiteral("rename"), {item.url}, {}, trimmed, false, pane});
}

void RemoteOperations::deleteFresh(const FileItem &item, BrowserState *pane, bool quietly)
{
    hand({QStringLiteral("deleteFresh"), {item.url}, {}, {}, quietly, pane});
}

QCoro::Task<> RemoteOperations::transfer(QList<QUrl> urls, QUrl target, QPointer<BrowserState> pane, PastePlan plan)
{
    Q_UNUSED(plan);
    hand({QStringLiteral("transfer"), urls, target, {}, false, pane.data()});
    co_return;
}

QCoro::Task<> RemoteOperations::transferWithNewPlan(QList<QUrl> urls, QUrl target, QPointer<BrowserState> pane)
{
    QCoro::Task<> transferring = transfer(std::move(urls), std::move(target), std::move(pane), PastePlan{});
    co_await std::move(transferring);
}

bool RemoteOperations::involvesInAppServer(const QUrl &destination, const QList<QUrl> &sources)
{
    return isInAppRemote(destination) || std::any_of(sources.cbegin(), sources.cend(), isInAppRemote);
}

QCoro::Task<QList<QUrl>> RemoteOperations::move(QList<QUrl> urls, QUrl destination, QPointer<BrowserState> destinationPane,
                                                QPointer<BrowserState> source)
{
    const std::optional<bool> moved =
        hand({QStringLiteral("move"), urls, destination, {}, false, destinationPane.data(), source.data()});
    co_return moved.value_or(false) ? urls : QList<QUrl>{};
}

void RemoteOperations::setScriptForTesting(Script script_)
{
    script() = std::move(script_);
}

} // namespace wf

#include "operations/PendingDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "operations/DropStaging.h"
#include "operations/PasteWaits.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteUrl.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>

#include <QCoro/QCoroFuture>

#include <stdlib.h>

namespace wf {

QStringList PendingDrop::readableTypes()
{
    return {QStringLiteral("text/uri-list"), QString::fromLatin1(kInAppItemsType), QString::fromLatin1(kArchiveEntriesType)};
}

QList<QUrl> PendingDrop::fileURLs(const QMimeData &data)
{
    QList<QUrl> urls;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            urls << url;
    }
    return urls;
}

void PendingDrop::writeInAppActions(QMimeData &data, Qt::DropActions actions)
{
    data.setData(QString::fromLatin1(kInAppItemsType), QByteArray::number(actions.toInt()));
}

Qt::DropActions PendingDrop::allowedActions(const QMimeData &data, Qt::DropActions offered)
{
    const QString type = QString::fromLatin1(kInAppItemsType);
    if (!data.hasFormat(type))
        return offered;
    bool ok = false;
    const int stored = data.data(type).toInt(&ok);
    constexpr int known = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    return ok ? Qt::DropActions::fromInt(stored & known) : offered;
}

std::optional<QUrl> makeDropStagingFolder()
{
    const std::optional<QByteArray> root = platform::nativePath(DropStaging::stagingRoot());
    if (!root || root->isEmpty())
        return std::nullopt;
    QByteArray pattern = *root + '/' + DropStaging::kDropStagingPrefix + "XXXXXX";
    // mkdtemp makes the folder 0700 under a name nobody else can take first.
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return platform::fileUrl(platform::pathFromNative(pattern));
}

QCoro::Task<QList<QUrl>> PendingDrop::resolveURLs(PendingDrop drop, int attempts, std::chrono::nanoseconds interval,
                                                  std::shared_ptr<platform::TimeSource> time)
{
    PreparingTicket ticket(time);
    ticket.arm();
    QList<QUrl> candidates;
    QList<QUrl> remote;
    for (const QUrl &url : std::as_const(drop.directURLs)) {
        if (url.isLocalFile())
            candidates << url;
        else if (isInAppRemote(url))
            remote << url;
    }
    // All files are looked for at once: a drop of many late files waits about as long as the
    // slowest, not the sum. Each task runs up to its first wait when made.
    std::vector<QCoro::Task<bool>> polls;
    polls.reserve(candidates.size());
    for (const QUrl &url : std::as_const(candidates))
        polls.push_back(waitUntilExists(url, attempts, interval, time));
    QList<QUrl> plain;
    QList<QUrl> sandboxed;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const bool there = co_await std::move(polls[size_t(i)]);
        if (there)
            (isSandboxedContainerItem(candidates[i]) ? sandboxed : plain) << candidates[i];
    }
    QList<QUrl> copies;
    if (!sandboxed.isEmpty()) {
        QFuture<QList<QUrl>> copying = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                  [sandboxed] { return copySandboxedFilesToStaging(sandboxed); });
        copies = co_await copying;
    }
    // Nothing is ever received into it; rmdir leaves a folder that something did land in.
    if (drop.staging) {
        if (const std::optional<QString> path = platform::localPath(*drop.staging))
            QDir().rmdir(*path);
    }
    ticket.finish();
    co_return plain + copies + remote;
}

} // namespace wf

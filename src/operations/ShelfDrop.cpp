#include "operations/ShelfDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveService.h"
#include "drawer/ShelfService.h"
#include "operations/PendingDrop.h"
#include "platform/Paths.h"

#include <QtCore/QMimeData>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace wf::ShelfDrop {

namespace {

QList<QUrl> localFileURLs(const QMimeData &data)
{
    QList<QUrl> urls = PendingDrop::fileURLs(data);
    urls.removeIf([](const QUrl &url) { return !platform::localPath(url); });
    return urls;
}

QCoro::Task<> addCopiesOf(QList<QUrl> entries)
{
    QCoro::Task<QList<QUrl>> copying = copiesOfArchiveEntries(std::move(entries));
    const QList<QUrl> copies = co_await std::move(copying);
    ShelfService::shared().add(copies);
}

} // namespace

bool acceptsDrag(const QMimeData &data)
{
    if (ArchiveEntryPromise::carriesEntries(data))
        return true;
    return data.hasFormat(QStringLiteral("text/uri-list")) && !localFileURLs(data).isEmpty();
}

Qt::DropAction dropAction(Qt::DropActions offered)
{
    if (offered.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    if (offered.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool receive(const QMimeData &data)
{
    if (ArchiveEntryPromise::dragInProgress()) {
        if (QList<QUrl> entries = ArchiveEntryPromise::entryURLs(data); !entries.isEmpty()) {
            addCopiesOf(std::move(entries));
            return true;
        }
    }
    ShelfService::shared().add(localFileURLs(data));
    return true;
}

} // namespace wf::ShelfDrop

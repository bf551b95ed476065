// What happens when an operation of the transfer queue ends: its activity entry, the folders a
// move emptied, and dismissing it.

#include "operations/FileTransferService.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "operations/DropStaging.h"
#include "operations/FileOperations.h"
#include "operations/ReplacedItems.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QFuture>

namespace wf {

namespace {

/// How the history writes a location: a file URL as its canonical path, any other as its text.
QString writtenLocation(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return platform::canonicalPath(*path);
    return url.toString();
}

QString lastComponentOf(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return platform::lastPathComponent(*path);
    return platform::urlFileName(url);
}

bool isFileURL(const QUrl &url)
{
    return url.scheme() == QLatin1String("file");
}

bool didNotArrive(FileTransferItemStatus status)
{
    return status == FileTransferItemStatus::queued || status == FileTransferItemStatus::copying
        || status == FileTransferItemStatus::verifying || status == FileTransferItemStatus::cancelled;
}

} // namespace

ActivityItem FileTransferService::activityItem(const FileTransferItem &item, const FileTransferOperation &operation)
{
    ActivityItem out;
    out.name = lastComponentOf(item.destination);
    // A staged file is a temporary copy, not where the person's file came from.
    if (!operation.isExternal && !isInTemporaryDirectory(item.source))
        out.from = writtenLocation(ArchiveBrowser::archiveEntryURL(item.source).value_or(item.source));
    if (operation.kind != FileTransferKind::delete_ && operation.kind != FileTransferKind::emptyTrash)
        out.to = writtenLocation(item.destination);
    if (didNotArrive(item.status)) {
        out.failed = tr("Cancelled");
        out.cancelled = true;
    } else if (item.status == FileTransferItemStatus::failed) {
        if (item.error) {
            out.failed = *item.error;
        } else {
            // Each kind in its own words: a failed deletion is no failed copy.
            switch (operation.kind) {
            case FileTransferKind::move:
                out.failed = tr("Couldn’t move");
                break;
            case FileTransferKind::copy:
                out.failed = tr("Couldn’t copy");
                break;
            case FileTransferKind::delete_:
            case FileTransferKind::emptyTrash:
                out.failed = tr("Couldn’t delete");
                break;
            case FileTransferKind::upload:
                out.failed = tr("Couldn’t upload");
                break;
            case FileTransferKind::compress:
                out.failed = tr("Couldn’t compress");
                break;
            case FileTransferKind::extract:
                out.failed = tr("Couldn’t extract");
                break;
            }
        }
    }
    return out;
}

ActivityKind FileTransferService::activityKind(const FileTransferOperation &operation)
{
    const std::optional<QUrl> first =
        operation.items.isEmpty() ? std::nullopt : std::optional<QUrl>(operation.items.constFirst().source);
    switch (operation.kind) {
    case FileTransferKind::delete_:
        return !first || isFileURL(*first) ? ActivityKind::deleteForever : ActivityKind::serverDelete;
    case FileTransferKind::emptyTrash:
        return ActivityKind::emptyTrash;
    case FileTransferKind::upload:
        return ActivityKind::shareLink;
    case FileTransferKind::compress:
        return ActivityKind::compress;
    case FileTransferKind::extract:
        return ActivityKind::extract;
    case FileTransferKind::move:
    case FileTransferKind::copy:
        break;
    }
    if (!isFileURL(operation.destinationFolder))
        return ActivityKind::upload;
    if (first && first->scheme() == QLatin1String("wrenfold-device"))
        return ActivityKind::deviceImport;
    if (first && !isFileURL(*first))
        return ActivityKind::download;
    if (first && ArchiveBrowser::archiveEntryURL(*first))
        return ActivityKind::extract;
    return operation.kind == FileTransferKind::move ? ActivityKind::move : ActivityKind::copy;
}

void FileTransferService::logActivity(qsizetype index)
{
    if (index < 0 || index >= m_operations.size() || m_operations.at(index).inActivity)
        return;
    m_operations[index].inActivity = true;
    Q_EMIT operationsChanged();
    const FileTransferOperation operation = m_operations.at(index);
    if (m_activityRecorder)
        m_activityRecorder(operation);

    QList<ActivityItem> items;
    for (const FileTransferItem &item : operation.items) {
        if (item.status != FileTransferItemStatus::skipped)
            items.append(activityItem(item, operation));
    }
    if (operation.retrying && ActivityLog::mergeRetry(*operation.retrying, items))
        return;
    if (items.isEmpty())
        return;

    const ListedContext listed = m_listedContexts.value(operation.id);
    if (!listed.context.undoes && (operation.kind == FileTransferKind::copy || operation.kind == FileTransferKind::move))
        ReplacedItems::attach(items);
    ActivityEntry entry;
    entry.date = now();
    entry.kind = operation.activityKind.value_or(activityKind(operation));
    entry.actor = operation.actor;
    entry.items = std::move(items);
    entry.status = entry.derivedStatus();
    entry.place = writtenLocation(operation.destinationFolder);
    if (operation.kind == FileTransferKind::delete_ || operation.kind == FileTransferKind::emptyTrash) {
        entry.bytes = operation.bytesFreed;
    } else {
        qint64 sum = 0;
        for (const FileTransferItem &item : operation.items)
            sum += item.totalBytes;
        entry.bytes = sum;
    }
    entry.undoes = listed.context.undoes;
    entry.receipt = operation.receipt;
    entry.reason = listed.context.reason;
    if (operation.isExternal) {
        entry.sourceApp = lastComponentOf(operation.sourceLabelURL);
    } else {
        QList<QUrl> sources;
        for (const FileTransferItem &item : operation.items)
            sources.append(item.source);
        entry.sourceApp = stagedSourceApp(sources);
    }
    if (entry.sourceApp && (entry.sourceApp->isEmpty() || *entry.sourceApp == QLatin1String("another app")))
        entry.sourceApp.reset();
    // A group that has committed since the operation was listed counts as absent.
    ActivityLog::submit(std::move(entry), listed.group.lock());
}

void FileTransferService::removeEmptiedFolders()
{
    if (m_foldersToRemoveOnceEmptied.isEmpty())
        return;
    // Deeper folders first, so that a parent emptied by its child's removal goes in the same
    // pass; equal lengths keep their order.
    QList<QUrl> sorted = m_foldersToRemoveOnceEmptied;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QUrl &a, const QUrl &b) {
        return writtenLocation(a).size() > writtenLocation(b).size();
    });
    if (sorted != m_foldersToRemoveOnceEmptied) {
        m_foldersToRemoveOnceEmptied = sorted;
        Q_EMIT foldersToRemoveOnceEmptiedChanged();
    }
    const bool allFinished = !anyUnfinished();
    // The folders may lie on a share: the disk is read on the utility pool.
    QFuture<QList<QUrl>> pass = platform::ThreadPools::run(platform::ThreadPools::utility(), [sorted, allFinished] {
        QList<QUrl> forgotten;
        for (const QUrl &folder : sorted) {
            if (FileOperations::removeFolderIfEmpty(folder) || allFinished)
                forgotten.append(folder);
        }
        return forgotten;
    });
    platform::whenFinished(pass, this, [this](const QList<QUrl> &forgotten) {
        bool changed = false;
        for (const QUrl &folder : forgotten)
            changed |= m_foldersToRemoveOnceEmptied.removeOne(folder);
        if (changed)
            Q_EMIT foldersToRemoveOnceEmptiedChanged();
    });
}

void FileTransferService::forgetUnlisted()
{
    auto unlisted = [this](const QUuid &id) { return indexOf(id) < 0; };
    // A worker still holding a dropped tally or gate writes into, or waits on, nothing shared.
    for (auto it = m_tallies.begin(); it != m_tallies.end();)
        it = unlisted(it.key()) ? m_tallies.erase(it) : std::next(it);
    for (auto it = m_pauseGates.begin(); it != m_pauseGates.end();)
        it = unlisted(it.key()) ? m_pauseGates.erase(it) : std::next(it);
    for (auto it = m_listedContexts.begin(); it != m_listedContexts.end();)
        it = unlisted(it.key()) ? m_listedContexts.erase(it) : std::next(it);
    for (auto it = m_externalCancels.begin(); it != m_externalCancels.end();)
        it = unlisted(it.key()) ? m_externalCancels.erase(it) : std::next(it);
    bool retriesChanged = false;
    for (auto it = m_externalRetries.begin(); it != m_externalRetries.end();) {
        if (unlisted(it.key())) {
            it = m_externalRetries.erase(it);
            retriesChanged = true;
        } else {
            ++it;
        }
    }
    if (retriesChanged)
        Q_EMIT externalRetriesChanged();
    QSet<QUuid> seen = m_seenFailures;
    seen.removeIf([&unlisted](const QUuid &id) { return unlisted(id); });
    setSeenFailures(std::move(seen));
}

} // namespace wf

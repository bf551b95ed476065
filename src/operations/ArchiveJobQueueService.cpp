#include "operations/ArchiveJobQueueService.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveService.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/UndoSentinel.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QPointer>

namespace wf {

void ArchiveJobQueueService::install()
{
    static ArchiveJobQueueService queue;
    ArchiveJobQueue::install(&queue);
    // Undoing a compression or an extraction moves its result to the Trash, as one activity
    // group.
    ArchiveService::setTrashHook(&UndoSentinel::shared(), [](const QList<QUrl> &urls, platform::UndoManager *undoManager,
                                                             const QString &actionName) {
        ActivityLog::grouping([urls, undo = QPointer<platform::UndoManager>(undoManager), actionName]() -> QCoro::Task<> {
            co_await FileOperations::moveToTrash(urls, undo.data(), actionName);
        });
    });
    ArchiveService::setUniqueDestinationHook(
        [](const QString &name, const QUrl &folder) { return FileOperations::uniqueDestination(name, folder); });
    // An entry opened from an archive opens as its copy would.
    ArchiveService::setOpenFileHook([](const QUrl &url) { FileOperations::open(url); });
    ArchiveService::setCopyHook([](QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager) {
        return FileOperations::copy(std::move(urls), std::move(folder), undoManager);
    });
}

QUuid ArchiveJobQueueService::list(const Listing &listing)
{
    FileTransferService &service = FileTransferService::shared();
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = listing.kind == Kind::compress ? FileTransferKind::compress : FileTransferKind::extract;
    operation.destinationFolder = listing.destinationFolder;
    operation.inActivity = true; // the job writes its own entry, on success only
    for (qsizetype i = 0; i < listing.sources.size(); ++i) {
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = listing.sources.at(i);
        item.destination = listing.destinations.value(i);
        item.status = FileTransferItemStatus::copying;
        operation.items.append(item);
    }
    const QUuid id = service.startExternal(std::move(operation));
    // A folder of many files takes a while to measure, and it may lie on a network mount.
    QFuture<QList<qint64>> measuring = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [sources = listing.sources] {
        QList<qint64> sizes;
        for (const QUrl &source : sources)
            sizes.append(FileTransferService::totalBytes(source));
        return sizes;
    });
    platform::whenFinished(measuring, &service, [id, service = QPointer<FileTransferService>(&service)](const QList<qint64> &sizes) {
        if (!service)
            return;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            service->setItemTotalBytes(id, int(i), sizes.at(i));
            // A job that ended before its size was known counts every byte of it.
            const FileTransferOperation *listed = service->operation(id);
            if (listed && i < listed->items.size() && listed->items.at(i).status == FileTransferItemStatus::completed)
                service->updateItem(id, int(i), FileTransferItemStatus::completed);
        }
    });
    return id;
}

std::function<void(qint64 bytes)> ArchiveJobQueueService::progress(const QUuid &id)
{
    return [tally = FileTransferService::shared().tally(id)](qint64 bytes) { tally->addWritten(bytes); };
}

std::function<void()> ArchiveJobQueueService::pausePoint(const QUuid &id, const platform::CancelToken &token)
{
    return FileTransferService::shared().pausePoint(id, token);
}

void ArchiveJobQueueService::setCancel(const QUuid &id, std::function<void()> cancel)
{
    FileTransferService::shared().setExternalCancel(std::move(cancel), id);
}

void ArchiveJobQueueService::setRetry(const QUuid &id, std::function<void()> retry)
{
    FileTransferService::shared().setExternalRetry([retry = std::move(retry)](const QList<QUrl> &) { retry(); }, id);
}

void ArchiveJobQueueService::finish(const QUuid &id, const Outcome &outcome)
{
    FileTransferService &service = FileTransferService::shared();
    service.removeExternalCancel(id);
    const FileTransferOperation *listed = service.operation(id);
    if (!listed)
        return;
    const int count = int(listed->items.size());
    switch (outcome.state) {
    case Outcome::State::completed: {
        // The result may have landed under another name than the one expected.
        QList<FileTransferItem> items = listed->items;
        for (FileTransferItem &item : items) {
            item.status = FileTransferItemStatus::completed;
            item.bytesTransferred = item.totalBytes;
            if (!outcome.landed.isEmpty())
                item.destination = outcome.landed;
        }
        service.replaceItems(id, std::move(items));
        service.setProblems(id, outcome.problems);
        break;
    }
    case Outcome::State::failed:
        for (int i = 0; i < count; ++i)
            service.updateItem(id, i, FileTransferItemStatus::failed, std::nullopt, outcome.error);
        break;
    case Outcome::State::cancelled:
        if (!service.isCancelled(id)) {
            for (int i = 0; i < count; ++i)
                service.updateItem(id, i, FileTransferItemStatus::cancelled);
        }
        break;
    }
    service.setReceipt(std::nullopt, id);
}

} // namespace wf

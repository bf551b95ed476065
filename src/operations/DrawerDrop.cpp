#include "operations/DrawerDrop.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveService.h"
#include "drawer/DrawerService.h"
#include "model/VolumeTraits.h"
#include "operations/DropStaging.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferKind.h"
#include "operations/ItemProviderDrop.h"
#include "operations/ShelfDrop.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

/// Runs one file operation in an activity group of its own, or in the one already open.
QCoro::Task<> grouped(std::function<QCoro::Task<int>()> operation)
{
    std::function<QCoro::Task<>()> body = [operation]() -> QCoro::Task<> {
        QCoro::Task<int> running = operation();
        co_await std::move(running);
    };
    QCoro::Task<> grouping = ActivityLog::grouping(std::move(body));
    co_await std::move(grouping);
}

QCoro::Task<> copyInto(QPointer<DrawerService> service, QUrl folder, QList<QUrl> entries,
                       QList<std::shared_ptr<ItemProvider>> providers, bool testFolderFirst)
{
    if (testFolderFirst) {
        // The folder may hang on its server: it is looked at on the pool.
        QFuture<bool> testing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                           [folder] { return DrawerService::isWritableFolder(folder); });
        const bool writable = co_await testing;
        if (!writable) {
            platform::beep();
            co_return;
        }
    }
    platform::UndoManager *undo = service ? service->undoManager() : nullptr;
    if (!entries.isEmpty()) {
        QCoro::Task<bool> copying = copyArchiveEntries(std::move(entries), folder, undo);
        co_await std::move(copying);
    } else {
        QCoro::Task<QList<QUrl>> receiving = resolveItemProviders(std::move(providers), kItemProviderTimeout, platform::TimeSource::system());
        const QList<QUrl> received = co_await std::move(receiving);
        QList<QUrl> staged;
        QList<QUrl> others;
        const QString stagingRoot = DropStaging::stagingRoot();
        for (const QUrl &url : received)
            (isInTemporaryDirectory(url, stagingRoot) ? staged : others) << url;
        undo = service ? service->undoManager() : nullptr;
        if (!staged.isEmpty()) {
            // Our own staging copies: the queue moves them in as copies of the drop.
            QCoro::Task<> transferring = grouped([staged, folder, undo] {
                return FileOperations::transfer(staged, folder, undo, FileTransferKind::copy);
            });
            co_await std::move(transferring);
        }
        undo = service ? service->undoManager() : nullptr;
        if (!others.isEmpty()) {
            // The person's own files: copied, never moved, whatever the source offered.
            QCoro::Task<> copying = grouped([others, folder, undo] { return FileOperations::copy(others, folder, undo); });
            co_await std::move(copying);
        }
    }
    if (service && service->folder() == folder)
        service->loadFolder(folder);
}

} // namespace

Qt::DropAction DrawerDrop::accept(DrawerService &service, const QMimeData &mime, Qt::DropActions offered)
{
    const std::optional<QUrl> folder = service.folder();
    if (!folder) {
        // Recents is no folder to copy into: what is dropped there goes on the Shelf.
        if (!ShelfDrop::acceptsDrag(mime))
            return Qt::IgnoreAction;
        const Qt::DropAction action = ShelfDrop::dropAction(offered);
        if (action == Qt::IgnoreAction || !ShelfDrop::receive(mime))
            return Qt::IgnoreAction;
        return action;
    }
    const QString path = platform::localPathOrEmpty(*folder);
    const bool mayBeRemote = !path.isEmpty() && VolumeTraits::pathMayBeRemote(path);
    if (!mayBeRemote && !DrawerService::isWritableFolder(*folder)) {
        platform::beep();
        return Qt::IgnoreAction;
    }
    // The drag's data lives only as long as the drop event: what is needed is read now.
    QList<QUrl> entries;
    QList<std::shared_ptr<ItemProvider>> providers;
    if (ArchiveEntryPromise::carriesEntries(mime))
        entries = ArchiveEntryPromise::entryURLs(mime);
    else
        providers = ItemProvider::fromMimeData(mime);
    copyInto(&service, *folder, std::move(entries), std::move(providers), mayBeRemote);
    return Qt::CopyAction;
}

} // namespace wf

#include "operations/DraggedToTrash.h"

#include "activity/ActivityLog.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "operations/FileOperations.h"
#include "operations/TrashFolders.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace wf::DraggedToTrash {

Trashable trashableURLs(const QList<QUrl> &urls)
{
    Trashable result;
    MountTable &mounts = MountTable::shared();
    for (const QUrl &url : urls) {
        const std::optional<QString> path = platform::localPath(url);
        if (!path)
            continue;
        // A share that hangs is never looked at: its items are refused as they are.
        if (mounts.networkMountPointOfPath(*path)) {
            result.refused = true;
            continue;
        }
        if (!platform::existsWithoutFollowingLinks(*path))
            continue;
        if (isInsideTrash(url) || isInMailStorage(url)) {
            result.refused = true;
            continue;
        }
        result.kept << url;
    }
    if (result.refused)
        platform::beep();
    return result;
}

QCoro::Task<> moveDraggedItemsToTrash(QList<QUrl> urls, platform::UndoManager *undoManager)
{
    const QString name = QCoreApplication::translate("DraggedToTrash", "Move to Trash",
                                                     "Undo action name for moving items to Trash");
    const QPointer<platform::UndoManager> undo(undoManager);
    std::function<QCoro::Task<>()> body = [urls, undo, name]() -> QCoro::Task<> {
        QCoro::Task<int> trashing = FileOperations::moveToTrash(urls, undo.data(), name);
        co_await std::move(trashing);
    };
    QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
    co_await std::move(grouped);
}

} // namespace wf::DraggedToTrash

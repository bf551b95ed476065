#include "operations/CrossAppPaste.h"

#include "activity/ActivityLog.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/FileOperationsLog.h"
#include "operations/FileTransferService.h"
#include "operations/PasteWaits.h"
#include "operations/UndoSentinel.h"
#include "platform/Delay.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace wf::crossapp {

namespace {

std::shared_ptr<platform::TimeSource> &timeOverride()
{
    static std::shared_ptr<platform::TimeSource> time;
    return time;
}

MaterializeHooks &hooksOverride()
{
    static MaterializeHooks hooks;
    return hooks;
}

/// What the paste and its copy thread share. The staging folder is removed by whichever side
/// lets go of it last: the thread when the paste gave up on it first, else the paste.
struct CopyRun {
    PasteCancel cancel;
    PendingGrowth growth;
    std::mutex mutex;
    bool threadDone = false; ///< guarded by mutex
    bool abandoned = false;  ///< guarded by mutex
    bool reported = false;   ///< GUI thread: every report of the thread has been applied
};

void applyReport(const QUuid &id, const ItemReport &report)
{
    FileTransferService &service = FileTransferService::shared();
    switch (report.kind) {
    case ItemReport::Kind::copying:
        service.updateItem(id, report.index, FileTransferItemStatus::copying);
        break;
    case ItemReport::Kind::completed:
        service.updateItem(id, report.index, FileTransferItemStatus::completed, report.bytes);
        break;
    case ItemReport::Kind::failed:
        service.updateItem(id, report.index, FileTransferItemStatus::failed, std::nullopt, report.error);
        break;
    }
}

/// One side (the copy thread or the paste) lets go of the staging folder; the second to let
/// go removes it.
void letGoOfStaging(CopyRun &run, bool byThread, const QString &staging)
{
    bool remove = false;
    {
        const std::lock_guard lock(run.mutex);
        (byThread ? run.threadDone : run.abandoned) = true;
        remove = byThread ? run.abandoned : run.threadDone;
    }
    if (remove)
        ChunkedCopier::removePartialCopy(staging);
}

QString pasteName()
{
    return QCoreApplication::translate("wf::FileOperations", "Paste", "Undo action name");
}

QString actionNameFor(qsizetype count)
{
    if (count == 1)
        return pasteName();
    return QCoreApplication::translate("wf::FileOperations", "Paste %1 Items", "Undo action name").arg(count);
}

QCoro::Task<> trashLanded(QList<QUrl> landed, QPointer<platform::UndoManager> undo)
{
    QCoro::Task<int> trashing = FileOperations::moveToTrash(landed, undo.data(), pasteName());
    co_await std::move(trashing);
}

} // namespace

void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    timeOverride() = std::move(time);
}

void setMaterializeHooksForTesting(MaterializeHooks hooks)
{
    hooksOverride() = std::move(hooks);
}

QCoro::Task<std::optional<QList<QUrl>>> pasteFromAnotherApp(QUrl folder, platform::UndoManager *undoManager)
{
    const QPointer<platform::UndoManager> undo(undoManager);
    const std::shared_ptr<platform::TimeSource> time = timeOverride() ? timeOverride() : platform::TimeSource::system();
    auto read = [] {
        const QClipboard *board = QGuiApplication::clipboard();
        return board ? FileClipboard::fileURLs(board->mimeData()) : QList<QUrl>();
    };

    QList<QUrl> direct = read();
    if (std::ranges::any_of(direct, [](const QUrl &url) { return isSandboxedContainerItem(url); })) {
        const qint64 before = FileClipboard::shared().changeCount();
        QCoro::Task<> settling = platform::delay(time, 300ms);
        co_await std::move(settling);
        const qint64 after = FileClipboard::shared().changeCount();
        if (after != before) {
            qCInfo(lcPaste, "pasteCrossApp: pasteboard advanced during settle (%ld → %ld), re-reading", long(before),
                   long(after));
            direct = read();
        }
    }

    QList<QUrl> live;
    bool anyContainer = false;
    for (const QUrl &url : direct) {
        if (!url.isLocalFile())
            continue;
        const bool container = isSandboxedContainerItem(url);
        // Another application's item may still be on its way; an ordinary one is there or not.
        QCoro::Task<bool> looking = waitUntilExists(url, container ? 16 : 0, 250ms, time);
        if (co_await std::move(looking)) {
            live.append(url);
            anyContainer = anyContainer || container;
        }
    }
    qCInfo(lcPaste, "pasteCrossApp: direct=%ld live=%ld promises=%ld", long(direct.size()), long(live.size()), 0L);
    // Once another application's items take part, the ordinary files copied with them come
    // along through the same staging folder, or they would be left out without a word.
    const QList<QUrl> placeholders = anyContainer ? live : QList<QUrl>();
    qCInfo(lcPaste, "pasteCrossApp: usePromises=%d placeholders=%ld", 0, long(placeholders.size()));
    if (placeholders.isEmpty())
        co_return std::nullopt;

    const QString destination = platform::localPathOrEmpty(folder);
    const std::optional<QString> staging = destination.isEmpty() ? std::nullopt : makeStagingFolder(destination);
    if (!staging)
        co_return std::nullopt;

    FileTransferService &service = FileTransferService::shared();
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = FileTransferKind::copy;
    operation.sourceLabelURL =
        QUrl::fromLocalFile(u'/' + sourceAppName(placeholders + live).value_or(QStringLiteral("another app")));
    operation.destinationFolder = folder;
    QList<QString> sources;
    QList<qint64> sizes;
    for (const QUrl &placeholder : placeholders) {
        const QString name = placeholder.fileName();
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = QUrl::fromLocalFile(name);
        item.destination = platform::fileUrl(destination + u'/' + name);
        item.totalBytes = FileTransferService::totalBytes(placeholder);
        item.status = FileTransferItemStatus::queued;
        operation.items.append(item);
        sources.append(placeholder.toLocalFile());
        sizes.append(item.totalBytes);
    }
    const QUuid id = service.startExternal(std::move(operation));

    const auto run = std::make_shared<CopyRun>();
    service.setExternalCancel([run] { run->cancel.cancel(); }, id);
    // A thread of its own: a read blocked in a FUSE server must not hold a shared pool.
    std::thread([run, sources, sizes, folderPath = *staging, id, hooks = hooksOverride()] {
        QObject *app = QCoreApplication::instance();
        copyPlaceholders(
            sources, sizes, folderPath, run->cancel, run->growth,
            [app, id](const ItemReport &report) {
                QMetaObject::invokeMethod(app, [id, report] { applyReport(id, report); }, Qt::QueuedConnection);
            },
            hooks);
        letGoOfStaging(*run, true, folderPath);
        // After every report, in the same queue.
        QMetaObject::invokeMethod(app, [run] { run->reported = true; }, Qt::QueuedConnection);
    }).detach();

    while (!run->reported && !run->cancel.isCancelled()) {
        QCoro::Task<> ticking = platform::delay(time, 250ms);
        co_await std::move(ticking);
        if (const qint64 grown = run->growth.take(); grown > 0)
            FileTransferService::shared().addPendingBytes(grown, id);
    }
    FileTransferService &after = FileTransferService::shared();
    after.removeExternalCancel(id);

    if (run->cancel.isCancelled() || after.isCancelled(id)) {
        run->cancel.cancel();
        if (after.operation(id))
            after.setReceipt(std::nullopt, id);
        letGoOfStaging(*run, false, *staging);
        co_return QList<QUrl>();
    }

    using Landed = std::pair<QList<QString>, bool>;
    QFuture<Landed> landing =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [from = *staging, destination] {
            const QList<QString> paths = land(from, destination);
            ChunkedCopier::removePartialCopy(from);
            const bool folderAmong = std::ranges::any_of(paths, [](const QString &path) { return FileOperations::isPlainFolder(platform::fileUrl(path)); });
            return Landed(paths, folderAmong);
        });
    const Landed landedPaths = co_await landing;
    QList<QUrl> landed;
    for (const QString &path : landedPaths.first)
        landed.append(platform::fileUrl(path));
    const bool folderLanded = landedPaths.second;
    FileTransferService &finishing = FileTransferService::shared();
    if (folderLanded)
        finishing.replaceItems(id, FileOperations::completedItems(landed));
    if (finishing.operation(id))
        finishing.setReceipt(std::nullopt, id);

    if (undo && !landed.isEmpty()) {
        platform::UndoManager *manager = undo.data();
        manager->registerUndo(&UndoSentinel::shared(), [landed, undo] {
            // The redo is "Paste" whatever the count: named now, while the undo runs, so the
            // step the trashing registers into later carries it.
            if (undo)
                undo->setActionName(pasteName());
            // One activity entry for the whole undo; the trashing registers the redo.
            ActivityLog::grouping([landed, undo] { return trashLanded(landed, undo); });
        });
        // Named once registered: the name belongs to the step the registration opened.
        manager->setActionName(actionNameFor(landed.size()));
    }
    co_return landed;
}

} // namespace wf::crossapp

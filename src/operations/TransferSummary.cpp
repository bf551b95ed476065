#include "operations/TransferSummary.h"

#include "model/locations/LocationNames.h"
#include "operations/TransferText.h"
#include "operations/TrashFolders.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <algorithm>

namespace wf {

namespace {

QString tr(const char *key)
{
    return QCoreApplication::translate("TransferSummary", key);
}

QString trCount(const char *key, const char *singular, qint64 count)
{
    return TransferText::countedText("TransferSummary", key, singular, count);
}

bool isActive(FileTransferStatus status)
{
    return !isFinished(status);
}

bool isDeletion(FileTransferKind kind)
{
    return kind == FileTransferKind::delete_ || kind == FileTransferKind::emptyTrash;
}

qint64 totalBytesOf(const FileTransferOperation &operation)
{
    qint64 total = 0;
    for (const FileTransferItem &item : operation.items)
        total += item.totalBytes;
    return total;
}

/// "From Trash" or "From Downloads": where finished deletions took their items from.
QString deletedFrom(const FileTransferOperation &operation)
{
    //: Name of the Trash, shown as the source of a delete
    const QString source = isTrashFolder(operation.sourceLabelURL)
        ? tr("Trash")
        : platform::displayText(mountedShareName(operation.sourceLabelURL).value_or(platform::urlFileName(operation.sourceLabelURL)));
    //: Transfer island detail after a finished delete; the folder the items were in
    return tr("From %1").arg(source);
}

/// A finished "delete" that only moved its items into a Trash: the move to the Trash lists itself
/// that way, so that Put Back knows the items. Deleting for good leaves each item's destination
/// its source.
bool movedToTrash(const FileTransferOperation &operation)
{
    return !operation.items.isEmpty() && std::ranges::all_of(operation.items, [](const FileTransferItem &item) {
        return item.destination != item.source && isInsideTrash(item.destination);
    });
}

QString deletionDetail(const FileTransferOperation &operation)
{
    if (operation.bytesFreed >= 1)
        //: Transfer island detail after a finished delete; item count and reclaimed space
        return trCount("%n items \u00B7 %1 freed", "1 item \u00B7 %1 freed", operation.items.size())
            .arg(platform::formattedByteCount(operation.bytesFreed));
    return deletedFrom(operation);
}

/// A destination folder's own name, whether or not its address ends in "/" (a server folder
/// typed so); a mounted share's folder by its share, a server's top by its host, this
/// computer's by "/".
QString folderName(const QUrl &folder)
{
    if (const std::optional<QString> share = mountedShareName(folder))
        return *share;
    const QString name = platform::urlFileName(folder.adjusted(QUrl::StripTrailingSlash));
    if (!name.isEmpty())
        return name;
    return !folder.isLocalFile() && !folder.host().isEmpty() ? folder.host() : QStringLiteral("/");
}

/// The words of a finished operation told as the island's result.
void describeFinished(TransferSummary &summary, const FileTransferOperation &subject)
{
    summary.progress = 1;
    const qsizetype count = subject.items.size();
    //: Transfer island detail after a finished transfer; the destination folder
    const QString into = tr("To %1").arg(platform::displayText(folderName(subject.destinationFolder)));
    switch (subject.status) {
    case FileTransferStatus::cancelled:
        summary.symbol = QStringLiteral("xmark");
        summary.tint = TransferTint::secondary;
        //: Transfer island title after a cancelled transfer
        summary.title = tr("Cancelled");
        summary.subtitle = TransferText::itemLabel(subject);
        return;
    case FileTransferStatus::failed: {
        summary.symbol = QStringLiteral("exclamationmark");
        summary.tint = TransferTint::red;
        summary.title = subject.kind == FileTransferKind::extract
            //: Transfer island title after a failed extraction
            ? tr("Extraction failed")
            //: Notification title when a file transfer fails
            : tr("Transfer failed");
        const auto firstFailed = std::ranges::find(subject.items, FileTransferItemStatus::failed, &FileTransferItem::status);
        if (firstFailed != subject.items.end() && firstFailed->error) {
            // A reason from the disk ("No space left on device") says nothing of which item it
            // stopped: the item comes first unless the reason names it already.
            const QString &error = *firstFailed->error;
            const QString name = platform::displayText(platform::lastPathComponent(platform::urlPath(firstFailed->source)));
            //: Transfer island detail: the item that failed, then why
            // An offload's detail speaks of the whole card ("2 of 4 files were not copied …").
            const bool namesItem = !name.isEmpty() && !error.contains(name) && subject.activityKind != ActivityKind::offload;
            summary.subtitle = namesItem ? tr("\u201C%1\u201D: %2").arg(name, error) : error;
        } else {
            // A run that stopped at its failure (a full drive) left the rest unfinished: none of
            // them arrived either.
            const auto failed = std::ranges::count_if(subject.items, [](const FileTransferItem &item) {
                return item.status == FileTransferItemStatus::failed || isUnfinished(item.status);
            });
            //: Transfer island detail; plural-aware count of failed items
            summary.subtitle = trCount("%n items failed", "1 item failed", failed);
        }
        return;
    }
    default:
        break;
    }
    summary.symbol = QStringLiteral("checkmark");
    summary.tint = TransferTint::green;
    switch (subject.kind) {
    case FileTransferKind::move:
        //: Transfer island title after a finished move; plural-aware
        summary.title = trCount("Moved %n items", "Moved 1 item", count);
        summary.subtitle = into;
        break;
    case FileTransferKind::copy:
        //: Transfer island title after a finished copy; plural-aware
        summary.title = trCount("Copied %n items", "Copied 1 item", count);
        summary.subtitle = into;
        break;
    case FileTransferKind::upload:
        //: Transfer island title after a finished share upload; plural-aware
        summary.title = trCount("Uploaded %n items", "Uploaded 1 item", count);
        //: Transfer island detail after a finished share upload
        summary.subtitle = tr("The link is ready");
        break;
    case FileTransferKind::compress:
        //: Transfer island title after a finished compression; plural-aware
        summary.title = trCount("Compressed %n items", "Compressed 1 item", count);
        summary.subtitle = into;
        break;
    case FileTransferKind::extract:
        if (subject.problems > 0) {
            //: Transfer island title after an extraction that left some entries out; plural-aware
            summary.title = trCount("Extracted with %n problems", "Extracted with 1 problem", subject.problems);
        } else {
            //: Transfer island title after a finished extraction; plural-aware
            summary.title = trCount("Extracted %n items", "Extracted 1 item", count);
        }
        summary.subtitle = into;
        break;
    case FileTransferKind::delete_:
        summary.symbol = QStringLiteral("trash");
        if (movedToTrash(subject)) {
            // Nothing is gone: the items wait in the Trash, and Edit › Undo brings them back.
            summary.title = count == 1
                //: Transfer island title after a move to the Trash; the item's name
                ? tr("Moved \u201C%1\u201D to the Trash").arg(subject.items.first().source.fileName())
                //: Transfer island title after a move to the Trash; plural-aware
                : trCount("Moved %n items to the Trash", "Moved 1 item to the Trash", count);
            summary.subtitle = deletedFrom(subject);
            break;
        }
        summary.tint = TransferTint::red;
        //: Transfer island title after a finished delete; plural-aware
        summary.title = trCount("Deleted %n items", "Deleted 1 item", count);
        summary.subtitle = deletionDetail(subject);
        break;
    case FileTransferKind::emptyTrash:
        summary.symbol = QStringLiteral("trash");
        summary.tint = TransferTint::red;
        //: Transfer island title after the Trash was emptied
        summary.title = tr("Trash emptied");
        summary.subtitle = deletionDetail(subject);
        break;
    }
}

/// The running share upload, told by its file, size and time left.
void describeUpload(TransferSummary &summary, const FileTransferOperation &upload)
{
    //: Transfer island title while a share upload runs
    summary.title = tr("Creating link");
    QStringList parts{platform::displayText(platform::urlFileName(upload.items.first().source))};
    if (const qint64 total = totalBytesOf(upload); total > 0)
        parts.append(platform::formattedByteCount(total));
    if (const std::optional<double> seconds = upload.estimatedSecondsRemaining())
        parts.append(TransferText::remaining(*seconds));
    else
        //: Transfer status before the first bytes move
        parts.append(tr("Starting\u2026"));
    summary.subtitle = parts.join(QStringLiteral(" \u00B7 "));
    if (upload.status == FileTransferStatus::running)
        summary.control = TransferSummary::Control{upload.id, false, false};
}

} // namespace

TransferSummary TransferSummary::make(const QList<FileTransferOperation> &operations, bool preparing,
                                      const FileTransferOperation *failure, bool preparingLink)
{
    TransferSummary summary;
    summary.symbol = QStringLiteral("arrow.up");

    // One pass: the focus, the count of active operations, the combined speed and the byte
    // totals of everything active.
    const FileTransferOperation *firstRunning = nullptr;
    const FileTransferOperation *firstPaused = nullptr;
    const FileTransferOperation *firstActive = nullptr;
    int activeCount = 0;
    qint64 speed = 0;
    qint64 total = 0;
    qint64 done = 0;
    for (const FileTransferOperation &operation : operations) {
        if (!isActive(operation.status))
            continue;
        ++activeCount;
        if (!firstActive)
            firstActive = &operation;
        if (operation.status == FileTransferStatus::running) {
            if (!firstRunning)
                firstRunning = &operation;
            speed += operation.latestBytesPerSecond();
        } else if (operation.status == FileTransferStatus::paused && !firstPaused) {
            firstPaused = &operation;
        }
        for (const FileTransferItem &item : operation.items) {
            total += item.totalBytes;
            done += item.bytesTransferred;
        }
    }
    if (speed >= 1)
        //: Transfer island footer; combined speed
        summary.totalSpeedLine = tr("%1/s in total").arg(platform::formattedByteCount(speed));
    summary.extraCount = std::max(activeCount - 1, 0);

    const FileTransferOperation *focus = firstRunning ? firstRunning : firstPaused ? firstPaused : firstActive;
    if (!focus) {
        if (preparing) {
            //: Transfer row while dropped items are being read
            summary.title = tr("Preparing\u2026");
            summary.subtitle = preparingLink
                                   //: Transfer row detail while a share link's file is packed and sealed
                                   ? tr("Preparing the link")
                                   //: Transfer row detail while dropped items are being read
                                   : tr("Reading the dropped items");
            summary.isIndeterminate = true;
            summary.cancelsPreparing = preparingLink;
        } else if (failure || !operations.isEmpty()) {
            describeFinished(summary, failure ? *failure : operations.last());
        }
        return summary;
    }

    summary.progress = total >= 1 ? std::min(double(done) / double(total), 1.0) : 0.0;
    summary.isIndeterminate = focus->status == FileTransferStatus::running && totalBytesOf(*focus) == 0;
    switch (focus->kind) {
    case FileTransferKind::move:
        summary.symbol = QStringLiteral("arrow.right");
        break;
    case FileTransferKind::copy:
    case FileTransferKind::upload:
        summary.symbol = QStringLiteral("arrow.up");
        break;
    case FileTransferKind::delete_:
    case FileTransferKind::emptyTrash:
        summary.symbol = QStringLiteral("trash");
        summary.tint = TransferTint::red;
        break;
    case FileTransferKind::compress:
    case FileTransferKind::extract:
        summary.symbol = QStringLiteral("archivebox");
        break;
    }

    if (focus->kind == FileTransferKind::upload && activeCount == 1 && !focus->items.isEmpty()) {
        describeUpload(summary, *focus);
        return summary;
    }
    summary.title = activeCount < 2 ? TransferText::title(*focus)
                                    //: Transfer island title with several transfers running
                                    : trCount("%n transfers", "1 transfer", activeCount);
    summary.subtitle = TransferText::status(*focus, activeCount);
    if (!isDeletion(focus->kind) && focus->status == FileTransferStatus::running && focus->samples.size() >= 2)
        summary.samples = focus->samples;
    if (focus->status == FileTransferStatus::running || focus->status == FileTransferStatus::paused)
        summary.control = Control{focus->id, focus->status == FileTransferStatus::paused, true};
    return summary;
}

} // namespace wf

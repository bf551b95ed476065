#include "operations/TransferNotifier.h"

#include "operations/FileTransferRecords.h"
#include "operations/TransferText.h"
#include "operations/TrashFolders.h"
#include "platform/DesktopNotifications.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>

#include <atomic>

namespace wf {

namespace {
std::atomic_bool g_requestedAuthorization{false};

constexpr char kContext[] = "TransferNotifier";

QString tr(const char *key, const char *note)
{
    return QCoreApplication::translate(kContext, key, note);
}

bool isDeletion(FileTransferKind kind)
{
    return kind == FileTransferKind::delete_ || kind == FileTransferKind::emptyTrash;
}
} // namespace

void TransferNotifier::requestAuthorizationIfNeeded()
{
    g_requestedAuthorization.store(true);
}

bool TransferNotifier::hasRequestedAuthorization()
{
    return g_requestedAuthorization.load();
}

void TransferNotifier::resetAuthorizationForTesting()
{
    g_requestedAuthorization.store(false);
}

std::optional<TransferNotifier::Texts> TransferNotifier::texts(const FileTransferOperation &finished)
{
    if (!finished.startedAt || !finished.finishedAt || finished.startedAt->msecsTo(*finished.finishedAt) < 5000)
        return std::nullopt;
    if (finished.status != FileTransferStatus::completed && finished.status != FileTransferStatus::failed)
        return std::nullopt;
    // Deletions name the folder their first item was in; the Trash's "files" folder is "Trash".
    QUrl folderUrl = finished.destinationFolder;
    if (isDeletion(finished.kind) && !finished.items.isEmpty())
        folderUrl = finished.items.first().source.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    const QString folder = isTrashFolder(folderUrl) ? tr("Trash", "Notification: the Trash as a folder name")
                                                    : platform::urlFileName(folderUrl);
    const int count = int(finished.items.size());

    if (finished.status == FileTransferStatus::failed) {
        const int completed = finished.completedCount();
        const auto failure = [&](const char *none, const char *noneNote, const char *some, const char *someNote) {
            return completed < 1 ? tr(none, noneNote).arg(folder) : tr(some, someNote).arg(completed).arg(count).arg(folder);
        };
        QString body;
        switch (finished.kind) {
        case FileTransferKind::copy:
            body = failure("Couldn’t copy to %1", "Notification body: a copy failed entirely; the destination folder",
                           "%1 of %2 items copied to %3", "Notification body: partial copy failure");
            break;
        case FileTransferKind::move:
            body = failure("Couldn’t move to %1", "Notification body: a move failed entirely; the destination folder",
                           "%1 of %2 items moved to %3", "Notification body: partial move failure");
            break;
        case FileTransferKind::delete_:
            body = failure("Couldn’t delete from %1", "Notification body: a permanent deletion failed entirely; the folder",
                           "%1 of %2 items deleted from %3", "Notification body: partial permanent deletion failure");
            break;
        case FileTransferKind::emptyTrash:
            body = completed < 1 ? tr("Couldn’t empty the Trash", "Notification body: emptying the Trash failed entirely")
                                 : tr("%1 of %2 items deleted from the Trash", "Notification body: partial failure to empty the Trash")
                                       .arg(completed)
                                       .arg(count);
            break;
        case FileTransferKind::upload:
            body = failure("Couldn’t upload to %1", "Notification body: an upload failed entirely; the destination folder",
                           "%1 of %2 items uploaded to %3", "Notification body: partial upload failure");
            break;
        case FileTransferKind::compress:
            body = tr("Couldn’t compress in %1", "Notification body: compressing items into an archive failed; the folder").arg(folder);
            break;
        case FileTransferKind::extract:
            body = tr("Couldn’t extract in %1", "Notification body: extracting an archive failed; the folder").arg(folder);
            break;
        }
        return Texts{tr("Transfer failed", "Notification title when a file transfer fails"), body};
    }
    switch (finished.kind) {
    case FileTransferKind::delete_:
        //: Notification body: N files deleted permanently
        return Texts{tr("Delete complete", "Notification title when a long delete finishes"),
                     TransferText::countedText(kContext, "%n items deleted", "1 item deleted", count)};
    case FileTransferKind::emptyTrash:
        //: Notification body: N files deleted while emptying the Trash
        return Texts{tr("Trash emptied", "Notification title when a long emptying of the Trash finishes"),
                     TransferText::countedText(kContext, "%n items deleted", "1 item deleted", count)};
    case FileTransferKind::move:
    case FileTransferKind::copy:
    case FileTransferKind::upload:
    case FileTransferKind::compress:
    case FileTransferKind::extract:
        break;
    }
    const QString body = count == 1
        ? tr("%1 → %2", "Notification body: one file moved to a destination folder").arg(platform::urlFileName(finished.items.first().source), folder)
        : TransferText::countedText(kContext, "%n items → %1", "1 item → %1", count).arg(folder);
    return Texts{tr("Transfer complete", "Notification title when a file transfer finishes"), body};
}

void TransferNotifier::notify(const FileTransferOperation &finished)
{
    if (const std::optional<Texts> shown = texts(finished))
        platform::DesktopNotifications::shared().post(finished.id.toString(QUuid::WithoutBraces), shown->title, shown->body);
}

void TransferNotifier::withdraw(const QUuid &operationId)
{
    platform::DesktopNotifications::shared().withdraw(operationId.toString(QUuid::WithoutBraces));
}

TransferNotifier::Texts TransferNotifier::rulesPassTexts(const QString &folderName, const QStringList &lines)
{
    return {tr("Rules tidied %1", "Notification title after a rules pass; the folder name").arg(folderName), lines.join(QLatin1Char('\n'))};
}

void TransferNotifier::notifyRulesPass(const QString &folderName, const QStringList &lines)
{
    const Texts shown = rulesPassTexts(folderName, lines);
    platform::DesktopNotifications::shared().post(QUuid::createUuid().toString(QUuid::WithoutBraces), shown.title, shown.body);
}

} // namespace wf

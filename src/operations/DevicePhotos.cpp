#include "operations/DevicePhotos.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "devices/DeviceLog.h"
#include "devices/DevicePhotosSession.h"
#include "drawer/ShelfService.h"
#include "model/MobileDeviceService.h"
#include "operations/ChunkedCopier.h"
#include "operations/DeviceImportRun.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/NewFileMode.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSession.h"
#include "remote/RemoteSessionRegistry.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <sys/stat.h>

namespace wf {

namespace {

constexpr char kContext[] = "DevicePhotos";

QString text(const char *source)
{
    return QCoreApplication::translate(kContext, source);
}

using ItemsRecorder = std::function<void(const QList<FileItem> &, BrowserState *)>;

ItemsRecorder &deleteRecorder()
{
    static ItemsRecorder recorder;
    return recorder;
}

ItemsRecorder &downloadsRecorder()
{
    static ItemsRecorder recorder;
    return recorder;
}

std::function<void(const QList<FileItem> &)> &shelfRecorder()
{
    static std::function<void(const QList<FileItem> &)> recorder;
    return recorder;
}

std::function<void(const QString &)> &beforeDownloadsCopy()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

bool islandHosted()
{
    return FileTransferService::shared().islandHosts() > 0;
}

/// The device a pane shows, when it is a device location of a device known here.
std::optional<MobileDevice> deviceOf(const BrowserState *pane)
{
    if (!pane)
        return std::nullopt;
    const QUrl location = pane->currentURL();
    if (location.scheme() != u"wrenfold-device" || location.host().isEmpty())
        return std::nullopt;
    return MobileDeviceService::shared().device(location.host());
}

/// The session's temporary copy of `item`, fetched when it has none yet.
QCoro::Task<std::expected<QUrl, RemoteError>> temporaryCopy(std::shared_ptr<RemoteSession> session, FileItem item)
{
    QCoro::Task<std::expected<QUrl, RemoteError>> fetching = awaitedResult(session->download(item.url.path(), TransferOptions()));
    co_return co_await std::move(fetching);
}

/// Copies `source` into `folder` under the first free numbered form of `name`, never replacing
/// anything: the copier writes under a hidden name and takes the next name while one is taken.
/// Blocking; for the pool.
std::expected<QString, RemoteError> copyUnderFreeName(const QString &source, const QString &folder, const QString &name)
{
    if (!QDir().mkpath(folder))
        return std::unexpected(RemoteError::localFile(EACCES, folder));
    int attempt = 1;
    auto candidate = [&] { return folder + u'/' + DevicePhotoActions::numberedName(name, attempt); };
    // The first name is only a first guess: what exists there is found by the copier itself.
    while (QFileInfo::exists(candidate()))
        ++attempt;
    const QString first = candidate();
    if (beforeDownloadsCopy())
        beforeDownloadsCopy()(first);
    ChunkedCopier::Hooks hooks;
    hooks.freeName = [&](const QString &) -> std::optional<QString> {
        ++attempt;
        return candidate();
    };
    const auto copied = ChunkedCopier::copy(source, first, false, hooks);
    if (!copied)
        return std::unexpected(DevicePhotoActions::remoteErrorOf(copied.error(), first));
    // The temporary copy is private to the session; the person's copy is a file like any other.
    ::chmod(QFile::encodeName(copied->landedAt).constData(), platform::newFileMode());
    return copied->landedAt;
}

template <typename T>
QCoro::Task<T> onPool(std::function<T()> work)
{
    QFuture<T> running = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), std::move(work));
    co_await QFuture<void>(running);
    co_return running.result();
}

} // namespace

// ---- The seams -------------------------------------------------------------------------------

void deleteDevicePhotos(const QList<FileItem> &items, BrowserState *pane)
{
    if (deleteRecorder()) {
        deleteRecorder()(items, pane);
        return;
    }
    DevicePhotoActions::runDelete(items, pane);
}

void setDeleteDevicePhotosForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> recorder)
{
    deleteRecorder() = std::move(recorder);
}

void copyDeviceItemsToDownloads(const QList<FileItem> &items, BrowserState *pane)
{
    if (downloadsRecorder()) {
        downloadsRecorder()(items, pane);
        return;
    }
    DevicePhotoActions::runCopyToDownloads(items, pane);
}

void setCopyDeviceItemsToDownloadsForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> recorder)
{
    downloadsRecorder() = std::move(recorder);
}

void addDeviceItemsToShelf(const QList<FileItem> &items)
{
    if (shelfRecorder()) {
        shelfRecorder()(items);
        return;
    }
    DevicePhotoActions::runAddToShelf(items);
}

void setAddDeviceItemsToShelfForTesting(std::function<void(const QList<FileItem> &)> recorder)
{
    shelfRecorder() = std::move(recorder);
}

namespace DevicePhotoActions {

// ---- Delete on the device --------------------------------------------------------------------

QCoro::Task<> runDelete(QList<FileItem> items, QPointer<BrowserState> pane)
{
    const std::optional<MobileDevice> found = items.isEmpty() ? std::nullopt : deviceOf(pane);
    if (!found) {
        platform::beep();
        co_return;
    }
    const MobileDevice device = *found;
    // A device with iCloud Photos on lets only itself delete: refused before asking. Without
    // an open session the loop below finds out.
    if (const std::shared_ptr<DevicePhotosSession> photos = MobileDeviceService::shared().photosSession(device.id);
        photos && (!photos->hasCamera() || !photos->canDeleteOneFile())) {
        platform::beep();
        const QString kind = DeviceImport::kindWord(device.deviceClass);
        //: The device's name
        showDeviceActionFailure(text("Photos can’t be deleted from %1 here").arg(device.name),
                                //: The device kind, twice
                                text("iCloud Photos is on, so this %1 only lets you delete photos on the %1 itself. "
                                     "Copying still works.")
                                    .arg(kind),
                                pane);
        co_return;
    }

    QCoro::Task<bool> asking = confirmDeviceDelete(items, device);
    if (!co_await std::move(asking))
        co_return;

    QList<ActivityItem> deleted;
    std::optional<RemoteError> failure;
    for (const FileItem &item : std::as_const(items)) {
        const std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(item.url);
        if (!session) {
            failure = RemoteError::device(DeviceError::disconnected());
            break;
        }
        QCoro::Task<std::expected<void, RemoteError>> removing = awaitedResult(session->remove(item.url.path(), false));
        const std::expected<void, RemoteError> removed = co_await std::move(removing);
        if (!removed) {
            failure = removed.error();
            break;
        }
        ActivityItem record;
        record.name = item.name;
        record.from = QString::fromUtf8(item.url.toEncoded());
        deleted.append(record);
    }
    if (!deleted.isEmpty())
        ActivityLog::log(ActivityKind::deviceDelete, deleted, device.name);
    if (pane) {
        pane->setSelection({});
        pane->reload();
    }
    if (failure) {
        platform::beep();
        //: The device's name
        showDeviceActionFailure(text("Couldn’t delete from %1").arg(device.name), RemoteFailure::oneLine(*failure), pane);
    }
}

QCoro::Task<bool> confirmDeviceDelete(QList<FileItem> items, MobileDevice device)
{
    //: One item's name, then the device's name
    const QString title = items.size() == 1
        ? text("Delete “%1” from %2?").arg(items.first().name, device.name)
        : platform::countedText(kContext, "Delete %n items from %1?", "Delete 1 item from %1?", items.size()).arg(device.name);
    //: The device kind
    const QString detail = text("They move to Recently Deleted on the %1 for 30 days.").arg(DeviceImport::kindWord(device.deviceClass));
    if (islandHosted()) {
        QCoro::Task<bool> asking = IslandNoticeService::shared().ask([title, detail, items](IslandNoticeService::FinishPrompt finish) {
            IslandNoticeService::Prompt prompt;
            prompt.id = QUuid::createUuid();
            prompt.symbol = QStringLiteral("exclamationmark");
            prompt.tone = IslandNoticeService::Tone::destructive;
            prompt.title = title;
            prompt.subtitle = detail;
            for (const FileItem &item : items.first(std::min<qsizetype>(items.size(), 4))) {
                IslandNoticeService::Entry entry;
                entry.id = QUuid::createUuid();
                entry.url = item.url;
                if (item.size)
                    entry.detail = platform::formattedByteCount(*item.size);
                prompt.entries.append(entry);
            }
            if (items.size() >= 5)
                prompt.entryNote = platform::countedText(kContext, "and %n more", "and 1 more", items.size() - 4);
            prompt.primary = {text("Delete"), [finish] { finish(true); }};
            prompt.secondary = {text("Cancel"), [finish] { finish(false); }};
            return prompt;
        });
        co_return co_await std::move(asking);
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = title;
    alert.message = detail;
    alert.buttons = {text("Delete"), text("Cancel")};
    alert.cancelButton = 1;
    QFuture<int> answering = platform::AlertService::shared().ask(alert);
    co_await QFuture<void>(answering);
    co_return answering.resultCount() > 0 && answering.result() == 0;
}

void showDeviceActionFailure(const QString &title, const QString &message, BrowserState *pane)
{
    if (!islandHosted()) {
        platform::Alert alert;
        alert.style = platform::Alert::Style::Warning;
        alert.title = title;
        alert.message = message;
        alert.buttons = {text("OK")};
        platform::AlertService::shared().show(alert, qApp, [](int) { });
        return;
    }
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark");
    notice.title = title;
    notice.subtitle = message;
    notice.autoDismiss = 8.0;
    notice.state = pane;
    IslandNoticeService::shared().show(notice);
}

// ---- Copy to Downloads -----------------------------------------------------------------------

QString downloadsFolder()
{
    for (const platform::UserFolder &folder : platform::userFolders())
        if (folder.key == u"DOWNLOAD")
            return folder.path;
    return platform::homeFolderPath() + QStringLiteral("/Downloads");
}

QString numberedName(const QString &name, int attempt)
{
    if (attempt <= 1)
        return name;
    // "IMG_0001.JPG" splits at its last dot; a name that starts with its only dot has none.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + u' ' + QString::number(attempt);
    return name.left(dot) + u' ' + QString::number(attempt) + name.mid(dot);
}

QCoro::Task<QList<QUrl>> runCopyToDownloads(QList<FileItem> items, QPointer<BrowserState> pane)
{
    const QString folder = downloadsFolder();
    QList<QUrl> copies;
    std::optional<RemoteError> failure;
    for (const FileItem &item : std::as_const(items)) {
        if (item.isDirectory)
            continue;
        const std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(item.url);
        if (!session) {
            failure = RemoteError::device(DeviceError::disconnected());
            break;
        }
        QCoro::Task<std::expected<QUrl, RemoteError>> fetching = temporaryCopy(session, item);
        const std::expected<QUrl, RemoteError> temporary = co_await std::move(fetching);
        if (!temporary) {
            failure = temporary.error();
            break;
        }
        QCoro::Task<std::expected<QString, RemoteError>> copying = onPool<std::expected<QString, RemoteError>>(
            [source = temporary->toLocalFile(), folder, name = item.name] { return copyUnderFreeName(source, folder, name); });
        const std::expected<QString, RemoteError> copy = co_await std::move(copying);
        if (!copy) {
            failure = copy.error();
            break;
        }
        copies.append(QUrl::fromLocalFile(*copy));
    }
    if (!copies.isEmpty())
        WindowOpenerBridge::shared().reveal(copies);
    if (failure) {
        // Reported only while the pane still shows the device it copied from.
        if (const std::optional<MobileDevice> device = deviceOf(pane)) {
            platform::beep();
            //: The device's name
            showDeviceActionFailure(text("Couldn’t copy from %1").arg(device->name), RemoteFailure::oneLine(*failure), pane);
        } else {
            qCInfo(lcDevice) << "a copy to Downloads failed after its pane left the device:"
                                   << RemoteFailure::oneLine(*failure);
        }
    }
    co_return copies;
}

// ---- Add to the Shelf ------------------------------------------------------------------------

QString shelfCopiesFolder()
{
    return platform::dataDir() + QStringLiteral("/Shelf copies");
}

QCoro::Task<QList<QUrl>> runAddToShelf(QList<FileItem> items)
{
    // One folder per add: two photos of one name from two albums both fit, numbered.
    const QString folder = shelfCopiesFolder() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<QUrl> copies;
    for (const FileItem &item : std::as_const(items)) {
        if (item.isDirectory)
            continue;
        const std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(item.url);
        if (!session)
            continue;
        QCoro::Task<std::expected<QUrl, RemoteError>> fetching = temporaryCopy(session, item);
        const std::expected<QUrl, RemoteError> temporary = co_await std::move(fetching);
        if (!temporary)
            continue;
        // The session's copy goes when it closes: the Shelf keeps one of its own.
        QCoro::Task<std::expected<QString, RemoteError>> copying = onPool<std::expected<QString, RemoteError>>(
            [source = temporary->toLocalFile(), folder, name = item.name] { return copyUnderFreeName(source, folder, name); });
        const std::expected<QString, RemoteError> copy = co_await std::move(copying);
        if (copy)
            copies.append(QUrl::fromLocalFile(*copy));
        else
            qCInfo(lcDevice) << "not put on the Shelf:" << item.name << RemoteFailure::oneLine(copy.error());
    }
    if (copies.isEmpty())
        platform::beep();
    else
        ShelfService::shared().add(copies);
    co_return copies;
}

// ---- Helpers ---------------------------------------------------------------------------------

RemoteError remoteErrorOf(const CopyError &error, const QString &target)
{
    if (error.isCancelled())
        return RemoteError::cancelled();
    if (error.underlying && error.underlying->domain == u"posix")
        return RemoteError::localFile(error.underlying->code, error.path.isEmpty() ? target : error.path);
    return RemoteError::localFile(EIO, error.path.isEmpty() ? target : error.path);
}

void setBeforeDownloadsCopyForTesting(std::function<void(const QString &path)> hook)
{
    beforeDownloadsCopy() = std::move(hook);
}

} // namespace DevicePhotoActions

} // namespace wf

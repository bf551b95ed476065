#include "operations/FileOperations.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "diskspace/DiskSpaceService.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/mail/MailAttachmentsService.h"
#include "network/ShareMounting.h"
#include "network/UDisksClient.h"
#include "operations/PutBack.h"
#include "operations/TrashEmptying.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "search/SearchUsage.h"
#include "terminal/DevApps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtGui/QDesktopServices>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcFileOperations, "fileoperations")

namespace {

QString numberedName(const QString &stem, const QString &extension, int n)
{
    QString name = n < 2 ? stem : stem + u' ' + QString::number(n);
    if (!extension.isEmpty())
        name += u'.' + extension;
    return name;
}

} // namespace

// ---- Creating items -------------------------------------------------------------------------

std::expected<QUrl, platform::PosixError> FileOperations::newFolder(const QUrl &parent, const QString &baseName)
{
    const std::optional<QString> folder = platform::localPath(parent);
    if (!folder)
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    if (!platform::isSafeChildName(baseName))
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    for (int n = 1;; ++n) {
        const QString path = platform::appendingPathComponent(*folder, n < 2 ? baseName : baseName + u' ' + QString::number(n));
        // An unreadable spot counts as free: the creation then fails with the real error
        // instead of trying names for ever.
        if (platform::existsWithoutFollowingLinks(path))
            continue;
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (!native)
            return std::unexpected(platform::PosixError::fromErrno(EILSEQ));
        if (::mkdir(native->constData(), 0777) != 0) {
            if (errno == EEXIST)
                continue; // taken since we looked
            return std::unexpected(platform::PosixError::fromErrno(errno));
        }
        const QUrl url = platform::fileUrl(path);
        ActivityLog::log(ActivityKind::newFolder, {ActivityItem::make(std::nullopt, url)});
        return url;
    }
}

std::expected<QUrl, platform::PosixError> FileOperations::freeNewItemURL(const QString &name, const QUrl &folder)
{
    if (!platform::isSafeChildName(name))
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    const auto [stem, extension] = splitExtension(name);
    const std::optional<QString> folderPath = platform::localPath(folder);
    if (!folderPath) {
        // Nothing to look at here: the name as it is, in the folder's own scheme.
        QString base = folder.path();
        while (base.size() > 1 && base.endsWith(u'/'))
            base.chop(1);
        QUrl url = folder;
        url.setPath(platform::appendingPathComponent(base.isEmpty() ? QStringLiteral("/") : base, name));
        return url;
    }
    for (int n = 1;; ++n) {
        const QString path = platform::appendingPathComponent(*folderPath, numberedName(stem, extension, n));
        if (!platform::existsWithoutFollowingLinks(path))
            return platform::fileUrl(path);
    }
}

std::expected<QUrl, QString> FileOperations::newFile(const QUrl &parent, const QString &baseName)
{
    const QString failure = QCoreApplication::translate("FileOperations", "Couldn’t create the file.",
                                                        "Error shown when creating a new empty file fails");
    const std::optional<QString> folder = platform::localPath(parent);
    if (!folder || !platform::isSafeChildName(baseName))
        return std::unexpected(failure);
    const auto [stem, extension] = splitExtension(baseName);
    for (int n = 1;; ++n) {
        const QString path = platform::appendingPathComponent(*folder, numberedName(stem, extension, n));
        if (platform::existsWithoutFollowingLinks(path))
            continue;
        const std::expected<void, platform::PosixError> created = platform::createFileExclusively(path);
        if (!created) {
            if (created.error().code == EEXIST)
                continue; // taken since we looked
            qCInfo(lcFileOperations) << "new file" << path << created.error().description;
            return std::unexpected(failure);
        }
        const QUrl url = platform::fileUrl(path);
        ActivityLog::log(ActivityKind::newFile, {ActivityItem::make(std::nullopt, url)});
        return url;
    }
}

// ---- Opening ------------------------------------------------------------------------------

namespace {
std::function<void(const QUrl &)> &testOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}
} // namespace

void FileOperations::open(const QUrl &url)
{
    // Counted even when the open fails: the person asked for the item.
    SearchUsage::recordUse(url, QDateTime::currentDateTime(), platform::DefaultsStore::shared());
    if (!ICloudStatusService::showsICloudDrive()) {
        openInWorkspace(url);
        return;
    }
    // Whether the content is on the disk is a status read, and the item may lie on a share.
    QFuture<bool> probing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return ICloudStatusService::isEvicted(url); });
    platform::whenFinished(probing, QCoreApplication::instance(), [url](bool evicted) {
        if (evicted)
            ICloudStatusService::shared().downloadThenOpen(url);
        else
            openInWorkspace(url);
    });
}

void FileOperations::installFileModelHooks()
{
    ICloudStatusService::setOpener(&FileOperations::openInWorkspace);
}

void FileOperations::openInWorkspace(const QUrl &url)
{
    // A document in a cloud-storage provider's folder opens with the provider's application
    // when that application declares the document's type.
    if (ICloudStatusService::showsICloudDrive()) {
        if (const std::optional<CloudProvidersService::DocumentHandler> handler = CloudProvidersService::documentHandler(url)) {
            const std::optional<QString> entry = platform::localPath(handler->app);
            if (const std::optional<DevApps::App> app = entry ? DevApps::appAt(*entry) : std::nullopt; app && DevApps::open(url, *app))
                return;
            qCWarning(lcFileOperations) << "the provider's application did not start for" << url;
        }
    }
    if (const auto &opener = testOpener()) {
        opener(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void FileOperations::setWorkspaceOpenerForTesting(std::function<void(const QUrl &)> opener)
{
    testOpener() = std::move(opener);
}

// ---- Copies, moves and the Trash: tests' scripts ----------------------------------------------

namespace {
struct Scripts {
    FileOperations::DuplicateScript duplicate;
    FileOperations::TrashScript trash;
    FileOperations::TransferScript transfer;
    FileOperations::CopyScript copy;
    FileOperations::PasteScript paste;
    FileOperations::ConfirmScript confirm;
    FileOperations::DeleteScript remove;
    FileOperations::EjectScript eject;
};
Scripts &scripts()
{
    static Scripts s;
    return s;
}
} // namespace

const FileOperations::DuplicateScript &duplicateScriptForTesting()
{
    return scripts().duplicate;
}

const FileOperations::CopyScript &copyScriptForTesting()
{
    return scripts().copy;
}

const FileOperations::PasteScript &pasteScriptForTesting()
{
    return scripts().paste;
}

const FileOperations::TrashScript &trashScriptForTesting()
{
    return scripts().trash;
}

const FileOperations::TransferScript &transferScriptForTesting()
{
    return scripts().transfer;
}

QCoro::Task<bool> FileOperations::confirmDeletion(QList<QUrl> urls)
{
    if (scripts().confirm)
        co_return scripts().confirm(urls);
    QCoro::Task<bool> asking = confirmPermanentDeletion(std::move(urls));
    const bool answer = co_await std::move(asking);
    co_return answer;
}

QCoro::Task<QList<DeletionFailure>> FileOperations::deleteImmediately(QList<QUrl> urls)
{
    if (scripts().remove) {
        scripts().remove(urls);
        co_return {};
    }
    // Mail's own store is Mail's to manage: its attachments are never deleted from here.
    QList<QUrl> kept;
    for (const QUrl &url : urls) {
        if (!isInMailStorage(url))
            kept.append(url);
    }
    if (kept.isEmpty())
        co_return {};
    // What they take, while they are there, for the disk-space figures.
    QFuture<QHash<QUrl, std::pair<qint64, qint64>>> measuring = DiskSpaceService::shared().measureBeforeDeletion(kept);
    const QHash<QUrl, std::pair<qint64, qint64>> measured = co_await measuring;
    QCoro::Task<QList<DeletionFailure>> deleting = deletePermanently(kept, false);
    const QList<DeletionFailure> failures = co_await std::move(deleting);
    QSet<QUrl> failed;
    for (const DeletionFailure &failure : failures)
        failed.insert(failure.url);
    QList<QUrl> gone;
    for (const QUrl &url : kept) {
        if (!failed.contains(url))
            gone.append(url);
    }
    // The way back of an item deleted from a Trash is its info file, on that Trash's disk.
    QFuture<void> forgetting = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [gone] {
        for (const QUrl &url : gone)
            removePutBackEntry(url);
    });
    co_await forgetting;
    DiskSpaceService::shared().noteDeleted(gone, measured);
    if (!failures.isEmpty())
        presentTrashFailures(failures);
    co_return failures;
}

void FileOperations::setDuplicateForTesting(DuplicateScript script) { scripts().duplicate = std::move(script); }
void FileOperations::setMoveToTrashForTesting(TrashScript script) { scripts().trash = std::move(script); }
void FileOperations::setTransferForTesting(TransferScript script) { scripts().transfer = std::move(script); }
void FileOperations::setCopyForTesting(CopyScript script) { scripts().copy = std::move(script); }
void FileOperations::setPasteForTesting(PasteScript script) { scripts().paste = std::move(script); }
void FileOperations::setConfirmDeletionForTesting(ConfirmScript script) { scripts().confirm = std::move(script); }
void FileOperations::setDeleteImmediatelyForTesting(DeleteScript script) { scripts().remove = std::move(script); }

// ---- Volumes --------------------------------------------------------------------------------

QCoro::Task<std::expected<void, QString>> FileOperations::eject(QUrl volume)
{
    std::expected<void, QString> result;
    // A network share is unmounted by what mounted it; everything else is a disk.
    std::optional<std::expected<void, QString>> share;
    if (const QString path = platform::localPathOrEmpty(volume); !scripts().eject && !path.isEmpty()) {
        QCoro::Task<std::optional<std::expected<void, QString>>> unmounting = unmountNetworkShare(path);
        share = co_await std::move(unmounting);
    }
    if (scripts().eject) {
        result = scripts().eject(volume);
    } else if (share) {
        result = *share;
    } else {
        // The service may take minutes to write back a slow disk: its calls wait on the pool.
        QFuture<std::expected<void, QString>> job =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [volume] { return UDisksClient::unmountAndEject(volume); });
        result = co_await job;
    }
    if (!result)
        platform::beep();
    co_return result;
}

namespace {

QCoro::Task<> ejectIgnoringFailure(QUrl volume)
{
    QCoro::Task<std::expected<void, QString>> ejecting = FileOperations::eject(std::move(volume));
    // A failure has beeped already.
    const std::expected<void, QString> ejected = co_await std::move(ejecting);
    Q_UNUSED(ejected);
}

} // namespace

void FileOperations::ejectQuietly(const QUrl &volume)
{
    ejectIgnoringFailure(volume);
}

void FileOperations::setEjectForTesting(EjectScript script) { scripts().eject = std::move(script); }

} // namespace wf

#include "operations/FileOperations.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "model/cloud/CloudProvidersService.h"
#include "network/UDisksClient.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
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
    openInWorkspace(url);
}

namespace {
// Starts the application of a desktop entry on one document; false when that could not even
// start. gio reads the entry's Exec line, which no Qt class does.
bool launchWith(const QUrl &desktopEntry, const QUrl &document)
{
    const std::optional<QString> entry = platform::localPath(desktopEntry);
    if (!entry)
        return false;
    // The URL rather than the path: a name that is not UTF-8 keeps its bytes percent-encoded.
    const QStringList arguments{QStringLiteral("launch"), *entry, QString::fromLatin1(document.toEncoded())};
    if (QProcess::startDetached(QStringLiteral("gio"), arguments))
        return true;
    qCWarning(lcFileOperations) << "could not start gio to open" << document << "with" << *entry;
    return false;
}
} // namespace

void FileOperations::openInWorkspace(const QUrl &url)
{
    // A document in a cloud-storage provider's folder opens with the provider's application
    // when that application declares the document's type.
    if (const std::optional<CloudProvidersService::DocumentHandler> handler = CloudProvidersService::documentHandler(url);
        handler && launchWith(handler->app, url))
        return;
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

namespace {
std::function<void(const QUrl &)> &terminalRecorder()
{
    static std::function<void(const QUrl &)> recorder;
    return recorder;
}
} // namespace

void FileOperations::openInTerminal(const QUrl &url)
{
    if (const auto &recorder = terminalRecorder()) {
        recorder(url);
        return;
    }
    qCInfo(lcFileOperations) << "opening a terminal is not built yet:" << url;
}

void FileOperations::setOpenInTerminalForTesting(std::function<void(const QUrl &)> recorder)
{
    terminalRecorder() = std::move(recorder);
}

// ---- Copies, moves and the Trash (stand-ins) ------------------------------------------------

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

std::expected<QUrl, QString> FileOperations::duplicate(const QUrl &url, platform::UndoManager *undoManager)
{
    if (scripts().duplicate)
        return scripts().duplicate(url, undoManager);
    qCWarning(lcFileOperations) << "duplicating is not built yet:" << url;
    return std::unexpected(QStringLiteral("Duplicating is not available yet."));
}

const FileOperations::TrashScript &trashScriptForTesting()
{
    return scripts().trash;
}

const FileOperations::TransferScript &transferScriptForTesting()
{
    return scripts().transfer;
}

QCoro::Task<> FileOperations::paste(FileClipboard *clipboard, QUrl folder, platform::UndoManager *undoManager)
{
    if (scripts().paste)
        scripts().paste(clipboard, folder, undoManager);
    else
        qCWarning(lcFileOperations) << "pasting is not built yet: nothing pasted into" << folder;
    co_return;
}

QCoro::Task<> FileOperations::copy(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager)
{
    if (scripts().copy)
        scripts().copy(urls, folder, undoManager);
    else
        qCWarning(lcFileOperations) << "copying is not built yet:" << urls.size() << "items";
    co_return;
}

QCoro::Task<bool> FileOperations::confirmDeletion(QList<QUrl> urls)
{
    if (scripts().confirm)
        co_return scripts().confirm(urls);
    // Nothing is deleted without a question a person answered.
    co_return false;
}

QCoro::Task<> FileOperations::deleteImmediately(QList<QUrl> urls)
{
    if (scripts().remove)
        scripts().remove(urls);
    else
        qCWarning(lcFileOperations) << "deleting is not built yet:" << urls.size() << "items stay";
    co_return;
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
    if (scripts().eject)
        co_return scripts().eject(volume);
    // The service may take minutes to write back a slow disk: its calls wait on the pool.
    QFuture<std::expected<void, QString>> job =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [volume] { return UDisksClient::unmountAndEject(volume); });
    std::expected<void, QString> result = co_await job;
    co_return result;
}

void FileOperations::setEjectForTesting(EjectScript script) { scripts().eject = std::move(script); }

} // namespace wf

// Renaming an item in place and duplicating it beside itself, each with its entry and its
// undo step. The disk work runs on the user-initiated pool: the item may lie on a share.

#include "operations/FileOperations.h"
#include "rules/RulesPassJournal.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "model/FolderViewStore.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/ChunkedCopier.h"
#include "operations/UndoReport.h"
#include "operations/FailureNotice.h"
#include "operations/UndoSentinel.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace wf {

const FileOperations::DuplicateScript &duplicateScriptForTesting();
const std::function<void(const QString &, const QString &)> &beforeRenameForTesting();

namespace {

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("FileOperations", text, comment);
}

/// How many " copy" names are tried before a duplicate gives up.
constexpr int kMaxCopyNumber = 10000;

/// The first name beside `path` of the form "stem copy.ext", "stem copy 2.ext", … that nothing
/// holds and that is not in `tried`; the plain name is never among them. Pool thread.
std::optional<QString> freeCopyName(const QString &folder, const QString &stem, const QString &extension,
                                    const QSet<QString> &tried)
{
    for (int n = 1; n <= kMaxCopyNumber; ++n) {
        // Fitted to the disk's longest name, as a paste's free name is.
        const QString candidate = platform::appendingPathComponent(folder, FileOperations::copyName(stem, extension, n));
        if (!tried.contains(candidate) && !platform::existsWithoutFollowingLinks(candidate))
            return candidate;
    }
    return std::nullopt;
}

/// Copies the item at `path` beside itself under a free " copy" name, unverified, never over
/// an item and never visible half-made; a failure leaves nothing behind. Pool thread.
std::expected<QString, CopyError> copyBeside(const QString &path)
{
    const QString folder = platform::deletingLastPathComponent(path);
    const auto [stem, extension] = FileOperations::splitExtension(platform::lastPathComponent(path), platform::fileUrl(path));
    QSet<QString> tried;
    const std::optional<QString> first = freeCopyName(folder, stem, extension, tried);
    if (!first)
        return std::unexpected(CopyError::destinationUnwritable(path, platform::PosixError::fromErrno(EEXIST)));
    ChunkedCopier::Hooks hooks;
    hooks.freeName = [&](const QString &taken) {
        // Taken since we looked: the next name, never over the newcomer.
        tried.insert(taken);
        return freeCopyName(folder, stem, extension, tried);
    };
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    struct stat status {};
    if (!bytes || ::lstat(bytes->constData(), &status) != 0)
        return std::unexpected(CopyError::sourceUnreadable(path, platform::PosixError::fromErrno(bytes ? errno : EILSEQ)));
    const auto copied = S_ISDIR(status.st_mode) ? ChunkedCopier::copyFolder(path, *first, false, hooks)
                                                : ChunkedCopier::copy(path, *first, false, hooks);
    if (!copied)
        return std::unexpected(copied.error());
    return copied->landedAt;
}

/// The undo (and redo) of a rename: renames the item back, which registers the opposite step.
/// A failure is told, and the step stays for another try. GUI thread.
QCoro::Task<> renameBack(QUrl now, QString oldName, QPointer<platform::UndoManager> undoManager)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    // Started in this turn: it registers the opposite step in the context read here.
    QCoro::Task<std::expected<QUrl, platform::PosixError>> renaming = FileOperations::rename(now, oldName, undoManager.data());
    const std::expected<QUrl, platform::PosixError> renamed = co_await std::move(renaming);
    if (renamed)
        co_return;
    const QString folder = platform::deletingLastPathComponent(platform::localPathOrEmpty(now));
    const QUrl wanted = platform::fileUrl(platform::appendingPathComponent(folder, oldName));
    UndoReport report;
    if (renamed.error().code == ENOENT) {
        //: An undo failed: the renamed item was renamed, moved or deleted since.
        report.addFailureText(tr("“%1” can’t be renamed back: “%2” is no longer there.")
                                  .arg(platform::displayText(oldName), platform::displayText(platform::urlFileName(now))));
    } else {
        report.addFailure(UndoReport::Verb::renameBack, wanted, renamed.error(), wanted);
    }
    report.show();
    if (undoManager)
        undoManager->reinstate(&UndoSentinel::shared(), [now, oldName, undoManager] { renameBack(now, oldName, undoManager); },
                               undoContext);
}

QCoro::Task<> trashDuplicate(QUrl copy, QPointer<platform::UndoManager> undoManager)
{
    //: Undo action name for duplicating an item
    QCoro::Task<int> trashing = FileOperations::moveToTrash({copy}, undoManager.data(), tr("Duplicate", "Undo action name"));
    co_await std::move(trashing);
}

} // namespace

QCoro::Task<std::expected<QUrl, platform::PosixError>> FileOperations::renameItem(QUrl url, QString newName)
{
    if (isInMailStorage(url))
        co_return std::unexpected(platform::PosixError::fromErrno(EACCES));
    // "../x" or "a/b" would move the item into another folder, "." and ".." name the folder
    // and its parent, and a NUL cuts the path short.
    const std::optional<QString> path = platform::localPath(url);
    if (!path || !platform::isSafeChildName(newName))
        co_return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    const QString target = platform::appendingPathComponent(platform::deletingLastPathComponent(*path), newName);
    // A folder-rules pass notes the rename before it is tried, so that one cut short says so,
    // and how it went, so that a refused one is not taken for the pass's.
    const std::shared_ptr<RulesPassJournal> journal = ActivityContext::current().currentPassJournal;
    QFuture<std::expected<void, platform::PosixError>> renaming = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [from = *path, target, journal] {
            if (journal)
                journal->noteMove(from, target);
            if (const auto &hook = beforeRenameForTesting())
                hook(from, target);
            std::expected<void, platform::PosixError> renamed = platform::renameNoReplace(from, target);
            if (journal)
                journal->noteMoveOutcome(from, target, renamed.has_value());
            return renamed;
        });
    const std::expected<void, platform::PosixError> renamed = co_await renaming;
    if (!renamed)
        co_return std::unexpected(renamed.error());
    const QUrl renamedURL = platform::fileUrl(target);
    FolderViewStore::folderMoved(url, renamedURL);
    co_return renamedURL;
}

QCoro::Task<std::expected<QUrl, platform::PosixError>> FileOperations::rename(QUrl url, QString newName,
                                                                              platform::UndoManager *undoManager)
{
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const QString oldName = platform::lastPathComponent(platform::localPathOrEmpty(url));

    QCoro::Task<std::expected<QUrl, platform::PosixError>> renaming = renameItem(url, newName);
    const std::expected<QUrl, platform::PosixError> renamed = co_await std::move(renaming);
    if (!renamed)
        co_return renamed;

    const ActivityContext::Scope scope(context);
    BrowserState::broadcastFolderMove(url, *renamed);
    ActivityLog::log(ActivityKind::rename, {ActivityItem::make(url, *renamed)});
    if (undo) {
        const QUrl now = *renamed;
        undo->registerUndo(
            &UndoSentinel::shared(),
            // Renaming back registers the opposite step; a failure is told and keeps the step.
            [now, oldName, undo] { renameBack(now, oldName, undo); },
            undoContext);
        //: Undo action name for renaming an item
        if (undoContext == platform::UndoManager::Context::normal)
            undo->setActionName(tr("Rename", "Undo action name"));
    }
    co_return renamed;
}

QCoro::Task<std::expected<QUrl, QString>> FileOperations::duplicate(QUrl url, platform::UndoManager *undoManager)
{
    if (const DuplicateScript &script = duplicateScriptForTesting())
        co_return script(url, undoManager);
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    if (isInMailStorage(url))
        co_return std::unexpected(platform::PosixError::fromErrno(EACCES).description);
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        co_return std::unexpected(platform::PosixError::fromErrno(EINVAL).description);

    QFuture<std::expected<QString, CopyError>> copying =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source = *path] { return copyBeside(source); });
    const std::expected<QString, CopyError> copied = co_await copying;
    if (!copied) {
        // The copy lands beside the item: its folder is the one that refused it.
        FailureNotice::show({FailureNotice::Failure::of(FailureNotice::Action::duplicate, url,
                                                        platform::fileUrl(platform::deletingLastPathComponent(*path)),
                                                        copied.error())});
        co_return std::unexpected(copied.error().description());
    }

    const QUrl copy = platform::fileUrl(*copied);
    const ActivityContext::Scope scope(context);
    ActivityLog::log(ActivityKind::duplicate, {ActivityItem::make(url, copy)});
    if (undo) {
        undo->registerUndo(&UndoSentinel::shared(), [copy, undo] { trashDuplicate(copy, undo); }, undoContext);
        if (undoContext == platform::UndoManager::Context::normal)
            undo->setActionName(tr("Duplicate", "Undo action name"));
    }
    co_return copy;
}

} // namespace wf

// The undo step of a new folder or file: taken away again while nobody put anything in it,
// else moved to the Trash, never deleted with content; made again by the redo.

#include "operations/FileOperations.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "operations/UndoReport.h"
#include "operations/UndoSentinel.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

/// What taking a new item away found.
enum class Removal { removed, gone, hasContent, failed };

struct RemovalOutcome {
    Removal removal = Removal::failed;
    platform::PosixError error;
};

/// Removes the item at `path` while it is empty: rmdir refuses a folder with entries by
/// itself, so nothing put into it meanwhile is lost. A file goes only while it has no bytes.
/// Pool thread.
RemovalOutcome removeIfEmpty(const QString &path, bool isFolder)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    if (!bytes)
        return {Removal::failed, platform::PosixError::fromErrno(EINVAL)};
    struct stat status {};
    if (::lstat(bytes->constData(), &status) != 0)
        return {errno == ENOENT ? Removal::gone : Removal::failed, platform::PosixError::fromErrno(errno)};
    if (isFolder != S_ISDIR(status.st_mode) || (!isFolder && !S_ISREG(status.st_mode)))
        return {Removal::hasContent, {}}; // something else took its place: only the Trash
    if (isFolder) {
        if (::rmdir(bytes->constData()) == 0)
            return {Removal::removed, {}};
        if (errno == ENOTEMPTY || errno == EEXIST)
            return {Removal::hasContent, {}};
        return {Removal::failed, platform::PosixError::fromErrno(errno)};
    }
    if (status.st_size > 0)
        return {Removal::hasContent, {}};
    if (::unlink(bytes->constData()) == 0)
        return {Removal::removed, {}};
    return {Removal::failed, platform::PosixError::fromErrno(errno)};
}

/// The canonical paths of new items removed outright, unnamed (FileOperations::forgetNewItem()).
QSet<QString> &forgottenItems()
{
    static QSet<QString> paths;
    return paths;
}

/// Makes the empty item at `path` again, never over another. Pool thread.
std::expected<void, platform::PosixError> makeAgain(const QString &path, bool isFolder)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    if (!bytes)
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    if (isFolder) {
        if (::mkdir(bytes->constData(), 0777) != 0)
            return std::unexpected(platform::PosixError::fromErrno(errno));
        return {};
    }
    const int fd = ::open(bytes->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::unexpected(platform::PosixError::fromErrno(errno));
    ::close(fd);
    return {};
}

QCoro::Task<> redoNewItem(QUrl url, bool isFolder, QPointer<platform::UndoManager> undoManager, QString actionName);

QCoro::Task<> undoNewItem(QUrl url, bool isFolder, QPointer<platform::UndoManager> undoManager, QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const ActivityContext context = ActivityContext::current();
    QFuture<RemovalOutcome> removing = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [path = platform::localPathOrEmpty(url), isFolder] { return removeIfEmpty(path, isFolder); });
    const RemovalOutcome outcome = co_await removing;
    switch (outcome.removal) {
    case Removal::removed:
        if (undoManager) {
            undoManager->registerUndo(&UndoSentinel::shared(), [url, isFolder, undoManager, actionName] {
                redoNewItem(url, isFolder, undoManager, actionName);
            }, undoContext);
        }
        co_return;
    case Removal::hasContent: {
        // Someone put something into it since: the Trash keeps it, and the Trash's own undo
        // step becomes this one's redo.
        std::optional<QCoro::Task<int>> trashing;
        {
            const ActivityContext::Scope scope(context);
            trashing.emplace(FileOperations::moveToTrash({url}, undoManager.data(), actionName, undoContext));
        }
        if (co_await std::move(*trashing) > 0 || !undoManager)
            co_return;
        break; // the Trash told why
    }
    case Removal::gone:
        // Discarded unnamed, which left nothing to take away: the person's undo goes to the
        // step before. Gone for another reason, it is told as a failure.
        if (forgottenItems().remove(platform::canonicalPath(platform::localPathOrEmpty(url)))) {
            if (undoManager)
                undoManager->undoNextInstead();
            co_return;
        }
        [[fallthrough]];
    case Removal::failed: {
        UndoReport report;
        report.addFailure(UndoReport::Verb::removeFolder, url, outcome.error);
        report.show();
        break;
    }
    }
    if (undoManager)
        undoManager->reinstate(&UndoSentinel::shared(), [url, isFolder, undoManager, actionName] {
            undoNewItem(url, isFolder, undoManager, actionName);
        }, undoContext);
}

QCoro::Task<> redoNewItem(QUrl url, bool isFolder, QPointer<platform::UndoManager> undoManager, QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    QFuture<std::expected<void, platform::PosixError>> making = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [path = platform::localPathOrEmpty(url), isFolder] { return makeAgain(path, isFolder); });
    const std::expected<void, platform::PosixError> made = co_await making;
    if (!made) {
        UndoReport report;
        report.addFailure(UndoReport::Verb::makeFolder, url, made.error(), url);
        report.show();
        if (undoManager)
            undoManager->reinstate(&UndoSentinel::shared(), [url, isFolder, undoManager, actionName] {
                redoNewItem(url, isFolder, undoManager, actionName);
            }, undoContext);
        co_return;
    }
    if (undoManager)
        FileOperations::registerNewItemUndo(url, isFolder, undoManager.data(), undoContext, actionName);
}

} // namespace

void FileOperations::forgetNewItem(const QUrl &url)
{
    forgottenItems().insert(platform::canonicalPath(platform::localPathOrEmpty(url)));
}

void FileOperations::registerNewItemUndo(const QUrl &url, bool isFolder, platform::UndoManager *undoManager,
                                         platform::UndoManager::Context context, const QString &actionName)
{
    // A new item at the place of one discarded before is this step's, not gone.
    forgottenItems().remove(platform::canonicalPath(platform::localPathOrEmpty(url)));
    if (!undoManager)
        return;
    const QPointer<platform::UndoManager> undo(undoManager);
    undoManager->registerUndo(&UndoSentinel::shared(), [url, isFolder, undo, actionName] {
        // Started now: it reads the undo manager's context before it first waits.
        undoNewItem(url, isFolder, undo, actionName);
    }, context);
    if (context == platform::UndoManager::Context::normal)
        undoManager->setActionName(actionName);
}

} // namespace wf

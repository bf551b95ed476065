#include "operations/ShelfPlacement.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "operations/Aliases.h"
#include "operations/FileOperations.h"
#include "operations/UndoSentinel.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf::ShelfPlacement {

namespace {

struct PlacementText {
    Q_DECLARE_TR_FUNCTIONS(ShelfPlacement)
};

/// Whether `folder` is a folder on this computer's disk (a link to one counts). The app's
/// virtual pages and archive locations are file URLs too, and are not. Blocks on disk.
bool isLocalFolder(const QUrl &folder)
{
    const std::optional<QString> path = platform::localPath(folder);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    struct stat st;
    return native && ::stat(native->constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Those of `urls` with nothing at their path (lstat: a dangling link is a file). Blocks on disk.
QSet<QUrl> gone(const QList<QUrl> &urls)
{
    QSet<QUrl> missing;
    for (const QUrl &url : urls) {
        const std::optional<QByteArray> native = platform::nativePath(platform::localPathOrEmpty(url));
        struct stat st;
        if (!native || native->isEmpty() || ::lstat(native->constData(), &st) != 0)
            missing.insert(url);
    }
    return missing;
}

// Coroutines with parameters, not capturing lambdas: a lambda's captures go with the lambda.
QCoro::Task<> moveTargets(QList<QUrl> targets, QUrl folder, QPointer<platform::UndoManager> undo)
{
    QCoro::Task<int> moving = FileOperations::transfer(targets, folder, undo.data(), FileTransferKind::move);
    co_await std::move(moving);
}

QCoro::Task<> copyTargets(QList<QUrl> targets, QUrl folder, QPointer<platform::UndoManager> undo)
{
    QCoro::Task<int> copying = FileOperations::copy(targets, folder, undo.data());
    co_await std::move(copying);
}

QCoro::Task<> makeAliases(QList<QUrl> targets, QUrl folder, QPointer<platform::UndoManager> undo)
{
    const ActivityContext context = ActivityContext::current();
    const platform::UndoManager::Context undoContext = undo ? undo->currentContext() : platform::UndoManager::Context::normal;
    using Made = QList<std::pair<QUrl, Aliases::MadeAlias>>;
    QFuture<Made> making = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [targets, folder] {
        Made made;
        for (const QUrl &target : targets) {
            if (std::optional<Aliases::MadeAlias> alias = Aliases::makeAlias(target, folder))
                made.append({target, std::move(*alias)});
        }
        return made;
    });
    const Made made = co_await making;
    const ActivityContext::Scope scope(context);
    QList<Aliases::MadeAlias> aliases;
    for (const auto &[target, alias] : made) {
        // No group here: outside a caller's group every alias is an entry of its own.
        ActivityLog::log(ActivityKind::alias, {ActivityItem::make(target, alias.link)});
        aliases.append(alias);
    }
    if (!undo || aliases.isEmpty())
        co_return;
    undo->registerUndo(&UndoSentinel::shared(), [aliases, undo] {
        const platform::UndoManager::Context now = undo ? undo->currentContext() : platform::UndoManager::Context::normal;
        ActivityLog::grouping([aliases, undo, now] { return Aliases::trashMadeAliases(aliases, undo, now); });
    }, undoContext);
    //: Undo action name: aliases made from the Shelf
    undo->setActionName(PlacementText::tr("Make Alias"), undoContext);
}

} // namespace

QCoro::Task<bool> place(ShelfService::Placement placement, QUrl folder, platform::UndoManager *undoManager)
{
    ShelfService &shelf = ShelfService::shared();
    QPointer<platform::UndoManager> undo(undoManager);
    if (shelf.items().isEmpty())
        co_return false;
    QFuture<bool> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder] { return isLocalFolder(folder); });
    const bool isFolder = co_await looking;
    if (!isFolder)
        co_return false;
    // Files moved or deleted meanwhile are left out: a placement acts on what is there.
    QCoro::Task<> checkingMissing = shelf.checkMissing();
    co_await std::move(checkingMissing);
    // Named, not a temporary of the loop: GCC 12 ends such a temporary early in a coroutine.
    const QList<QUrl> wanted = shelf.targetURLs();
    QList<QUrl> targets;
    for (const QUrl &url : wanted) {
        if (const ShelfService::Item *item = shelf.item(url); item && !item->isMissing)
            targets.append(url);
    }
    if (targets.isEmpty())
        co_return false;

    switch (placement) {
    case ShelfService::Placement::move: {
        QCoro::Task<> grouped = ActivityLog::grouping([targets, folder, undo] { return moveTargets(targets, folder, undo); });
        co_await std::move(grouped);
        QFuture<QSet<QUrl>> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [targets] { return gone(targets); });
        const QSet<QUrl> left = co_await checking;
        for (const QUrl &url : targets) {
            if (left.contains(url))
                shelf.remove(url);
        }
        break;
    }
    case ShelfService::Placement::copy: {
        QCoro::Task<> grouped = ActivityLog::grouping([targets, folder, undo] { return copyTargets(targets, folder, undo); });
        co_await std::move(grouped);
        break;
    }
    case ShelfService::Placement::alias: {
        QCoro::Task<> making = makeAliases(targets, folder, undo);
        co_await std::move(making);
        break;
    }
    }
    if (shelf.items().isEmpty())
        shelf.setExpanded(false);
    co_return true;
}

QCoro::Task<> placeIntoActivePane(ShelfService::Placement placement, BrowserState *pane, platform::UndoManager *undoManager)
{
    QPointer<BrowserState> guarded(pane);
    if (!guarded) {
        platform::beep();
        co_return;
    }
    QCoro::Task<bool> placing = place(placement, guarded->currentURL(), undoManager);
    const bool placed = co_await std::move(placing);
    if (!placed)
        platform::beep();
    else if (guarded)
        guarded->reload();
}

} // namespace wf::ShelfPlacement

// Moves and copies into a folder: the transfer with undo, moving back, the queue-only copy
// and move, the merges, and the bookkeeping of finished items.
//
// Which items can be renamed at once is first guessed from the mount table (the volume
// identifier). The guess can be wrong: links in a path and overlay folders refuse a rename
// between two paths of one mount. A rename that fails with EXDEV therefore hands its item to
// the transfer queue like any other item on another file system; nothing is dropped.

#include "operations/FileOperations.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "model/FolderViewStore.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "operations/ActivityUndo.h"
#include "operations/DropStaging.h"
#include "operations/FileOperationsLog.h"
#include "operations/FileTransferService.h"
#include "operations/IntoItself.h"
#include "operations/RenameToFreeName.h"
#include "operations/ReplacedItems.h"
#include "operations/TransferPlacement.h"
#include "operations/TransferUndoStep.h"
#include "operations/UndoSentinel.h"
#include "rules/RulesPassJournal.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <set>

#include <sys/stat.h>

namespace wf {

WF_DEFINE_LOG(lcPaste, "paste")
WF_DEFINE_LOG(lcTransferTail, "transfer-tail")
WF_DEFINE_LOG(lcMoves, "moves")

/// The script a pane test set with setTransferForTesting(), kept with the other test scripts.
const FileOperations::TransferScript &transferScriptForTesting();

using namespace placement;

namespace {

std::function<void(const QString &, const QString &)> &beforeRenameHook()
{
    static std::function<void(const QString &, const QString &)> hook;
    return hook;
}

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("FileOperations", text, comment, n);
}

/// The hook before each rename: a pass's journal notes the move first, then a test's hook runs.
std::function<void(const QString &, const QString &)> beforeRename(const std::shared_ptr<RulesPassJournal> &journal)
{
    if (!journal)
        return beforeRenameHook();
    return [journal, hook = beforeRenameHook()](const QString &from, const QString &to) {
        journal->noteMove(from, to);
        if (hook)
            hook(from, to);
    };
}

/// The hook after each rename: a pass's journal notes whether the name was taken, so that an
/// attempt refused at a collision is never taken for the one that moved the item.
std::function<void(const QString &, const QString &, bool)> afterRename(const std::shared_ptr<RulesPassJournal> &journal)
{
    if (!journal)
        return {};
    return [journal](const QString &from, const QString &to, bool moved) { journal->noteMoveOutcome(from, to, moved); };
}

/// Renames `from` to `firstChoice` in `folder`, or, whenever the name chosen was taken since,
/// to the next free place for `name` there. Pool thread.
std::expected<QString, platform::PosixError> renameToFreeName(const QString &from, const QString &folder,
                                                              const QString &name, const QString &firstChoice,
                                                              const QSet<QString> &promised,
                                                              const std::shared_ptr<RulesPassJournal> &journal)
{
    return wf::renameToFreeName(from, firstChoice, [&](const QSet<QString> &tried) {
        const std::expected<QUrl, platform::PosixError> next = FileOperations::uniqueDestination(
            name, platform::fileUrl(folder), platform::fileUrl(from),
            [&](const QString &path) { return tried.contains(path) || promised.contains(path); });
        return next ? platform::localPathOrEmpty(*next) : QString();
    }, beforeRename(journal), afterRename(journal));
}

/// One rename job: each source into `folder` under its free name, one after the other.
/// `promised` are the names queued items will take. Pool thread; no activity context.
RenameOutcome renameInto(const QList<QUrl> &sources, const QString &folder, const QSet<QString> &promised,
                         const std::shared_ptr<RulesPassJournal> &journal)
{
    RenameOutcome outcome;
    for (const QUrl &source : sources) {
        const std::optional<QString> from = platform::localPath(source);
        if (!from) {
            outcome.failed.append(FailureNotice::Failure::of(FailureNotice::Action::move, source, platform::fileUrl(folder),
                                                             platform::PosixError::fromErrno(EINVAL)));
            continue;
        }
        // The plain name is tried first without a look: the rename never replaces, and a name
        // taken on the disk answers EEXIST, which chooses the " copy" names.
        const QString name = platform::lastPathComponent(*from);
        const QString plain = platform::appendingPathComponent(folder, name);
        std::expected<QString, platform::PosixError> landed = std::unexpected(platform::PosixError::fromErrno(EINVAL));
        if (platform::isSafeChildName(name) && !promised.contains(plain)) {
            landed = renameToFreeName(*from, folder, name, plain, promised, journal);
        } else {
            const std::expected<QUrl, platform::PosixError> first = FileOperations::uniqueDestination(
                name, platform::fileUrl(folder), source, [&promised](const QString &path) { return promised.contains(path); });
            if (first)
                landed = renameToFreeName(*from, folder, name, platform::localPathOrEmpty(*first), promised, journal);
            else
                landed = std::unexpected(first.error());
        }
        if (landed) {
            const QUrl to = platform::fileUrl(*landed);
            FolderViewStore::folderMoved(source, to);
            outcome.moved.append({source, to});
        } else if (landed.error().code == EXDEV) {
            outcome.crossed.append(source);
        } else {
            qCWarning(lcMoves) << "could not move" << source << "into" << folder << landed.error().description;
            outcome.failed.append(FailureNotice::Failure::of(FailureNotice::Action::move, source, platform::fileUrl(folder),
                                                             landed.error()));
        }
    }
    return outcome;
}

/// Whether anything is at `path`, a link counting as itself. Pool thread; blocks on the disk.
bool isThere(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    struct stat status {};
    return bytes && ::lstat(bytes->constData(), &status) == 0;
}

/// Moves the items of `pairs` (a, b) from b back to a, or beside a under a free name. Pool
/// thread.
RenameOutcome renameBack(const Pairs &pairs)
{
    RenameOutcome outcome;
    for (const auto &[was, is] : pairs) {
        const std::optional<QString> from = platform::localPath(is);
        const std::optional<QString> to = platform::localPath(was);
        std::expected<QString, platform::PosixError> landed = std::unexpected(platform::PosixError::fromErrno(EINVAL));
        if (from && to)
            landed = renameBackBeside(*from, *to, beforeRenameHook());
        if (landed) {
            const QUrl back = platform::fileUrl(*landed);
            FolderViewStore::folderMoved(is, back);
            outcome.moved.append({is, back});
            if (platform::canonicalPath(*landed) != platform::canonicalPath(*to))
                outcome.report.addRelocation(was, back);
        } else if (landed.error().code == EXDEV && isThere(*from)) {
            outcome.crossedBack.append({was, is});
        } else {
            // Across mounts the kernel answers EXDEV before it looks for the item: one gone
            // since is told as gone, not handed to the queue to fail there.
            if (landed.error().code == EXDEV)
                landed = std::unexpected(platform::PosixError::fromErrno(ENOENT));
            qCWarning(lcMoves) << "could not move" << is << "back to" << was << landed.error().description;
            outcome.report.addFailure(UndoReport::Verb::moveBack, was, landed.error(), was);
        }
    }
    return outcome;
}

/// The path a comparison uses: canonical as written, or the URL's path for any other URL.
QString writtenPath(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path ? platform::canonicalPath(*path) : QDir::cleanPath(platform::urlPath(url));
}

/// Whether `source` makes no sense to transfer into `destination` (both paths in one form):
/// it is the destination, holds it, or, unless `keepChildren`, lies directly in it.
bool pointless(const QString &source, const QString &destination, bool keepChildren = false)
{
    const QString parent = platform::deletingLastPathComponent(source);
    const QString inside = source.endsWith(u'/') ? source : source + u'/';
    return source == destination || (!keepChildren && parent == destination) || destination.startsWith(inside);
}

/// Whether `url` lies in a drop staging folder below `stagingRoot`.
bool isStaged(const QUrl &url, const QString &stagingRoot)
{
    return isInTemporaryDirectory(url, stagingRoot);
}

QList<QUrl> withoutMailItems(const QList<QUrl> &urls)
{
    QList<QUrl> kept;
    for (const QUrl &url : urls) {
        if (!isInMailStorage(url))
            kept.append(url);
    }
    return kept;
}

/// The activity item of one immediate move: from the archive entry it was extracted from, none
/// for a staged copy, else the source.
ActivityItem moveItem(const QUrl &from, const QUrl &to, const QString &stagingRoot)
{
    std::optional<QUrl> origin = ArchiveBrowser::archiveEntryURL(from);
    if (!origin && !isStaged(from, stagingRoot))
        origin = from;
    return ActivityItem::make(origin, to);
}

QCoro::Task<QList<QUrl>> worthTransferring(QList<QUrl> sources, QUrl destination, bool keepChildren);

} // namespace

void placement::recordPlaced(ActivityKind kind, const Pairs &pairs, const std::optional<QString> &place,
                             const std::optional<QString> &sourceApp)
{
    if (pairs.isEmpty())
        return;
    const ActivityContext &context = ActivityContext::current();
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = kind;
    entry.actor = context.actor;
    const QString stagingRoot = DropStaging::stagingRoot();
    for (const auto &[from, to] : pairs)
        entry.items.append(moveItem(from, to, stagingRoot));
    if (!context.undoes && (kind == ActivityKind::copy || kind == ActivityKind::move))
        ReplacedItems::attach(entry.items);
    entry.status = entry.derivedStatus();
    entry.place = place;
    entry.undoes = context.undoes;
    entry.reason = context.reason;
    entry.sourceApp = sourceApp;
    ActivityLog::submit(std::move(entry), context.group);
}

void placement::recordMovedBack(const Pairs &moved)
{
    if (moved.isEmpty())
        return;
    // The step these take back moved each item the other way.
    QList<std::pair<QString, QString>> taken;
    for (const auto &[from, to] : moved)
        taken.append({platform::localPathOrEmpty(to), platform::localPathOrEmpty(from)});
    const std::optional<ActivityEntry> undoing =
        ActivityLog::existing() ? ActivityLog::existing()->undoableEntryMoving(taken) : std::nullopt;
    ActivityContext context = ActivityContext::current();
    if (undoing && !context.undoes)
        context.undoes = undoing->id;
    const ActivityContext::Scope scope(context);
    // As the history's own undo records it: a rename when every item kept its folder.
    const bool keptFolders = std::ranges::all_of(moved, [](const std::pair<QUrl, QUrl> &pair) {
        return platform::deletingLastPathComponent(platform::localPathOrEmpty(pair.first))
            == platform::deletingLastPathComponent(platform::localPathOrEmpty(pair.second));
    });
    recordPlaced(keptFolders && context.undoes ? ActivityKind::rename : ActivityKind::move, moved, std::nullopt, std::nullopt);
    // Undoing an undo is a redo: the step it undid is done again, as the page's Redo leaves it.
    if (undoing && undoing->undoes)
        ActivityActions::markRedone(*undoing->undoes);
}

// A late undo or redo registration takes the name of the step it answers.
void placement::registerMoveBack(const QPointer<platform::UndoManager> &undoManager, platform::UndoManager::Context undoContext,
                      const Pairs &pairs, const QString &actionName, const QString &stepName)
{
    if (!undoManager || pairs.isEmpty())
        return;
    platform::UndoManager *manager = undoManager.data();
    undoManager->registerUndo(
        &UndoSentinel::shared(),
        [pairs, undoManager, actionName] {
            // Started now: it reads the undo manager's context before it first waits.
            FileOperations::moveBack(pairs, undoManager.data(), actionName);
        },
        undoContext);
    if (undoContext == platform::UndoManager::Context::normal)
        manager->setActionName(stepName);
}

QCoro::Task<RenameOutcome> placement::renameOffThread(QList<QUrl> sources, QUrl destination, std::shared_ptr<RulesPassJournal> journal)
{
    const QString folder = platform::localPathOrEmpty(destination);
    const QSet<QString> promised = FileTransferService::shared().promisedDestinations();
    QFuture<RenameOutcome> job = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [sources, folder, promised, journal] {
        return renameInto(sources, folder, promised, journal);
    });
    RenameOutcome outcome = co_await job;
    co_return outcome;
}

QCoro::Task<RenameOutcome> placement::moveBackOffThread(Pairs pairs)
{
    const ActivityContext context = ActivityContext::current();
    QFuture<RenameOutcome> job =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [pairs] { return renameBack(pairs); });
    RenameOutcome outcome = co_await job;
    if (outcome.crossedBack.isEmpty())
        co_return outcome;
    // Another file system: the queue copies each back and removes it here, as it moved it there.
    QPointer<FileTransferService> service(&FileTransferService::shared());
    QUuid operationID;
    {
        const ActivityContext::Scope scope(context);
        operationID = service->startMovingBack(outcome.crossedBack);
    }
    QCoro::Task<std::optional<FileTransferOperation>> ending = service->ended(operationID);
    const std::optional<FileTransferOperation> ended = co_await std::move(ending);
    for (qsizetype i = 0; i < outcome.crossedBack.size(); ++i) {
        const auto &[was, is] = outcome.crossedBack.at(i);
        const FileTransferItem *item = ended && i < ended->items.size() ? &ended->items.at(i) : nullptr;
        if (item && item->status == FileTransferItemStatus::completed && !item->destination.isEmpty()) {
            outcome.queuedBack.append({is, item->destination});
            if (platform::canonicalPath(platform::localPathOrEmpty(item->destination)) != platform::canonicalPath(platform::localPathOrEmpty(was)))
                outcome.report.addRelocation(was, item->destination);
        } else if (item && item->status == FileTransferItemStatus::failed) {
            qCWarning(lcMoves) << "could not move" << is << "back to" << was << item->error.value_or(QString());
            outcome.report.addFailure(UndoReport::Verb::moveBack, was, platform::PosixError{0, item->error.value_or(QString())});
        }
        // A cancelled item was stopped by the person, who knows.
    }
    co_return outcome;
}

std::pair<QList<QUrl>, QList<QUrl>> placement::splitByVolume(const QList<QUrl> &sources, const QUrl &destination)
{
    const std::optional<QString> destinationVolume = FileOperations::volumeIdentifier(destination);
    // Each identifier reads the mount table: asked once per folder the sources lie in, and for
    // a source only when it is a mount point itself (from the table's cached entries).
    QHash<QString, std::optional<QString>> byFolder;
    auto volumeOf = [&byFolder](const QString &path) {
        if (MountTable::shared().mountEntry(path))
            return FileOperations::volumeIdentifier(platform::fileUrl(path));
        const QString folder = platform::deletingLastPathComponent(path);
        const auto known = byFolder.constFind(folder);
        if (known != byFolder.cend())
            return *known;
        return *byFolder.insert(folder, FileOperations::volumeIdentifier(platform::fileUrl(folder)));
    };
    std::pair<QList<QUrl>, QList<QUrl>> split;
    for (const QUrl &source : sources) {
        const std::optional<QString> path = platform::localPath(source);
        const bool local = path.has_value() && platform::localPath(destination).has_value();
        // Two identifiers that cannot be read count as one file system too.
        if (local && volumeOf(platform::canonicalPath(*path)) == destinationVolume)
            split.first.append(source);
        else
            split.second.append(source);
    }
    return split;
}

QList<QUrl> placement::inOrder(const QList<QUrl> &all, const QList<QUrl> &some, const QList<QUrl> &more)
{
    if (some.isEmpty() && more.isEmpty())
        return {};
    QSet<QUrl> wanted(some.cbegin(), some.cend());
    wanted.unite(QSet<QUrl>(more.cbegin(), more.cend()));
    QList<QUrl> kept;
    for (const QUrl &url : all) {
        if (wanted.contains(url))
            kept.append(url);
    }
    return kept;
}

namespace {

/// The merge of a transfer: the folder's contents go by a nested transfer of kind copy, in the
/// caller's activity group or in one of their own, so that the merge makes one entry.
QCoro::Task<> mergeByTransfer(QUrl source, QUrl existing, std::shared_ptr<int> counter,
                              QPointer<platform::UndoManager> undoManager, std::shared_ptr<TransferUndoStep> step)
{
    const ActivityContext context = ActivityContext::current();
    QFuture<QList<QUrl>> listing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source] {
        return FileOperations::folderContents(source);
    });
    const QList<QUrl> contents = co_await listing;
    std::optional<QCoro::Task<>> grouped;
    {
        const ActivityContext::Scope scope(context);
        grouped.emplace(ActivityLog::grouping([contents, existing, counter, undoManager, step] {
            return [](QList<QUrl> contents, QUrl existing, std::shared_ptr<int> counter,
                      QPointer<platform::UndoManager> undoManager, std::shared_ptr<TransferUndoStep> step) -> QCoro::Task<> {
                QCoro::Task<int> nested =
                    FileOperations::transfer(contents, existing, undoManager.data(), FileTransferKind::copy, step);
                const int handled = co_await std::move(nested);
                *counter += handled;
            }(contents, existing, counter, undoManager, step);
        }));
    }
    co_await std::move(*grouped);
    QFuture<bool> removing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source] {
        return FileOperations::removeFolderIfEmpty(source);
    });
    const bool gone = co_await removing;
    if (!gone)
        FileTransferService::shared().removeFolderWhenEmptied(source);
}

/// The sources of a move that go on, once mail storage, sources that make no sense here,
/// locked items and name collisions are settled; empty when none is left. GUI thread.
QCoro::Task<QList<QUrl>> settleMove(QList<QUrl> urls, QUrl folder, ActivityContext context,
                                    FileOperations::MergeHandler merge, std::shared_ptr<int> counter)
{
    QCoro::Task<QList<QUrl>> filtering = FileOperations::sourcesToTransfer(withoutMailItems(urls), folder);
    QList<QUrl> sources = co_await std::move(filtering);
    if (sources.isEmpty())
        co_return QList<QUrl>();
    std::optional<QCoro::Task<QList<QUrl>>> locking;
    {
        const ActivityContext::Scope scope(context);
        locking.emplace(FileOperations::resolveLockedItems(sources, false));
    }
    sources = co_await std::move(*locking);
    if (sources.isEmpty())
        co_return QList<QUrl>();
    std::optional<QCoro::Task<QList<QUrl>>> resolving;
    {
        const ActivityContext::Scope scope(context);
        resolving.emplace(FileOperations::resolveCollisions(sources, folder, std::move(merge), counter));
    }
    QList<QUrl> resolved = co_await std::move(*resolving);
    co_return resolved;
}

/// Where the settled sources of a move went: renamed at once, or to the queue (another file
/// system, or a rename refused with EXDEV), in the order given.
struct Placed {
    RenameOutcome renamed;
    QList<QUrl> queued;
};

/// Settles the sources of a move (settleMove()), renames those on the folder's file system and
/// answers those left for the queue; one notice when a rename failed otherwise. GUI thread.
QCoro::Task<Placed> settleAndPlace(QList<QUrl> urls, QUrl folder, ActivityContext context,
                                   FileOperations::MergeHandler merge, std::shared_ptr<int> counter)
{
    QCoro::Task<QList<QUrl>> settling = settleMove(urls, folder, context, std::move(merge), counter);
    const QList<QUrl> resolved = co_await std::move(settling);
    Placed placed;
    if (resolved.isEmpty())
        co_return placed;
    const auto [sameVolume, crossing] = splitByVolume(resolved, folder);
    if (!sameVolume.isEmpty()) {
        QCoro::Task<RenameOutcome> renaming = renameOffThread(sameVolume, folder, context.currentPassJournal);
        placed.renamed = co_await std::move(renaming);
    }
    FailureNotice::show(placed.renamed.failed);
    placed.queued = inOrder(resolved, crossing, placed.renamed.crossed);
    co_return placed;
}

} // namespace

std::expected<QString, platform::PosixError>
renameToFreeName(const QString &from, QString target, const std::function<QString(const QSet<QString> &)> &next,
                 const std::function<void(const QString &, const QString &)> &beforeRename,
                 const std::function<void(const QString &, const QString &, bool)> &afterRename)
{
    QSet<QString> tried;
    for (;;) {
        if (beforeRename)
            beforeRename(from, target);
        const std::expected<void, platform::PosixError> renamed = platform::renameNoReplace(from, target);
        if (afterRename)
            afterRename(from, target, renamed.has_value());
        if (renamed)
            return target;
        if (renamed.error().code != EEXIST)
            return std::unexpected(renamed.error());
        // Taken since we looked: the next name, never over the newcomer.
        tried.insert(target);
        target = next(tried);
        if (target.isEmpty())
            return std::unexpected(platform::PosixError::fromErrno(EEXIST));
    }
}

std::expected<QString, platform::PosixError>
renameBackBeside(const QString &from, const QString &to, const std::function<void(const QString &, const QString &)> &beforeRename)
{
    const QUrl folder = platform::fileUrl(platform::deletingLastPathComponent(to));
    const QString name = platform::lastPathComponent(to);
    return renameToFreeName(from, to, [&](const QSet<QString> &tried) {
        const std::expected<QUrl, platform::PosixError> next = FileOperations::uniqueDestination(
            name, folder, platform::fileUrl(from), [&tried](const QString &path) { return tried.contains(path); });
        return next ? platform::localPathOrEmpty(*next) : QString();
    }, beforeRename);
}

const std::function<void(const QString &, const QString &)> &beforeRenameForTesting()
{
    return beforeRenameHook();
}

void FileOperations::setBeforeRenameForTesting(std::function<void(const QString &, const QString &)> hook)
{
    beforeRenameHook() = std::move(hook);
}

QCoro::Task<QList<QUrl>> FileOperations::sourcesToTransfer(QList<QUrl> sources, QUrl destination)
{
    QCoro::Task<QList<QUrl>> filtering = worthTransferring(sources, destination, false);
    QList<QUrl> kept = co_await std::move(filtering);
    co_return kept;
}

QCoro::Task<QList<QUrl>> FileOperations::sourcesToCopy(QList<QUrl> sources, QUrl destination)
{
    QCoro::Task<QList<QUrl>> filtering = worthTransferring(sources, destination, true);
    QList<QUrl> kept = co_await std::move(filtering);
    co_return kept;
}

namespace {
QCoro::Task<QList<QUrl>> worthTransferring(QList<QUrl> sources, QUrl destination, bool keepChildren)
{
    // Resolving reads the disk, which may be a share: off the GUI thread, for every local path,
    // since a link into a source left unresolved would copy a folder into itself without end.
    using Filtered = std::pair<QList<QUrl>, QStringList>;
    QFuture<Filtered> filtering = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [sources, destination, keepChildren] {
        const QString written = writtenPath(destination);
        const std::optional<QString> local = platform::localPath(destination);
        const QString resolved = local ? platform::resolvingSymlinks(*local) : written;
        // Sources of one folder share its resolution: one realpath per folder, not per item.
        QHash<QString, QString> resolvedFolders;
        auto resolvedFolder = [&resolvedFolders](const QString &folder) {
            const auto known = resolvedFolders.constFind(folder);
            return known != resolvedFolders.cend() ? *known : *resolvedFolders.insert(folder, platform::resolvingSymlinks(folder));
        };
        QList<QUrl> kept;
        QStringList intoItself; // refused where a person sees it, not dropped in silence
        for (const QUrl &source : sources) {
            const std::optional<QString> path = platform::localPath(source);
            // By identity, so that neither a link nor a bind mount of a sub-folder gets round it.
            if (path && local && IntoItself::liesInside(*path, *local)) {
                intoItself.append(*path);
                continue;
            }
            if (pointless(writtenPath(source), written, keepChildren)) {
                if (pointless(writtenPath(source), written, true))
                    intoItself.append(path ? *path : platform::urlPath(source));
                continue;
            }
            if (path && local) {
                // The source's own last component is not followed: a link is moved as a link.
                const QString canonical = platform::canonicalPath(*path);
                const QString parent = resolvedFolder(platform::deletingLastPathComponent(canonical));
                const QString resolvedSource = canonical == u"/" ? canonical
                                                                 : platform::appendingPathComponent(parent, platform::lastPathComponent(canonical));
                if (pointless(resolvedSource, resolved, keepChildren)) {
                    if (pointless(resolvedSource, resolved, true))
                        intoItself.append(*path);
                    continue;
                }
            }
            kept.append(source);
        }
        return Filtered{kept, intoItself};
    });
    const Filtered filtered = co_await filtering;
    IntoItself::refuse(filtered.second, !keepChildren);
    co_return filtered.first;
}
} // namespace

QCoro::Task<int> FileOperations::transfer(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager, FileTransferKind kind,
                                          std::shared_ptr<TransferUndoStep> step, std::shared_ptr<Landings> landings)
{
    if (const TransferScript &script = transferScriptForTesting()) {
        script(urls, folder, undoManager, kind);
        co_return 0;
    }
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    // Made before the first wait: it reads the undo manager's context. A merge's nested
    // transfer adds to its caller's step.
    //: Undo action name for copying items into a folder
    const std::shared_ptr<TransferUndoStep> undoStep = step ? step : TransferUndoStep::make(undoManager, tr("Copy", "Undo action name"));
    const SealedAtExit sealing{step ? nullptr : undoStep};

    if (isInMailStorage(folder))
        co_return 0;
    auto counter = std::make_shared<int>(0);
    MergeHandler merge = [undo, undoStep](QUrl source, QUrl existing, std::shared_ptr<int> count) {
        return mergeByTransfer(source, existing, count, undo, undoStep);
    };
    QCoro::Task<Placed> placing = settleAndPlace(urls, folder, context, merge, counter);
    Placed placed = co_await std::move(placing);
    const RenameOutcome &outcome = placed.renamed;
    if (context.inRulesPass && !placed.queued.isEmpty()) {
        // The background agent runs no transfer queue, and a copy killed half-way would leave
        // two halves: what cannot be renamed into the folder stays where it is.
        qCInfo(lcMoves) << "rules pass: left" << placed.queued.size() << "items on another file system than" << folder;
        placed.queued.clear();
    }
    const QList<QUrl> &queued = placed.queued;
    if (landings) {
        for (const auto &[from, to] : outcome.moved)
            landings->append({from, to});
        for (const QUrl &source : queued)
            landings->append({source, std::nullopt});
    }

    const ActivityContext::Scope scope(context);
    logMove(outcome.moved, folder);
    const QString stagingRoot = DropStaging::stagingRoot();
    Pairs staged;
    for (const auto &pair : std::as_const(outcome.moved)) {
        if (isStaged(pair.first, stagingRoot))
            staged.append(pair);
    }
    if (!staged.isEmpty())
        FileTransferService::shared().recordCompleted(FileTransferKind::move, staged, 0);

    QList<QUrl> stagedQueued;
    QList<QUrl> otherQueued;
    for (const QUrl &source : std::as_const(queued))
        (isStaged(source, stagingRoot) ? stagedQueued : otherQueued).append(source);
    if (!stagedQueued.isEmpty())
        FileTransferService::shared().start(FileTransferKind::move, stagedQueued, folder);
    if (!otherQueued.isEmpty()) {
        const QUuid operation = FileTransferService::shared().start(kind, otherQueued, folder);
        undoStep->addQueued(operation);
    }

    undoStep->addMoved(outcome.moved);
    co_return int(outcome.moved.size()) + int(queued.size()) + *counter;
}

QCoro::Task<> FileOperations::moveBack(QList<std::pair<QUrl, QUrl>> pairs, platform::UndoManager *undoManager,
                                       QString actionName)
{
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    std::optional<QCoro::Task<RenameOutcome>> moving;
    {
        const ActivityContext::Scope scope(context);
        moving.emplace(moveBackOffThread(pairs));
    }
    const RenameOutcome outcome = co_await std::move(*moving);
    outcome.report.show();
    if (outcome.moved.isEmpty() && outcome.queuedBack.isEmpty()) {
        // Nothing moved: the step stays, to be tried again once the cause is mended.
        if (undo)
            undo->reinstate(&UndoSentinel::shared(), [pairs, undo, actionName] {
                FileOperations::moveBack(pairs, undo.data(), actionName);
            }, undoContext);
        co_return;
    }
    const ActivityContext::Scope scope(context);
    recordMovedBack(outcome.moved);
    registerMoveBack(undo, undoContext, outcome.moved + outcome.queuedBack, actionName, actionName);
}

void FileOperations::logMove(const QList<std::pair<QUrl, QUrl>> &pairs, const QUrl &destination)
{
    QList<QUrl> sources;
    for (const auto &pair : pairs)
        sources.append(pair.first);
    const std::optional<QString> path = platform::localPath(destination);
    recordPlaced(ActivityKind::move, pairs, path ? platform::canonicalPath(*path) : destination.toString(), stagedSourceApp(sources));
}

// ---- Without undo or activity ---------------------------------------------------------------

QCoro::Task<int> FileOperations::queueCopy(QList<QUrl> urls, QUrl folder)
{
    const ActivityContext context = ActivityContext::current();
    if (isInMailStorage(folder))
        co_return 0;
    QCoro::Task<QList<QUrl>> filtering = sourcesToTransfer(urls, folder);
    const QList<QUrl> sources = co_await std::move(filtering);
    if (sources.isEmpty())
        co_return 0;
    auto counter = std::make_shared<int>(0);
    std::optional<QCoro::Task<QList<QUrl>>> resolving;
    {
        const ActivityContext::Scope scope(context);
        resolving.emplace(resolveCollisions(sources, folder, &FileOperations::mergeByCopying, counter));
    }
    const QList<QUrl> resolved = co_await std::move(*resolving);
    if (!resolved.isEmpty()) {
        const ActivityContext::Scope scope(context);
        FileTransferService::shared().start(FileTransferKind::copy, resolved, folder);
    }
    co_return int(resolved.size()) + *counter;
}

QCoro::Task<int> FileOperations::queueMove(QList<QUrl> urls, QUrl folder)
{
    const ActivityContext context = ActivityContext::current();
    if (isInMailStorage(folder))
        co_return 0;
    auto counter = std::make_shared<int>(0);
    QCoro::Task<Placed> placing = settleAndPlace(urls, folder, context, &FileOperations::mergeByMoving, counter);
    const Placed placed = co_await std::move(placing);
    const RenameOutcome &outcome = placed.renamed;
    const QList<QUrl> &queued = placed.queued;
    if (!queued.isEmpty()) {
        const ActivityContext::Scope scope(context);
        FileTransferService::shared().start(FileTransferKind::move, queued, folder);
    }
    co_return int(outcome.moved.size() + queued.size()) + *counter;
}

QCoro::Task<int> FileOperations::moveOnSameVolume(QList<QUrl> urls, QUrl folder)
{
    const ActivityContext context = ActivityContext::current();
    QCoro::Task<RenameOutcome> renaming = renameOffThread(urls, folder);
    const RenameOutcome outcome = co_await std::move(renaming);
    FailureNotice::show(outcome.failed);
    if (!outcome.crossed.isEmpty()) {
        const ActivityContext::Scope scope(context);
        FileTransferService::shared().start(FileTransferKind::move, outcome.crossed, folder);
    }
    co_return int(outcome.moved.size());
}

namespace {
/// Hands the contents of `source` to `nested` (a copy or move into `existing`) and adds its
/// answer to `counter`.
QCoro::Task<> mergeContents(QUrl source, QUrl existing, std::shared_ptr<int> counter,
                            QCoro::Task<int> (*nested)(QList<QUrl>, QUrl))
{
    const ActivityContext context = ActivityContext::current();
    QFuture<QList<QUrl>> listing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source] {
        return FileOperations::folderContents(source);
    });
    const QList<QUrl> contents = co_await listing;
    std::optional<QCoro::Task<int>> handing;
    {
        const ActivityContext::Scope scope(context);
        handing.emplace(nested(contents, existing));
    }
    const int handled = co_await std::move(*handing);
    *counter += handled;
}
} // namespace

QCoro::Task<> FileOperations::mergeByCopying(QUrl source, QUrl existing, std::shared_ptr<int> counter)
{
    QCoro::Task<> merging = mergeContents(source, existing, counter, &FileOperations::queueCopy);
    co_await std::move(merging);
}

QCoro::Task<> FileOperations::mergeByMoving(QUrl source, QUrl existing, std::shared_ptr<int> counter)
{
    QCoro::Task<> merging = mergeContents(source, existing, counter, &FileOperations::queueMove);
    co_await std::move(merging);
    QFuture<bool> removing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source] {
        return removeFolderIfEmpty(source);
    });
    const bool gone = co_await removing;
    if (!gone)
        FileTransferService::shared().removeFolderWhenEmptied(source);
}

// ---- Bookkeeping ------------------------------------------------------------------------------

qint64 FileOperations::directorySize(const QUrl &folder)
{
    // The walk counts every entry that is not a folder as itself: a link is not followed.
    return isPlainFolder(folder) ? FileTransferService::totalBytes(folder) : 0;
}

QList<FileTransferItem> FileOperations::completedItems(const QList<QUrl> &urls)
{
    auto finished = [](const QUrl &url) {
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = url;
        item.destination = url;
        item.totalBytes = isPlainFolder(url) ? directorySize(url) : FileTransferService::totalBytes(url);
        item.bytesTransferred = item.totalBytes;
        item.status = FileTransferItemStatus::completed;
        return item;
    };
    QList<FileTransferItem> items;
    for (const QUrl &url : urls) {
        if (isPlainFolder(url)) {
            for (const QUrl &child : folderContents(url))
                items.append(finished(child));
        } else {
            items.append(finished(url));
        }
    }
    if (items.isEmpty()) {
        for (const QUrl &url : urls)
            items.append(finished(url));
    }
    return items;
}

} // namespace wf

// Moving items to the Trash with undo, the undo's restore, and the replacement's trash.
//
// Data safety: an item goes into a Trash only by a rename on its own file system, after its
// info file claimed the name; it comes back only by a rename that never replaces anything.

#include "operations/FileOperations.h"
#include "rules/RulesPassJournal.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "diskspace/DiskSpaceService.h"
#include "model/FolderViewStore.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileTransferService.h"
#include "operations/InterruptedTransfers.h"
#include "operations/PutBack.h"
#include "operations/RenameToFreeName.h"
#include "operations/TrashFailures.h"
#include "operations/TrashFolders.h"
#include "operations/TrashJournal.h"
#include "operations/UndoReport.h"
#include "operations/UndoSentinel.h"
#include "platform/GuardedContinuation.h"
#include "platform/LineJournal.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/Trash.h"
#include "platform/UndoManager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <ftw.h>
#include <sys/stat.h>

namespace wf {

WF_DEFINE_LOG(lcTrash, "trash")

/// The script a pane test set with setMoveToTrashForTesting(), kept with the other scripts.
const FileOperations::TrashScript &trashScriptForTesting();

namespace {

using Pairs = QList<std::pair<QUrl, QUrl>>;

/// What one trash job did, in the order of the items.
struct TrashOutcome {
    Pairs trashed;                   ///< (where it was, where it is in the Trash)
    QList<DeletionFailure> failures; ///< items that stayed, with why
    QHash<QString, qint64> folderSizes; ///< what each trashed folder holds, by where it was
};

/// A folder's whole length as `du -s --apparent-size` counts it (every entry's own length, hard
/// links once, never through a link), for the history, which would otherwise give the folder's
/// own few kilobytes. Measured in the Trash, where nothing else writes; nothing when the walk
/// cannot finish by `deadline` (a row without a size rather than a wrong one).
struct FolderWalk {
    qint64 bytes = 0;
    QSet<std::pair<quint64, quint64>> linked;
    QDeadlineTimer deadline;
};

// nftw() passes its callback no argument of ours: the walk of this thread adds up here.
thread_local FolderWalk *walkingFolder = nullptr;

int addToFolderWalk(const char *, const struct stat *status, int, struct FTW *)
{
    if (walkingFolder->deadline.hasExpired())
        return FTW_STOP;
    if (status->st_nlink > 1 && !S_ISDIR(status->st_mode)) {
        const std::pair<quint64, quint64> inode{quint64(status->st_dev), quint64(status->st_ino)};
        if (walkingFolder->linked.contains(inode))
            return FTW_CONTINUE;
        walkingFolder->linked.insert(inode);
    }
    walkingFolder->bytes += qint64(status->st_size);
    return FTW_CONTINUE;
}

std::optional<qint64> folderLength(const QString &path, const QDeadlineTimer &deadline)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    FolderWalk walk{0, {}, deadline};
    walkingFolder = &walk;
    const int ended = ::nftw(native->constData(), addToFolderWalk, 32, FTW_PHYS | FTW_MOUNT | FTW_ACTIONRETVAL);
    walkingFolder = nullptr;
    if (ended != 0)
        return std::nullopt;
    return walk.bytes;
}

/// Measures the folders among `trashed` that `known` does not size, sharing one second between
/// them: the notice of the move waits for it.
QHash<QString, qint64> trashedFolderLengths(const Pairs &trashed, const std::shared_ptr<const QHash<QString, qint64>> &known)
{
    QHash<QString, qint64> lengths;
    const QDeadlineTimer deadline(std::chrono::seconds(1));
    for (const auto &[was, inTrash] : trashed) {
        const QString from = ActivityItem::make(was, inTrash).from.value_or(QString());
        if (from.isEmpty() || (known && known->contains(from)))
            continue;
        const QString there = platform::localPathOrEmpty(inTrash);
        struct stat status {};
        const std::optional<QByteArray> native = platform::nativePath(there);
        if (!native || ::lstat(native->constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        if (const std::optional<qint64> length = folderLength(there, deadline))
            lengths.insert(from, *length);
    }
    return lengths;
}

/// Moves one item into its Trash; a folder-rules pass's `journal` notes the move once the
/// Trash has claimed its name there, just before the item goes, and then how it went.
std::expected<QUrl, platform::PosixError> trashOne(TrashChooser &chooser, const QUrl &url,
                                                   const std::shared_ptr<RulesPassJournal> &journal)
{
    const std::optional<QString> written = platform::localPath(url);
    if (!written)
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    const QString path = platform::canonicalPath(*written);
    std::expected<platform::Trash, platform::PosixError> trash = chooser.trashFor(path);
    if (!trash)
        return std::unexpected(trash.error());
    const QUrl item = platform::fileUrl(path);
    platform::Trash::Attempts attempts;
    if (journal) {
        attempts.before = [&journal](const QString &from, const QString &to) { journal->noteMove(from, to); };
        attempts.after = [&journal](const QString &from, const QString &to, bool moved) { journal->noteMoveOutcome(from, to, moved); };
    }
    const std::expected<QString, platform::PosixError> moved = trash->moveIn(
        path, [&item](const QString &name) { return FileOperations::splitExtension(name, item); }, QDateTime::currentDateTime(), attempts);
    if (!moved)
        return std::unexpected(moved.error());
    const QUrl inTrash = platform::fileUrl(*moved);
    FolderViewStore::folderMoved(item, inTrash);
    return inTrash;
}

// ---- The journal of a Move to Trash ------------------------------------------------------------
//
// Its head lists the items; one line per item trashed follows, written once the item is in the
// Trash. A journal left by a dead process is what it did before it died.

constexpr char kTrashJournalSuffix[] = ".trash";

std::function<void()> &trashJournalLineHook()
{
    static std::function<void()> hook;
    return hook;
}

std::shared_ptr<platform::LineJournal> startTrashJournal(const QList<QUrl> &urls)
{
    QJsonArray items;
    for (const QUrl &url : urls)
        items.append(platform::localPathOrEmpty(url));
    return InterruptedTransfers::start(QLatin1String(kTrashJournalSuffix),
                                       {{QStringLiteral("kind"), QStringLiteral("trash")}, {QStringLiteral("items"), items}});
}

/// Trashes `urls` one after the other, each noted in a folder-rules pass's `journal` (trashOne())
/// and, once in the Trash, in `notes`. Pool thread; no activity context.
TrashOutcome trashNow(const QList<QUrl> &urls, const std::shared_ptr<RulesPassJournal> &journal, platform::LineJournal *notes,
                      const std::shared_ptr<const QHash<QString, qint64>> &knownSizes)
{
    TrashOutcome outcome;
    TrashChooser chooser;
    for (const QUrl &url : urls) {
        const std::expected<QUrl, platform::PosixError> trashed = trashOne(chooser, url, journal);
        if (!trashed) {
            outcome.failures.append({url, trashed.error()});
            continue;
        }
        outcome.trashed.append({url, *trashed});
        if (notes) {
            notes->append({{QStringLiteral("from"), platform::localPathOrEmpty(url)},
                           {QStringLiteral("to"), platform::localPathOrEmpty(*trashed)}});
            if (trashJournalLineHook())
                trashJournalLineHook()();
        }
    }
    outcome.folderSizes = trashedFolderLengths(outcome.trashed, knownSizes);
    return outcome;
}

/// A Move to Trash a dead process left: the items it was given, and (where each was, where it
/// is in the Trash) for those it trashed.
struct InterruptedTrash {
    QString file;
    QStringList items;
    QList<std::pair<QString, QString>> trashed;
};

/// Reads the journals no live Move to Trash holds. Pool thread; blocks on the disk.
QList<InterruptedTrash> readInterruptedTrashes()
{
    QList<InterruptedTrash> found;
    const QString folder = InterruptedTransfers::journalFolder();
    for (const platform::LineJournal::Left &left : platform::LineJournal::left(folder, QLatin1String(kTrashJournalSuffix))) {
        InterruptedTrash trash{left.file, {}, {}};
        for (const QJsonValue &item : left.lines.first().value(QStringLiteral("items")).toArray())
            trash.items.append(item.toString());
        for (qsizetype i = 1; i < left.lines.size(); ++i) {
            const QJsonObject &line = left.lines.at(i);
            const QString from = line.value(QStringLiteral("from")).toString();
            const QString to = line.value(QStringLiteral("to")).toString();
            // Only what the journal listed, and only what is still in the Trash where it went.
            if (trash.items.contains(from) && platform::existsWithoutFollowingLinks(to))
                trash.trashed.append({from, to});
        }
        found.append(trash);
    }
    return found;
}

/// What putting items back from the Trash did.
struct RestoreOutcome {
    Pairs restored; ///< (where it was in the Trash, where it is now)
    QList<std::pair<QUrl, platform::PosixError>> failed; ///< (where it was before the Trash, why it stayed)
    UndoReport report;
};

/// Moves each item of `pairs` (where it was, where it is in the Trash) back, or beside its
/// place under a free " copy" name; drops the info file of each that came back. Pool thread.
RestoreOutcome restoreNow(const Pairs &pairs)
{
    RestoreOutcome outcome;
    Pairs &restored = outcome.restored;
    for (const auto &[was, inTrash] : pairs) {
        const std::optional<QString> from = platform::localPath(inTrash);
        const std::optional<QString> to = platform::localPath(was);
        if (!from || !to) {
            outcome.report.addFailure(UndoReport::Verb::putBack, was, platform::PosixError::fromErrno(EINVAL));
            outcome.failed.append({was, platform::PosixError::fromErrno(EINVAL)});
            continue;
        }
        const std::expected<QString, platform::PosixError> landed = renameBackBeside(*from, *to, beforePutBackMove());
        if (!landed) {
            qCInfo(lcTrash) << "could not restore" << inTrash << "to" << was << landed.error().description;
            outcome.report.addFailure(UndoReport::Verb::putBack, was, landed.error(), was);
            outcome.failed.append({was, landed.error()});
            continue;
        }
        if (platform::canonicalPath(*landed) != platform::canonicalPath(*to))
            outcome.report.addRelocation(was, platform::fileUrl(*landed));
        // A leftover info file would show the item as still trashed to every other program.
        removePutBackEntry(inTrash);
        const QUrl back = platform::fileUrl(*landed);
        FolderViewStore::folderMoved(inTrash, back);
        restored.append({inTrash, back});
    }
    return outcome;
}

/// Records one entry of `kind` for `pairs` (from, to) with the calling thread's context;
/// `measured` sizes what the context's known sizes leave out.
void recordPairs(ActivityKind kind, const Pairs &pairs, const QHash<QString, qint64> &measured = {})
{
    if (pairs.isEmpty())
        return;
    const ActivityContext &context = ActivityContext::current();
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = kind;
    entry.actor = context.actor;
    for (const auto &[from, to] : pairs) {
        ActivityItem item = ActivityItem::make(from, to);
        if (context.knownSizes && item.from) {
            if (const auto known = context.knownSizes->constFind(*item.from); known != context.knownSizes->cend())
                item.size = *known;
        }
        if (!item.size && item.from) {
            if (const auto length = measured.constFind(*item.from); length != measured.cend()) {
                item.size = *length;
                item.folder = true;
            }
        }
        entry.items.append(item);
    }
    entry.status = entry.derivedStatus();
    entry.undoes = context.undoes;
    entry.reason = context.reason;
    ActivityLog::submit(std::move(entry), context.group);
}

QCoro::Task<> trashAgain(QList<QUrl> urls, QPointer<platform::UndoManager> undoManager, QString actionName)
{
    QCoro::Task<int> trashing = FileOperations::moveToTrash(urls, undoManager.data(), actionName);
    co_await std::move(trashing);
}

/// Registers `handler` in the undo context read before the caller's first wait; names the step
/// only when it is a step of its own (a late undo or redo takes the name of the step it answers).
void registerStep(const QPointer<platform::UndoManager> &undoManager, platform::UndoManager::Context undoContext,
                  const QString &actionName, std::function<void()> handler)
{
    if (!undoManager)
        return;
    platform::UndoManager *manager = undoManager.data();
    manager->registerUndo(&UndoSentinel::shared(), std::move(handler), undoContext);
    if (undoContext == platform::UndoManager::Context::normal)
        manager->setActionName(actionName);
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

} // namespace

QCoro::Task<int> FileOperations::moveToTrash(QList<QUrl> urls, platform::UndoManager *undoManager, QString actionName)
{
    QCoro::Task<int> trashing = moveToTrash(std::move(urls), undoManager, std::move(actionName),
                                            undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal);
    co_return co_await std::move(trashing);
}

QCoro::Task<int> FileOperations::moveToTrash(QList<QUrl> urls, platform::UndoManager *undoManager, QString actionName,
                                             platform::UndoManager::Context undoContext)
{
    if (const TrashScript &script = trashScriptForTesting()) {
        script(urls, undoManager, actionName);
        co_return 0;
    }
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);

    QList<QUrl> sources = withoutMailItems(urls);
    if (sources.isEmpty())
        co_return 0;
    std::optional<QCoro::Task<QList<QUrl>>> locking;
    {
        const ActivityContext::Scope scope(context);
        locking.emplace(resolveLockedItems(sources, true));
    }
    sources = co_await std::move(*locking);
    if (sources.isEmpty())
        co_return 0;

    // A rules pass keeps a journal of its own.
    const std::shared_ptr<platform::LineJournal> notes = context.inRulesPass ? nullptr : startTrashJournal(sources);
    QFuture<TrashOutcome> job = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                           [sources, journal = context.currentPassJournal, notes,
                                                            known = context.knownSizes] {
                                                               return trashNow(sources, journal, notes.get(), known);
                                                           });
    const TrashOutcome outcome = co_await job;

    QList<QUrl> withoutTrash;
    QList<DeletionFailure> others;
    for (const DeletionFailure &failure : outcome.failures) {
        if (platform::isTrashUnsupported(failure.error))
            withoutTrash.append(failure.url);
        else
            others.append(failure);
    }
    int deleted = 0;
    if (!withoutTrash.isEmpty() && !context.inRulesPass && !context.neverDeletes) {
        QCoro::Task<bool> asking = confirmDeletion(withoutTrash);
        const bool confirmed = co_await std::move(asking);
        if (confirmed) {
            std::optional<QCoro::Task<QList<DeletionFailure>>> deleting;
            {
                const ActivityContext::Scope scope(context);
                deleting.emplace(deleteImmediately(withoutTrash));
            }
            const QList<DeletionFailure> failed = co_await std::move(*deleting);
            // Only what is gone counts: a failure was shown by the deletion.
            deleted = int(withoutTrash.size() - failed.size());
        }
    }
    if (!others.isEmpty() && !context.inRulesPass)
        presentTrashFailures(others);

    if (context.currentTrashJournal) {
        for (const auto &[before, inTrash] : outcome.trashed)
            context.currentTrashJournal->record(before, inTrash);
    }
    const ActivityContext::Scope scope(context);
    recordPairs(ActivityKind::trash, outcome.trashed, outcome.folderSizes);
    // The disk-space figures follow a move made anywhere; a caller that keeps them itself says so.
    if (!context.toldByCaller)
        DiskSpaceService::shared().noteMovedToTrash(outcome.trashed);
    if (!outcome.trashed.isEmpty()) {
        if (!context.toldByCaller)
            rememberPutBack(outcome.trashed);
        const Pairs pairs = outcome.trashed;
        QList<QUrl> landed;
        for (const auto &pair : pairs)
            landed.append(pair.second);
        forgetPutBack(landed);
        registerStep(undo, undoContext, actionName, [pairs, undo, actionName] {
            // What Put Back brought out meanwhile is no longer this step's: once nothing is
            // left, the step does nothing and the undo goes on to the step before it.
            Pairs left;
            for (const auto &pair : pairs) {
                if (!wasPutBack(pair.second))
                    left.append(pair);
            }
            if (left.isEmpty()) {
                if (undo)
                    undo->undoNextInstead();
                return;
            }
            // Started now: it reads the undo manager's context before it first waits.
            FileOperations::restoreFromTrash(left, undo.data(), actionName);
        });
    }
    // The journal goes once the entry is on disk; the caller need not wait for that.
    InterruptedTransfers::finishOnceRecorded(notes);
    co_return int(outcome.trashed.size()) + deleted;
}

void FileOperations::setTrashJournalLineHookForTesting(std::function<void()> hook)
{
    trashJournalLineHook() = std::move(hook);
}

QCoro::Task<int> FileOperations::recoverInterruptedTrashes()
{
    // Once the history is open and this start's replayed writes are in.
    QFuture<void> opened = ActivityLog::shared().store().writesDrained();
    co_await opened;
    QFuture<QList<InterruptedTrash>> reading =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [] { return readInterruptedTrashes(); });
    const QList<InterruptedTrash> found = co_await reading;
    int recorded = 0;
    for (const InterruptedTrash &trash : found) {
        // Its entry reached the history before the end (a kill while the journal went): done.
        if (trash.trashed.isEmpty() || InterruptedTransfers::isRecorded(ActivityKind::trash, trash.trashed.first().second)) {
            platform::LineJournal::remove(trash.file);
            continue;
        }
        qCInfo(lcTrash) << "a move to the Trash was cut short:" << trash.trashed.size() << "of" << trash.items.size() << "trashed";
        QList<ActivityItem> items;
        QSet<QString> went;
        for (const auto &[from, to] : trash.trashed) {
            items.append(ActivityItem::make(platform::fileUrl(from), platform::fileUrl(to)));
            went.insert(from);
        }
        for (const QString &item : trash.items) {
            if (went.contains(item))
                continue;
            ActivityItem left = ActivityItem::make(platform::fileUrl(item), std::nullopt);
            left.cancelled = true;
            items.append(left);
        }
        QCoro::Task<> recording = InterruptedTransfers::record(ActivityKind::trash, items, trash.file);
        co_await std::move(recording);
        ++recorded;
    }
    co_return recorded;
}

void FileOperations::rememberPutBack(const QList<std::pair<QUrl, QUrl>> &pairs)
{
    if (!pairs.isEmpty())
        FileTransferService::shared().recordCompleted(FileTransferKind::delete_, pairs, 0);
}

QCoro::Task<FileOperations::TrashRestoreOutcome> FileOperations::restoreFromTrash(QList<std::pair<QUrl, QUrl>> pairs,
                                                                                  platform::UndoManager *undoManager,
                                                                                  QString actionName, bool reports)
{
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    QFuture<RestoreOutcome> job =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [pairs] { return restoreNow(pairs); });
    const RestoreOutcome outcome = co_await job;
    if (reports)
        outcome.report.show();
    const Pairs &restored = outcome.restored;
    const TrashRestoreOutcome answer{restored, outcome.failed};
    if (restored.isEmpty()) {
        // Nothing came back: the step stays, to be tried again once the cause is mended.
        if (undo)
            undo->reinstate(&UndoSentinel::shared(), [pairs, undo, actionName] {
                FileOperations::restoreFromTrash(pairs, undo.data(), actionName);
            }, undoContext);
        co_return answer;
    }
    const ActivityContext::Scope scope(context);
    recordPairs(ActivityKind::putBack, restored);
    QList<QUrl> places;
    for (const auto &pair : restored)
        places.append(pair.second);
    if (!context.toldByCaller)
        DiskSpaceService::shared().noteBackFromTrash(places);
    registerStep(undo, undoContext, actionName, [places, undo, actionName] {
        // The redo trashes the items from where they now are, as one activity entry.
        ActivityLog::grouping([places, undo, actionName] { return trashAgain(places, undo, actionName); });
    });
    co_return answer;
}

QCoro::Task<std::expected<QUrl, platform::PosixError>> FileOperations::trashOrRemove(QUrl url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        co_return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    const std::shared_ptr<TrashJournal> journal = ActivityContext::current().currentTrashJournal;
    // Never a deletion in place of the Trash: the replacement has not landed yet, and a copy
    // that then fails would leave the person with neither item.
    QFuture<std::expected<QUrl, platform::PosixError>> job =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url, passJournal = ActivityContext::current().currentPassJournal] {
            TrashChooser chooser;
            return trashOne(chooser, url, passJournal);
        });
    std::expected<QUrl, platform::PosixError> trashed = co_await job;
    if (trashed && journal)
        journal->record(url, *trashed);
    co_return trashed;
}

} // namespace wf

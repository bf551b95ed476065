// Renaming many items as one batch, and taking such a batch back. Every name is checked before
// anything moves; the renames run in one job on the user-initiated pool, in an order that frees
// each name before it is taken, so that names may chain ("01 → 02, 02 → 03") and swap; nothing
// is ever replaced.

#include "operations/FileOperations.h"
#include "rules/RulesPassJournal.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "model/FolderViewStore.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/CaseSensitivityProbe.h"
#include "operations/RenameKey.h"
#include "operations/RenameOrder.h"
#include "operations/RenameToFreeName.h"
#include "operations/UndoReport.h"
#include "operations/UndoSentinel.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"
#include "platform/SafeNames.h"
#include "platform/TextEquality.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <memory>

namespace wf {

const std::function<void(const QString &, const QString &)> &beforeRenameForTesting();

namespace {

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("FileOperations", text, comment, n);
}

using Applied = FileOperations::AppliedRename;
using Pairs = QList<std::pair<QString, QString>>; // (where an item is, where it goes)

/// Why `newName` cannot be given to the item `url` in its folder, found before anything moves:
/// mail storage (EACCES), a URL that names no local file or a name that is not one child's
/// (EINVAL), a name longer than the kernel takes, in bytes (ENAMETOOLONG).
std::optional<platform::PosixError> refusal(const QUrl &url, const QString &path, const QString &newName)
{
    if (isInMailStorage(url))
        return platform::PosixError::fromErrno(EACCES);
    // "../x" or "a/b" would move the item into another folder, "." and ".." name the folder
    // and its parent, and a NUL cuts the path short.
    if (path.isEmpty() || !platform::isSafeChildName(newName))
        return platform::PosixError::fromErrno(EINVAL);
    const std::optional<QByteArray> bytes = platform::nativePath(newName);
    if (!bytes)
        return platform::PosixError::fromErrno(EINVAL);
    if (bytes->size() > NAME_MAX)
        return platform::PosixError::fromErrno(ENAMETOOLONG);
    return std::nullopt;
}

bool isAscii(QStringView text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

/// The key of every place of `pairs` by its folder. A folder is asked whether it tells letter
/// case apart (a probe file written there) only when the answer changes the order: when a name
/// wanted differs from another item's current name in letter case alone. Pool thread.
std::function<QString(const QString &)> folderKeys(const Pairs &pairs)
{
    QHash<QString, QList<qsizetype>> byFolder;
    for (qsizetype i = 0; i < pairs.size(); ++i)
        byFolder[platform::deletingLastPathComponent(pairs.at(i).first)].append(i);
    auto foldsCase = std::make_shared<QSet<QString>>();
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        QHash<QString, QList<qsizetype>> current; // folded key of each current name
        for (const qsizetype i : it.value())
            current[renameKey(platform::lastPathComponent(pairs.at(i).first), true)].append(i);
        bool asks = false;
        for (const qsizetype i : it.value()) {
            const QString wanted = platform::lastPathComponent(pairs.at(i).second);
            const auto holders = current.constFind(renameKey(wanted, true));
            if (holders == current.cend())
                continue;
            for (const qsizetype j : *holders) {
                if (j != i && renameKey(platform::lastPathComponent(pairs.at(j).first), false) != renameKey(wanted, false))
                    asks = true;
            }
        }
        // Unknown counts as ignoring case: an item then waits for one it might not have to.
        if (asks && !CaseSensitivityProbe::isCaseSensitive(it.key()).value_or(false))
            foldsCase->insert(it.key());
    }
    return [foldsCase](const QString &path) {
        // The common case costs no copy: no folder ignores case and the path is ASCII.
        if (foldsCase->isEmpty() && isAscii(path))
            return path;
        const QString folder = platform::deletingLastPathComponent(path);
        return folder + u'/' + renameKey(platform::lastPathComponent(path), foldsCase->contains(folder));
    };
}

/// A temporary name beside `path` that breaks a cycle: "wrenfold-rename-", 12 hex digits of a
/// new UUID and the item's extension. Visible on purpose: an item a crash leaves there is found.
/// Pool thread (a folder keeps its whole name, which looks at the disk).
QString parkingPlace(const QString &path)
{
    const auto [stem, extension] = FileOperations::splitExtension(platform::lastPathComponent(path), platform::fileUrl(path));
    QString name = QStringLiteral("wrenfold-rename-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!extension.isEmpty())
        name += u'.' + extension;
    return platform::appendingPathComponent(platform::deletingLastPathComponent(path), name);
}

/// What one batch job did.
struct BatchRun {
    QList<std::pair<QUrl, QUrl>> steps;                         ///< every single rename taken, in order
    QList<std::pair<qsizetype, QUrl>> placed;                   ///< (pair, where its item now is), as each came to rest
    QList<std::pair<qsizetype, platform::PosixError>> failures; ///< (pair, why), in order
};

/// Renames every pair's item to its place in the order RenameOrder gives. `stopsAtFailure`: the
/// first failure ends the batch (a batch); otherwise the failed pair is left and the others go on
/// (the way back). A pair whose rename failed while its item sat at its temporary name first
/// goes back to where it was, which the batch itself freed; a newcomer there keeps it at the
/// temporary name, which `placed` then lists. A pass's journal notes every single rename before
/// it is tried and how it went. Pool thread; blocks on the disk.
BatchRun renameInOrder(const Pairs &pairs, bool stopsAtFailure, const std::shared_ptr<RulesPassJournal> &journal)
{
    const std::function<void(const QString &, const QString &)> &hook = beforeRenameForTesting();
    const auto before = [&](const QString &from, const QString &to) {
        if (journal)
            journal->noteMove(from, to);
        if (hook)
            hook(from, to);
    };
    const auto after = [&](const QString &from, const QString &to, bool moved) {
        if (journal)
            journal->noteMoveOutcome(from, to, moved);
    };
    BatchRun run;
    const auto moved = [&](const QString &from, const QString &to) {
        run.steps.append({platform::fileUrl(from), platform::fileUrl(to)});
        FolderViewStore::folderMoved(run.steps.last().first, run.steps.last().second);
    };
    const auto renamed = [&](const QString &from, const QString &to) {
        before(from, to);
        const std::expected<void, platform::PosixError> done = platform::renameNoReplace(from, to);
        after(from, to, done.has_value());
        if (done)
            moved(from, to);
        return done;
    };

    QHash<qsizetype, QString> at;  // where each pair's item is, once it moved
    QList<qsizetype> parked;       // the pairs whose item sits at its temporary name
    QSet<qsizetype> failed;
    // The item of pair i back from its temporary name to where it was, or listed where it stays.
    const auto bringBack = [&](qsizetype i) {
        parked.removeOne(i);
        if (!renamed(at.value(i), pairs.at(i).first))
            run.placed.append({i, platform::fileUrl(at.value(i))});
    };
    const QList<RenameOrder::Step> steps = RenameOrder::steps(pairs, parkingPlace, folderKeys(pairs));
    for (const RenameOrder::Step &step : steps) {
        const qsizetype i = step.pair;
        if (failed.contains(i))
            continue;
        const QString from = at.value(i, pairs.at(i).first);
        std::expected<QString, platform::PosixError> landed = step.to;
        if (step.isParking) {
            landed = renameToFreeName(from, step.to, [&from](const QSet<QString> &) { return parkingPlace(from); }, before, after);
            if (landed)
                moved(from, *landed);
        } else if (const std::expected<void, platform::PosixError> done = renamed(from, step.to); !done) {
            landed = std::unexpected(done.error());
        }
        if (landed) {
            at.insert(i, *landed);
            if (step.isParking) {
                parked.append(i);
            } else {
                parked.removeOne(i);
                run.placed.append({i, run.steps.last().second});
            }
            continue;
        }
        run.failures.append({i, landed.error()});
        failed.insert(i);
        if (!stopsAtFailure) {
            if (parked.contains(i))
                bringBack(i);
            continue;
        }
        // The rest of the batch keeps its names; an item parked by it goes home first.
        while (!parked.isEmpty())
            bringBack(parked.first());
        break;
    }
    return run;
}

/// The pairs of `plans` that rename something, with the plan each serves; the first plan that
/// must be refused, when one must (nothing is renamed then).
struct Checked {
    Pairs pairs;
    QList<qsizetype> plans;
    std::optional<std::pair<qsizetype, platform::PosixError>> refused;
};

/// Leaves out plans without a name or with the current one (as canonically equivalent text) and
/// checks the others' names. Pure; no disk.
Checked checked(const QList<FileOperations::RenamePlan> &plans, bool stopsAtRefusal, QList<std::pair<qsizetype, platform::PosixError>> *refusals = nullptr)
{
    Checked out;
    for (qsizetype n = 0; n < plans.size(); ++n) {
        const FileOperations::RenamePlan &plan = plans.at(n);
        const QString path = platform::localPathOrEmpty(plan.url);
        if (plan.newName.isEmpty() || platform::textEquals(plan.newName, platform::lastPathComponent(path)))
            continue;
        if (const std::optional<platform::PosixError> why = refusal(plan.url, path, plan.newName)) {
            if (stopsAtRefusal) {
                out.refused = std::pair(n, *why);
                return out;
            }
            if (refusals)
                refusals->append({n, *why});
            continue;
        }
        out.pairs.append({path, platform::appendingPathComponent(platform::deletingLastPathComponent(path), plan.newName)});
        out.plans.append(n);
    }
    return out;
}

/// The way back of `applied`: each item from where it is to its original name, in the order that
/// frees each name first (a swap swaps back); what fails is skipped, with the items that wait for
/// it, and told to `report` when there is one. Panes follow. Answers what moved, as (where it
/// was, where it is now), in the order done. GUI thread; the renames run on the user-initiated pool.
QCoro::Task<QList<Applied>> renameBack(QList<Applied> applied, std::shared_ptr<UndoReport> report = {})
{
    const ActivityContext context = ActivityContext::current();
    QList<FileOperations::RenamePlan> plans;
    for (const Applied &rename : std::as_const(applied))
        plans.append({rename.renamed, platform::lastPathComponent(platform::localPathOrEmpty(rename.original))});
    QList<std::pair<qsizetype, platform::PosixError>> failures;
    const Checked ways = checked(plans, false, &failures);
    QFuture<BatchRun> running = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                           [pairs = ways.pairs, journal = context.currentPassJournal] {
        return renameInOrder(pairs, false, journal);
    });
    const BatchRun run = co_await running;
    for (const auto &[from, to] : run.steps)
        BrowserState::broadcastFolderMove(from, to);
    QList<Applied> moved;
    for (const auto &[pair, now] : run.placed) {
        const qsizetype n = ways.plans.at(pair);
        moved.append({applied.at(n).renamed, now});
        if (report && platform::localPathOrEmpty(now) != ways.pairs.at(pair).second)
            report->addRelocation(applied.at(n).original, now);
    }
    for (const auto &[pair, error] : run.failures)
        failures.append({ways.plans.at(pair), error});
    if (report) {
        for (const auto &[n, error] : std::as_const(failures)) {
            const Applied &rename = applied.at(n);
            if (error.code == ENOENT) {
                //: An undo failed: the renamed item was renamed, moved or deleted since.
                report->addFailureText(tr("“%1” can’t be renamed back: “%2” is no longer there.")
                                           .arg(platform::displayText(platform::urlFileName(rename.original)),
                                                platform::displayText(platform::urlFileName(rename.renamed))));
            } else {
                report->addFailure(UndoReport::Verb::renameBack, rename.original, error, rename.original);
            }
        }
    }
    co_return moved;
}

void registerRenameUndoIn(const QList<Applied> &applied, platform::UndoManager *undoManager, platform::UndoManager::Context context);

QCoro::Task<> undoRenames(QList<Applied> applied, QPointer<platform::UndoManager> undoManager)
{
    const ActivityContext context = ActivityContext::current();
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    auto report = std::make_shared<UndoReport>();
    QCoro::Task<QList<Applied>> reverting = renameBack(applied, report);
    const QList<Applied> moved = co_await std::move(reverting);
    report->show();
    if (moved.isEmpty()) {
        // Nothing moved: the step stays, to be tried again once the cause is mended.
        if (undoManager)
            undoManager->reinstate(&UndoSentinel::shared(), [applied, undoManager] { undoRenames(applied, undoManager); },
                                   undoContext);
        co_return;
    }
    const ActivityContext::Scope scope(context);
    FileOperations::recordRenames(moved);
    // The redo (or the undo again) covers only what moved, and is named after it.
    registerRenameUndoIn(moved, undoManager.data(), undoContext);
}

/// Registers the step that renames `applied` back, named by their count, as if in `context`.
void registerRenameUndoIn(const QList<Applied> &applied, platform::UndoManager *undoManager, platform::UndoManager::Context context)
{
    if (!undoManager || applied.isEmpty())
        return;
    const QPointer<platform::UndoManager> undo(undoManager);
    undoManager->registerUndo(&UndoSentinel::shared(), [applied, undo] { undoRenames(applied, undo); }, context);
    const int count = int(applied.size());
    undoManager->setActionName(count == 1 ? tr("Rename", "Undo action name")
                                          : tr("Rename %n Items", "Undo action name for batch renaming multiple items", count),
                               context);
}

} // namespace

QCoro::Task<FileOperations::BatchRenameOutcome> FileOperations::applyRenames(QList<RenamePlan> plans)
{
    // The batch's context, a folder-rules pass's journal part of it, read before the first wait.
    const ActivityContext context = ActivityContext::current();
    BatchRenameOutcome outcome;
    const Checked batch = checked(plans, true);
    if (batch.refused) {
        outcome.failure = std::pair(plans.at(batch.refused->first).url, batch.refused->second);
        co_return outcome;
    }
    QFuture<BatchRun> running = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                           [pairs = batch.pairs, journal = context.currentPassJournal] {
        return renameInOrder(pairs, true, journal);
    });
    const BatchRun run = co_await running;
    // Each single rename in the order taken: a pane inside "b" of a swap goes to the temporary
    // name, then to "a", never to "a" and on to "b".
    for (const auto &[from, to] : run.steps)
        BrowserState::broadcastFolderMove(from, to);
    for (const auto &[pair, now] : run.placed)
        outcome.applied.append({plans.at(batch.plans.at(pair)).url, now});
    if (!run.failures.isEmpty())
        outcome.failure = std::pair(plans.at(batch.plans.at(run.failures.first().first)).url, run.failures.first().second);
    const ActivityContext::Scope scope(context);
    recordRenames(outcome.applied);
    co_return outcome;
}

void FileOperations::registerRenameUndo(const QList<AppliedRename> &applied, platform::UndoManager *undoManager)
{
    if (undoManager)
        registerRenameUndoIn(applied, undoManager, undoManager->currentContext());
}

void FileOperations::recordRenames(const QList<AppliedRename> &applied)
{
    if (applied.isEmpty())
        return;
    const ActivityContext &context = ActivityContext::current();
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = applied.size() == 1 ? ActivityKind::rename : ActivityKind::batchRename;
    entry.actor = context.actor;
    for (const AppliedRename &rename : applied) {
        ActivityItem item = ActivityItem::make(rename.original, rename.renamed);
        item.name = platform::lastPathComponent(item.to.value_or(QString()));
        entry.items.append(item);
    }
    entry.status = entry.derivedStatus();
    entry.undoes = context.undoes;
    entry.reason = context.reason;
    ActivityLog::submit(std::move(entry), context.group);
}

QCoro::Task<> FileOperations::revertRenames(QList<AppliedRename> applied)
{
    const ActivityContext context = ActivityContext::current();
    QCoro::Task<QList<AppliedRename>> reverting = renameBack(applied);
    const QList<AppliedRename> moved = co_await std::move(reverting);
    const ActivityContext::Scope scope(context);
    recordRenames(moved);
}

} // namespace wf

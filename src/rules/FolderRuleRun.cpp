// Running a pass: each match on its items as they are now, the rules' statistics, one history
// record, a journal while it acts, the loop guard, and telling the person.

#include "rules/FolderRulesService.h"

#include "activity/ActivityContext.h"
#include "browser/BrowserState.h"
#include "model/FileItemReader.h"
#include "model/icons/FileTags.h"
#include "model/locations/TrashLocations.h"
#include "operations/PutBack.h"
#include "operations/TransferNotifier.h"
#include "operations/TrashJournal.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/DeferredUndoStep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "rules/RuleStore.h"
#include "rules/RulesLeftAlone.h"
#include "rules/RulesLockSet.h"
#include "rules/RulesPassJournal.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace wf {

WF_DEFINE_LOG(lcRulesRun, "rules.run")

using Action = FolderRule::Action;
using Outcome = FolderRulesService::Outcome;
using Reversal = FolderRulesHistory::Reversal;

namespace {

struct RunText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};

QString folderName(const QUrl &folder)
{
    return platform::displayText(platform::lastPathComponent(ruleStore::folderPath(folder)));
}

/// The title of a pass's notice: a rule that could not act (its destination is no folder) is
/// not reported as tidying, whatever the others did.
QString passTitle(const QUrl &folder, bool acted, bool failed)
{
    if (!acted)
        //: Title of the notice after a rules pass that could not move, copy or link anything; the folder name
        return RunText::tr("Rules couldn’t tidy %1").arg(folderName(folder));
    if (failed)
        //: Title of the notice after a rules pass where some rules acted and others could not; the folder name
        return RunText::tr("Rules tidied only part of %1").arg(folderName(folder));
    //: Island notice title after a rules pass; the folder name
    return RunText::tr("Rules tidied %1").arg(folderName(folder));
}

bool isOneWay(Action::Type type)
{
    return type == Action::Type::upload || type == Action::Type::openWith || type == Action::Type::importToPhotos
        || type == Action::Type::importToMusic;
}

/// An item as it is now, with the identity the loop guard knows it by and the one an undo
/// leaves it alone by.
struct Reread {
    FileItem item;
    RuleLoopGuard::FileIdentity identity;
    std::optional<rulesLeftAlone::Identity> whole;
};

/// Reads each item again and keeps those that still meet every condition at `now` and that no
/// undone pass left alone for the rule: a file replaced since it was matched by one that no
/// longer matches is left alone. Pool thread.
QList<Reread> reread(const QList<FileItem> &items, const FolderRule &rule, const QDateTime &now, const QList<rulesLeftAlone::Mark> &marks)
{
    QList<Reread> kept;
    for (const FileItem &matched : items) {
        std::optional<FileItem> item = FileItemReader::fromUrl(matched.url);
        if (!item)
            continue;
        const bool holds = std::ranges::all_of(rule.conditions, [&](const FolderRule::Condition &condition) {
            return condition.matches(*item, now, false);
        });
        if (!holds || rule.isAlreadyApplied(*item, false))
            continue;
        const std::optional<rulesLeftAlone::Identity> whole = rulesLeftAlone::identityOf(platform::localPathOrEmpty(item->url));
        if (whole && rulesLeftAlone::leavesAlone(marks, rule.id, *whole))
            continue;
        RuleLoopGuard::FileIdentity identity;
        if (whole)
            identity = {whole->device, whole->inode};
        kept.append({*item, identity, whole});
    }
    return kept;
}

/// The item at its new place after an earlier rule of the pass moved or renamed it.
FileItem relocatedItem(const FileItem &item, const QUrl &to)
{
    FileItem moved = item;
    moved.url = to;
    moved.name = platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(to)));
    return moved;
}

/// Whether a journal's step was taken: as its outcome line says, else (the step the pass was
/// cut short in, a journal of an earlier version) as the disk shows now.
bool wasTaken(const RulesPassJournal::Step &step)
{
    using Step = RulesPassJournal::Step;
    switch (step.outcome) {
    case Step::Outcome::done: return true;
    case Step::Outcome::notDone: return false;
    case Step::Outcome::unknown: break;
    }
    switch (step.kind) {
    case Step::Kind::move:
        // Its item is at `to` and no longer at `from`.
        return ruleStore::modeWithoutFollowingLinks(step.to) && !ruleStore::modeWithoutFollowingLinks(step.from);
    case Step::Kind::tag: {
        // Only items without the tag are tagged: one that has it now got it from the pass.
        const QStringList names = FileTags::tagNames(platform::fileUrl(step.from));
        return std::ranges::any_of(names, [&](const QString &name) { return name.compare(step.tag, Qt::CaseInsensitive) == 0; });
    }
    case Step::Kind::madeFolder:
        // The line is written only when the folder was missing just before: one there now is
        // the pass's. It goes only when empty, so one someone else made that moment stays
        // as soon as anything is in it.
        return ruleStore::modeWithoutFollowingLinks(step.from).has_value();
    }
    return false;
}

/// A move into a Trash cut short between the info file that claimed the name and the rename
/// leaves that info file without its item: a ghost in every Trash listing, which goes.
void forgetUnfinishedTrashing(const RulesPassJournal::Step &step)
{
    using Step = RulesPassJournal::Step;
    if (step.kind == Step::Kind::move && step.outcome == Step::Outcome::unknown && isInsideTrash(platform::fileUrl(step.to)))
        removeUnfilledPutBackEntry(platform::fileUrl(step.to), step.from);
}

/// Takes the pass's folder out of the running set when the run ends, however it ends.
struct RunningFolder {
    QPointer<FolderRulesService> service;
    QSet<QString> *running;
    QString path;
    ~RunningFolder()
    {
        if (service)
            running->remove(path);
    }
};

} // namespace

QCoro::Task<> FolderRulesService::run(Pass pass, QPointer<platform::UndoManager> undoManager, bool previewed, bool background,
                                      std::shared_ptr<RulesLockSet> locks)
{
    QPointer<FolderRulesService> self(this);
    const QString path = ruleStore::folderPath(pass.folder);
    // Two panes on one folder would act twice on the same items.
    if (m_runningFolders.contains(path)) {
        if (!background) {
            //: Island notice: a pass of this folder runs already; the folder's name
            showFolderNotice(pass.folder, pass.state, RunText::tr("Rules are already running in “%1”").arg(folderName(pass.folder)), QString());
        }
        co_return;
    }
    if (!locks) {
        // The pass sheet's confirmation holds no lock yet.
        std::expected<RulesLockSet, BackgroundTidy::LockFailure> taken = RulesLockSet::tryLock(lockFolders(pass.folder), background);
        if (!taken || (background && !taken->isComplete())) {
            if (!background) {
                //: Island notice: the background agent holds the folder; the folder's name
                showFolderNotice(pass.folder, pass.state, RunText::tr("Rules are busy in “%1”").arg(folderName(pass.folder)),
                                 //: Subtitle of that notice
                                 RunText::tr("Your folder is being tidied in the background. Try again in a moment."));
            }
            co_return; // the pass stays pending
        }
        locks = std::make_shared<RulesLockSet>(std::move(*taken));
    }
    m_runningFolders.insert(path);
    const RunningFolder runningFolder{self, &m_runningFolders, path};

    // The agent's automatic runs leave no signature: a folder changed by a rule's own output
    // must meet the loop guard, not an answer remembered for the person.
    if (!background)
        m_lastSignatures.insert(path, pass.signature());
    if (m_pendingPass && m_pendingPass->id == pass.id)
        setPendingPass(std::nullopt);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The journal and the history record share this id: a journal whose record is on disk
    // tells of a pass that finished, whenever its process ended.
    const QUuid runID = QUuid::createUuid();
    const std::shared_ptr<RulesPassJournal> journal =
        RulesPassJournal::start(runID, path, rawValue(pass.trigger), now);
    std::optional<platform::DeferredUndoStep> deferred;
    if (undoManager)
        deferred.emplace();
    QHash<QUrl, QUrl> relocated;
    QSet<QUrl> removed;
    QList<Outcome> outcomes;
    QStringList looping;
    const ActivityContext outer = ActivityContext::current();
    const QString recordID = runID.toString(QUuid::WithoutBraces);
    // What an undo of this pass leaves alone: each item the rules acted on, as it was found.
    QList<rulesLeftAlone::Mark> undoMarks;

    for (const Match &match : pass.matches) {
        const FolderRule &rule = match.rule;
        QList<FileItem> items;
        for (const FileItem &item : match.items) {
            if (removed.contains(item.url))
                continue;
            const auto moved = relocated.constFind(item.url);
            items.append(moved == relocated.cend() ? item : relocatedItem(item, *moved));
        }
        if (items.isEmpty())
            continue;
        // As they are now, with the pass's `now`: gone, no longer matching or put back by an
        // undo since the pass was planned, left out.
        if (background)
            m_defaults.reloadNow();
        const QDateTime today = currentDate();
        QFuture<QList<Reread>> reading = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [items, rule, now, today] {
            return reread(items, rule, now, rulesLeftAlone::stored(today));
        });
        const QList<Reread> current = co_await reading;
        if (!self)
            co_return;
        const std::chrono::nanoseconds clock = m_time ? m_time->now() : platform::TimeSource::system()->now();
        QList<FileItem> acting;
        QHash<QUrl, RuleLoopGuard::FileIdentity> identities;
        QHash<QUrl, rulesLeftAlone::Identity> wholeIdentities;
        for (const Reread &fresh : current) {
            // A file the rules of this process handled twice lately: this is a loop.
            if (m_loops.hasActedTooOften(fresh.identity, clock)) {
                for (const QString &id : m_loops.rulesThatActed(fresh.identity, clock) + QStringList{rule.id}) {
                    if (!looping.contains(id))
                        looping.append(id);
                }
                continue;
            }
            acting.append(fresh.item);
            identities.insert(fresh.item.url, fresh.identity);
            if (fresh.whole)
                wholeIdentities.insert(fresh.item.url, *fresh.whole);
        }
        if (acting.isEmpty())
            continue;

        const std::optional<QUrl> ruleFolder = FolderRule::resolvedURL(rule.folderBookmark, rule.folderPath);
        ActivityContext context = outer;
        context.actor = ActivityActor::rule(rule.id, platform::lastPathComponent(rule.folderPath));
        context.reason = rule.conditionsSummary();
        context.currentPassJournal = journal;
        std::shared_ptr<TrashJournal> trashJournal;
        if (background) {
            context.inRulesPass = true;
            trashJournal = std::make_shared<TrashJournal>();
            context.currentTrashJournal = trashJournal;
        }
        if (journal)
            journal->setRule(rule.id);
        std::optional<QCoro::Task<Outcome>> applying;
        {
            const ActivityContext::Scope scope(context);
            applying.emplace(apply(rule, acting, ruleFolder.value_or(pass.folder), pass.state,
                                   deferred ? deferred->manager() : nullptr));
        }
        Outcome outcome = co_await std::move(*applying);
        if (!self)
            co_return;
        if (trashJournal) {
            for (const auto &[before, inTrash] : trashJournal->snapshot())
                outcome.reversals.append(Reversal::moveBack(platform::localPathOrEmpty(inTrash), platform::localPathOrEmpty(before)));
            // The person may have changed the rules while the agent worked.
            reloadRules();
        }
        // What the rule acted on, for the loop guard.
        QSet<QString> actedNames;
        for (const FolderRulesHistory::Entry &entry : outcome.entries)
            actedNames.insert(entry.name);
        for (const FileItem &item : acting) {
            const bool acted = outcome.relocated.contains(item.url) || outcome.removed.contains(item.url)
                            || actedNames.contains(platform::lastPathComponent(platform::localPathOrEmpty(item.url)));
            if (!acted)
                continue;
            m_loops.noteAct(identities.value(item.url), rule.id, clock);
            if (const auto whole = wholeIdentities.constFind(item.url); whole != wholeIdentities.cend())
                undoMarks.append({recordID, {rule.id}, *whole, {}});
        }
        for (auto it = outcome.relocated.cbegin(); it != outcome.relocated.cend(); ++it)
            relocated.insert(it.key(), it.value());
        removed.unite(outcome.removed);
        outcomes.append(outcome);

        // The statistics, on the rule as stored now: one deleted meanwhile is not made again.
        if (std::optional<FolderRule> stored = this->rule(rule.id)) {
            const qint64 count = outcome.entries.size();
            stored->lastRun = now;
            ++stored->runCount;
            stored->lastRunItemCount = count;
            stored->totalItemCount += count;
            if (previewed)
                stored->hasRunWithPreview = true;
            if (outcome.nextCounter)
                stored->nextCounter = *outcome.nextCounter;
            update(*stored);
        }
    }

    // One step for the whole pass, committed only now: nothing the person did meanwhile in
    // the window joined it. Undone, it first leaves its items alone, then puts them back.
    const quint64 undoStep = deferred ? deferred->commit(undoManager.data(), FolderRulesHistory::undoActionName(),
                                                         leaveAloneWhenUndone(undoMarks, recordID))
                                      : 0;

    QList<Outcome> acted;
    for (const Outcome &outcome : std::as_const(outcomes)) {
        if (!outcome.entries.isEmpty())
            acted.append(outcome);
    }
    if (!acted.isEmpty()) {
        FolderRulesHistory::Record record;
        record.id = recordID;
        record.folderPath = path;
        record.date = QDateTime::currentDateTimeUtc();
        record.trigger = pass.trigger;
        bool oneWay = false;
        QList<Reversal> reversals;
        QStringList ruleIDs;
        for (const Outcome &outcome : std::as_const(acted)) {
            record.summary.append(summary(outcome.entries.size(), outcome.rule.action));
            record.itemCount += outcome.entries.size();
            record.entries += outcome.entries;
            reversals += outcome.reversals;
            oneWay = oneWay || isOneWay(outcome.rule.action.type);
            if (!ruleIDs.contains(outcome.rule.id))
                ruleIDs.append(outcome.rule.id);
        }
        record.ruleIDs = ruleIDs;
        record.symbol = acted.size() == 1 ? acted.first().rule.symbol() : QStringLiteral("wand.and.stars");
        if (pass.trigger == FolderRulesHistory::Trigger::background)
            record.reversals = reversals;
        QFuture<bool> recorded = m_history.add(record, oneWay || !undoStep ? nullptr : undoManager.data());
        // The journal goes once the record that replaces it is on disk, even when the service
        // is gone by then (the application object as context: see ruleStore::update()).
        platform::whenFinished(recorded, QCoreApplication::instance(), [journal](bool onDisk) {
            if (journal && onDisk)
                journal->finish();
        });
    } else if (journal) {
        journal->finish();
    }

    if (!looping.isEmpty())
        stopLoopingRules(pass, looping, background);

    if (background) {
        QStringList lines;
        bool failed = false;
        for (const Outcome &outcome : std::as_const(outcomes)) {
            if (!outcome.entries.isEmpty())
                lines.append(summary(outcome.entries.size(), outcome.rule.action));
            if (outcome.problem)
                lines.append(*outcome.problem);
            failed = failed || outcome.problem;
        }
        if (!failed && !lines.isEmpty())
            BackgroundTidy::notifyTidied(pass.folder, lines);
        else if (failed)
            BackgroundTidy::notifyStopped(pass.folder, passTitle(pass.folder, !acted.isEmpty(), true), lines.join(u'\n'));
        co_return;
    }
    if (pass.state)
        pass.state->reload();
    showPassNotice(pass, outcomes, undoManager, undoStep);
    QStringList notified;
    for (const Outcome &outcome : std::as_const(acted)) {
        if (outcome.rule.notifyWhenDone)
            notified.append(summary(outcome.entries.size(), outcome.rule.action));
    }
    if (!notified.isEmpty()) {
        // No permission to ask on Linux; the asked-once flag is kept all the same.
        TransferNotifier::requestAuthorizationIfNeeded();
        TransferNotifier::notifyRulesPass(folderName(pass.folder), notified);
    }
}

std::function<QFuture<void>(bool undoing)> FolderRulesService::leaveAloneWhenUndone(const QList<rulesLeftAlone::Mark> &marks,
                                                                                    const QString &record)
{
    if (marks.isEmpty())
        return {};
    QPointer<FolderRulesService> self(this);
    return [self, marks, record](bool undoing) -> QFuture<void> {
        if (!self)
            return QtFuture::makeReadyFuture();
        if (!undoing) {
            // Redone: the rules may take the items again.
            rulesLeftAlone::forgetRecord(record);
            self->m_history.setUndone(record, false);
            return QtFuture::makeReadyFuture();
        }
        const QDateTime now = self->currentDate();
        QList<rulesLeftAlone::Mark> stamped = marks;
        for (rulesLeftAlone::Mark &mark : stamped)
            mark.since = now;
        self->m_history.setUndone(record, true);
        // The undo's moves wait for the marks, which the writer thread stores meanwhile.
        return rulesLeftAlone::add(stamped, now).then([](bool stored) {
            if (!stored)
                qCWarning(lcRulesRun) << "an undone pass's items go back without being left alone:" << rulesLeftAlone::storeFile()
                                      << "was not written";
        });
    };
}

// ---- Telling the person ---------------------------------------------------------------------------

void FolderRulesService::showPassNotice(const Pass &pass, const QList<Outcome> &outcomes, QPointer<platform::UndoManager> undoManager,
                                        quint64 undoStep)
{
    QStringList lines;
    bool oneWay = false;
    bool acted = false;
    bool failed = false;
    for (const Outcome &outcome : outcomes) {
        if (!outcome.entries.isEmpty()) {
            lines.append(summary(outcome.entries.size(), outcome.rule.action));
            oneWay = oneWay || isOneWay(outcome.rule.action.type);
            acted = true;
        }
        if (outcome.problem) {
            lines.append(*outcome.problem);
            failed = true;
        }
    }
    if (lines.isEmpty())
        return;
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = acted && !failed ? IslandNoticeService::Tone::accent : IslandNoticeService::Tone::warning;
    notice.symbol = acted && !failed ? QStringLiteral("checkmark") : QStringLiteral("exclamationmark.triangle.fill");
    notice.title = passTitle(pass.folder, acted, failed);
    notice.subtitle = lines.join(QStringLiteral(" · "));
    notice.autoDismiss = 8;
    notice.state = pass.state;
    if (undoManager && undoStep && acted && !oneWay) {
        const QUuid id = notice.id;
        //: Island notice button
        notice.primary = IslandNoticeService::Action{RunText::tr("Undo"), [undoManager, undoStep, id] {
            // Only the pass's own step: a later change of the person's is never undone from here.
            if (undoManager && undoManager->topUndoStepID() == undoStep)
                undoManager->undo();
            else
                platform::beep();
            IslandNoticeService::shared().dismissNotice(id);
        }};
    }
    IslandNoticeService::shared().show(notice);
}

void FolderRulesService::showFolderNotice(const QUrl &folder, BrowserState *pane, const QString &title, const QString &subtitle)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
    notice.title = title;
    notice.subtitle = subtitle;
    notice.autoDismiss = 8;
    notice.state = pane;
    notice.folder = folder;
    IslandNoticeService::shared().show(notice);
}

void FolderRulesService::stopLoopingRules(const Pass &pass, const QStringList &ruleIDs, bool background)
{
    for (const QString &id : ruleIDs)
        setRule(id, false);
    //: Notice when rules were paused for acting on files over and over; the folder's name
    const QString title = RunText::tr("Rules stopped in “%1”").arg(folderName(pass.folder));
    QString body;
    if (ruleIDs.size() == 1) {
        const std::optional<FolderRule> stopped = rule(ruleIDs.first());
        //: Subtitle of that notice; the rule's headline
        body = RunText::tr("“%1” kept acting on files it had already handled, so it is paused.")
                   .arg(stopped ? stopped->headline() : ruleIDs.first());
    } else {
        //: Subtitle of that notice when several rules handed files back and forth; plural-aware
        body = RunText::tr("%n rules kept acting on each other’s results, so they are paused.", nullptr, int(ruleIDs.size()));
    }
    qCWarning(lcRulesRun) << "paused" << ruleIDs << "in" << pass.folder << ": they kept acting on the same files";
    if (background)
        BackgroundTidy::notifyStopped(pass.folder, title, body);
    else
        showFolderNotice(pass.folder, pass.state, title, body);
}

// ---- Passes cut short ----------------------------------------------------------------------------

void FolderRulesService::recoverInterruptedPasses()
{
    using Step = RulesPassJournal::Step;
    const QList<RulesPassJournal::Interrupted> journals = RulesPassJournal::interrupted();
    if (journals.isEmpty())
        return;
    // As on disk now: a pass whose process ended just after its record was stored left its
    // journal behind, and that record already says what it did.
    m_history.reload();
    for (const RulesPassJournal::Interrupted &journal : journals) {
        const bool recorded = std::ranges::any_of(m_history.records(), [&](const FolderRulesHistory::Record &known) {
            return known.id == journal.id;
        });
        if (recorded) {
            RulesPassJournal::remove(journal.file);
            continue;
        }
        QList<Step> taken;
        for (const Step &step : journal.steps) {
            const bool again = std::ranges::any_of(taken, [&](const Step &known) { return known.rule == step.rule && known.isSameStep(step); });
            if (!again && wasTaken(step))
                taken.append(step);
            else if (!again)
                forgetUnfinishedTrashing(step);
        }
        const auto onAnItem = [](const Step &step) { return step.kind != Step::Kind::madeFolder; };
        if (!std::ranges::any_of(taken, onAnItem)) {
            // Cut short before it moved anything into the folder it made: only that folder
            // is left of it, and it goes while still empty.
            for (const Step &step : std::as_const(taken))
                FolderRulesHistory::perform(Reversal::removeMadeFolder(step.from));
            RulesPassJournal::remove(journal.file);
            continue;
        }
        FolderRulesHistory::Record record;
        record.id = journal.id;
        record.folderPath = journal.folderPath;
        record.date = journal.date.isValid() ? journal.date : QDateTime::currentDateTimeUtc();
        record.trigger = fromRawValue<FolderRulesHistory::Trigger>(journal.trigger).value_or(FolderRulesHistory::Trigger::background);
        QStringList ruleOrder;
        QList<Reversal> reversals;
        for (const Step &step : std::as_const(taken)) {
            const std::optional<FolderRule> known = rule(step.rule);
            switch (step.kind) {
            case Step::Kind::move:
                record.entries.append({platform::lastPathComponent(step.from),
                                       known ? known->destinationName() : platform::lastPathComponent(platform::deletingLastPathComponent(step.to))});
                reversals.append(Reversal::moveBack(step.to, step.from));
                break;
            case Step::Kind::tag:
                record.entries.append({platform::lastPathComponent(step.from), known ? known->destinationName() : step.tag});
                reversals.append(Reversal::removeTag(step.from, step.tag));
                break;
            case Step::Kind::madeFolder:
                // Taken back after the moves out of it, which come later in the list.
                reversals.append(Reversal::removeMadeFolder(step.from));
                continue;
            }
            if (!ruleOrder.contains(step.rule))
                ruleOrder.append(step.rule);
        }
        // What each rule did, counted by the steps that were taken, not by those tried.
        for (const QString &id : std::as_const(ruleOrder)) {
            if (std::optional<FolderRule> known = rule(id)) {
                const qsizetype count = std::ranges::count_if(taken, [&](const Step &step) { return step.rule == id && onAnItem(step); });
                record.summary.append(summary(count, known->action));
                // The rule's statistics count this pass as the history does, unless the pass
                // stored them itself before it was cut short (its run is stamped with the
                // journal's date).
                const bool counted = known->lastRun && record.date.isValid() && qAbs(known->lastRun->msecsTo(record.date)) < 1000;
                if (!counted && count > 0) {
                    ++known->runCount;
                    known->totalItemCount += count;
                    known->lastRunItemCount = count;
                    if (!known->lastRun || *known->lastRun < record.date)
                        known->lastRun = record.date;
                    update(*known);
                }
            }
        }
        //: Rules history: a pass that was cut short
        record.summary.append(RunText::tr("Interrupted before it finished"));
        record.itemCount = record.entries.size();
        const std::optional<FolderRule> only = ruleOrder.size() == 1 ? rule(ruleOrder.first()) : std::nullopt;
        record.symbol = only ? only->symbol() : QStringLiteral("wand.and.stars");
        record.reversals = reversals;
        const QString file = journal.file;
        platform::whenFinished(m_history.add(record, nullptr), QCoreApplication::instance(), [file](bool onDisk) {
            if (onDisk)
                RulesPassJournal::remove(file);
        });
    }
}

} // namespace wf

// Passes: scheduling after a pane's load, planning a pane's pass, and the background agent's.

#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "model/locations/VirtualLocations.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"
#include "model/FileItemReader.h"
#include "model/VolumeTraits.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "operations/FileTransferService.h"
#include "platform/Delay.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "rules/RuleStore.h"
#include "rules/RulesLockSet.h"
#include "browser/IslandNotices.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

namespace wf {

using Action = FolderRule::Action;
using Scope = FolderRule::Scope;

namespace {

struct PassText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};



} // namespace

void FolderRulesService::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    m_dateAnchor = time ? std::optional(std::pair(QDateTime::currentDateTimeUtc(), time->now())) : std::nullopt;
    m_time = time ? std::move(time) : platform::TimeSource::system();
}

void FolderRulesService::schedulePass(BrowserState *pane)
{
    ++m_requests;
    // The new pass replaces the one waiting for the pane; passes of panes gone are dropped.
    m_scheduled.removeIf([pane](const QPointer<QObject> &waiting) { return !waiting || waiting == pane; });
    m_scheduled.append(QPointer<QObject>(pane));
    if (const auto waiting = m_scheduledTokens.constFind(pane); waiting != m_scheduledTokens.cend())
        waiting->cancel();
    platform::CancelToken token;
    m_scheduledTokens.insert(pane, token);
    if (!m_time)
        m_time = platform::TimeSource::system();
    QPointer<FolderRulesService> self(this);
    QPointer<BrowserState> weak(pane);
    // Runs by itself: the pane's load does not wait for its pass.
    [](QPointer<FolderRulesService> service, QPointer<BrowserState> paneOf, platform::CancelToken cancel,
       std::shared_ptr<platform::TimeSource> time, const QObject *key) -> QCoro::Task<> {
        QCoro::Task<> waiting = platform::delay(time, FolderRulesService::kPassDelay);
        co_await std::move(waiting);
        if (cancel.isCancelled() || !service || !paneOf)
            co_return;
        service->m_scheduledTokens.remove(key);
        service->m_scheduled.removeIf([key](const QPointer<QObject> &scheduled) { return !scheduled || scheduled.data() == key; });
        QCoro::Task<> passing = service->runPass(paneOf, false);
        co_await std::move(passing);
    }(self, weak, token, m_time, pane);
}

void FolderRulesService::takeAgain(const FolderRulesHistory::Record &record)
{
    // The passes once the marks are gone from the disk: one planned sooner would still leave
    // the items alone.
    const QString folderPath = record.folderPath;
    m_history.takeAgain(record.id).then(this, [this, folderPath] {
        m_lastSignatures.remove(folderPath);
        for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
            const PaneHost *host = entry->appState();
            if (!host)
                continue;
            for (BrowserState *pane : host->tabs()) {
                if (pane && ruleStore::folderPath(pane->currentURL()) == folderPath)
                    schedulePass(pane);
            }
        }
    });
}

// ---- Finding the pane's window --------------------------------------------------------------

bool FolderRulesService::isShownInAWindow(const BrowserState *pane)
{
    if (!pane)
        return false;
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (const PaneHost *host = entry->appState(); host && host->holdsPane(pane))
            return true;
    }
    return false;
}

platform::UndoManager *FolderRulesService::undoManagerFor(const BrowserState *pane) const
{
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (const PaneHost *host = entry->appState(); host && pane && host->holdsPane(pane))
            return host->windowUndoManager();
    }
    for (const WindowEntry *entry : WindowRegistry::shared().focusOrder()) {
        if (const PaneHost *host = entry->appState())
            return host->windowUndoManager();
    }
    return nullptr;
}

// ---- What a pass considers --------------------------------------------------------------------

QCoro::Task<QList<FileItem>> FolderRulesService::passItems(QUrl folder, QList<FileItem> listed)
{
    const QString path = ruleStore::folderPath(folder);
    const QList<FolderRule> applying = rulesApplyingTo(folder);
    const bool walks = std::ranges::any_of(applying, [&](const FolderRule &rule) {
        return rule.enabled && rule.scope.type == Scope::Type::includingSubfolders && m_resolvedPaths.value(rule.id) == path;
    });
    if (!walks)
        co_return listed;
    QSet<QString> excluded;
    for (const FolderRule &rule : applying) {
        if (rule.action.type == Action::Type::moveToSubfolder) {
            if (platform::isSafeChildName(rule.action.text))
                excluded.insert(platform::appendingPathComponent(path, rule.action.text));
        } else if (rule.action.hasFolderBookmark()) {
            if (const std::optional<QUrl> destination = FolderRule::resolvedURL(rule.action.bookmark, rule.action.path))
                excluded.insert(ruleStore::folderPath(*destination));
        }
    }
    QCoro::Task<QList<FileItem>> walking = subfolderItems(listed, excluded);
    const QList<FileItem> below = co_await std::move(walking);
    co_return listed + below;
}

bool FolderRulesService::isHeavy(const QList<FolderRule> &rules)
{
    return std::ranges::any_of(rules, [](const FolderRule &rule) {
        return rule.action.usesDoneMark() // the done marks are read from the disk
            || std::ranges::any_of(rule.conditions, [](const FolderRule::Condition &condition) { return condition.needsProbe(); });
    });
}

QCoro::Task<QList<FolderRulesService::Match>> FolderRulesService::gatherMatches(QList<FolderRule> rules, QList<FileItem> items)
{
    const QDateTime now = currentDate();
    if (rules.isEmpty())
        co_return QList<Match>();
    // The pool shares the listing (a QList copy is a reference), so a big folder is never
    // matched, nor copied, on the GUI thread; the marks are read there too.
    QFuture<QList<Match>> matching = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [rules, items, now] {
        QList<Match> found = matches(rules, items, now);
        const QList<rulesLeftAlone::Mark> marks = found.isEmpty() ? QList<rulesLeftAlone::Mark>() : rulesLeftAlone::stored(now);
        if (marks.isEmpty())
            return found;
        QList<Match> kept;
        for (Match &match : found) {
            match.items.removeIf([&](const FileItem &item) {
                const std::optional<rulesLeftAlone::Identity> identity = rulesLeftAlone::identityOf(platform::localPathOrEmpty(item.url));
                return identity && rulesLeftAlone::leavesAlone(marks, match.rule.id, *identity);
            });
            if (!match.items.isEmpty())
                kept.append(std::move(match));
        }
        return kept;
    });
    const QList<Match> found = co_await matching;
    // Paired back with the rules as given, by id.
    QList<Match> paired;
    for (const Match &match : found) {
        const auto rule = std::ranges::find_if(rules, [&](const FolderRule &known) { return known.id == match.rule.id; });
        if (rule != rules.end())
            paired.append(Match{*rule, match.items});
    }
    co_return paired;
}

QSet<QString> FolderRulesService::spikes(const QList<Match> &matches)
{
    QSet<QString> ids;
    for (const Match &match : matches) {
        const FolderRule &rule = match.rule;
        if (rule.askBeforeRunning || rule.runCount < 3)
            continue;
        const qint64 usual = rule.totalItemCount / rule.runCount;
        const qint64 limit = usual > std::numeric_limits<qint64>::max() / 5 ? std::numeric_limits<qint64>::max() : 5 * usual;
        if (match.items.size() >= std::max<qint64>(20, limit))
            ids.insert(rule.id);
    }
    return ids;
}

bool FolderRulesService::hasActiveTransfer(const QUrl &folder, const QList<FileTransferOperation> &operations)
{
    const QString path = ruleStore::folderPath(folder);
    for (const FileTransferOperation &operation : operations) {
        if (isFinished(operation.status))
            continue;
        if (ruleStore::folderPath(operation.destinationFolder) == path)
            return true;
        for (const FileTransferItem &item : operation.items) {
            if (platform::deletingLastPathComponent(ruleStore::folderPath(item.source)) == path)
                return true;
        }
    }
    return false;
}

QList<QUrl> FolderRulesService::lockFolders(const QUrl &folder) const
{
    QList<QUrl> folders{folder};
    for (const FolderRule &rule : rulesApplyingTo(folder)) {
        if (const auto resolved = m_resolvedPaths.constFind(rule.id); resolved != m_resolvedPaths.cend())
            folders.append(platform::fileUrl(*resolved));
    }
    return folders;
}

FolderRulesService::Pass FolderRulesService::Pass::of(const QUrl &folder, QPointer<BrowserState> state, QList<Match> matches,
                                                      FolderRulesHistory::Trigger trigger)
{
    Pass pass;
    pass.id = QUuid::createUuid();
    pass.folder = folder;
    pass.state = std::move(state);
    pass.spikes = FolderRulesService::spikes(matches);
    pass.matches = std::move(matches);
    pass.trigger = trigger;
    return pass;
}

bool FolderRulesService::Pass::asksFirst() const
{
    return std::ranges::any_of(matches, [&](const Match &match) {
        return match.rule.askBeforeRunning || !match.rule.hasRunWithPreview || spikes.contains(match.rule.id);
    });
}

// ---- A pane's pass ------------------------------------------------------------------------------

namespace {
std::function<void(BrowserState *, bool)> &passStartedHook()
{
    static std::function<void(BrowserState *, bool)> hook;
    return hook;
}
} // namespace

void FolderRulesService::setPassStartedForTesting(std::function<void(BrowserState *pane, bool manual)> hook)
{
    passStartedHook() = std::move(hook);
}

QCoro::Task<> FolderRulesService::runPass(QPointer<BrowserState> pane, bool manual)
{
    QPointer<FolderRulesService> self(this);
    if (passStartedHook())
        passStartedHook()(pane.data(), manual);
    if (!pane)
        co_return;
    // A pending pass whose pane left every window is never shown: set aside, it holds up nothing.
    if (m_pendingPass && !isShownInAWindow(m_pendingPass->state))
        declinePass(*m_pendingPass);
    if (m_pendingPass || pane->isSearching() || pane->isLoading())
        co_return;
    refreshResolvedPaths();
    const QUrl folder = pane->currentURL();
    dismissFolderNotice(IslandNoticeService::shared(), pane.data(), folder);
    const QPointer<platform::UndoManager> undo(undoManagerFor(pane));
    m_history.offerUndo(folder, undo.data());

    QCoro::Task<QList<FileItem>> gathering = passItems(folder, pane->items());
    const QList<FileItem> items = co_await std::move(gathering);
    if (!self || !pane)
        co_return;
    QCoro::Task<QList<Match>> matching = gatherMatches(rulesApplyingTo(folder), items);
    const QList<Match> found = co_await std::move(matching);
    if (!self || !pane)
        co_return;

    const bool busy = hasActiveTransfer(folder, FileTransferService::shared().operations());
    if (found.isEmpty() || !isLocalRulesFolder(folder) || busy) {
        if (!manual) {
            QCoro::Task<> suggesting = suggestAfterPass(pane, folder, items);
            co_await std::move(suggesting);
        } else if (found.isEmpty() && isLocalRulesFolder(folder) && !busy && !rulesApplyingTo(folder).isEmpty()) {
            // Asked for, a pass whose rules find nothing says so: silence would read as a click lost.
            IslandNoticeService::Notice notice;
            notice.id = QUuid::createUuid();
            notice.tone = IslandNoticeService::Tone::accent;
            notice.symbol = QStringLiteral("checkmark.circle.fill");
            //: Island notice: Run now found nothing for the folder's rules to do; the folder's name
            notice.title = PassText::tr("Nothing to tidy in “%1”").arg(platform::displayText(platform::lastPathComponent(ruleStore::folderPath(folder))));
            notice.autoDismiss = 8;
            notice.state = pane;
            notice.folder = folder;
            IslandNoticeService::shared().show(notice);
        }
        co_return;
    }
    const Pass pass = Pass::of(folder, pane, found, manual ? FolderRulesHistory::Trigger::manual : FolderRulesHistory::Trigger::folderOpened);
    const QString path = ruleStore::folderPath(folder);
    if (!manual && m_lastSignatures.value(path) == pass.signature() && m_lastSignatures.contains(path))
        co_return;
    // The person moved on while the items were gathered, or a pass became pending meanwhile.
    if (pane->currentURL() != folder || m_pendingPass)
        co_return;
    if (m_runningFolders.contains(path)) {
        if (manual)
            //: Island notice: a pass of this folder runs already; the folder's name
            showFolderNotice(folder, pane, PassText::tr("Rules are already running in “%1”")
                                               .arg(platform::displayText(platform::lastPathComponent(path))), QString());
        co_return;
    }
    if (manual || pass.asksFirst()) {
        setPendingPass(pass);
        co_return;
    }
    std::expected<RulesLockSet, BackgroundTidy::LockFailure> locks = RulesLockSet::tryLock(lockFolders(folder), false);
    if (!locks)
        co_return; // the agent works there: this pass is dropped
    QCoro::Task<> running = run(pass, undo, false, false, std::make_shared<RulesLockSet>(std::move(*locks)));
    co_await std::move(running);
}

// ---- The agent's pass ---------------------------------------------------------------------------

QCoro::Task<FolderRulesService::BackgroundOutcome> FolderRulesService::runBackgroundPass(QUrl folder)
{
    using Kind = BackgroundOutcome::Kind;
    QPointer<FolderRulesService> self(this);
    // What the app stored meanwhile (an undo's items left alone) counts from this pass on.
    m_defaults.reloadNow();
    refreshResolvedPaths();
    if (!runsInBackground(folder))
        co_return BackgroundOutcome{Kind::skipped};
    std::expected<RulesLockSet, BackgroundTidy::LockFailure> taken = RulesLockSet::tryLock(lockFolders(folder), true);
    // The agent never runs a pass unlocked: a lock file it cannot open counts as busy too.
    if (!taken || !taken->isComplete())
        co_return BackgroundOutcome{Kind::busy};
    auto locks = std::make_shared<RulesLockSet>(std::move(*taken));

    QFuture<FileItemReader::Listing> listing = FileItemReader::listFolder(folder, false, false);
    const FileItemReader::Listing listed = co_await listing;
    if (!self || !listed)
        co_return BackgroundOutcome{Kind::skipped};
    QCoro::Task<QList<FileItem>> gathering = passItems(folder, *listed);
    const QList<FileItem> items = co_await std::move(gathering);
    if (!self)
        co_return BackgroundOutcome{Kind::skipped};
    QCoro::Task<QList<Match>> matching = gatherMatches(rulesApplyingTo(folder), items);
    const QList<Match> found = co_await std::move(matching);
    if (!self || found.isEmpty() || hasActiveTransfer(folder, FileTransferService::shared().operations()))
        co_return BackgroundOutcome{Kind::skipped};

    Pass pass;
    pass.id = QUuid::createUuid();
    pass.folder = folder;
    pass.matches = found;
    pass.trigger = FolderRulesHistory::Trigger::background;
    pass.spikes = spikes(found);
    const QString path = ruleStore::folderPath(folder);
    const QSet<QUrl> signature = pass.signature();
    if (m_lastSignatures.contains(path) && m_lastSignatures.value(path) == signature)
        co_return BackgroundOutcome{Kind::skipped};
    if (pass.asksFirst()) {
        m_lastSignatures.insert(path, signature);
        co_return BackgroundOutcome{Kind::waiting, pass.itemCount()};
    }
    QCoro::Task<> running = run(pass, nullptr, false, true, locks);
    co_await std::move(running);
    co_return BackgroundOutcome{Kind::ran};
}

} // namespace wf

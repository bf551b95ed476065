// Passes on real folders: scheduling on a manual clock, planning, running, undo, locks, the
// agent's outcomes and the loop guard. The sandbox is the home folder.

#include "rules/FolderRulesService.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "model/FileItemReader.h"
#include "model/locations/ServerStore.h"
#include "operations/FileTransferService.h"
#include "platform/Beep.h"
#include "platform/ExtendedAttributes.h"
#include "platform/Paths.h"
#include "platform/RecordedCalls.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"
#include "rules/BackgroundTidy.h"
#include "rules/RulesLockSet.h"
#include "ui/IslandNoticeService.h"

#include "model/XattrTestSupport.h"
#include "operations/IdleQueueServices.h"
#include "rules/RulePassesFixture.h"
#include "rules/RulesTestSupport.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using AT = FolderRule::Action::Type;
using Condition = FolderRule::Condition;
using Kind = FolderRulesService::BackgroundOutcome::Kind;
using Match = FolderRulesService::Match;
using Pass = FolderRulesService::Pass;
using Reversal = FolderRulesHistory::Reversal;

Condition named(const QString &text)
{
    return Condition::ofText(Condition::Type::nameContains, text);
}

} // namespace

TEST(FolderRulePlanning, Spikes)
{
    struct Case {
        const char *name;
        qint64 runCount;
        qint64 total;
        qsizetype items;
        bool asks;
        bool spike;
    };
    const Case cases[] = {
        {"3 runs of 9, 19 items", 3, 9, 19, false, false},
        {"3 runs of 9, 20 items", 3, 9, 20, false, true},
        {"4 runs of 40, 49 items", 4, 40, 49, false, false},
        {"4 runs of 40, 50 items", 4, 40, 50, false, true},
        {"2 runs, never", 2, 2, 500, false, false},
        {"a rule that asks is never one", 4, 40, 500, true, false},
    };
    for (const Case &c : cases) {
        Match match;
        match.rule.id = QStringLiteral("R");
        match.rule.runCount = c.runCount;
        match.rule.totalItemCount = c.total;
        match.rule.askBeforeRunning = c.asks;
        match.items = QList<FileItem>(c.items);
        EXPECT_EQ(FolderRulesService::spikes({match}).contains(QStringLiteral("R")), c.spike) << c.name;
    }
}

TEST_F(FolderRulePasses, SchedulingRunsOnePassPerPaneAfterTheLastLoad)
{
    const QString inbox = tree.dir(QStringLiteral("Inbox"));
    const QString desk = tree.dir(QStringLiteral("Desk"));
    tree.file(QStringLiteral("Inbox/a.tmp"), "x");
    tree.file(QStringLiteral("Desk/b.tmp"), "x");
    addRule(inbox, {named(QStringLiteral(".tmp"))}, Action::moveToSubfolder(QStringLiteral("Old")));
    addRule(desk, {named(QStringLiteral(".tmp"))}, Action::moveToSubfolder(QStringLiteral("Old")));
    BrowserState *first = paneOn(inbox);
    BrowserState *second = paneOn(desk);
    rules->schedulePass(first);
    time->advanceBy(500ms);
    rules->schedulePass(first);
    time->advanceBy(500ms);
    rules->schedulePass(first);
    rules->schedulePass(second);
    EXPECT_EQ(rules->passRequests(), 4);
    EXPECT_EQ(rules->scheduledPasses().size(), 2);
    time->advanceBy(1499ms);
    drainPools();
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/a.tmp"))) << "not before 1.5 s after the last load";
    time->advanceBy(1ms);
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 2; }, 20000));
    drainPools();
    EXPECT_EQ(history->records(platform::fileUrl(inbox)).size(), 1) << "one pass for three loads";
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/Old/a.tmp")));
    EXPECT_TRUE(QFileInfo::exists(desk + QStringLiteral("/Old/b.tmp")));
    // The panes' reloads after their passes ask again; those find nothing left to do.
    time->advanceBy(2s);
    drainPools();
    EXPECT_EQ(history->records().size(), 2);

    // A pane freed before its pass: nothing runs.
    tree.file(QStringLiteral("Inbox/c.tmp"), "x");
    auto gone = std::make_unique<BrowserState>(platform::fileUrl(inbox));
    gone->load();
    ASSERT_TRUE(waitUntil([&] { return rules->scheduledPasses().contains(QPointer<QObject>(gone.get())); }));
    rules->schedulePass(gone.get());
    gone.reset();
    time->advanceBy(2s);
    drainPools();
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/c.tmp")));
}

TEST_F(FolderRulePasses, PlanningAsksDropsAndDeclines)
{
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    tree.file(QStringLiteral("Downloads/setup.iso"), "x");
    const FolderRule asking = addRule(folder, {named(QStringLiteral(".iso"))}, Action::moveToSubfolder(QStringLiteral("Images")),
                                      [](FolderRule &rule) { rule.askBeforeRunning = true; });
    BrowserState *pane = paneOn(folder);

    runPassNow(pane);
    ASSERT_TRUE(rules->pendingPass());
    const Pass pending = *rules->pendingPass();
    EXPECT_EQ(pending.trigger, FolderRulesHistory::Trigger::folderOpened);
    EXPECT_EQ(pending.itemCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/setup.iso"))) << "a pass that asks moves nothing";

    // While one waits, nothing else is planned, by hand or not.
    runPassNow(pane, true);
    EXPECT_EQ(rules->pendingPass()->id, pending.id);

    // Declined: the same items do not ask again; one more file does; by hand always asks.
    rules->declinePass(pending);
    EXPECT_FALSE(rules->pendingPass());
    runPassNow(pane);
    EXPECT_FALSE(rules->pendingPass()) << "nothing changed since it was declined";
    runPassNow(pane, true);
    ASSERT_TRUE(rules->pendingPass());
    EXPECT_EQ(rules->pendingPass()->trigger, FolderRulesHistory::Trigger::manual);
    rules->declinePass(*rules->pendingPass());
    tree.file(QStringLiteral("Downloads/other.iso"), "x");
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 2; }));
    runPassNow(pane);
    ASSERT_TRUE(rules->pendingPass()) << "another item: asked again";

    // A pending pass whose pane left every window is set aside, and the next pass plans.
    {
        auto stray = std::make_unique<BrowserState>(platform::fileUrl(folder));
        Pass orphan = *rules->pendingPass();
        orphan.id = QUuid::createUuid();
        orphan.state = stray.get();
        rules->declinePass(*rules->pendingPass());
        rules->setPendingPass(orphan);
    }
    FolderRule changed = *rules->rule(asking.id);
    changed.askBeforeRunning = false;
    rules->update(changed);
    tree.file(QStringLiteral("Downloads/third.iso"), "x");
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 3; }));
    runPassNow(pane);
    EXPECT_FALSE(rules->pendingPass());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Images/third.iso"))) << "the orphan held up nothing";
}

// Run now asked of a folder where no rule finds anything says so; a pass the folder's opening
// ran says nothing.
TEST_F(FolderRulePasses, RunNowWithNothingToDoSaysSo)
{
    const QString folder = tree.dir(QStringLiteral("Incoming"));
    tree.file(QStringLiteral("Incoming/a.txt"), "x");
    addRule(folder, {named(QStringLiteral(".pdf"))}, Action::moveToSubfolder(QStringLiteral("PDFs")));
    BrowserState *pane = paneOn(folder);
    runPassNow(pane);
    EXPECT_FALSE(notice() && notice()->title.startsWith(QStringLiteral("Nothing to tidy"))) << "not asked for";
    runPassNow(pane, true);
    EXPECT_FALSE(rules->pendingPass());
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->title, QStringLiteral("Nothing to tidy in “Incoming”"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.txt")));
}

// A rule whose subfolder's name is held by a link to another place moves nothing: the app's
// notice and the agent's notification give the reason under a title that does not claim the
// folder was tidied, and a pass where another rule did act says it tidied only part.
TEST_F(FolderRulePasses, APassThatCouldNotMoveSaysItDidNotTidy)
{
    const QString elsewhere = tree.dir(QStringLiteral("Elsewhere"));
    const QString folder = tree.dir(QStringLiteral("Inbox"));
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/PDFs")));
    tree.file(QStringLiteral("Inbox/a.pdf"), "x");
    addRule(folder, {named(QStringLiteral(".pdf"))}, Action::moveToSubfolder(QStringLiteral("PDFs")));
    const QString reason = QStringLiteral("“PDFs” isn’t a folder, so nothing was moved into it");

    told.clear();
    EXPECT_EQ(background(folder).kind, Kind::ran);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().title, QStringLiteral("Rules couldn’t tidy Inbox"));
    EXPECT_EQ(told.first().body, reason);

    BrowserState *pane = paneOn(folder);
    runPassNow(pane);
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->title, QStringLiteral("Rules couldn’t tidy Inbox"));
    EXPECT_EQ(notice()->subtitle, reason);
    EXPECT_EQ(notice()->tone, IslandNoticeService::Tone::warning);
    EXPECT_FALSE(notice()->primary) << "nothing to undo";
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.pdf")));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    tree.file(QStringLiteral("Inbox/b.tmp"), "x");
    addRule(folder, {named(QStringLiteral(".tmp"))}, Action::of(AT::trash));
    told.clear();
    background(folder);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().title, QStringLiteral("Rules tidied only part of Inbox"));
    EXPECT_EQ(told.first().body, reason + u'\n' + FolderRulesService::summary(1, Action::of(AT::trash)));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.pdf")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/b.tmp")));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(FolderRulePasses, PlanningLeavesBusyFoldersAndHeavyRulesOffTheGuiThread)
{
    const QString folder = tree.dir(QStringLiteral("Incoming"));
    tree.file(QStringLiteral("Incoming/a.txt"), "x");
    addRule(folder, {named(QStringLiteral(".txt"))}, Action::moveToSubfolder(QStringLiteral("Text")));
    BrowserState *pane = paneOn(folder);

    // A copy into the folder is under way: no pass. (Nor the island suggestion: a rule reaches
    // the folder.) A copy that stays under way until the test lets it end.
    auto copyGoesOn = std::make_shared<QPromise<void>>();
    copyGoesOn->start();
    service.setRunnerForTesting([copyGoesOn](FileTransferService &, QUuid) -> QCoro::Task<> {
        QFuture<void> going = copyGoesOn->future();
        co_await going;
    });
    service.start(FileTransferKind::copy, {platform::fileUrl(tree.file(QStringLiteral("elsewhere/b.txt"), "x"))}, platform::fileUrl(folder));
    runPassNow(pane);
    EXPECT_FALSE(rules->pendingPass());
    EXPECT_FALSE(notice()) << "neither a pass's notice nor the suggestion";
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.txt")));
    copyGoesOn->finish();

    // A rule reading where files came from: matched off the GUI thread.
    struct Recording : platform::ExtendedAttributes {
        QList<QThread *> threads;
        std::mutex lock;
        std::expected<QByteArray, int> value(const QByteArray &, const QByteArray &) override
        {
            const std::lock_guard guard(lock);
            threads.append(QThread::currentThread());
            return std::unexpected(ENODATA);
        }
    } recording;
    platform::ExtendedAttributes::setShared(&recording);
    const auto restore = qScopeGuard([] { platform::ExtendedAttributes::setShared(nullptr); });
    const QString heavyFolder = tree.dir(QStringLiteral("Heavy"));
    tree.file(QStringLiteral("Heavy/x.zip"), "x");
    addRule(heavyFolder, {Condition::ofText(Condition::Type::downloadedFrom, QStringLiteral("example.org"))}, Action::of(AT::trash));
    BrowserState *heavy = paneOn(heavyFolder);
    runPassNow(heavy);
    ASSERT_FALSE(recording.threads.isEmpty());
    EXPECT_NE(recording.threads.first(), QCoreApplication::instance()->thread());
}

TEST_F(FolderRulePasses, RunningFollowsEarlierRulesAndWritesStatistics)
{
    const QString folder = tree.dir(QStringLiteral("Camera"));
    store.setString(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
    tree.file(QStringLiteral("Camera/Sorted/photo.jpg"), "older");
    const QString photo = tree.file(QStringLiteral("Camera/photo.jpg"), "new");
    const QString junk = tree.file(QStringLiteral("Camera/junk.tmp"), "x");
    const FolderRule sort = addRule(folder, {named(QStringLiteral("photo"))}, Action::moveToSubfolder(QStringLiteral("Sorted")),
                                    [](FolderRule &rule) {
                                        rule.continueMatching = true;
                                        rule.runCount = 5;
                                        rule.totalItemCount = 30;
                                    });
    const FolderRule tag = addRule(folder, {named(QStringLiteral("photo"))}, Action::addTag(QStringLiteral("Done")));
    const FolderRule trash = addRule(folder, {named(QStringLiteral(".tmp"))}, Action::of(AT::trash), [](FolderRule &rule) { rule.continueMatching = true; });
    const FolderRule never = addRule(folder, {named(QStringLiteral(".tmp"))}, Action::addTag(QStringLiteral("Never")));
    BrowserState *pane = paneOn(folder);
    runPassNow(pane);

    ASSERT_EQ(history->records().size(), 1);
    const FolderRulesHistory::Record &record = history->records().first();
    EXPECT_EQ(record.symbol, QStringLiteral("wand.and.stars"));
    QStringList names;
    for (const FolderRulesHistory::Entry &entry : record.entries)
        names.append(entry.name + u'→' + entry.result.value_or(QString()));
    EXPECT_EQ(names, (QStringList{QStringLiteral("photo.jpg→Sorted"), QStringLiteral("photo copy.jpg→Done"), QStringLiteral("junk.tmp→")}))
        << "the tag found the photo where the move put it; the Trash took junk.tmp from the next rule";
    if (userXattrsWork(folder)) {
        EXPECT_EQ(getfattrValue(folder + QStringLiteral("/Sorted/photo copy.jpg"), QStringLiteral("user.xdg.tags")), QByteArray("Done"));
    }
    EXPECT_FALSE(record.reversals) << "a pass in the app keeps its undo on the window";
    const FolderRule sorted = *rules->rule(sort.id);
    EXPECT_EQ(sorted.runCount, 6);
    EXPECT_EQ(sorted.lastRunItemCount, 1);
    EXPECT_EQ(sorted.totalItemCount, 31);
    EXPECT_TRUE(sorted.lastRun);
    EXPECT_EQ(rules->rule(never.id)->runCount, 0) << "left with nothing, it was not applied";
    EXPECT_EQ(rules->rule(trash.id)->runCount, 1);
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->title, QStringLiteral("Rules tidied Camera"));
    EXPECT_EQ(notice()->subtitle, QStringLiteral("1 moved to Sorted · 1 tagged Done · 1 moved to the Trash"));
    EXPECT_TRUE(notice()->primary) << "undoable";
    Q_UNUSED(photo);
    Q_UNUSED(junk);
    Q_UNUSED(tag);
}

TEST_F(FolderRulePasses, CountersOneWayActionsAndFilesReplacedBeforeTheConfirmation)
{
    const QString folder = tree.dir(QStringLiteral("Scans"));
    tree.file(QStringLiteral("Scans/a.pdf"), "a");
    tree.file(QStringLiteral("Scans/b.pdf"), "b");
    const FolderRule rename = addRule(folder, {named(QStringLiteral(".pdf"))},
                                      Action::rename(FolderRuleRenamePattern{{FolderRuleRenamePattern::Piece::ofText(QStringLiteral("Scan ")),
                                                                              FolderRuleRenamePattern::Piece::ofCounter(1, FolderRuleRenamePattern::CounterMode::increment)}}),
                                      [](FolderRule &rule) { rule.nextCounter = 10; });
    BrowserState *pane = paneOn(folder);
    runPassNow(pane);
    EXPECT_EQ(rules->rule(rename.id)->nextCounter, 12);
    EXPECT_EQ(history->records().first().symbol, QStringLiteral("pencil"));

    // An upload cannot be undone: recorded without an undo manager, no Undo on its notice.
    const QString outbox = tree.dir(QStringLiteral("Outbox"));
    tree.file(QStringLiteral("Outbox/report.pdf"), "r");
    RemoteConnection server;
    server.host = QStringLiteral("files.example.org");
    ServerStore::shared().setConnections({server});
    RemoteOperations::setTransferCompletionForTesting([](const QList<QUrl> &urls, const QUrl &) { return urls; });
    const auto reset = qScopeGuard([] {
        RemoteOperations::setTransferCompletionForTesting({});
        ServerStore::shared().setConnections({});
    });
    addRule(outbox, {named(QStringLiteral(".pdf"))}, Action::upload(server.id(), QStringLiteral("/in")));
    BrowserState *sending = paneOn(outbox);
    runPassNow(sending);
    ASSERT_EQ(history->records(platform::fileUrl(outbox)).size(), 1);
    EXPECT_FALSE(history->undoableRecordID());
    ASSERT_TRUE(notice());
    EXPECT_FALSE(notice()->primary);

    // Confirmed in the sheet after the file was replaced by a newer one that no longer matches.
    const QString old = tree.dir(QStringLiteral("Old"));
    const QString draft = tree.file(QStringLiteral("Old/draft.txt"), "old");
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2020-01-01"), draft}).exitCode, 0);
    addRule(old, {Condition::olderThan(30, FolderRule::DateBasis::modified)}, Action::of(AT::trash),
            [](FolderRule &rule) { rule.askBeforeRunning = true; });
    BrowserState *oldPane = paneOn(old);
    runPassNow(oldPane);
    ASSERT_TRUE(rules->pendingPass());
    QFile::remove(draft);
    tree.file(QStringLiteral("Old/draft.txt"), "written today");
    confirm(*rules->pendingPass(), &undoOf(oldPane));
    QFile kept(draft);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("written today")) << "untouched";
}

TEST_F(FolderRulePasses, TheUndoIsThePassesOwnStep)
{
    const QString folder = tree.dir(QStringLiteral("Desk"));
    for (const char *name : {"a.log", "b.log"})
        tree.file(QStringLiteral("Desk/") + QLatin1String(name), "x");
    addRule(folder, {named(QStringLiteral("a.log"))}, Action::moveToSubfolder(QStringLiteral("Logs")));
    addRule(folder, {named(QStringLiteral("b.log"))}, Action::moveToSubfolder(QStringLiteral("Logs")));
    BrowserState *pane = paneOn(folder);
    platform::UndoManager &undo = undoOf(pane);
    // The person does something in the window between the pass's two moves.
    bool registered = false;
    FileOperations::setBeforeRenameForTesting([&](const QString &from, const QString &) {
        if (!from.endsWith(QStringLiteral("a.log")))
            return;
        // The move runs on a pool thread, which waits here until the window has taken the step:
        // a pass whose jobs end before it awaits them never gives the window a turn of its own.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] {
            undo.registerStep(&undo, [&] { QFile::remove(folder + QStringLiteral("/persons.txt")); }, QStringLiteral("Paste"));
            tree.file(QStringLiteral("Desk/persons.txt"), "mine");
            registered = true;
        }, QThread::currentThread() == QCoreApplication::instance()->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    });
    const auto unhook = qScopeGuard([] { FileOperations::setBeforeRenameForTesting({}); });
    runPassNow(pane);
    ASSERT_TRUE(registered);
    EXPECT_EQ(undo.undoCount(), 2) << "the person's step and the pass's";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Folder Rules"));
    const FolderRulesHistory::Record record = history->records().first();
    EXPECT_TRUE(history->canUndo(record));

    // The history's Undo goes through that very step.
    ASSERT_TRUE(settled(history->undo(record)));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/a.log")) && QFileInfo::exists(folder + QStringLiteral("/b.log")); }));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/persons.txt"))) << "the person's change stays";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste"));

    // The notice's Undo after a later step: a beep, and nothing undone.
    tree.file(QStringLiteral("Desk/c.log"), "x");
    addRule(folder, {named(QStringLiteral("c.log"))}, Action::moveToSubfolder(QStringLiteral("Logs")));
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
    runPassNow(pane);
    ASSERT_TRUE(notice() && notice()->primary);
    const IslandNoticeService::Action undoButton = *notice()->primary;
    undo.registerStep(&undo, [] {}, QStringLiteral("Rename"));
    const int beeps = platform::beepCount();
    undoButton.handler();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Logs/c.log"))) << "nothing undone";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename"));
    EXPECT_FALSE(notice());
}

// Edit › Undo of a pass is recorded as the history's undo of the pass's moves: linked to their
// entry, which then reads as undone.
TEST_F(FolderRulePasses, EditUndoOfAPassIsTheUndoOfItsEntry)
{
    ActivityLog::clearEntries();
    const QString folder = tree.dir(QStringLiteral("Desk"));
    tree.file(QStringLiteral("Desk/a.log"), "x");
    addRule(folder, {named(QStringLiteral("a.log"))}, Action::moveToSubfolder(QStringLiteral("Logs")));
    BrowserState *pane = paneOn(folder);
    platform::UndoManager &undo = undoOf(pane);
    runPassNow(pane);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Logs/a.log")));
    const auto moveOfThePass = [] {
        for (const ActivityEntry &entry : ActivityLog::entries()) {
            if (entry.kind == ActivityKind::move && !entry.undoes)
                return std::optional(entry);
        }
        return std::optional<ActivityEntry>();
    };
    ASSERT_TRUE(waitUntil([&] { return moveOfThePass().has_value(); }, 20000));
    const qint64 moved = moveOfThePass()->id;

    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/a.log")); }, 20000));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<ActivityEntry> entry = moveOfThePass();
        return entry && entry->undoneBy;
    }, 20000)) << "the pass's moves read as undone";
    const ActivityEntry original = *moveOfThePass();
    EXPECT_EQ(original.id, moved);
    EXPECT_EQ(original.status, ActivityStatus::undone);
    qsizetype undoings = 0;
    for (const ActivityEntry &entry : ActivityLog::entries())
        undoings += entry.undoes == moved;
    EXPECT_EQ(undoings, 1) << "one undo, linked to the moves";
}

TEST_F(FolderRulePasses, LocksKeepTheAppAndTheAgentApart)
{
    if (!hasProgram(QStringLiteral("flock")))
        GTEST_SKIP() << "needs flock from util-linux";
    const QString parent = tree.dir(QStringLiteral("Home"));
    const QString folder = tree.dir(QStringLiteral("Home/Downloads"));
    tree.file(QStringLiteral("Home/Downloads/a.zip"), "x");
    addRule(folder, {named(QStringLiteral(".zip"))}, Action::moveToSubfolder(QStringLiteral("Archives")));
    BrowserState *pane = paneOn(folder);
    ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(folder), false).has_value());
    {
        FlockPeer agent(BackgroundTidy::lockFilePath(platform::fileUrl(folder)), true);
        ASSERT_TRUE(agent.held());
        runPassNow(pane);
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.zip"))) << "the agent works there: dropped";
        EXPECT_TRUE(history->records().isEmpty());

        // The sheet's confirmation takes the lock itself: refused, the pass stays pending.
        runPassNow(pane, true);
        ASSERT_TRUE(rules->pendingPass());
        confirm(*rules->pendingPass(), &undoOf(pane));
        EXPECT_TRUE(rules->pendingPass());
        ASSERT_TRUE(notice());
        EXPECT_EQ(notice()->title, QStringLiteral("Rules are busy in “Downloads”"));
        EXPECT_EQ(notice()->subtitle, QStringLiteral("Your folder is being tidied in the background. Try again in a moment."));
        rules->declinePass(*rules->pendingPass());
    }
    // An enclosing folder's rule reaches in: its lock counts too.
    addRule(parent, {named(QStringLiteral(".tmp"))}, Action::of(AT::trash),
            [](FolderRule &rule) { rule.scope = FolderRule::Scope::of(FolderRule::Scope::Type::includingSubfolders); });
    ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(parent), false).has_value());
    tree.file(QStringLiteral("Home/Downloads/b.zip"), "x");
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 2; }));
    {
        FlockPeer agent(BackgroundTidy::lockFilePath(platform::fileUrl(parent)), true);
        ASSERT_TRUE(agent.held());
        runPassNow(pane);
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/b.zip")));
    }

    // Two panes on one folder at once: the second pass is dropped.
    BrowserState *other = paneOn(folder);
    bool firstDone = false;
    bool secondDone = false;
    auto first = [](FolderRulesService *s, QPointer<BrowserState> p, bool *done) -> QCoro::Task<> {
        co_await s->runPass(p, false);
        *done = true;
    }(rules, pane, &firstDone);
    auto second = [](FolderRulesService *s, QPointer<BrowserState> p, bool *done) -> QCoro::Task<> {
        co_await s->runPass(p, false);
        *done = true;
    }(rules, other, &secondDone);
    ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }, 30000));
    drainPools();
    EXPECT_EQ(history->records(platform::fileUrl(folder)).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Archives/a.zip")));
}

TEST_F(FolderRulePasses, TheAgentsOutcomes)
{
    const QString folder = tree.dir(QStringLiteral("Screenshots"));
    for (int i = 0; i < 12; ++i)
        tree.file(QStringLiteral("Screenshots/shot %1.png").arg(i), "x");
    // Not eligible: a rule that copies needs the app.
    const QString copying = tree.dir(QStringLiteral("Copying"));
    tree.file(QStringLiteral("Copying/a.png"), "x");
    addRule(copying, {named(QStringLiteral(".png"))}, Action::toFolder(AT::copyToFolder, {}, folder));
    EXPECT_EQ(background(copying).kind, Kind::skipped);

    const FolderRule asking = addRule(folder, {named(QStringLiteral(".png"))}, Action::of(AT::trash),
                                      [](FolderRule &rule) { rule.askBeforeRunning = true; });
    FileItemReader::setListingFaultForTesting([&](const QString &path) -> std::optional<platform::PosixError> {
        return path == platform::canonicalPath(folder) ? std::optional(platform::PosixError::fromErrno(EIO)) : std::nullopt;
    });
    EXPECT_EQ(background(folder).kind, Kind::skipped) << "the listing failed";
    FileItemReader::setListingFaultForTesting({});
    EXPECT_EQ(background(folder), (FolderRulesService::BackgroundOutcome{Kind::waiting, 12}));
    EXPECT_EQ(background(folder).kind, Kind::skipped) << "the same items as when the person was last asked";
    tree.file(QStringLiteral("Screenshots/shot 12.png"), "x");
    EXPECT_EQ(background(folder), (FolderRulesService::BackgroundOutcome{Kind::waiting, 13}));
    rules->remove(asking.id);

    if (hasProgram(QStringLiteral("flock"))) {
        addRule(folder, {named(QStringLiteral("shot 1"))}, Action::of(AT::trash));
        ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(folder), false).has_value());
        {
            FlockPeer app(BackgroundTidy::lockFilePath(platform::fileUrl(folder)), false);
            ASSERT_TRUE(app.held());
            EXPECT_EQ(background(folder).kind, Kind::busy);
        }
        rules->remove(rules->rules().last().id);
    }

    const QString nothing = tree.dir(QStringLiteral("Nothing"));
    tree.file(QStringLiteral("Nothing/keep.txt"), "x");
    addRule(nothing, {named(QStringLiteral(".png"))}, Action::of(AT::trash));
    EXPECT_EQ(background(nothing).kind, Kind::skipped) << "nothing matched";

    // Two files to the Trash: two ways back, from the Trash to where they were.
    const QString trashing = tree.dir(QStringLiteral("Trashing"));
    const QStringList files{tree.file(QStringLiteral("Trashing/one.tmp"), "1"), tree.file(QStringLiteral("Trashing/two.tmp"), "2")};
    addRule(trashing, {named(QStringLiteral(".tmp"))}, Action::of(AT::trash));
    EXPECT_EQ(background(trashing).kind, Kind::ran);
    ASSERT_EQ(history->records(platform::fileUrl(trashing)).size(), 1);
    const FolderRulesHistory::Record record = history->records(platform::fileUrl(trashing)).first();
    ASSERT_TRUE(record.reversals);
    ASSERT_EQ(record.reversals->size(), 2);
    QStringList wayBack;
    for (const Reversal &reversal : *record.reversals) {
        wayBack.append(reversal.to);
        EXPECT_TRUE(reversal.from.contains(QStringLiteral("/Trash/files/"))) << reversal.from.toStdString();
    }
    wayBack.sort();
    EXPECT_EQ(wayBack, files);
    EXPECT_EQ(record.trigger, FolderRulesHistory::Trigger::background);
    ASSERT_EQ(told.size(), 1) << "one notification for the pass";
    EXPECT_EQ(told.first().title, QStringLiteral("Rules tidied Trashing"));
    EXPECT_EQ(told.first().body, FolderRulesService::summary(2, Action::of(AT::trash)));
    EXPECT_FALSE(told.first().waiting);
    ASSERT_TRUE(settled(history->reverse(record)));
    EXPECT_TRUE(QFileInfo::exists(files.at(0)) && QFileInfo::exists(files.at(1)));
}

TEST_F(FolderRulePasses, RulesThatKeepActingOnTheirOwnResultsArePaused)
{
    const QString x = tree.dir(QStringLiteral("X"));
    const QString y = tree.dir(QStringLiteral("Y"));
    tree.file(QStringLiteral("X/p.pdf"), "p");
    const FolderRule there = addRule(x, {named(QStringLiteral(".pdf"))}, Action::toFolder(AT::moveToFolder, {}, y));
    const FolderRule back = addRule(y, {named(QStringLiteral(".pdf"))}, Action::toFolder(AT::moveToFolder, {}, x));
    EXPECT_EQ(background(x).kind, Kind::ran);
    EXPECT_TRUE(QFileInfo::exists(y + QStringLiteral("/p.pdf")));
    EXPECT_EQ(background(y).kind, Kind::ran);
    EXPECT_TRUE(QFileInfo::exists(x + QStringLiteral("/p.pdf")));
    told.clear();
    background(x);
    EXPECT_TRUE(QFileInfo::exists(x + QStringLiteral("/p.pdf"))) << "moved twice, then it stays";
    EXPECT_FALSE(rules->rule(there.id)->enabled);
    EXPECT_FALSE(rules->rule(back.id)->enabled);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().title, QStringLiteral("Rules stopped in “X”"));
    EXPECT_EQ(told.first().body, QStringLiteral("2 rules kept acting on each other’s results, so they are paused."));

    // A rename whose done marks cannot be kept anywhere would rename its own output for ever.
    struct Refusing : platform::ExtendedAttributes {
        std::expected<QByteArray, int> value(const QByteArray &, const QByteArray &) override { return std::unexpected(EPERM); }
        std::expected<void, int> setValue(const QByteArray &, const QByteArray &, const QByteArray &, Links) override
        {
            return std::unexpected(EPERM);
        }
    } refusing;
    platform::ExtendedAttributes::setShared(&refusing);
    const auto restore = qScopeGuard([] { platform::ExtendedAttributes::setShared(nullptr); });
    const QString photos = tree.dir(QStringLiteral("Photos"));
    tree.file(QStringLiteral("Photos/IMG.jpg"), "x");
    const FolderRule numbering = addRule(photos, {named(QStringLiteral(".jpg"))},
                                         Action::rename(FolderRuleRenamePattern{{FolderRuleRenamePattern::Piece::ofText(QStringLiteral("Photo ")),
                                                                                 FolderRuleRenamePattern::Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::increment)}}));
    for (int pass = 0; pass < 4; ++pass)
        background(photos);
    const QStringList names = QDir(photos).entryList(QDir::Files);
    EXPECT_EQ(names, QStringList{QStringLiteral("Photo 002.jpg")}) << "renamed twice, then left alone";
    EXPECT_FALSE(rules->rule(numbering.id)->enabled);
}

} // namespace wf::test

// An unfinished transfer holds the rules locks of the folders it writes into and takes from, so
// that the background agent never tidies files the app is still copying in.

#include "rules/FolderRulesService.h"

#include "operations/FileTransferService.h"
#include "platform/Delay.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"

#include "operations/IdleQueueServices.h"
#include "rules/RulesTestSupport.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using Kind = FolderRulesService::BackgroundOutcome::Kind;

class TransferRulesLocks : public IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        // A runner that never gets anywhere: its operation stays unfinished until cancelled.
        service.setRunnerForTesting([clock = time](FileTransferService &, QUuid) -> QCoro::Task<> {
            QCoro::Task<> forever = platform::delay(clock, 24h);
            co_await std::move(forever);
        });
        FolderRulesService::resetSharedForTesting();
        rules = &FolderRulesService::shared();
        BackgroundTidy::setNotifierForTesting([](const BackgroundTidy::Notice &) {});
        inbox = tree.dir(QStringLiteral("Inbox"));
        elsewhere = tree.dir(QStringLiteral("Elsewhere"));
        FolderRule rule(platform::fileUrl(inbox), {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral(".pdf"))},
                        Action::moveToSubfolder(QStringLiteral("PDFs")));
        rule.askBeforeRunning = false;
        rule.hasRunWithPreview = true;
        rules->add(rule);
    }
    void TearDown() override
    {
        drainPools();
        BackgroundTidy::setNotifierForTesting({});
        FolderRulesService::resetSharedForTesting();
        IdleQueueTest::TearDown();
    }
    Kind background()
    {
        const Kind kind = finish(rules->runBackgroundPass(platform::fileUrl(inbox))).kind;
        drainPools();
        return kind;
    }

    FolderRulesService *rules = nullptr;
    QString inbox;
    QString elsewhere;
};

TEST_F(TransferRulesLocks, AnUnfinishedTransferKeepsTheAgentOutOfItsFolders)
{
    tree.file(QStringLiteral("Inbox/report.pdf"), "r");
    const QUrl incoming = platform::fileUrl(tree.file(QStringLiteral("Elsewhere/incoming.pdf"), "i"));
    const QUrl outgoing = platform::fileUrl(tree.file(QStringLiteral("Inbox/outgoing.txt"), "o"));

    // A copy into the folder, paused half-way as far as the agent can tell.
    const QUuid copy = service.start(FileTransferKind::copy, {incoming}, platform::fileUrl(inbox));
    service.pause(copy);
    ASSERT_EQ(service.operation(copy)->status, FileTransferStatus::paused);
    // A move out of it, queued behind the copy.
    const QUuid move = service.start(FileTransferKind::move, {outgoing}, platform::fileUrl(elsewhere));
    ASSERT_EQ(service.operation(move)->status, FileTransferStatus::queued);
    const QList<QUuid> holding = service.operationsHoldingRulesLocks();
    EXPECT_EQ(QSet<QUuid>(holding.cbegin(), holding.cend()), (QSet<QUuid>{copy, move}));

    EXPECT_EQ(background(), Kind::busy) << "the copy writes into the folder";
    service.cancel(copy);
    EXPECT_EQ(background(), Kind::busy) << "the move takes from it";
    service.cancel(move);
    EXPECT_TRUE(service.operationsHoldingRulesLocks().isEmpty()) << "finished operations let go";
    EXPECT_EQ(background(), Kind::ran);
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/PDFs/report.pdf")));
}

TEST_F(TransferRulesLocks, ALockTheAgentHoldsIsTakenOnceItsPassEnds)
{
    if (!hasProgram(QStringLiteral("flock")))
        GTEST_SKIP() << "needs flock";
    const QUrl incoming = platform::fileUrl(tree.file(QStringLiteral("Elsewhere/incoming.pdf"), "i"));
    ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(inbox), false).has_value()) << "the lock file is there";
    QUuid copy;
    {
        FlockPeer agent(BackgroundTidy::lockFilePath(platform::fileUrl(inbox)), true);
        ASSERT_TRUE(agent.held());
        copy = service.start(FileTransferKind::copy, {incoming}, platform::fileUrl(inbox));
        service.pause(copy);
        EXPECT_TRUE(service.operationsHoldingRulesLocks().isEmpty()) << "the agent's pass holds the folder";
        time->advanceBy(1s);
        EXPECT_TRUE(service.operationsHoldingRulesLocks().isEmpty());
    }
    time->advanceBy(1s);
    EXPECT_EQ(service.operationsHoldingRulesLocks(), QList<QUuid>{copy}) << "tried again each second";
    tree.file(QStringLiteral("Inbox/report.pdf"), "r");
    EXPECT_EQ(background(), Kind::busy);
    service.cancel(copy);
    EXPECT_EQ(background(), Kind::ran);
}

TEST_F(TransferRulesLocks, TheFoldersOfAnOperation)
{
    FileTransferOperation operation;
    operation.destinationFolder = platform::fileUrl(inbox + QStringLiteral("/./"));
    for (const QString &source : {elsewhere + QStringLiteral("/a"), elsewhere + QStringLiteral("/b"), inbox + QStringLiteral("/c")}) {
        FileTransferItem item;
        item.source = platform::fileUrl(source);
        operation.items.append(item);
    }
    FileTransferItem remote;
    remote.source = QUrl(QStringLiteral("sftp://host/home/a/file"));
    operation.items.append(remote);
    EXPECT_EQ(FileTransferService::rulesLockFolders(operation),
              (QList<QUrl>{platform::fileUrl(inbox), platform::fileUrl(elsewhere)}))
        << "canonical, each once, local only";
}

} // namespace
} // namespace wf::test

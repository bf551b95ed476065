// When the transfer island is shown: its rules over the service's state, unseen failures,
// expanding and collapsing, preparing, the 4 s auto-dismiss, and its change signal.

#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace wf;
using namespace std::chrono_literals;
using Status = FileTransferStatus;
using ItemStatus = FileTransferItemStatus;

namespace {

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

TransferConflict conflict()
{
    TransferConflict question;
    question.id = QUuid::createUuid();
    question.name = QStringLiteral("a.txt");
    question.destination = local(QStringLiteral("/d"));
    return question;
}

FileTransferOperation operationWith(Status status)
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.status = status;
    operation.isExternal = true; // nothing of the queue's runner is involved
    const ItemStatus itemStatus = status == Status::completed ? ItemStatus::completed
        : status == Status::failed                            ? ItemStatus::failed
        : status == Status::cancelled                         ? ItemStatus::cancelled
                                                              : ItemStatus::copying;
    operation.items = {FileTransferItem{QUuid::createUuid(), local(QStringLiteral("/s/a")),
                                        local(QStringLiteral("/d/a")), 10, 0, 0, itemStatus, std::nullopt}};
    return operation;
}

class TransferIsland : public ::testing::Test
{
public:
    void SetUp() override
    {
        QObject::connect(&service, &FileTransferService::islandStateChanged,
                         [this] { emitted.push_back(service.islandState()); });
    }

    /// The island is `shown` now, and its signal came exactly when that changed since the
    /// last look, carrying the new value.
    void expectShown(bool shown, const char *when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(service.islandState(), shown);
        const std::vector<bool> expected = shown == m_lastShown ? std::vector<bool>{} : std::vector<bool>{shown};
        EXPECT_EQ(std::vector<bool>(emitted.begin() + m_seenEmissions, emitted.end()), expected)
            << "islandStateChanged came without a change or did not come";
        m_seenEmissions = emitted.size();
        m_lastShown = shown;
    }
    QUuid listRunning()
    {
        FileTransferOperation operation = operationWith(Status::running);
        service.append(operation);
        return operation.id;
    }
    void finish(const QUuid &id, ItemStatus outcome)
    {
        service.updateItem(id, 0, outcome);
        service.setReceipt(std::nullopt, id);
    }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    std::vector<bool> emitted;

private:
    std::size_t m_seenEmissions = 0;
    bool m_lastShown = false;
};

struct StateCase {
    const char *name = "";
    std::vector<Status> operations = {}; ///< oldest first
    int preparing = 0;
    bool conflict = false;
    bool linger = false;
    bool expanded = false;
    std::vector<int> seen = {}; ///< positions of operations whose failure was seen
    bool shown = false;
    int unseenFailure = -1; ///< its position, -1 for none
};

TEST_F(TransferIsland, ShownByTheFirstRuleThatHolds)
{
    using enum FileTransferStatus;
    const std::vector<StateCase> cases = {
        {.name = "nothing at all"},
        {.name = "expanded with no operations listed", .expanded = true},
        {.name = "lingering with no operations listed", .linger = true},
        {.name = "preparing", .preparing = 1, .shown = true},
        {.name = "a question waits", .conflict = true, .shown = true},
        {.name = "a completed operation while lingering", .operations = {completed}, .linger = true, .shown = true},
        {.name = "a completed operation after the linger", .operations = {completed}},
        {.name = "a cancelled operation after the linger", .operations = {cancelled}},
        {.name = "a completed operation, expanded", .operations = {completed}, .expanded = true, .shown = true},
        {.name = "a failed operation after the linger", .operations = {failed}, .shown = true, .unseenFailure = 0},
        {.name = "a failed operation already seen", .operations = {failed}, .seen = {0}},
        {.name = "the newest unseen failure is the answer", .operations = {failed, completed, failed}, .shown = true,
         .unseenFailure = 2},
        {.name = "an older failure not yet seen", .operations = {failed, failed, completed}, .seen = {1}, .shown = true,
         .unseenFailure = 0},
        {.name = "queued", .operations = {completed, queued}, .shown = true},
        {.name = "running", .operations = {running}, .shown = true},
        {.name = "paused", .operations = {paused, completed}, .shown = true},
        {.name = "seen failures do not hide a preparation", .operations = {failed}, .preparing = 2, .seen = {0},
         .shown = true},
    };
    for (const StateCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto clock = std::make_shared<platform::ManualTimeSource>();
        FileTransferService queue(clock);
        // Expanding first: expanding marks the failures listed then as seen.
        queue.setIslandExpanded(testCase.expanded);
        QList<QUuid> ids;
        for (Status status : testCase.operations) {
            const FileTransferOperation operation = operationWith(status);
            queue.append(operation);
            ids.append(operation.id);
        }
        QSet<QUuid> seen;
        for (int position : testCase.seen)
            seen.insert(ids.at(position));
        queue.setSeenFailures(seen);
        queue.setIslandLinger(testCase.linger);
        queue.setPreparingCount(testCase.preparing);
        if (testCase.conflict)
            queue.setPendingConflict(conflict());

        EXPECT_EQ(queue.islandState(), testCase.shown);
        const FileTransferOperation *failure = queue.unseenFailure();
        EXPECT_EQ(failure ? ids.indexOf(failure->id) : -1, testCase.unseenFailure);
    }
}

TEST_F(TransferIsland, OneOperationFromAppendToFourSecondsAfterItsEnd)
{
    expectShown(false, "empty");
    const QUuid id = listRunning();
    expectShown(true, "listed");
    service.scheduleAutoDismiss();
    time->advanceBy(30s);
    expectShown(true, "running past the dismiss delay");
    EXPECT_TRUE(service.islandLinger()) << "no dismiss while something runs";
    finish(id, ItemStatus::completed);
    expectShown(true, "just finished");
    time->advanceBy(3999ms);
    expectShown(true, "lingering");
    time->advanceBy(1ms);
    expectShown(false, "4 s after the end");
    EXPECT_EQ(service.operations().size(), 1) << "the dismiss removes no operation";
}

TEST_F(TransferIsland, AFailureStaysUntilTheIslandIsDismissedExpandedOrCollapsed)
{
    const QUuid first = listRunning();
    finish(first, ItemStatus::failed);
    time->advanceBy(4s);
    expectShown(true, "the failure is unseen after the linger");
    EXPECT_FALSE(service.islandLinger());
    time->advanceBy(60s);
    expectShown(true, "still unseen");
    service.dismissIsland();
    expectShown(false, "dismissed");
    EXPECT_TRUE(service.seenFailures().contains(first));

    const QUuid second = listRunning();
    expectShown(true, "a second one listed");
    finish(second, ItemStatus::failed);
    time->advanceBy(10s);
    expectShown(true, "the second failure is unseen");
    service.setIslandExpanded(true);
    expectShown(true, "expanded");
    EXPECT_EQ(service.unseenFailure(), nullptr) << "expanding marked it seen";
    service.setIslandExpanded(false);
    expectShown(true, "collapsed: lingering");
    EXPECT_TRUE(service.islandLinger());
    time->advanceBy(3999ms);
    expectShown(true, "still lingering");
    time->advanceBy(1ms);
    expectShown(false, "4 s after the collapse");
}

TEST_F(TransferIsland, TheLingerStaysWhileSomethingRuns)
{
    const QUuid id = listRunning();
    service.setIslandExpanded(true);
    service.setIslandLinger(false);
    expectShown(true, "expanded and running");
    service.setIslandExpanded(false);
    EXPECT_FALSE(service.islandLinger()) << "a collapse while running leaves the linger alone";
    service.setIslandLinger(true);
    service.scheduleAutoDismiss();
    time->advanceBy(10s);
    EXPECT_TRUE(service.islandLinger()) << "no dismiss was scheduled";
    service.dismissIsland();
    EXPECT_TRUE(service.islandLinger()) << "dismissing while running keeps it";
    expectShown(true, "running");
    finish(id, ItemStatus::completed);
    time->advanceBy(4s);
    expectShown(false, "4 s after the end");
}

TEST_F(TransferIsland, PreparingHoldsTheIslandAndEndsWithTheDelay)
{
    finish(listRunning(), ItemStatus::completed);
    time->advanceBy(2s);
    service.beginPreparing();
    expectShown(true, "preparing");
    time->advanceBy(10s);
    expectShown(true, "the pending dismiss was cancelled");
    EXPECT_TRUE(service.islandLinger());
    service.beginPreparing();
    service.endPreparing();
    time->advanceBy(10s);
    expectShown(true, "one preparation still runs");
    service.endPreparing();
    EXPECT_EQ(service.preparingCount(), 0);
    time->advanceBy(3999ms);
    expectShown(true, "lingering after the last preparation");
    time->advanceBy(1ms);
    expectShown(false, "4 s after it");

    // At 0 already: the count stays, and the dismiss is scheduled all the same.
    service.setIslandLinger(true);
    expectShown(true, "lingering again");
    service.endPreparing();
    EXPECT_EQ(service.preparingCount(), 0);
    time->advanceBy(4s);
    expectShown(false, "dismissed 4 s after endPreparing at 0");
    EXPECT_FALSE(service.islandLinger());
}

TEST_F(TransferIsland, ChangesOnlyWhenTheValueDoes)
{
    QSignalSpy expandedChanges(&service, &FileTransferService::isIslandExpandedChanged);
    QSignalSpy seenChanges(&service, &FileTransferService::seenFailuresChanged);
    service.setIslandExpanded(false);
    service.setIslandLinger(true);
    service.setIslandExpanded(true);
    expectShown(false, "expanded or lingering with nothing listed");
    service.append(operationWith(Status::failed));
    expectShown(true, "a failed operation listed");
    EXPECT_EQ(seenChanges.count(), 0);
    service.setIslandExpanded(true);
    EXPECT_EQ(expandedChanges.count(), 1) << "the same value does nothing";
    EXPECT_EQ(seenChanges.count(), 0) << "the same value marks nothing seen";
    expectShown(true, "set to the same value");
    service.setPreparingCount(3);
    service.setPendingConflict(conflict());
    service.setIslandLinger(false);
    expectShown(true, "rules that held already");
    service.setPreparingCount(0);
    service.setPendingConflict(std::nullopt);
    service.setIslandExpanded(false); // everything finished: it lingers rather than blink out
    expectShown(true, "collapsed");
    EXPECT_EQ(emitted.size(), 1u);
    service.dismissIsland();
    expectShown(false, "dismissed");
    service.dismissIsland();
    expectShown(false, "dismissed twice");
}

} // namespace

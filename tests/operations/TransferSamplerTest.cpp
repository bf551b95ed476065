// The progress sampler: tallies moved into the item in progress four times a second, the flip
// between copying and verifying, the smoothed throughput samples, workers adding from other
// threads, and when the sampler runs.

#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

FileTransferItem item(ItemStatus status, qint64 totalBytes)
{
    return FileTransferItem{QUuid::createUuid(), local(QStringLiteral("/s/a")), local(QStringLiteral("/d/a")),
                            totalBytes, 0, 0, status, std::nullopt};
}

/// An external transfer as it is listed: already running. Listing it starts the sampler.
FileTransferOperation runningOperation(QList<FileTransferItem> items = {})
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.isExternal = true;
    operation.status = Status::running;
    operation.items = std::move(items);
    return operation;
}

class TransferSampler : public ::testing::Test
{
public:
    QUuid listRunning(QList<FileTransferItem> items)
    {
        const FileTransferOperation operation = runningOperation(std::move(items));
        service.append(operation);
        return operation.id;
    }
    const FileTransferOperation &op(const QUuid &id) const { return *service.operation(id); }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
};

// One scripted step of a tick table.
struct Step {
    enum Kind {
        Write,   ///< addPendingBytes(value)
        Verify,  ///< the worker's tally gets `value` verified bytes
        Advance, ///< the clock moves `value` ms; the sampler ticks on its own
        Tick,    ///< samplerTick() called directly, at the current instant
        Pause,
        Resume,
        SetItem,  ///< item 0 gets `status`
        Replace,  ///< replaceItems() with a fresh copying item of `value` total bytes
        Check,    ///< item 0 has `status`, `value` bytes written and `verified` bytes verified
    } kind;
    qint64 value = 0;
    ItemStatus status = ItemStatus::copying;
    qint64 verified = 0;
};

struct TickCase {
    const char *name;
    qint64 totalBytes;
    ItemStatus initial;
    std::vector<Step> steps;
    std::vector<qint64> samples; ///< the operation's rates at the end, oldest first
};

Step check(ItemStatus status, qint64 written, qint64 verified)
{
    return Step{Step::Check, written, status, verified};
}

TEST_F(TransferSampler, TicksFoldTalliesIntoTheItemInProgress)
{
    using enum Step::Kind;
    const std::vector<TickCase> cases = {
        {"two ticks at the same instant change nothing, the tallies included", 10'000'000, ItemStatus::copying,
         {{Write, 1000}, {Advance, 250}, {Write, 500}, {Verify, 20}, {Tick}, {Tick},
          check(ItemStatus::copying, 1000, 0), {Advance, 250}, check(ItemStatus::copying, 1500, 20)},
         {4000, 3600}},
        {"bytes reported while paused are dropped; counting goes on after resume", 10'000'000, ItemStatus::copying,
         {{Write, 1000}, {Advance, 250}, {Pause}, {Write, 700}, {Verify, 40}, {Advance, 100}, {Tick},
          check(ItemStatus::copying, 1000, 0), {Resume}, {Write, 300}, {Advance, 250}, check(ItemStatus::copying, 1300, 40)},
         {4000, 3440}},
        {"without an item in progress the bytes reach no item but the rate is sampled", 10'000'000, ItemStatus::queued,
         {{Write, 1000}, {Verify, 10}, {Advance, 250}, check(ItemStatus::queued, 0, 0), {SetItem, 0, ItemStatus::copying},
          {Advance, 250}, check(ItemStatus::copying, 0, 0)},
         {4000, 3200}},
        {"replaced items get none of the written bytes, the verified ones stay", 10'000'000, ItemStatus::copying,
         {{Write, 1000}, {Verify, 30}, {Replace, 10'000'000}, {Advance, 250}, check(ItemStatus::verifying, 0, 30)},
         {0}},
        {"verified bytes alone show verifying, written bytes copying again", 1000, ItemStatus::copying,
         {{Write, 600}, {Advance, 250}, check(ItemStatus::copying, 600, 0), {Verify, 200}, {Advance, 250},
          check(ItemStatus::verifying, 600, 200), {Write, 100}, {Advance, 250}, check(ItemStatus::copying, 700, 200),
          {Write, 1}, {Verify, 1}, {Advance, 250}, check(ItemStatus::copying, 701, 201)},
         {2400, 1920, 1616, 1293}},
        {"an item set to verifying stays so while only verified bytes come", 1000, ItemStatus::verifying,
         {{Verify, 100}, {Advance, 250}, check(ItemStatus::verifying, 0, 100), {Advance, 250},
          check(ItemStatus::verifying, 0, 100)},
         {0, 0}},
        {"verified bytes never pass the total", 1000, ItemStatus::copying,
         {{Verify, 800}, {Advance, 250}, check(ItemStatus::verifying, 0, 800), {Verify, 800}, {Advance, 250},
          check(ItemStatus::verifying, 0, 1000)},
         {0, 0}},
        {"a negative total counts as 0", -5, ItemStatus::copying,
         {{Verify, 100}, {Advance, 250}, check(ItemStatus::verifying, 0, 0)},
         {0}},
        {"the first sample is the first tick's rate, whatever the interval", 10'000'000, ItemStatus::copying,
         {{Write, 3000}, {Advance, 100}, {Tick}, {Advance, 150}},
         {30000, 24000}},
    };
    for (const TickCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto source = std::make_shared<platform::ManualTimeSource>();
        FileTransferService queue(source);
        const FileTransferOperation operation =
            runningOperation({item(testCase.initial, testCase.totalBytes), item(ItemStatus::queued, 5)});
        queue.append(operation);
        const QUuid id = operation.id;
        const std::shared_ptr<TransferTally> tally = queue.tally(id);

        int stepNumber = 0;
        for (const Step &step : testCase.steps) {
            SCOPED_TRACE(testing::Message() << "step " << stepNumber++);
            switch (step.kind) {
            case Write: queue.addPendingBytes(step.value, id); break;
            case Verify: tally->addVerified(step.value); break;
            case Advance: source->advanceBy(std::chrono::milliseconds(step.value)); break;
            case Tick: queue.samplerTick(); break;
            case Pause: queue.pause(id); break;
            case Resume: queue.resume(id); break;
            case SetItem: queue.updateItem(id, 0, step.status); break;
            case Replace: queue.replaceItems(id, {item(ItemStatus::copying, step.value)}); break;
            case Check: {
                const FileTransferItem &first = queue.operation(id)->items.at(0);
                EXPECT_EQ(first.status, step.status);
                EXPECT_EQ(first.bytesTransferred, step.value);
                EXPECT_EQ(first.bytesVerified, step.verified);
                break;
            }
            }
        }
        std::vector<qint64> rates;
        for (const ThroughputSample &sample : queue.operation(id)->samples)
            rates.push_back(sample.bytesPerSecond);
        EXPECT_EQ(rates, testCase.samples);
        for (const FileTransferItem &other : queue.operation(id)->items.mid(1))
            EXPECT_EQ(other.bytesTransferred + other.bytesVerified, 0) << "only the first item in progress counts";
    }
}

TEST_F(TransferSampler, SamplesConvergeToASteadyRateAndKeepTheNewest60)
{
    const QUuid id = listRunning({item(ItemStatus::copying, 0)});
    time->advanceBy(250ms);
    ASSERT_EQ(op(id).samples.size(), 1);
    EXPECT_EQ(op(id).samples.at(0).bytesPerSecond, 0) << "a first tick with nothing written";
    EXPECT_EQ(op(id).samples.at(0).at, service.now());
    // 4 MB/s: a million bytes a tick. After 21 ticks the start is weighted 0.8^21 < 1 %.
    for (int i = 0; i < 21; ++i) {
        service.addPendingBytes(1'000'000, id);
        time->advanceBy(250ms);
    }
    const qint64 settled = op(id).latestBytesPerSecond();
    EXPECT_GE(settled, 3'960'000);
    EXPECT_LE(settled, 4'000'000);
    for (qsizetype i = 1; i < op(id).samples.size(); ++i)
        EXPECT_GT(op(id).samples.at(i).bytesPerSecond, op(id).samples.at(i - 1).bytesPerSecond) << "rising at " << i;

    const ThroughputSample second = op(id).samples.at(1);
    for (int i = 22; i < 61; ++i) {
        service.addPendingBytes(1'000'000, id);
        time->advanceBy(250ms);
    }
    ASSERT_EQ(op(id).samples.size(), 60) << "after 61 ticks";
    EXPECT_EQ(op(id).samples.constFirst(), second) << "the oldest went first";
    EXPECT_EQ(op(id).samples.constLast().at, service.now());
}

TEST_F(TransferSampler, WorkersOnFourThreadsLoseNoByteAndCauseOneChangePerTick)
{
    const QUuid id = listRunning({item(ItemStatus::copying, 0)});
    QSignalSpy changes(&service, &FileTransferService::operationsChanged);
    constexpr qint64 kMiB = 1024 * 1024;
    std::atomic<int> done = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([tally = service.tally(id), &done] {
            for (int i = 0; i < 1000; ++i) {
                tally->addWritten(kMiB);
                if (i % 100 == 0)
                    std::this_thread::yield();
            }
            ++done;
        });
    }
    int ticks = 0;
    while (done < 4) {
        time->advanceBy(250ms);
        ++ticks;
    }
    for (std::thread &worker : workers)
        worker.join();
    time->advanceBy(250ms);
    ++ticks;
    EXPECT_EQ(op(id).items.at(0).bytesTransferred, 4000 * kMiB);
    EXPECT_EQ(op(id).samples.size(), std::min(ticks, 60));
    EXPECT_LE(changes.count(), ticks);
    EXPECT_EQ(service.pendingBytes(id), 0);
}

TEST_F(TransferSampler, RunsWhileAnOperationRunsAndStopsWithTheService)
{
    EXPECT_FALSE(service.isSamplerRunning());
    const QUuid first = listRunning({item(ItemStatus::copying, 0)});
    const QUuid second = listRunning({item(ItemStatus::copying, 0)});
    EXPECT_TRUE(service.isSamplerRunning()) << "an external transfer starts it when it is listed";
    service.stopSampler();
    EXPECT_TRUE(service.isSamplerRunning()) << "operations still run";
    service.pause(first);
    EXPECT_TRUE(service.isSamplerRunning()) << "the other one still runs";
    service.addPendingBytes(1000, second);
    time->advanceBy(250ms);
    EXPECT_EQ(op(first).samples.size(), 0) << "a paused operation gets no sample";
    EXPECT_EQ(op(second).samples.size(), 1);
    service.pause(second);
    EXPECT_FALSE(service.isSamplerRunning());
    EXPECT_EQ(time->activeTimerCount(), 0);
    time->advanceBy(10s);
    EXPECT_EQ(op(second).samples.size(), 1);

    // Restarting does not let a long pause count as one slow tick.
    service.resume(second);
    time->advanceBy(100ms);
    service.startSampler(); // already running: the tick still measures from the resume
    service.addPendingBytes(1000, second);
    time->advanceBy(150ms);
    EXPECT_EQ(op(second).samples.constLast().bytesPerSecond, qint64(0.8 * 4000 + 0.2 * 4000));
    service.updateItem(second, 0, ItemStatus::completed);
    service.setReceipt(std::nullopt, second);
    EXPECT_FALSE(service.isSamplerRunning()) << "the last running operation finished";
    EXPECT_EQ(op(second).status, Status::completed);

    // The service's timers go with it: an advance afterwards fires nothing.
    auto clock = std::make_shared<platform::ManualTimeSource>();
    {
        FileTransferService gone(clock);
        gone.append(runningOperation());
        gone.scheduleAutoDismiss();
        EXPECT_EQ(clock->activeTimerCount(), 1);
    }
    EXPECT_EQ(clock->activeTimerCount(), 0);
    clock->advanceBy(10s);
}

TEST_F(TransferSampler, TalliesOfUnlistedOperationsGoNowhere)
{
    FileTransferOperation finished;
    finished.id = QUuid::createUuid();
    finished.status = Status::completed;
    service.append(finished);
    const std::shared_ptr<TransferTally> kept = service.tally(finished.id);
    kept->addWritten(10);
    EXPECT_EQ(service.pendingBytes(finished.id), 10);
    service.dismiss(finished.id);
    EXPECT_EQ(service.pendingBytes(finished.id), 0) << "the entry went with the operation";
    kept->addWritten(10); // a late worker writes into nothing
    const QUuid stranger = QUuid::createUuid();
    service.tally(stranger)->addWritten(5);
    service.addPendingBytes(5, stranger);
    EXPECT_EQ(service.pendingBytes(stranger), 0);
}

} // namespace

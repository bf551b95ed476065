// The transfer queue: one queued operation at a time, pause, resume, cancel and retry, pruning,
// finishing, external transfers, free destination names and the change signals.

#include "activity/ActivityContext.h"
#include "model/MountTable.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TransferNotifier.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <coroutine>
#include <vector>

using namespace wf;
using namespace wf::test;
using Status = FileTransferStatus;
using ItemStatus = FileTransferItemStatus;

namespace {

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

// Counts the status reads made through the file-system layer below a folder.
class CountingCalls : public platform::FileSystemCalls
{
public:
    explicit CountingCalls(QString root) : m_root(QFile::encodeName(root)) { setShared(this); }
    ~CountingCalls() override { setShared(nullptr); }
    std::expected<struct statx, int> statx(const QByteArray &path, int flags, unsigned mask) override
    {
        if (path.startsWith(m_root))
            ++count;
        return FileSystemCalls::statx(path, flags, mask);
    }
    int count = 0;

private:
    QByteArray m_root;
};

// Where scripted runners wait between steps; the test opens it.
class Gate
{
public:
    auto wait()
    {
        struct Awaiter {
            Gate *gate;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiter) { gate->m_waiting.push_back(waiter); }
            void await_resume() const noexcept { }
        };
        return Awaiter{this};
    }
    void open()
    {
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
        for (std::coroutine_handle<> waiter : waiting)
            waiter.resume();
    }

private:
    std::vector<std::coroutine_handle<>> m_waiting;
};

class TransferQueue : public ::testing::Test
{
public:
    void SetUp() override
    {
        FileTransferService::setShared(&service);
        service.setActivityRecorderForTesting([this](const FileTransferOperation &operation) {
            logged.append({operation.id, operation.status});
        });
        QObject::connect(&service, &FileTransferService::operationsChanged, [this] {
            for (const FileTransferOperation &operation : service.operations()) {
                QList<Status> &seen = trail[operation.id];
                if (seen.isEmpty() || seen.constLast() != operation.status)
                    seen.append(operation.status);
            }
        });
        // Runs until the test gives the operation its item outcomes, parking while it is paused
        // and stopping when its runner is interrupted, as the copier does.
        service.setRunnerForTesting([this](FileTransferService &queue, QUuid id) -> QCoro::Task<> {
            started.append(id);
            const platform::CancelToken token = queue.runnerTask()->token;
            for (;;) {
                const bool wasPaused = queue.operation(id) && queue.operation(id)->status == Status::paused;
                co_await queue.waitIfPaused(id);
                if (wasPaused)
                    ++wakes[id];
                if (token.isCancelled()) {
                    interrupted.append(id);
                    co_return;
                }
                if (outcomes.contains(id)) {
                    const QList<ItemStatus> statuses = outcomes.value(id);
                    for (qsizetype i = 0; i < statuses.size(); ++i)
                        queue.updateItem(id, int(i), statuses.at(i));
                    co_return;
                }
                co_await gate.wait();
            }
        });
    }
    void TearDown() override
    {
        drainPools();
        FileTransferService::setShared(nullptr);
    }

    /// Lets the runners and the queued wake-ups run until nothing moves, then checks the
    /// service's rules.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            gate.open();
            platform::ManualTimeSource::deliverQueuedCalls();
        }
        EXPECT_EQ(service.checkInvariants(), QStringList());
    }
    QUuid startCopy(int items)
    {
        QList<QUrl> sources;
        for (int i = 0; i < items; ++i)
            sources.append(local(QStringLiteral("/nonexistent-src/f%1").arg(i)));
        const QUuid id = service.start(FileTransferKind::copy, sources, local(QStringLiteral("/nonexistent-dst")));
        settle();
        return id;
    }
    void finish(const QUuid &id, QList<ItemStatus> statuses)
    {
        outcomes.insert(id, std::move(statuses));
        settle();
    }
    Status status(const QUuid &id) const
    {
        const FileTransferOperation *operation = service.operation(id);
        return operation ? operation->status : Status(-1);
    }
    FileTransferOperation finished(Status status, bool external = false)
    {
        FileTransferOperation operation;
        operation.id = QUuid::createUuid();
        operation.status = status;
        operation.isExternal = external;
        operation.items = {FileTransferItem{QUuid::createUuid(), local(QStringLiteral("/s")), local(QStringLiteral("/d/s")),
                                            0, 0, 0, status == Status::completed ? ItemStatus::completed : ItemStatus::failed,
                                            std::nullopt}};
        return operation;
    }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    Gate gate;
    QHash<QUuid, QList<ItemStatus>> outcomes;
    QList<QUuid> started;
    QList<QUuid> interrupted;
    QHash<QUuid, int> wakes;
    QList<std::pair<QUuid, Status>> logged;
    QHash<QUuid, QList<Status>> trail;
};

} // namespace

TEST_F(TransferQueue, QueuedOperationsRunOneAtATimeInTheirOrder)
{
    TransferNotifier::resetAuthorizationForTesting();
    const QUuid first = startCopy(1);
    EXPECT_TRUE(TransferNotifier::hasRequestedAuthorization()) << "asked on the first start";
    const QUuid deletion = service.start(FileTransferKind::delete_, {local(QStringLiteral("/x"))}, local(QStringLiteral("/")));
    const QUuid second = startCopy(1);
    settle();
    EXPECT_EQ(started, QList<QUuid>{first});
    EXPECT_EQ(status(deletion), Status::queued);
    EXPECT_TRUE(service.hasActiveDelete());
    ASSERT_TRUE(service.operation(first)->startedAt.has_value());

    time->advanceBy(std::chrono::seconds(3));
    finish(first, {ItemStatus::completed});
    EXPECT_EQ(trail.value(first), (QList<Status>{Status::queued, Status::running, Status::completed}));
    EXPECT_EQ(*service.operation(first)->finishedAt, service.operation(first)->startedAt->addSecs(3));
    EXPECT_EQ(started, (QList<QUuid>{first, deletion})) << "the next one starts by itself, whatever its kind";
    finish(deletion, {ItemStatus::completed});
    EXPECT_FALSE(service.hasActiveDelete());
    finish(second, {ItemStatus::completed});
    EXPECT_EQ(started, (QList<QUuid>{first, deletion, second}));
    EXPECT_EQ(logged, (QList<std::pair<QUuid, Status>>{{first, Status::completed}, {deletion, Status::completed},
                                                        {second, Status::completed}}));
    EXPECT_FALSE(service.runnerTask().has_value());
}

TEST_F(TransferQueue, TheSamplerAndTheIslandFollowTheQueue)
{
    using std::chrono::milliseconds;
    EXPECT_FALSE(service.isSamplerRunning());
    EXPECT_FALSE(service.islandState());
    const QUuid first = startCopy(1);
    const QUuid second = startCopy(1);
    EXPECT_TRUE(service.isSamplerRunning()) << "started with the first operation";
    EXPECT_TRUE(service.islandState());
    service.updateItem(first, 0, ItemStatus::copying);
    service.addPendingBytes(1000, first);
    service.addPendingBytes(1000, second);
    time->advanceBy(milliseconds(250));
    EXPECT_EQ(service.operation(first)->items.at(0).bytesTransferred, 1000);
    EXPECT_EQ(service.operation(first)->samples.size(), 1);
    EXPECT_TRUE(service.operation(second)->samples.isEmpty()) << "a queued operation gets no sample";

    finish(first, {ItemStatus::completed});
    ASSERT_EQ(status(second), Status::running);
    EXPECT_TRUE(service.isSamplerRunning()) << "the next operation runs";
    service.updateItem(second, 0, ItemStatus::copying);
    time->advanceBy(milliseconds(250));
    EXPECT_EQ(service.operation(second)->items.at(0).bytesTransferred, 0) << "bytes reported while queued were dropped";
    time->advanceBy(std::chrono::seconds(10));
    EXPECT_TRUE(service.islandState());

    finish(second, {ItemStatus::completed});
    EXPECT_FALSE(service.isSamplerRunning()) << "nothing runs any more";
    time->advanceBy(milliseconds(3999));
    EXPECT_TRUE(service.islandState()) << "lingering after the last operation";
    time->advanceBy(milliseconds(1));
    EXPECT_FALSE(service.islandState()) << "4 s after the last operation ended";
    EXPECT_EQ(service.operations().size(), 2);
}

TEST_F(TransferQueue, EdgeCasesOfPauseResumeCancelAndFinishing)
{
    struct Case {
        const char *name;
        std::function<void(TransferQueue &)> script;
    };
    const Case cases[] = {
        {"no sources: no items, labelled by the destination, ends cancelled",
         [](TransferQueue &t) {
             const QUrl destination = local(QStringLiteral("/nonexistent-dst"));
             const QUuid id = t.service.start(FileTransferKind::copy, {}, destination);
             t.settle();
             ASSERT_NE(t.service.operation(id), nullptr);
             EXPECT_TRUE(t.service.operation(id)->items.isEmpty());
             EXPECT_EQ(t.service.operation(id)->sourceLabelURL, destination);
             t.finish(id, {});
             EXPECT_EQ(t.trail.value(id), (QList<Status>{Status::queued, Status::running, Status::cancelled}));
         }},
        {"three final statuses; skipped counts as success",
         [](TransferQueue &t) {
             const QUuid failed = t.startCopy(3);
             const QUuid completed = t.startCopy(2);
             const QUuid cancelled = t.startCopy(2);
             t.finish(failed, {ItemStatus::completed, ItemStatus::failed, ItemStatus::completed});
             t.finish(completed, {ItemStatus::skipped, ItemStatus::completed});
             t.finish(cancelled, {ItemStatus::cancelled, ItemStatus::cancelled});
             EXPECT_EQ(t.status(failed), Status::failed);
             EXPECT_EQ(t.status(completed), Status::completed);
             EXPECT_EQ(t.status(cancelled), Status::cancelled);
         }},
        {"cancelling a queued one logs it at once; it never runs and the runner is left alone",
         [](TransferQueue &t) {
             const QUuid running = t.startCopy(1);
             const QUuid queued = t.startCopy(1);
             t.service.cancel(queued);
             t.settle();
             EXPECT_EQ(t.logged, (QList<std::pair<QUuid, Status>>{{queued, Status::cancelled}}));
             EXPECT_EQ(t.status(running), Status::running);
             EXPECT_TRUE(t.interrupted.isEmpty());
             t.finish(running, {ItemStatus::completed});
             EXPECT_EQ(t.started, QList<QUuid>{running});
             EXPECT_EQ(t.trail.value(queued), (QList<Status>{Status::queued, Status::cancelled}));
             EXPECT_EQ(t.logged.size(), 2) << "each operation logged once";
         }},
        {"cancelling a paused one wakes its parked runner once; it stays cancelled",
         [](TransferQueue &t) {
             const QUuid id = t.startCopy(2);
             t.service.pause(id);
             t.settle();
             EXPECT_EQ(t.status(id), Status::paused);
             EXPECT_TRUE(t.logged.isEmpty());
             t.service.cancel(id);
             t.settle();
             EXPECT_EQ(t.wakes.value(id), 1);
             EXPECT_EQ(t.interrupted, QList<QUuid>{id});
             EXPECT_EQ(t.trail.value(id), (QList<Status>{Status::queued, Status::running, Status::paused, Status::cancelled}));
             EXPECT_EQ(t.logged, (QList<std::pair<QUuid, Status>>{{id, Status::cancelled}}));
             EXPECT_FALSE(t.service.runnerTask().has_value());
         }},
        {"pause and resume: the parked runner wakes once and finishes",
         [](TransferQueue &t) {
             const QUuid id = t.startCopy(1);
             t.service.pause(id);
             t.settle();
             t.service.resume(id);
             t.settle();
             EXPECT_EQ(t.wakes.value(id), 1);
             t.finish(id, {ItemStatus::completed});
             EXPECT_EQ(t.trail.value(id),
                       (QList<Status>{Status::queued, Status::running, Status::paused, Status::running, Status::completed}));
         }},
        {"cancelling the running one interrupts it although older cancelled ones are listed",
         [](TransferQueue &t) {
             const QUuid older = t.startCopy(1);
             const QUuid newer = t.startCopy(1);
             t.service.cancel(older);
             t.settle();
             EXPECT_EQ(t.interrupted, QList<QUuid>{older});
             EXPECT_EQ(t.status(newer), Status::running);
             t.service.cancel(newer);
             t.settle();
             EXPECT_EQ(t.interrupted, (QList<QUuid>{older, newer}));
             EXPECT_EQ(t.status(newer), Status::cancelled);
         }},
        {"pause and resume in the wrong states change nothing; cancel leaves a finished one as it was",
         [](TransferQueue &t) {
             const QUuid running = t.startCopy(1);
             const QUuid queued = t.startCopy(1);
             t.service.pause(queued);
             t.service.resume(running);
             t.settle();
             EXPECT_EQ(t.status(queued), Status::queued);
             EXPECT_EQ(t.status(running), Status::running);
             t.finish(running, {ItemStatus::completed});
             const FileTransferOperation before = *t.service.operation(running);
             t.service.pause(running);
             t.service.resume(running);
             t.service.cancel(running);
             t.settle();
             EXPECT_EQ(*t.service.operation(running), before);
             t.service.pause(QUuid::createUuid());
             t.service.cancel(QUuid::createUuid());
             t.settle();
         }},
        {"retry: only finished operations with items left, the rest requeued",
         [](TransferQueue &t) {
             const QUuid done = t.startCopy(1);
             t.finish(done, {ItemStatus::completed});
             EXPECT_EQ(t.service.retry(done), std::nullopt);
             const QUuid failed = t.startCopy(5);
             EXPECT_EQ(t.service.retry(failed), std::nullopt) << "still running";
             t.finish(failed, {ItemStatus::failed, ItemStatus::completed, ItemStatus::skipped, ItemStatus::completed,
                               ItemStatus::failed});
             const QList<FileTransferItem> oldItems = t.service.operation(failed)->items;
             const std::optional<QUuid> again = t.service.retry(failed);
             t.settle();
             ASSERT_TRUE(again.has_value());
             EXPECT_EQ(t.service.operation(failed), nullptr);
             const FileTransferOperation *retried = t.service.operation(*again);
             ASSERT_NE(retried, nullptr);
             EXPECT_EQ(retried->kind, FileTransferKind::copy);
             EXPECT_EQ(retried->destinationFolder, local(QStringLiteral("/nonexistent-dst")));
             QList<QUrl> sources;
             for (const FileTransferItem &item : retried->items)
                 sources.append(item.source);
             EXPECT_EQ(sources, (QList<QUrl>{oldItems[0].source, oldItems[2].source, oldItems[4].source}));
             EXPECT_EQ(retried->retrying, std::nullopt);
         }},
        {"retry of an external operation needs its retry closure",
         [](TransferQueue &t) {
             FileTransferOperation external = t.finished(Status::failed, true);
             t.service.append(external);
             EXPECT_EQ(t.service.retry(external.id), std::nullopt);
             EXPECT_NE(t.service.operation(external.id), nullptr) << "stays listed";
             QList<QUrl> handed;
             t.service.setExternalRetry([&handed](const QList<QUrl> &sources) { handed = sources; }, external.id);
             EXPECT_EQ(t.service.retry(external.id), std::nullopt);
             EXPECT_EQ(handed, QList<QUrl>{external.items[0].source});
             EXPECT_EQ(t.service.operation(external.id), nullptr);
             EXPECT_TRUE(t.service.externalRetries().isEmpty());
         }},
        {"external: setReceipt without a receipt still finishes; unknown ids answer cancelled",
         [](TransferQueue &t) {
             FileTransferOperation external;
             external.id = QUuid::createUuid();
             external.kind = FileTransferKind::delete_;
             external.status = Status::running;
             external.isExternal = true;
             for (int i = 0; i < 3; ++i)
                 external.items.append(FileTransferItem{QUuid::createUuid(), local(QStringLiteral("/x%1").arg(i)), {}, 10, 0, 0,
                                                        ItemStatus::queued, std::nullopt});
             t.service.append(external);
             bool cancelled = false;
             t.service.setExternalCancel([&cancelled] { cancelled = true; }, external.id);
             t.service.updateItem(external.id, 7, ItemStatus::failed); // outside: ignored
             EXPECT_EQ(t.service.finishItems(external.id, 1, {1}, 555), Status::running);
             EXPECT_EQ(t.service.failedItemIndices(external.id), QList<int>{1});
             EXPECT_EQ(t.service.completedSources(external.id), QList<QUrl>{external.items[0].source});
             EXPECT_EQ(t.service.operation(external.id)->items[0].bytesTransferred, 10);
             t.service.setReceipt(std::nullopt, external.id);
             t.settle();
             EXPECT_EQ(t.status(external.id), Status::failed);
             EXPECT_EQ(t.service.operation(external.id)->bytesFreed, 555);
             EXPECT_EQ(t.service.operation(external.id)->receipt, std::nullopt);
             EXPECT_TRUE(t.service.operation(external.id)->finishedAt.has_value());
             EXPECT_FALSE(cancelled);
             EXPECT_TRUE(t.started.isEmpty()) << "the runner never starts an external operation";
             const QUuid unknown = QUuid::createUuid();
             EXPECT_EQ(t.service.finishItems(unknown, 0, {}, 0), Status::cancelled);
             EXPECT_TRUE(t.service.isCancelled(unknown));
             EXPECT_TRUE(t.service.failedItemIndices(unknown).isEmpty());
         }},
        {"cancelling an external one calls its cancel closure once",
         [](TransferQueue &t) {
             FileTransferOperation external = t.finished(Status::running, true);
             t.service.append(external);
             int cancels = 0;
             t.service.setExternalCancel([&cancels] { ++cancels; }, external.id);
             t.service.cancel(external.id);
             t.service.cancel(external.id);
             t.settle();
             EXPECT_EQ(cancels, 1);
             EXPECT_TRUE(t.service.isCancelled(external.id));
             EXPECT_TRUE(t.logged.isEmpty()) << "its feature finishes it through setReceipt";
         }},
        {"prune keeps unfinished ones and the newest 20 finished; a pruned id counts as cancelled",
         [](TransferQueue &t) {
             const QUuid paused = t.startCopy(1);
             t.service.pause(paused);
             t.settle();
             QList<QUuid> finishedIDs;
             for (int i = 0; i < 24; ++i) {
                 FileTransferOperation operation = t.finished(i % 2 ? Status::completed : Status::failed, true);
                 finishedIDs.append(operation.id);
                 t.service.append(operation);
                 t.service.setExternalRetry([](const QList<QUrl> &) { }, operation.id);
             }
             t.service.setSeenFailures({finishedIDs[0], finishedIDs[2], finishedIDs[22]});
             t.service.start(FileTransferKind::copy, {local(QStringLiteral("/nonexistent-src/q"))},
                             local(QStringLiteral("/nonexistent-dst")));
             t.settle();
             QList<QUuid> listed;
             for (const FileTransferOperation &operation : t.service.operations())
                 listed.append(operation.id);
             EXPECT_EQ(listed.size(), 22);
             EXPECT_EQ(listed.first(), paused);
             EXPECT_EQ(listed.mid(1, 20), finishedIDs.mid(4));
             EXPECT_EQ(t.service.seenFailures(), QSet<QUuid>{finishedIDs[22]});
             EXPECT_EQ(t.service.externalRetries().size(), 20);
             EXPECT_TRUE(t.service.isCancelled(finishedIDs[0]));
             EXPECT_FALSE(t.service.isCancelled(finishedIDs[4]));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(*this);
        // Finish what the case left running so that the next one starts clean.
        for (const FileTransferOperation &operation : QList<FileTransferOperation>(service.operations())) {
            if (!isFinished(operation.status))
                service.cancel(operation.id);
        }
        settle();
        for (const FileTransferOperation &operation : QList<FileTransferOperation>(service.operations()))
            service.dismiss(operation.id);
        EXPECT_TRUE(service.operations().isEmpty());
        EXPECT_FALSE(service.runnerTask().has_value());
        started.clear();
        interrupted.clear();
        wakes.clear();
        logged.clear();
        trail.clear();
        outcomes.clear();
    }
}

TEST_F(TransferQueue, MeasuredSizesLandOnlyOnItemsStillListed)
{
    TempTree tree;
    const QString a = tree.file(QStringLiteral("src/a.bin"), QByteArray(5000, 'a'));
    const QString b = tree.file(QStringLiteral("src/b.bin"), QByteArray(7000, 'b'));
    const std::optional<QUuid> moved = service.recordCompleted(
        FileTransferKind::move, {{local(tree(QStringLiteral("old/a.bin"))), local(a)}, {local(tree(QStringLiteral("old/b.bin"))), local(b)}}, 0);
    ASSERT_TRUE(moved.has_value());
    const FileTransferOperation *operation = service.operation(*moved);
    EXPECT_EQ(operation->status, Status::completed);
    EXPECT_TRUE(operation->isExternal && operation->inActivity);
    EXPECT_EQ(operation->sourceLabelURL, local(tree(QStringLiteral("old"))));
    EXPECT_EQ(operation->destinationFolder, local(tree(QStringLiteral("src"))));
    EXPECT_EQ(operation->items[0].totalBytes, 0) << "measured off the GUI thread";
    drainPools();
    settle();
    operation = service.operation(*moved);
    for (int i = 0; i < 2; ++i) {
        const qint64 size = FileTransferService::totalBytes(operation->items[i].destination);
        EXPECT_GT(size, 0);
        EXPECT_EQ(operation->items[i].totalBytes, size);
        EXPECT_EQ(operation->items[i].bytesTransferred, size) << "completed items count as written";
    }
    EXPECT_TRUE(logged.isEmpty()) << "its caller writes the activity entry";
    EXPECT_EQ(service.recordCompleted(FileTransferKind::move, {}, 0), std::nullopt);

    // A queued item gets its size; only a completed one counts it as written.
    const QUuid running = service.start(FileTransferKind::copy, {local(a)}, local(tree.dir(QStringLiteral("dst"))));
    drainPools();
    settle();
    EXPECT_EQ(service.operation(running)->items[0].totalBytes, FileTransferService::totalBytes(local(a)));
    EXPECT_EQ(service.operation(running)->items[0].bytesTransferred, 0);
    service.cancel(running);
    settle();

    // Gone before the sizes arrive: nothing lands, nothing breaks.
    const QUuid copy = service.start(FileTransferKind::copy, {local(a), local(b)}, local(tree(QStringLiteral("dst"))));
    service.cancel(copy);
    service.dismiss(copy);
    drainPools();
    settle();
    EXPECT_EQ(service.operation(copy), nullptr);
    {
        // A service that goes while its own runner copies waits for its worker; the copy in
        // flight ends cancelled or done, never half-named.
        FileTransferService shortLived(time);
        const QUuid id = shortLived.start(FileTransferKind::copy, {local(a)}, local(tree(QStringLiteral("dst2"))));
        ASSERT_NE(shortLived.operation(id), nullptr);
        EXPECT_EQ(shortLived.operation(id)->status, Status::running);
        EXPECT_EQ(shortLived.checkInvariants(), QStringList());
    }
    // Whether the worker got to the end before the cancel is a race either way is right: the
    // folder holds nothing, or the whole copy under the source's name; never a hidden partial.
    const QStringList landed = QDir(tree(QStringLiteral("dst2"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(landed.isEmpty() || landed == QStringList{QStringLiteral("a.bin")}) << landed.join(u',').toStdString();
    if (landed.contains(QStringLiteral("a.bin"))) {
        QFile copied(tree(QStringLiteral("dst2/a.bin")));
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), QByteArray(5000, 'a')) << "only a whole copy under its name";
    }
    drainPools();
    settle();
}

TEST_F(TransferQueue, FreeNamesAvoidTheDiskAndTheNamesAlreadyPromised)
{
    TempTree tree;
    const QString destination = tree.dir(QStringLiteral("dst"));
    for (const char *name : {"a.txt", "a copy.txt", "README", ".bashrc", "notes.", "Archive.tar.gz"})
        tree.file(QStringLiteral("dst/") + QLatin1String(name));
    tree.dir(QStringLiteral("dst/Archive.old"));
    for (const char *name : {"a.txt", "b.txt", "README", ".bashrc", "notes.", "Archive.tar.gz"})
        tree.file(QStringLiteral("src/") + QLatin1String(name));
    tree.dir(QStringLiteral("src/Archive.old"));
    tree.file(QStringLiteral("src2/a.txt"));
    tree.file(QStringLiteral("src3/a.txt"));

    struct Case {
        const char *source;
        const char *expected;
    };
    const Case cases[] = {
        {"a.txt", "a copy 2.txt"},   {"b.txt", "b.txt"},   {"README", "README copy"},
        {".bashrc", ".bashrc copy"}, {"notes.", "notes. copy"}, {"Archive.tar.gz", "Archive.tar copy.gz"},
        {"Archive.old", "Archive.old copy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const FileTransferItem item = service.makeItem(local(tree(QStringLiteral("src/") + QLatin1String(c.source))), local(destination));
        EXPECT_EQ(item.destination, local(destination + QLatin1Char('/') + QLatin1String(c.expected)));
        EXPECT_EQ(item.status, ItemStatus::queued);
    }
    // A file named like a folder splits: only a real folder keeps its whole name.
    EXPECT_EQ(FileOperations::splitExtension(QStringLiteral("Archive.old"), local(tree(QStringLiteral("src/a.txt")))),
              (std::pair<QString, QString>{QStringLiteral("Archive"), QStringLiteral("old")}));
    tree.symlink(QStringLiteral("src/link.d"), tree(QStringLiteral("src/Archive.old")));
    EXPECT_EQ(FileOperations::splitExtension(QStringLiteral("link.d"), local(tree(QStringLiteral("src/link.d")))).second,
              QStringLiteral("d"))
        << "a link to a folder is not a folder";

    // Two "a.txt" in one start, and a second start into the same folder while the first is
    // unfinished, never share a destination.
    const QString empty = tree.dir(QStringLiteral("empty"));
    const QUuid first = service.start(FileTransferKind::copy, {local(tree(QStringLiteral("src/a.txt"))), local(tree(QStringLiteral("src2/a.txt")))},
                                      local(empty));
    const QUuid second = service.start(FileTransferKind::copy, {local(tree(QStringLiteral("src3/a.txt")))}, local(empty));
    settle();
    EXPECT_EQ(service.operation(first)->items[0].destination, local(empty + QStringLiteral("/a.txt")));
    EXPECT_EQ(service.operation(first)->items[1].destination, local(empty + QStringLiteral("/a copy.txt")));
    EXPECT_EQ(service.operation(second)->items[0].destination, local(empty + QStringLiteral("/a copy 2.txt")));
    // Once an item is finished its name is the disk's to answer for.
    finish(first, {ItemStatus::failed, ItemStatus::failed});
    EXPECT_EQ(service.makeItem(local(tree(QStringLiteral("src/a.txt"))), local(empty)).destination,
              local(empty + QStringLiteral("/a.txt")));

    // On a network mount the disk is not looked at: only promised names are taken.
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/wf-root rw\n"
                                                            "41 28 0:41 / "
                                                                + destination.toUtf8() + " rw - nfs4 nas:/export rw\n"));
    MountTable::setShared(&table);
    CountingCalls calls(destination);
    const QUuid remote = service.start(FileTransferKind::copy, {local(tree(QStringLiteral("src/a.txt"))), local(tree(QStringLiteral("src2/a.txt")))},
                                       local(destination));
    EXPECT_EQ(service.operation(remote)->items[0].destination, local(destination + QStringLiteral("/a.txt")));
    EXPECT_EQ(service.operation(remote)->items[1].destination, local(destination + QStringLiteral("/a copy.txt")));
    // A folder on the share is not looked at either: it splits like a file.
    EXPECT_EQ(FileOperations::splitExtension(QStringLiteral("Archive.old"), local(destination + QStringLiteral("/Archive.old"))),
              (std::pair<QString, QString>{QStringLiteral("Archive"), QStringLiteral("old")}));
    EXPECT_EQ(calls.count, 0) << "nothing on the share was read on the GUI thread";
    service.cancel(second);
    service.cancel(remote);
    settle();
    MountTable::setShared(nullptr);
}

TEST_F(TransferQueue, ChangeSignalsOnlyForChanges)
{
    QSignalSpy preparing(&service, &FileTransferService::preparingCountChanged);
    QSignalSpy seen(&service, &FileTransferService::seenFailuresChanged);
    QSignalSpy expanded(&service, &FileTransferService::isIslandExpandedChanged);
    QSignalSpy hosts(&service, &FileTransferService::islandHostsChanged);
    QSignalSpy linger(&service, &FileTransferService::islandLingerChanged);
    QSignalSpy conflict(&service, &FileTransferService::pendingConflictChanged);
    QSignalSpy operations(&service, &FileTransferService::operationsChanged);
    QSignalSpy folders(&service, &FileTransferService::foldersToRemoveOnceEmptiedChanged);
    QSignalSpy retries(&service, &FileTransferService::externalRetriesChanged);

    const QUuid id = QUuid::createUuid();
    for (int round = 0; round < 2; ++round) {
        service.setPreparingCount(2);
        service.setSeenFailures({id});
        service.setIslandExpanded(true);
        service.setIslandHosts(1);
        service.setIslandLinger(true);
        service.setPendingConflict(TransferConflict{id, QStringLiteral("a.txt"), local(QStringLiteral("/d")), 3, {}, false, 0, false, {}, {}, {}});
    }
    for (QSignalSpy *spy : {&preparing, &seen, &expanded, &hosts, &linger, &conflict})
        EXPECT_EQ(spy->count(), 1);
    service.setIslandLinger(false);
    for (int i = 0; i < 30; ++i)
        service.append(finished(Status::completed));
    EXPECT_EQ(operations.count(), 30) << "one signal per append, pruning included";
    EXPECT_EQ(linger.count(), 3) << "append set it once, then it stayed";
    const QUuid kept = service.operations().constLast().id;
    const QUuid oldest = service.operations().constFirst().id;
    service.setExternalRetry([](const QList<QUrl> &) { }, oldest);
    service.setExternalRetry([](const QList<QUrl> &) { }, kept);
    service.setExternalRetry([](const QList<QUrl> &) { }, QUuid::createUuid()); // not listed: nothing
    EXPECT_EQ(retries.count(), 2);
    service.append(finished(Status::completed));
    EXPECT_EQ(retries.count(), 3) << "the pruned operation's retry went";
    EXPECT_EQ(service.externalRetries(), QList<QUuid>{kept});
    service.removeFolderWhenEmptied(local(QStringLiteral("/t")));
    service.removeFolderWhenEmptied(local(QStringLiteral("/t")));
    EXPECT_EQ(folders.count(), 2);
    EXPECT_EQ(service.foldersToRemoveOnceEmptied().size(), 2) << "duplicates kept";
}

TEST_F(TransferQueue, AppendStampsTheActorInForceAndListsAnIdOnce)
{
    {
        ActivityContext::Scope rule({ActivityActor::rule(QStringLiteral("r"), QStringLiteral("Tidy")), std::nullopt, std::nullopt, nullptr, false, nullptr});
        service.append(finished(Status::completed));
    }
    const FileTransferOperation byUser = finished(Status::completed);
    service.append(byUser);
    service.append(byUser);
    EXPECT_EQ(service.operations().size(), 2) << "an id is listed once";
    EXPECT_EQ(service.checkInvariants(), QStringList());
    EXPECT_EQ(service.operations().at(0).actor, ActivityActor::rule(QStringLiteral("r"), QStringLiteral("Tidy")));
    EXPECT_EQ(service.operations().at(1).actor, ActivityActor::user());
}

TEST_F(TransferQueue, AFailureGoesOnceACopyListedAfterItDoesWhatItLeftUndone)
{
    const auto source = [](int i) { return local(QStringLiteral("/nonexistent-src/f%1").arg(i)); };
    const auto copy = [&](QList<int> files, const QString &folder) {
        QList<QUrl> sources;
        for (const int i : files)
            sources.append(source(i));
        const QUuid id = service.start(FileTransferKind::copy, sources, local(folder));
        settle();
        return id;
    };
    const QString folder = QStringLiteral("/nonexistent-dst");
    struct Case {
        const char *name;
        QList<int> again;
        QString into;
        ItemStatus outcome;
        bool failureGoes;
    };
    const Case cases[] = {
        {"the failed and the never reached files again", {1, 2}, folder, ItemStatus::completed, true},
        {"the whole paste again", {0, 1, 2}, folder, ItemStatus::completed, true},
        {"only the failed file: one never reached is still missing", {1}, folder, ItemStatus::completed, false},
        {"the same files into another folder", {1, 2}, QStringLiteral("/nonexistent-other"), ItemStatus::completed, false},
        {"the files again, failing again", {1, 2}, folder, ItemStatus::failed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid failed = copy({0, 1, 2}, folder);
        finish(failed, {ItemStatus::completed, ItemStatus::failed, ItemStatus::cancelled});
        ASSERT_EQ(status(failed), Status::failed);
        ASSERT_NE(service.unseenFailure(), nullptr);
        const QUuid again = copy(c.again, c.into);
        QList<ItemStatus> outcomes(c.again.size(), ItemStatus::completed);
        outcomes.back() = c.outcome;
        finish(again, outcomes);
        EXPECT_EQ(service.operation(failed) == nullptr, c.failureGoes);
        const FileTransferOperation *shown = service.unseenFailure();
        EXPECT_EQ(shown ? shown->id : QUuid(), c.failureGoes ? QUuid() : (c.outcome == ItemStatus::failed ? again : failed));
        EXPECT_NE(service.operation(again), nullptr) << "the copy that did it stays listed";
        for (const FileTransferOperation &operation : QList<FileTransferOperation>(service.operations()))
            service.dismiss(operation.id);
        settle();
    }
}

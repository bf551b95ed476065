// Finishing operations of the transfer queue: the activity entry each one writes (items,
// kind, status, bytes, source app, retries, groups), the folders a move emptied, on a real temp
// tree, and dismissing finished operations.

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "operations/DropStaging.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace wf;
using namespace wf::test;
using ItemStatus = FileTransferItemStatus;
using Status = FileTransferStatus;

namespace {

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

// The struct is filled by position, so reordering the fields of FileTransferItem would silently
// shift these values. Each call draws a fresh id, which keeps two items with equal URLs distinct.
FileTransferItem transferItem(const QUrl &source, const QUrl &destination, ItemStatus status, qint64 bytes = 10,
                              std::optional<QString> error = std::nullopt)
{
    return FileTransferItem{QUuid::createUuid(), source, destination, bytes, 0, 0, status, std::move(error)};
}

/// A finished operation of `kind` from /src into /dst, one item per status.
FileTransferOperation operationOf(FileTransferKind kind, const QList<ItemStatus> &statuses, Status status = Status::completed)
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = kind;
    operation.sourceLabelURL = local(QStringLiteral("/src"));
    operation.destinationFolder = local(QStringLiteral("/dst"));
    operation.status = status;
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        // Names run f0, f1, f2 by position. The expected items are built from the same names, so
        // both sides must keep this pattern.
        const QString name = QStringLiteral("f%1").arg(i);
        // Sizes grow with the position: three items carry 10 + 20 + 30 = 60 bytes. An item missing
        // from a sum, or counted twice, therefore shows in the total.
        operation.items.append(transferItem(local(QStringLiteral("/src/") + name), local(QStringLiteral("/dst/") + name),
                                            statuses.at(i), 10 * (i + 1)));
    }
    return operation;
}

// The expected item for one that operationOf() made. It holds plain paths, not file URLs, because
// entries are compared with it as a whole.
ActivityItem arrived(const QString &name)
{
    ActivityItem item;
    item.name = name;
    item.from = QStringLiteral("/src/") + name;
    item.to = QStringLiteral("/dst/") + name;
    return item;
}

/// An item of a deletion: where it was, and the failure when it failed.
ActivityItem deleted(const QString &from, const std::optional<QString> &failure = std::nullopt)
{
    ActivityItem item;
    // The name is taken from the path, and `to` stays unset because a deletion leads nowhere.
    item.name = platform::lastPathComponent(from);
    item.from = from;
    item.failed = failure;
    return item;
}

ActivityItem notArrived(const QString &name, const QString &failure, bool cancelled = false)
{
    // A failed item keeps both its origin and its intended target, so it differs from an arrived
    // one only in the fields set below.
    ActivityItem item = arrived(name);
    item.failed = failure;
    // Set only when asked for, so that an item which merely failed still equals one where this
    // field was never touched.
    if (cancelled)
        item.cancelled = true;
    return item;
}

/// One turn of the event loop later.
QCoro::Task<> nextTurn()
{
    // The timer lives in the coroutine's frame and so survives the suspension. With a timeout of 0
    // it fires once the event loop gets control again.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

// The log is reached through static calls and outlives a single test, while the service and its
// clock are new for each one. That is why only the log needs clearing here, before and after.
class TransferFinishing : public ::testing::Test
{
public:
    void SetUp() override { ActivityLog::clearEntries(); }
    void TearDown() override
    {
        // Drained before the log is cleared, and while the service member still exists: gtest runs
        // TearDown ahead of the fixture's destructor.
        drainPools();
        ActivityLog::clearEntries();
    }

    // logActivity() takes a position, but the tests hold ids, so the position is looked up right
    // before use. The first match wins, so ids in the list have to be unique; -1 means the
    // operation is not listed.
    qsizetype indexOf(const QUuid &id) const
    {
        for (qsizetype i = 0; i < service.operations().size(); ++i) {
            if (service.operations().at(i).id == id)
                return i;
        }
        return -1;
    }
    /// Lists the operation and writes it; answers what the log holds then.
    QList<ActivityEntry> write(const FileTransferOperation &operation)
    {
        // Listing comes first because logActivity() works on a position in the service's list.
        // Operations stay listed from one call to the next, and the answer holds the whole log, so
        // a test that wants just its own entry clears the log beforehand.
        service.append(operation);
        service.logActivity(indexOf(operation.id));
        return ActivityLog::entries();
    }
    /// Lets the utility pool's pass and its return to the GUI thread run.
    void settlePasses()
    {
        // The order matters: the pool's work has to end before the calls it queued can be
        // delivered, and the event loop runs last to handle whatever those calls post.
        drainPools();
        platform::ManualTimeSource::deliverQueuedCalls();
        QCoreApplication::processEvents();
    }

    // Declared before the service, since members are initialised in declaration order and the
    // service is built from this pointer.
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
};

} // namespace

// ---- entries ----------------------------------------------------------------------------------

TEST_F(TransferFinishing, eachFinishedOperationWritesTheEntryItsItemsImply)
{
    using K = FileTransferKind;
    const QString cancelled = QStringLiteral("Cancelled");
    struct Case {
        const char *name;
        FileTransferOperation operation;
        QList<ActivityItem> items;
        ActivityStatus status;
        ActivityKind kind;
        qint64 bytes;
    };
    FileTransferOperation withError = operationOf(K::copy, {ItemStatus::completed, ItemStatus::failed, ItemStatus::completed});
    // operationOf() leaves errors unset. This text must reach the entry unchanged, whereas the
    // case without one expects the general "Couldn’t copy".
    withError.items[1].error = QStringLiteral("Couldn’t read /src/f1");
    FileTransferOperation deletion = operationOf(K::delete_, {ItemStatus::completed, ItemStatus::failed});
    // Differs from the sum of the item sizes, 10 + 20 = 30, so the expected 4096 can only come
    // from this field.
    deletion.bytesFreed = 4096;
    FileTransferOperation serverDeletion = deletion;
    // The copy also took over the id. Without a new one, indexOf() would find the local deletion
    // listed earlier and write that again.
    serverDeletion.id = QUuid::createUuid();
    // One item on a server, the first, is enough for the expected kind to become serverDelete. The
    // second stays local and is still expected with its plain path, while the server item shows
    // its full URL.
    serverDeletion.items[0].source = QUrl(QStringLiteral("sftp://host/src/f0"));
    FileTransferOperation overridden = operationOf(K::copy, {ItemStatus::completed});
    // An explicit activity kind wins over the one that would follow from the transfer kind, here a
    // plain copy.
    overridden.activityKind = ActivityKind::offload;
    FileTransferOperation withSkipped = operationOf(K::copy, {ItemStatus::skipped, ItemStatus::completed});

    // Bytes add up all items whatever their status: the cancelled case expects 10 + 20 + 30 + 40 =
    // 100 though only f0 arrived. Some failures among arrivals give partial, failures alone give
    // failed, and a cancelled operation is cancelled even with an arrival. Items still queued or
    // copying at that point count as cancelled too.
    const Case cases[] = {
        {"all completed", operationOf(K::copy, {ItemStatus::completed, ItemStatus::completed}),
         {arrived("f0"), arrived("f1")}, ActivityStatus::done, ActivityKind::copy, 30},
        {"one of three failed, with its error", withError,
         {arrived("f0"), notArrived("f1", "Couldn’t read /src/f1"), arrived("f2")}, ActivityStatus::partial, ActivityKind::copy, 60},
        {"one of three failed, without an error", operationOf(K::copy, {ItemStatus::completed, ItemStatus::failed, ItemStatus::completed}),
         {arrived("f0"), notArrived("f1", "Couldn’t copy"), arrived("f2")}, ActivityStatus::partial, ActivityKind::copy, 60},
        {"a move failed without an error", operationOf(K::move, {ItemStatus::failed, ItemStatus::completed}),
         {notArrived("f0", "Couldn’t move"), arrived("f1")}, ActivityStatus::partial, ActivityKind::move, 30},
        {"all failed", operationOf(K::copy, {ItemStatus::failed, ItemStatus::failed}),
         {notArrived("f0", "Couldn’t copy"), notArrived("f1", "Couldn’t copy")}, ActivityStatus::failed, ActivityKind::copy, 30},
        {"cancelled after the first arrived",
         operationOf(K::copy, {ItemStatus::completed, ItemStatus::cancelled, ItemStatus::queued, ItemStatus::copying}, Status::cancelled),
         {arrived("f0"), notArrived("f1", cancelled, true), notArrived("f2", cancelled, true), notArrived("f3", cancelled, true)},
         ActivityStatus::cancelled, ActivityKind::copy, 100},
        {"a skipped item is left out but counted in the bytes", withSkipped, {arrived("f1")}, ActivityStatus::done, ActivityKind::copy, 30},
        {"a deletion", deletion,
         {deleted(QStringLiteral("/src/f0")), deleted(QStringLiteral("/src/f1"), QStringLiteral("Couldn’t delete"))},
         ActivityStatus::partial, ActivityKind::deleteForever, 4096},
        {"a deletion on a server", serverDeletion,
         {deleted(QStringLiteral("sftp://host/src/f0")), deleted(QStringLiteral("/src/f1"), QStringLiteral("Couldn’t delete"))},
         ActivityStatus::partial, ActivityKind::serverDelete, 4096},
        {"an activity kind of its own", overridden, {arrived("f0")}, ActivityStatus::done, ActivityKind::offload, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        // Moves the clock so that each case has its own time; a date left over from the previous
        // case would not match now().
        time->advanceBy(std::chrono::seconds(1));
        const QList<ActivityEntry> entries = write(c.operation);
        ASSERT_EQ(entries.size(), 1);
        const ActivityEntry &entry = entries.constFirst();
        EXPECT_GT(entry.id, 0);
        EXPECT_EQ(entry.date, service.now());
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.items, c.items);
        EXPECT_EQ(entry.status, c.status);
        // The deletions expect this place as well, because operationOf() gives each operation the
        // same destination folder.
        EXPECT_EQ(entry.place, QStringLiteral("/dst"));
        EXPECT_EQ(entry.bytes, c.bytes);
        EXPECT_EQ(entry.actor, ActivityActor::user());
        // A plain operation, listed outside any context, leaves all of these links and notes
        // unset.
        EXPECT_FALSE(entry.undoes || entry.undoneBy || entry.reason || entry.resolved || entry.sourceApp || entry.receipt);
    }

    // Nothing but skipped items: nothing written, and the operation still counts as written.
    ActivityLog::clearEntries();
    const FileTransferOperation skipped = operationOf(K::copy, {ItemStatus::skipped, ItemStatus::skipped});
    EXPECT_TRUE(write(skipped).isEmpty());
    // The flag is what tells that the operation has been dealt with, since the log itself shows no
    // trace of it.
    EXPECT_TRUE(service.operation(skipped.id)->inActivity);
}

TEST_F(TransferFinishing, externalAndStagedSourcesNameTheirAppAndNoOrigin)
{
    // An external operation: its label folder names the app; "another app" names none.
    for (const auto &[label, app] : {std::pair{QStringLiteral("/apps/Photos"), std::optional<QString>(QStringLiteral("Photos"))},
                                     std::pair{QStringLiteral("/apps/another app"), std::optional<QString>()}}) {
        ActivityLog::clearEntries();
        // The item still has /src/f0 as its source, yet the entry must not show it: for an
        // external operation only the target is known to the user.
        FileTransferOperation external = operationOf(FileTransferKind::copy, {ItemStatus::completed});
        external.isExternal = true;
        external.sourceLabelURL = local(label);
        const QList<ActivityEntry> entries = write(external);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].sourceApp, app);
        EXPECT_FALSE(entries[0].items[0].from.has_value());
        EXPECT_EQ(entries[0].items[0].to, QStringLiteral("/dst/f0"));
    }

    // A copy out of a staging folder the drop map knows.
    ActivityLog::clearEntries();
    const QString staging = DropStaging::stagingRoot() + QStringLiteral("/WrenfoldDrop-1234");
    // Recorded before the operation is written, because the entry's app is looked up from this
    // folder.
    recordDropSourceApp(QStringLiteral("Mail"), local(staging));
    FileTransferOperation staged = operationOf(FileTransferKind::copy, {ItemStatus::completed, ItemStatus::completed});
    // Only the second item comes from the staging folder, so the app has to be found beyond the
    // first one. The first keeps its ordinary origin, which shows that the origin is decided item
    // by item.
    staged.items[1].source = local(staging + QStringLiteral("/invoice.pdf"));
    const QList<ActivityEntry> entries = write(staged);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].sourceApp, QStringLiteral("Mail"));
    EXPECT_EQ(entries[0].items[0].from, QStringLiteral("/src/f0"));
    EXPECT_FALSE(entries[0].items[1].from.has_value()) << "a staged copy is no origin";
}

TEST_F(TransferFinishing, theKindFollowsTheTableInItsOrder)
{
    using K = FileTransferKind;
    const QUrl file = local(QStringLiteral("/src/a"));
    const QUrl folder = local(QStringLiteral("/dst"));
    const QUrl server = QUrl(QStringLiteral("sftp://host/a"));
    const QUrl device = QUrl(QStringLiteral("wrenfold-device://phone/DCIM/a.jpg"));
    struct Row {
        K kind;
        std::optional<QUrl> first;
        QUrl destination;
        ActivityKind expected;
    };
    // Several rows satisfy more than one condition, and these pin the order. Emptying the trash
    // wins over server URLs, and the upload kind gives shareLink even with a server as
    // destination. A copy from a device to a server is an upload, so the destination is weighed
    // before the source. Rows without a first item fall back to what the kind and destination say.
    const Row rows[] = {
        {K::delete_, file, folder, ActivityKind::deleteForever},
        {K::delete_, std::nullopt, folder, ActivityKind::deleteForever},
        {K::delete_, server, folder, ActivityKind::serverDelete},
        {K::emptyTrash, server, server, ActivityKind::emptyTrash},
        {K::upload, file, server, ActivityKind::shareLink},
        {K::copy, device, server, ActivityKind::upload},
        {K::move, file, server, ActivityKind::upload},
        {K::copy, device, folder, ActivityKind::deviceImport},
        {K::move, server, folder, ActivityKind::download},
        {K::copy, file, folder, ActivityKind::copy},
        {K::move, file, folder, ActivityKind::move},
        {K::move, std::nullopt, folder, ActivityKind::move},
    };
    for (const Row &row : rows) {
        // The operation is never listed in the service: activityKind() is static and needs just
        // the kind, the first source and the destination folder.
        FileTransferOperation operation;
        operation.kind = row.kind;
        operation.destinationFolder = row.destination;
        if (row.first)
            operation.items.append(transferItem(*row.first, folder, ItemStatus::completed));
        EXPECT_EQ(FileTransferService::activityKind(operation), row.expected)
            << int(row.kind) << " " << row.first.value_or(QUrl()).toString().toStdString() << " → "
            << row.destination.toString().toStdString();
    }
}

TEST_F(TransferFinishing, aCancelledQueuedOperationIsWrittenOnceAtCancelTime)
{
    FileTransferOperation queued = operationOf(FileTransferKind::copy, {ItemStatus::queued, ItemStatus::queued}, Status::queued);
    service.append(queued);
    // The operation never ran, so cancelling is the moment its entry is written; no separate
    // logActivity() call is made here.
    service.cancel(queued.id);
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    // The runner's late outcome changes nothing that was written.
    service.updateItem(queued.id, 0, ItemStatus::completed);
    // Advancing would normally lead a completed operation to its entry. Here it must neither add a
    // second one nor turn f0 into an arrival.
    service.advance(queued.id);
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].status, ActivityStatus::cancelled);
    EXPECT_EQ(entries[0].items, (QList<ActivityItem>{notArrived("f0", "Cancelled", true), notArrived("f1", "Cancelled", true)}));
}

TEST_F(TransferFinishing, aRetryRewritesTheEntryItRetriesOrWritesItsOwn)
{
    ActivityEntry earlier;
    earlier.kind = ActivityKind::copy;
    earlier.items = {arrived("f0"), notArrived("f1", "Couldn’t read /src/f1"), notArrived("f2", "Couldn’t read /src/f2")};
    // One arrival and two failures derive to partial, which is checked again after recording.
    earlier.status = earlier.derivedStatus();
    // A value the retry cannot produce, as its items add up to 10 + 20 = 30. If the rewrite took
    // over the retry's bytes, the later check for 99 would fail.
    earlier.bytes = 99;
    // The returned entry is kept because it carries the id the log assigned, which the retry
    // refers to.
    const ActivityEntry recorded = ActivityLog::record(earlier);
    ASSERT_EQ(recorded.status, ActivityStatus::partial);

    // f1 arrives this time; f2 fails again; the retry's own bytes do not count.
    FileTransferOperation retry = operationOf(FileTransferKind::copy, {ItemStatus::completed, ItemStatus::failed});
    // operationOf() names its items f0 and f1, so both are redirected to f1 and f2, the two that
    // failed in the earlier entry. Left as they were, f0 would be retried although it had arrived.
    retry.items[0].source = local(QStringLiteral("/src/f1"));
    retry.items[0].destination = local(QStringLiteral("/dst/f1"));
    retry.items[1].source = local(QStringLiteral("/src/f2"));
    retry.items[1].destination = local(QStringLiteral("/dst/f2"));
    retry.retrying = recorded.id;
    const QList<ActivityEntry> entries = write(retry);
    ASSERT_EQ(entries.size(), 1) << "no new entry";
    EXPECT_EQ(entries[0].id, recorded.id);
    // f0 is not part of the retry and stays as it was. f2 trades its old read error for the
    // general text, because the second failure came without an error of its own.
    EXPECT_EQ(entries[0].items, (QList<ActivityItem>{arrived("f0"), arrived("f1"), notArrived("f2", "Couldn’t copy")}));
    EXPECT_EQ(entries[0].status, ActivityStatus::partial);
    EXPECT_EQ(entries[0].bytes, 99);
    ASSERT_FALSE(ActivityLog::shared().recent().isEmpty());
    // The log offers the entry both in its full list and among the recent ones, and a rewrite has
    // to reach both.
    EXPECT_EQ(ActivityLog::shared().recent().constFirst(), entries[0]);

    // An entry that is gone: the retry writes its own.
    FileTransferOperation orphan = operationOf(FileTransferKind::copy, {ItemStatus::completed});
    // No entry has this id. The log then holds two: the rewritten one and the one this retry
    // writes for itself.
    orphan.retrying = recorded.id + 1000;
    EXPECT_EQ(write(orphan).size(), 2);
}

// ---- groups -----------------------------------------------------------------------------------

TEST_F(TransferFinishing, anOperationFinishedInsideAGroupingIsMergedAtCommit)
{
    FileTransferOperation inside = operationOf(FileTransferKind::copy, {ItemStatus::completed, ItemStatus::failed});
    FileTransferOperation late = operationOf(FileTransferKind::copy, {ItemStatus::completed});
    bool bodyDone = false;
    QCoro::Task<> grouped = ActivityLog::grouping([&]() -> QCoro::Task<> {
        // Taken inside the body, where the grouping is in force. The worker thread below has to be
        // handed it explicitly.
        const ActivityContext context = ActivityContext::current();
        service.append(inside);
        service.append(late);
        // Logged without bytes, and before the operation, which fixes both the sum and the item
        // order expected after the commit.
        ActivityLog::log(ActivityKind::copy, {arrived("logged")});
        service.logActivity(indexOf(inside.id));
        EXPECT_TRUE(ActivityLog::entries().isEmpty()) << "drafts until the group commits";
        QCoro::Task<> wait = nextTurn();
        // Gives control back to the event loop in the middle of the body, so the group has to stay
        // open across a suspension.
        co_await std::move(wait);
        // A worker logs with the body's context, but its hop arrives after the commit.
        std::thread worker([context] {
            const ActivityContext::Scope scope(context);
            ActivityLog::log(ActivityKind::copy, {arrived("from a worker")});
        });
        // Joining blocks this thread until the worker has logged, so the worker's queued call
        // cannot be delivered before the body goes on to its end.
        worker.join();
        bodyDone = true;
    });
    // Both conditions are needed: bodyDone is set before the group commits, and only the finished
    // task shows that the commit is over. Waiting also keeps the locals alive that the body
    // captured by reference.
    ASSERT_TRUE(waitUntil([&] { return bodyDone && grouped.isReady(); }));
    QList<ActivityEntry> entries = ActivityLog::entries();
    // Not exactly one, since the worker's entry may already have arrived while the wait ran the
    // event loop.
    ASSERT_GE(entries.size(), 1);
    // One entry holds the logged item followed by those of the operation, in the order they were
    // written. Its bytes are 10 + 20 = 30, and the single failure makes the whole entry partial.
    EXPECT_EQ(entries[0].items, (QList<ActivityItem>{arrived("logged"), arrived("f0"), notArrived("f1", "Couldn’t copy")}));
    EXPECT_EQ(entries[0].bytes, 30) << "absent counts as 0 in the sum";
    EXPECT_EQ(entries[0].status, ActivityStatus::partial);

    ASSERT_TRUE(waitUntil([] { return ActivityLog::entries().size() == 2; }));
    EXPECT_EQ(ActivityLog::entries()[1].items, QList<ActivityItem>{arrived("from a worker")}) << "on its own";
    // Listed inside the grouping, finished after its commit: on its own too.
    service.logActivity(indexOf(late.id));
    entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].items, QList<ActivityItem>{arrived("f0")});
}

TEST_F(TransferFinishing, theEntryTakesTheContextInForceWhenTheOperationWasListed)
{
    ActivityEntry undone;
    undone.kind = ActivityKind::move;
    undone.items = {arrived("f0")};
    const qint64 undoneID = ActivityLog::record(undone).id;
    FileTransferOperation operation = operationOf(FileTransferKind::move, {ItemStatus::completed});
    {
        // The scope closes before logActivity() is called, so actor, reason and undone id reach
        // the entry only if the service kept them when the operation was appended.
        const ActivityContext::Scope scope(
            ActivityContext{ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Tidy")), QStringLiteral("older than a week"), undoneID, nullptr, false, nullptr});
        service.append(operation);
    }
    service.logActivity(indexOf(operation.id));
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].actor, ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Tidy")));
    EXPECT_EQ(entries[1].reason, QStringLiteral("older than a week"));
    EXPECT_EQ(entries[1].undoes, undoneID);
    // Recording an entry that undoes another also marks the older one, so the two point at each
    // other.
    EXPECT_EQ(entries[0].status, ActivityStatus::undone);
    EXPECT_EQ(entries[0].undoneBy, entries[1].id);
}

// ---- the log ----------------------------------------------------------------------------------

TEST_F(TransferFinishing, theLogNumbersKeepsAndMarksWhatItRecords)
{
    QSignalSpy changes(&ActivityLog::shared(), &ActivityLog::recentChanged);
    ActivityEntry entry;
    entry.kind = ActivityKind::copy;
    entry.items = {arrived("f0")};
    QList<qint64> ids;
    // Ten more than the recent list holds. The newest 50 stay, ids[59] down to ids[10], which is
    // why the last recent entry is checked against ids.at(10).
    for (int i = 0; i < 60; ++i)
        ids.append(ActivityLog::record(entry).id);
    EXPECT_EQ(changes.count(), 60);
    EXPECT_TRUE(std::is_sorted(ids.cbegin(), ids.cend()));
    // The sorted check above accepts equal neighbours, so uniqueness needs this check of its own.
    EXPECT_EQ(QSet<qint64>(ids.cbegin(), ids.cend()).size(), 60) << "unique within one microsecond too";
    const QList<ActivityEntry> &recent = ActivityLog::shared().recent();
    ASSERT_EQ(recent.size(), ActivityLog::kRecentCount);
    EXPECT_EQ(recent.constFirst().id, ids.constLast());
    EXPECT_EQ(recent.constLast().id, ids.at(10));

    ActivityEntry undo = entry;
    undo.kind = ActivityKind::move;
    undo.undoes = ids.constLast();
    const ActivityEntry recorded = ActivityLog::record(undo);
    // One signal for the call, although it both added an entry and changed an older one.
    EXPECT_EQ(changes.count(), 61);
    // Recent entries run newest first, so the undone one has moved to position 1. The full list
    // runs oldest first and still has it at 59.
    EXPECT_EQ(ActivityLog::shared().recent().at(1).status, ActivityStatus::undone);
    EXPECT_EQ(ActivityLog::shared().recent().at(1).undoneBy, recorded.id);
    EXPECT_EQ(ActivityLog::entries().at(59).undoneBy, recorded.id);
}

// ---- emptied folders ----------------------------------------------------------------------------

TEST_F(TransferFinishing, emptiedFoldersGoDeepestFirstAndOnlyWhenEmpty)
{
    TempTree tree;
    const QString a = tree.dir(QStringLiteral("a"));
    const QString b = tree.dir(QStringLiteral("a/b"));
    const QString dsStore = tree.file(QStringLiteral("ds/.DS_Store"), "x");
    const QString hidden = tree.file(QStringLiteral("hidden/.hidden"), "x");
    const QString target = tree.dir(QStringLiteral("target"));
    const QString link = tree.symlink(QStringLiteral("link"), target);
    // The parent is registered ahead of its child, so removing b before a cannot simply follow
    // from the order of registration. The path that does not exist and the link are registered as
    // well, and must drop out of the list without harm.
    for (const QString &folder : {a, b, platform::deletingLastPathComponent(dsStore), platform::deletingLastPathComponent(hidden),
                                  tree(QStringLiteral("missing")), link})
        service.removeFolderWhenEmptied(local(folder));

    // While an operation is unfinished, a folder that still holds a file is kept.
    FileTransferOperation running = operationOf(FileTransferKind::copy, {ItemStatus::copying}, Status::running);
    running.isExternal = true;
    service.append(running);
    service.removeEmptiedFolders();
    settlePasses();
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_FALSE(QFileInfo::exists(a)) << "child first, in one pass";
    // A folder holding nothing but .DS_Store counts as empty, whereas any other hidden file, as in
    // the next check, keeps its folder.
    EXPECT_FALSE(QFileInfo::exists(platform::deletingLastPathComponent(dsStore)));
    EXPECT_TRUE(QFileInfo::exists(hidden));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(target).isDir()) << "a link is never opened through";
    // Only the folder that was kept remains listed for a later pass; removed folders, the missing
    // path and the link are dropped.
    EXPECT_EQ(service.foldersToRemoveOnceEmptied(), QList<QUrl>{local(platform::deletingLastPathComponent(hidden))});

    // Once all is finished it is forgotten, untouched.
    service.updateItem(running.id, 0, ItemStatus::completed);
    // This finishes the last running operation, and no call to removeEmptiedFolders() follows:
    // finishing alone has to clear the list.
    service.advance(running.id);
    settlePasses();
    EXPECT_TRUE(service.foldersToRemoveOnceEmptied().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(hidden));
}

TEST(FileOperationsFolders, removeFolderIfEmptyRemovesOnlyAnEmptyFolder)
{
    TempTree tree;
    tree.file(QStringLiteral("ds/.DS_Store"), "x");
    tree.file(QStringLiteral("hidden/.hidden"), "x");
    tree.file(QStringLiteral("both/.DS_Store"), "x");
    tree.file(QStringLiteral("both/a.txt"), "x");
    tree.dir(QStringLiteral("empty"));
    tree.dir(QStringLiteral("target"));
    tree.symlink(QStringLiteral("link"), tree(QStringLiteral("target")));
    // The answer and the folder's fate are separate. True means there is nothing left to wait for,
    // which also holds for a missing path and for a link, and the link is still there afterwards.
    struct Case {
        const char *folder;
        bool answer;
        bool gone;
    };
    const Case cases[] = {
        {"empty", true, true},   {"ds", true, true},     {"hidden", false, false},
        {"both", false, false},  {"missing", true, true}, {"link", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(FileOperations::removeFolderIfEmpty(local(tree(QLatin1String(c.folder)))), c.answer);
        // Looks at the link itself, so "link" counts as present whatever its target is.
        EXPECT_EQ(!platform::existsWithoutFollowingLinks(tree(QLatin1String(c.folder))), c.gone);
    }
    // A refusal must leave the folder whole: .DS_Store may go only once it is known to be the sole
    // content. The Hidden filter is needed for the listing to include it.
    EXPECT_EQ(QDir(tree(QStringLiteral("both"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".DS_Store"), QStringLiteral("a.txt")}));
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("target"))).isDir());
}

TEST(DropStaging, onlyWhatLiesBelowAStagingFolderIsTemporary)
{
    const QString root = DropStaging::stagingRoot();
    // With an empty root the paths below would start at "/", and the cases would no longer test
    // the staging folder.
    ASSERT_FALSE(root.isEmpty());
    // The drop folder itself does not count, only what lies below it at any depth. The drop folder
    // must also sit directly under the staging root, so the same name one level deeper, or under
    // another parent, does not qualify.
    const std::pair<QString, bool> cases[] = {
        {root + QStringLiteral("/WrenfoldDrop-1"), false},
        {root + QStringLiteral("/WrenfoldDrop-1/a.txt"), true},
        {root + QStringLiteral("/WrenfoldDrop-1/sub/a.txt"), true},
        {root + QStringLiteral("/elsewhere.txt"), false},
        {root + QStringLiteral("/other/WrenfoldDrop-1/a.txt"), false},
        {root, false},
        {QStringLiteral("/tmp/WrenfoldDrop-1/a.txt"), false},
    };
    for (const auto &[path, inside] : cases)
        EXPECT_EQ(isInTemporaryDirectory(local(path)), inside) << path.toStdString();
    // The same path on a server is not a local file, so the scheme has to be checked and not just
    // the path.
    EXPECT_FALSE(isInTemporaryDirectory(QUrl(QStringLiteral("sftp://host") + root + QStringLiteral("/WrenfoldDrop-1/a"))));
}

// ---- dismiss ------------------------------------------------------------------------------------

TEST_F(TransferFinishing, dismissForgetsFinishedOperationsAndCollapsesTheIslandWithTheLast)
{
    FileTransferOperation running = operationOf(FileTransferKind::copy, {ItemStatus::copying}, Status::running);
    running.isExternal = true;
    const FileTransferOperation done = operationOf(FileTransferKind::copy, {ItemStatus::completed});
    service.append(running);
    service.append(done);
    service.setIslandExpanded(true);
    // Dismissing is ignored until the operation has finished. The same call takes effect at the
    // end of the test, after updateItem() and advance() have completed it.
    service.dismiss(running.id);
    EXPECT_NE(service.operation(running.id), nullptr) << "a running operation stays";
    service.updateItem(running.id, 0, ItemStatus::completed);
    service.advance(running.id);
    service.dismiss(done.id);
    // One finished operation is still listed, so the island has to linger.
    EXPECT_EQ(service.operations().size(), 1);
    EXPECT_TRUE(service.islandLinger());

    // The spies start only now, so the earlier changes do not count and each total belongs to the
    // last dismissal alone.
    QSignalSpy linger(&service, &FileTransferService::islandLingerChanged);
    QSignalSpy expanded(&service, &FileTransferService::isIslandExpandedChanged);
    service.dismiss(running.id);
    EXPECT_TRUE(service.operations().isEmpty());
    EXPECT_FALSE(service.islandLinger());
    EXPECT_FALSE(service.isIslandExpanded());
    EXPECT_EQ(linger.count(), 1);
    // Collapsing is reported once, and the service does it by itself, with no call to
    // setIslandExpanded(false).
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_FALSE(service.islandState());
}

// Lanes that download and upload the items of one transfer side by side, the retry rounds of
// failed uploads, the shared pane refresh and the progress closure, against the in-memory server
// on a clock the test moves by hand.

#include "operations/RemoteOperations.h"

#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "operations/TransferLedger.h"
#include "platform/TimeSource.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include "RemoteTransferSupport.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <semaphore>
#include <thread>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Status = FileTransferItemStatus;
using LaneItem = RemoteOperations::LaneItem;

// Fixed, so a test can name the hidden file an upload writes first and script a failure for it:
// for `f.bin` that is `/up/.f.bin.wrenfold-upload-1a2b3c4d`.
const QString kToken = QStringLiteral("1a2b3c4d");

// A coroutine's parameters live in its frame; a lambda's captures would not outlive the lambda.
QCoro::Task<> markDone(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// Runs lanes and retry rounds against the in-memory server, with waits that end when the test
// moves `time`. A test lists an operation with `listOperation`, makes the `inputs` from it, hands
// the coroutine to `start`, and then steps the clock with `drive` or stops at a wait with
// `settle`. The order counts: `inputs` copies the operation's id, the ledger and the cancel token
// as they are at that moment, so a replacement for one of these has to be in place before.
class RemoteOperationsLanesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileTransferService::setShared(&service);
        // The refresh throttle belongs to the process, so a reload in an earlier test could hold
        // back the first one here.
        RemoteOperations::resetPaneRefreshForTesting();
        server->addFolder(QStringLiteral("/up"));
        connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server->factory());
        registered = server->signIn();
        // The lanes are given their sessions by the test; the retry rounds take none and work
        // through this one, found in the registry.
        RemoteSessionRegistry::shared().adopt(registered, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
        // Counted after the session above, so the difference later is what the test itself and its
        // lanes opened.
        signInsBefore = server->signIns;
    }
    // The registry and the shared service pointer outlive the fixture and must not go on referring
    // to its server and service.
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        FileTransferService::setShared(nullptr);
    }

    /// Lists one external operation with an item per source, whose cancel stops the run's token.
    void listOperation(const QList<QUrl> &sources)
    {
        FileTransferOperation listed;
        listed.id = QUuid::createUuid();
        listed.destinationFolder = QUrl(server->url(QStringLiteral("/up")));
        for (const QUrl &source : sources) {
            FileTransferItem item;
            item.id = QUuid::createUuid();
            item.source = source;
            listed.items.append(item);
        }
        operation = service.startExternal(listed);
        // The closure holds a copy of the token that shares its state with the one in `inputs`;
        // `service.cancel` therefore reaches the running lane. Giving `cancel` a new token later
        // does not change an operation already listed.
        service.setExternalCancel([cancel = cancel] { cancel.cancel(); }, operation);
        // Taken once the operation is listed, so that a timer of the service itself is not
        // mistaken for a lane that waits.
        timersAtRest = time->activeTimerCount();
    }
    RemoteOperations::LaneInputs inputs(const QUrl &destination)
    {
        RemoteOperations::LaneInputs made;
        made.operation = operation;
        made.destination = destination;
        made.ledger = ledger;
        made.options.progress = RemoteOperations::progressFor(operation);
        made.options.cancel = cancel;
        made.token = kToken;
        made.connection = connection;
        return made;
    }
    QUrl at(const QString &path) const { return QUrl(server->url(path)); }
    FileTransferItem item(int index) const { return service.operation(operation)->items.at(index); }
    QUrl localDestination() const { return QUrl::fromLocalFile(tree.dir(QStringLiteral("into"))); }

    /// Starts `task`; `done` turns true when it ends.
    void start(QCoro::Task<> task)
    {
        // `done` is not reset here. A test that starts a second task sets it to false first, or
        // `settle` and `drive` would return at once. The task is kept in `runs`, since a local
        // would be gone when this function returns.
        runs.push_back(markDone(std::move(task), &done));
    }
    /// Lets the work run until it waits on the clock or has ended.
    bool settle() { return waitUntil([&] { return done || time->activeTimerCount() > timersAtRest; }, 20000); }
    /// Moves the clock in 100 ms steps until the work ends (for `longest` at the most), and
    /// answers the instants, in ms from now, at which calls beginning with `call` were made.
    QList<qint64> drive(const QString &call, std::chrono::milliseconds longest = 30s)
    {
        const std::chrono::nanoseconds from = time->now();
        const std::chrono::nanoseconds limit = from + longest;
        QList<qint64> instants;
        // Counting starts from nothing, so matching calls made before `drive` are noted at instant
        // 0. A test that compares the instants of several runs clears `server->calls` between
        // them.
        qsizetype seen = 0;
        const auto note = [&] {
            const qsizetype made = server->calls.filter(QRegularExpression(u'^' + call + u' ')).size();
            for (; seen < made; ++seen)
                instants << std::chrono::duration_cast<std::chrono::milliseconds>(time->now() - from).count();
        };
        // A lane makes its first try before the clock moves, which is why the expected lists for
        // lanes begin with 0.
        EXPECT_TRUE(settle());
        note();
        while (!done && time->now() < limit) {
            // Small steps, with the work settled after each, let a new wait begin at the instant
            // the last one ended. One long jump would start the next wait late and shift the later
            // instants. The waits under test are multiples of 100 ms, so the noted instants are
            // exact.
            time->advanceBy(100ms);
            if (!settle()) {
                ADD_FAILURE() << "stuck at " << time->now().count() << " timers " << time->activeTimerCount() << " rest " << timersAtRest;
                break;
            }
            note();
        }
        EXPECT_TRUE(done) << "still running at the limit";
        return instants;
    }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    RemoteConnection connection;
    std::shared_ptr<FakeRemoteSession> registered;
    int signInsBefore = 0;
    QUuid operation;
    platform::CancelToken cancel;
    std::shared_ptr<TransferLedger> ledger = std::make_shared<TransferLedger>();
    TempTree tree;
    int timersAtRest = 0;
    bool done = false;
    // Declared last and so destroyed first, before the service, the server and the `done` that a
    // task may still refer to.
    std::vector<QCoro::Task<>> runs;
};

} // namespace

TEST_F(RemoteOperationsLanesTest, LanesStartAsTheBatchesSay)
{
    for (int i = 0; i < 3; ++i)
        server->addFile(QStringLiteral("/up/f%1.txt").arg(i), "f");
    listOperation({at(QStringLiteral("/up/f0.txt")), at(QStringLiteral("/up/f1.txt")), at(QStringLiteral("/up/f2.txt"))});
    // The number is the item's place in the operation, by which a lane reports its status.
    const QList<QList<LaneItem>> three{{{0, at(QStringLiteral("/up/f0.txt"))}}, {{1, at(QStringLiteral("/up/f1.txt"))}}, {{2, at(QStringLiteral("/up/f2.txt"))}}};

    // Three sessions, two batches: two lanes, the third session left to its owner.
    QList<std::shared_ptr<FakeRemoteSession>> sessions{server->signIn(), server->signIn(), server->signIn()};
    // Sessions and batches are paired by position, and the shorter list sets the number of lanes.
    finish(RemoteOperations::runDownloadLanes({sessions[0], sessions[1], sessions[2]}, three.mid(0, 2), inputs(localDestination())));
    EXPECT_EQ(item(0).status, Status::completed);
    EXPECT_EQ(item(1).status, Status::completed);
    EXPECT_EQ(item(2).status, Status::queued);
    EXPECT_TRUE(sessions[0]->isClosed() && sessions[1]->isClosed());
    EXPECT_FALSE(sessions[2]->isClosed());

    // Two sessions, three batches: two lanes.
    ledger = std::make_shared<TransferLedger>();
    // Emptied, so the listing below shows the second run's files and nothing of the first.
    QDir(tree(QStringLiteral("into"))).removeRecursively();
    sessions = {server->signIn(), server->signIn()};
    // The batches come in reverse: the two lanes take `f2` and `f1`, and the third batch, `f0`,
    // has no session and is not run.
    finish(RemoteOperations::runDownloadLanes({sessions[0], sessions[1]}, {three[2], three[1], three[0]}, inputs(localDestination())));
    EXPECT_EQ(QDir(tree(QStringLiteral("into"))).entryList(QDir::Files), (QStringList{"f1.txt", "f2.txt"}));

    // An empty batch closes its session and touches no item.
    const std::shared_ptr<FakeRemoteSession> idle = server->signIn();
    const QList<FileTransferItem> before = service.operation(operation)->items;
    // Drops the calls made so far, so that the lane's own `close` is all that remains.
    server->calls.clear();
    finish(RemoteOperations::uploadLane(idle, {}, inputs(at(QStringLiteral("/up")))));
    EXPECT_TRUE(idle->isClosed());
    EXPECT_EQ(service.operation(operation)->items, before);
    EXPECT_EQ(server->calls, QStringList{"close"});
}

TEST_F(RemoteOperationsLanesTest, ADownloadFailingFourTimesWaitsLongerEachTimeAndAsksItsSizeAgain)
{
    server->addFile(QStringLiteral("/up/f.bin"), bytes(1000, 'f'));
    // Four failures cover the first try and all three retries, so the item ends as failed.
    server->failNext(QStringLiteral("download"), QStringLiteral("/up/f.bin"), RemoteError::network(54), 4);
    listOperation({at(QStringLiteral("/up/f.bin"))});
    start(RemoteOperations::downloadLane(server->signIn(), {{0, at(QStringLiteral("/up/f.bin"))}}, inputs(localDestination())));

    // The waits are 400, 800 and 1200 ms: 0, then 400, then 400 + 800 = 1200, then 1200 + 1200 =
    // 2400.
    EXPECT_EQ(drive(QStringLiteral("download")), (QList<qint64>{0, 400, 1200, 2400}));
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, RemoteFailure::oneLine(RemoteError::network(54)));
    EXPECT_EQ(server->signIns - signInsBefore, 1 + 3) << "a fresh connection for each retry";
    // Before every try, the lane asks the size again.
    const QStringList attempts = server->calls.filter(QRegularExpression(QStringLiteral("^(size|download) ")));
    int sizesBeforeDownloads = 0;
    // Counts the downloads with a size request directly before them; four downloads and a count of
    // 4 mean that none went without.
    for (qsizetype i = 1; i < attempts.size(); ++i)
        sizesBeforeDownloads += attempts[i].startsWith(QLatin1String("download")) && attempts[i - 1].startsWith(QLatin1String("size"));
    EXPECT_EQ(sizesBeforeDownloads, 4) << attempts.join(u',').toStdString();
}

TEST_F(RemoteOperationsLanesTest, ARefusalForGoodFailsAtOnce)
{
    struct Case {
        const char *name;
        bool upload;
        RemoteError refusal;
    };
    const Case cases[] = {
        {"a download refused with 550", false, RemoteError::ftp(550, QStringLiteral("No access"))},
        {"an upload refused with 553", true, RemoteError::ftp(553, QStringLiteral("Name not allowed"))},
    };
    tree.file(QStringLiteral("f.bin"), "local");
    server->addFile(QStringLiteral("/up/f.bin"), "remote");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        done = false;
        listOperation({c.upload ? QUrl::fromLocalFile(tree(QStringLiteral("f.bin"))) : at(QStringLiteral("/up/f.bin"))});
        if (c.upload) {
            // An upload goes to the hidden name first, so the refusal is scripted there and not
            // for `/up/f.bin`.
            server->failNext(QStringLiteral("upload"), QStringLiteral("/up/.f.bin.wrenfold-upload-") + kToken, c.refusal);
            start(RemoteOperations::uploadLane(server->signIn(), {{0, QUrl::fromLocalFile(tree(QStringLiteral("f.bin")))}}, inputs(at(QStringLiteral("/up")))));
        } else {
            server->failNext(QStringLiteral("download"), QStringLiteral("/up/f.bin"), c.refusal);
            start(RemoteOperations::downloadLane(server->signIn(), {{0, at(QStringLiteral("/up/f.bin"))}}, inputs(localDestination())));
        }
        // The clock is not moved in this test, so a lane that waited for a retry would not get to
        // its end.
        ASSERT_TRUE(waitUntil([&] { return done; }, 20000)) << "no wait on the clock";
        EXPECT_EQ(item(0).status, Status::failed);
        EXPECT_EQ(item(0).error, RemoteFailure::oneLine(c.refusal));
    }
}

TEST_F(RemoteOperationsLanesTest, AServerThatStoppedAnsweringStaysTheReasonWhenLaterTriesFindNoConnection)
{
    server->addFile(QStringLiteral("/up/f.bin"), bytes(1000, 'f'));
    server->failNext(QStringLiteral("download"), QStringLiteral("/up/f.bin"), RemoteError::stoppedAnswering());
    // Queued behind the first failure: the four tries meet one `stoppedAnswering` and then three
    // `notConnected`. The item has to keep the first, as the later ones say no more than that
    // there was no connection.
    server->failNext(QStringLiteral("download"), QStringLiteral("/up/f.bin"), RemoteError::notConnected(), 3);
    listOperation({at(QStringLiteral("/up/f.bin"))});
    start(RemoteOperations::downloadLane(server->signIn(), {{0, at(QStringLiteral("/up/f.bin"))}}, inputs(localDestination())));
    EXPECT_EQ(drive(QStringLiteral("download")).size(), 4);
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, RemoteFailure::oneLine(RemoteError::stoppedAnswering()));
}

TEST_F(RemoteOperationsLanesTest, AReplacedSessionIsClosedAndTheNewOneServesTheRestOfTheLane)
{
    server->addFile(QStringLiteral("/up/a.txt"), "a");
    server->addFile(QStringLiteral("/up/b.txt"), "b");
    server->failNext(QStringLiteral("download"), QStringLiteral("/up/a.txt"), RemoteError::network(54));
    listOperation({at(QStringLiteral("/up/a.txt")), at(QStringLiteral("/up/b.txt"))});
    const std::shared_ptr<FakeRemoteSession> first = server->signIn();
    start(RemoteOperations::downloadLane(first, {{0, at(QStringLiteral("/up/a.txt"))}, {1, at(QStringLiteral("/up/b.txt"))}}, inputs(localDestination())));
    drive(QStringLiteral("download"));
    EXPECT_TRUE(first->isClosed());
    ASSERT_NE(server->latest, first);
    EXPECT_TRUE(server->latest->isClosed()) << "the lane closes its last session";
    EXPECT_EQ(item(0).status, Status::completed);
    EXPECT_EQ(item(1).status, Status::completed) << "served by the new session: the old one is closed";
}

TEST_F(RemoteOperationsLanesTest, ACancelDuringAWaitEndsItAndNoLaterItemStarts)
{
    server->addFile(QStringLiteral("/up/a.txt"), "a");
    server->addFile(QStringLiteral("/up/b.txt"), "b");
    server->failNext(QStringLiteral("download"), QStringLiteral("/up/a.txt"), RemoteError::network(54));
    listOperation({at(QStringLiteral("/up/a.txt")), at(QStringLiteral("/up/b.txt"))});
    start(RemoteOperations::downloadLane(server->signIn(), {{0, at(QStringLiteral("/up/a.txt"))}, {1, at(QStringLiteral("/up/b.txt"))}}, inputs(localDestination())));
    // Returns when the lane waits for its first retry; the clock has not moved.
    ASSERT_TRUE(settle());
    ASSERT_FALSE(done) << "waiting to retry";
    // Runs the closure from `listOperation`, which cancels the token the lane holds.
    service.cancel(operation);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000)) << "the wait ends without the clock";
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, QStringLiteral("The operation was cancelled. (WF-ERR-89)"));
    EXPECT_EQ(item(1).status, Status::queued);
    // The lane stops before the next item, so not even a size request goes out for it.
    EXPECT_TRUE(server->calls.filter(QStringLiteral("/up/b.txt")).isEmpty());
}

// A download cut short keeps its partial file for the next try, and loses it the moment the
// item has failed, whether for good or by a cancel, not when the whole action ends.
TEST_F(RemoteOperationsLanesTest, APartialFileLastsFromTryToTryAndGoesWhenTheItemFails)
{
    QList<QUrl> partials;
    // Passes the work on to the real function and notes the paths, so the test can look at the
    // partial file while the lane waits and after it has ended.
    ledger = std::make_shared<TransferLedger>([&partials](const QString &path) {
        std::expected<QUrl, platform::PosixError> made = RemoteEditService::temporaryURL(path);
        if (made)
            partials.append(*made);
        return made;
    });
    server->addFile(QStringLiteral("/up/f.bin"), bytes(200000, 'f'));
    // The first try stops at 70000 of 200000 bytes, and that is the offset where the next one must
    // begin.
    server->cutAfter = 70000;
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "failed for good");
        partials.clear();
        server->downloads.clear();
        done = false;
        listOperation({at(QStringLiteral("/up/f.bin"))});
        start(RemoteOperations::downloadLane(server->signIn(), {{0, at(QStringLiteral("/up/f.bin"))}}, inputs(localDestination())));
        if (cancelled) {
            ASSERT_TRUE(settle());
            ASSERT_FALSE(done) << "waiting to retry";
            ASSERT_EQ(partials.size(), 1);
            EXPECT_EQ(QFileInfo(partials.first().toLocalFile()).size(), 70000) << "kept for the next try";
            service.cancel(operation);
            ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
        } else {
            drive(QStringLiteral("download"));
            ASSERT_GE(server->downloads.size(), 2);
            EXPECT_EQ(server->downloads.at(1).offset, 70000) << "the second try continues the first";
        }
        EXPECT_EQ(item(0).status, Status::failed);
        // Still one path after all the tries: a retry goes on in the same file instead of asking
        // for a new one.
        ASSERT_EQ(partials.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(partials.first().toLocalFile())) << "the partial file stayed";
        EXPECT_TRUE(ledger->partialsForTesting().isEmpty());
        cancel = platform::CancelToken();
    }
}

TEST_F(RemoteOperationsLanesTest, AServerWithoutSizesCompletesItemsWithoutTotals)
{
    server->addFile(QStringLiteral("/up/a.txt"), "abc");
    // Lets two size requests fail; the download itself is not touched and goes through.
    server->failNext(QStringLiteral("size"), QStringLiteral("/up/a.txt"), RemoteError::sftpStatus(8, QStringLiteral("Unsupported")), 2);
    listOperation({at(QStringLiteral("/up/a.txt"))});
    finish(RemoteOperations::downloadLane(server->signIn(), {{0, at(QStringLiteral("/up/a.txt"))}}, inputs(localDestination())));
    EXPECT_EQ(item(0).status, Status::completed);
    EXPECT_EQ(item(0).totalBytes, 0);
    // Three bytes arrived, but without a known size both numbers stay at 0.
    EXPECT_EQ(item(0).bytesTransferred, 0);
}

TEST_F(RemoteOperationsLanesTest, ManyItemsCompletingTogetherReloadThePaneOnce)
{
    QList<QUrl> sources;
    QList<LaneItem> batch;
    for (int i = 0; i < 50; ++i) {
        server->addFile(QStringLiteral("/up/f%1.txt").arg(i), "f");
        sources << at(QStringLiteral("/up/f%1.txt").arg(i));
        batch.append({i, sources.last()});
    }
    listOperation(sources);
    BrowserState pane(localDestination());
    const int before = pane.refreshToken();
    RemoteOperations::LaneInputs shared = inputs(localDestination());
    shared.pane = &pane;
    // The clock stands still, so the 50 completions fall into one throttle window: the first
    // reloads the pane and the rest are held back.
    finish(RemoteOperations::downloadLane(server->signIn(), batch, shared));
    EXPECT_EQ(pane.refreshToken() - before, 1);

    // The throttle is the process's: 1.5 s is not enough, anything more is.
    time->advanceBy(1500ms);
    RemoteOperations::refreshPaneThrottled(&pane);
    EXPECT_EQ(pane.refreshToken() - before, 1);
    time->advanceBy(1ms);
    RemoteOperations::refreshPaneThrottled(&pane);
    EXPECT_EQ(pane.refreshToken() - before, 2);
}

TEST_F(RemoteOperationsLanesTest, UploadLanesSkipRetryAndCountFolders)
{
    tree.file(QStringLiteral("skip.txt"), "s");
    tree.file(QStringLiteral("folder/a.txt"), "12345");
    tree.file(QStringLiteral("folder/sub/b.txt"), "1234567");
    tree.dir(QStringLiteral("empty"));
    listOperation({QUrl::fromLocalFile(tree(QStringLiteral("skip.txt"))), QUrl::fromLocalFile(tree(QStringLiteral("folder"))),
                   QUrl::fromLocalFile(tree(QStringLiteral("empty")))});
    RemoteOperations::LaneInputs shared = inputs(at(QStringLiteral("/up")));
    // Matched by the source's name, not by its path or item number.
    shared.skip = {QStringLiteral("skip.txt")};
    server->calls.clear();
    finish(RemoteOperations::uploadLane(server->signIn(),
                                        {{0, QUrl::fromLocalFile(tree(QStringLiteral("skip.txt")))}, {1, QUrl::fromLocalFile(tree(QStringLiteral("folder")))},
                                         {2, QUrl::fromLocalFile(tree(QStringLiteral("empty")))}},
                                        shared));
    EXPECT_EQ(item(0).status, Status::skipped);
    EXPECT_EQ(item(0).totalBytes, 0) << "nothing measured";
    EXPECT_TRUE(server->calls.filter(QStringLiteral("skip.txt")).isEmpty()) << "nothing asked of the server";
    EXPECT_EQ(item(1).status, Status::completed);
    // A folder is one item, and its total is the sum over all depths: 5 bytes from `a.txt` and 7
    // from `sub/b.txt` make 12.
    EXPECT_EQ(item(1).totalBytes, 12);
    EXPECT_EQ(item(1).bytesTransferred, 12);
    EXPECT_EQ(item(2).status, Status::completed);
    EXPECT_EQ(item(2).totalBytes, 0);
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/folder/sub/b.txt")).bytes, "1234567");
}

TEST_F(RemoteOperationsLanesTest, AnUploadIsRetriedAfterOneTwoAndThreeSecondsOnNewSessionsWhereThereAreAny)
{
    struct Case {
        const char *name;
        RemoteScheme scheme;
        int newSessions;
    };
    // The last number is how many sessions the three retries open: a new one each time for SFTP,
    // none for SMB, where the lane keeps the session it was given.
    const Case cases[] = {{"sftp", RemoteScheme::sftp, 3}, {"smb", RemoteScheme::smb, 0}};
    tree.file(QStringLiteral("f.bin"), "local");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        done = false;
        server->calls.clear();
        ledger = std::make_shared<TransferLedger>();
        const int signIns = server->signIns;
        listOperation({QUrl::fromLocalFile(tree(QStringLiteral("f.bin")))});
        server->failNext(QStringLiteral("upload"), QStringLiteral("/up/.f.bin.wrenfold-upload-") + kToken, RemoteError::network(54), 4);
        RemoteOperations::LaneInputs shared = inputs(at(QStringLiteral("/up")));
        // The fake server stays the same; the lane goes by the scheme in its connection.
        shared.connection.scheme = c.scheme;
        const std::shared_ptr<FakeRemoteSession> session = server->signIn();
        start(RemoteOperations::uploadLane(session, {{0, QUrl::fromLocalFile(tree(QStringLiteral("f.bin")))}}, shared));
        // Waits of 1, 2 and 3 seconds add up to 1000, 3000 and 6000.
        EXPECT_EQ(drive(QStringLiteral("upload")), (QList<qint64>{0, 1000, 3000, 6000}));
        EXPECT_EQ(item(0).status, Status::failed);
        EXPECT_EQ(server->signIns - signIns, 1 + c.newSessions);
        // Where no replacement was opened, this is the session the lane was given, which it closes
        // all the same.
        EXPECT_TRUE(server->latest->isClosed());
    }
}

TEST_F(RemoteOperationsLanesTest, FailedUploadsGetTwoRoundsAfterThePass)
{
    struct Case {
        const char *name;
        RemoteError error;
        int failures;
        QList<qint64> instants; // ms after the pass
        Status status;
    };
    const RemoteError refused = RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    // The first round starts 2 s after the pass. Within a round, a refusal with status 3 is tried
    // again after 1, 2 and 3 s, which gives 2000, 3000, 5000 and 8000; the second round starts 4 s
    // after the first has ended, at 12000, and repeats the pattern. A 550 ends the item's round at
    // once, so its second round comes at 2000 + 4000 = 6000.
    const Case cases[] = {
        {"works in the first round", refused, 0, {2000}, Status::completed},
        {"refused with SFTP status 3 in both rounds", refused, 100, {2000, 3000, 5000, 8000, 12000, 13000, 15000, 18000}, Status::failed},
        {"refused with 550 in the first round", RemoteError::ftp(550, QStringLiteral("No")), 1, {2000, 6000}, Status::completed},
    };
    tree.file(QStringLiteral("a.txt"), "ay");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        done = false;
        // What the last case left would spoil this one: its calls would be noted as made at
        // instant 0, failures not yet used would still strike, and the file could already be
        // there.
        server->calls.clear();
        server->failures.clear();
        server->nodes.remove(QStringLiteral("/up/a.txt"));
        ledger = std::make_shared<TransferLedger>();
        listOperation({QUrl::fromLocalFile(tree(QStringLiteral("a.txt")))});
        // The pass is not run here; its failed item is marked by hand, since the rounds take up
        // items with this status.
        service.updateItem(operation, 0, Status::failed, std::nullopt, QStringLiteral("from the pass"));
        if (c.failures)
            server->failNext(QStringLiteral("upload"), QStringLiteral("/up/.a.txt.wrenfold-upload-") + kToken, c.error, c.failures);
        start(RemoteOperations::retryFailedItems({QUrl::fromLocalFile(tree(QStringLiteral("a.txt")))}, inputs(at(QStringLiteral("/up")))));
        EXPECT_EQ(drive(QStringLiteral("upload")), c.instants);
        EXPECT_EQ(item(0).status, c.status);
        // The server did answer, so there is no connection to replace: both rounds go through the
        // session from `SetUp`.
        EXPECT_EQ(server->signIns, signInsBefore) << "no reconnect for a server's refusal";
        EXPECT_EQ(RemoteSessionRegistry::shared().session(at(QStringLiteral("/up"))), registered);
    }
}

TEST_F(RemoteOperationsLanesTest, RetryRoundsStopForACancelAndKeepTheirNames)
{
    tree.file(QStringLiteral("a.txt"), "ay");
    tree.file(QStringLiteral("b.txt"), "bee");
    const QList<QUrl> sources{QUrl::fromLocalFile(tree(QStringLiteral("a.txt"))), QUrl::fromLocalFile(tree(QStringLiteral("b.txt")))};

    // Nothing failed: back at once.
    listOperation(sources);
    // Ends without the clock being moved, as there is no round to wait for.
    finish(RemoteOperations::retryFailedItems(sources, inputs(at(QStringLiteral("/up")))));
    EXPECT_TRUE(server->calls.filter(QStringLiteral("upload")).isEmpty());

    // An item the sources do not reach is passed over.
    done = false;
    // The operation has three items and the rounds get two sources, so item 2 has no source to
    // upload from.
    listOperation(sources + QList<QUrl>{QUrl::fromLocalFile(tree(QStringLiteral("gone.txt")))});
    service.updateItem(operation, 2, Status::failed, std::nullopt, QStringLiteral("from the pass"));
    start(RemoteOperations::retryFailedItems(sources, inputs(at(QStringLiteral("/up")))));
    EXPECT_TRUE(drive(QStringLiteral("upload"), 20s).isEmpty());
    EXPECT_EQ(item(2).status, Status::failed);
    EXPECT_EQ(item(2).error, QStringLiteral("from the pass"));
    EXPECT_TRUE(server->calls.filter(QStringLiteral("upload")).isEmpty());

    // Cancelled before the first round.
    done = false;
    listOperation(sources);
    service.updateItem(operation, 0, Status::failed);
    start(RemoteOperations::retryFailedItems(sources, inputs(at(QStringLiteral("/up")))));
    // Stops in the wait of 2 s before the first round, so the cancel comes ahead of any upload.
    ASSERT_TRUE(settle());
    service.cancel(operation);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_TRUE(server->calls.filter(QStringLiteral("upload")).isEmpty());
    EXPECT_EQ(item(0).status, Status::failed);

    // Cancelled in the middle of a round: the later item stays failed; a renamed one keeps its name.
    done = false;
    // The token cancelled above stays cancelled; without a new one the next run would stop before
    // its first round.
    cancel = platform::CancelToken();
    listOperation(sources);
    service.updateItem(operation, 0, Status::failed);
    service.updateItem(operation, 1, Status::failed);
    // The failure sends `a.txt` into a retry wait, which gives the cancel a place in the middle of
    // the round, before `b.txt` has its turn.
    server->failNext(QStringLiteral("upload"), QStringLiteral("/up/.a copy.txt.wrenfold-upload-") + kToken,
                     RemoteError::sftpStatus(4, QStringLiteral("Failure")));
    RemoteOperations::LaneInputs shared = inputs(at(QStringLiteral("/up")));
    shared.rename = {{QStringLiteral("a.txt"), QStringLiteral("a copy.txt")}};
    start(RemoteOperations::retryFailedItems(sources, shared));
    ASSERT_TRUE(settle());
    time->advanceBy(2s);
    // Checks that the round has made its first try, so the `settle` that follows stops at the
    // retry wait and not before the round.
    ASSERT_TRUE(waitUntil([&] { return server->calls.contains(QStringLiteral("upload /up/.a copy.txt.wrenfold-upload-") + kToken); }, 20000));
    ASSERT_TRUE(settle());
    service.cancel(operation);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(1).status, Status::failed);
    // No call names `b.txt`: the cancel ends the round and not just the item in hand.
    EXPECT_TRUE(server->calls.filter(QStringLiteral("b.txt")).isEmpty());

    // Without a cancel, the new name is used.
    done = false;
    cancel = platform::CancelToken();
    ledger = std::make_shared<TransferLedger>();
    listOperation(sources);
    service.updateItem(operation, 0, Status::failed);
    shared = inputs(at(QStringLiteral("/up")));
    shared.rename = {{QStringLiteral("a.txt"), QStringLiteral("a copy.txt")}};
    start(RemoteOperations::retryFailedItems(sources, shared));
    drive(QStringLiteral("upload"), 10s);
    EXPECT_EQ(item(0).status, Status::completed);
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/a copy.txt")).bytes, "ay");
}

TEST_F(RemoteOperationsLanesTest, ARoundReconnectsOnlyADroppedConnectionThatNobodyReplaced)
{
    tree.file(QStringLiteral("a.txt"), "ay");
    tree.file(QStringLiteral("b.txt"), "bee");
    const QList<QUrl> sources{QUrl::fromLocalFile(tree(QStringLiteral("a.txt"))), QUrl::fromLocalFile(tree(QStringLiteral("b.txt")))};

    // Dropped: one reconnect, whatever number of items meet it.
    registered->drop();
    listOperation(sources);
    service.updateItem(operation, 0, Status::failed);
    service.updateItem(operation, 1, Status::failed);
    start(RemoteOperations::retryFailedItems(sources, inputs(at(QStringLiteral("/up")))));
    drive(QStringLiteral("upload"), 20s);
    EXPECT_EQ(item(0).status, Status::completed);
    EXPECT_EQ(item(1).status, Status::completed);
    // The first item to reconnect puts the new session in the registry, and the other finds it
    // working.
    EXPECT_EQ(server->signIns - signInsBefore, 1);

    // Dropped, and cancelled while the round waits: nothing is reconnected.
    done = false;
    const std::shared_ptr<RemoteSession> current = RemoteSessionRegistry::shared().session(at(QStringLiteral("/up")));
    std::static_pointer_cast<FakeRemoteSession>(current)->drop();
    const int signIns = server->signIns;
    listOperation(sources);
    service.updateItem(operation, 0, Status::failed);
    ledger = std::make_shared<TransferLedger>();
    start(RemoteOperations::retryFailedItems(sources, inputs(at(QStringLiteral("/up")))));
    ASSERT_TRUE(settle());
    // Starts the round. Its first try meets the dropped connection and goes into a wait; the
    // reconnect would come after that wait.
    time->advanceBy(2s);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(done) << "waiting to retry";
    service.cancel(operation);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_EQ(server->signIns, signIns);
    // The dropped session is still the registered one: a cancelled round changes nothing there.
    EXPECT_EQ(RemoteSessionRegistry::shared().session(at(QStringLiteral("/up"))), current);
}

TEST_F(RemoteOperationsLanesTest, ProgressGoesToTheTallyWithoutTheGuiThread)
{
    const QByteArray content = bytes(300'000, 'p');
    tree.file(QStringLiteral("f.bin"), content);
    listOperation({QUrl::fromLocalFile(tree(QStringLiteral("f.bin")))});
    finish(RemoteOperations::uploadLane(server->signIn(), {{0, QUrl::fromLocalFile(tree(QStringLiteral("f.bin")))}}, inputs(at(QStringLiteral("/up")))));
    EXPECT_EQ(item(0).status, Status::completed);
    // A byte reported twice would push the sum over the 300,000 bytes of the file.
    EXPECT_EQ(service.pendingBytes(operation), content.size()) << "every byte the session reported, once";

    // Called from a worker while the GUI thread is held: it never waits for that thread.
    const std::function<void(qint64)> progress = RemoteOperations::progressFor(operation);
    std::binary_semaphore finished(0);
    std::thread worker([&] {
        for (int i = 0; i < 10'000; ++i)
            progress(3);
        finished.release();
    });
    // This thread blocks without running its event loop, so a progress closure that needed the GUI
    // thread would not return and the 60 s would run out.
    const bool returned = finished.try_acquire_for(60s);
    worker.join();
    EXPECT_TRUE(returned);
    // 10,000 calls of 3 bytes add 30,000 to the 300,000 already there, 330,000 in all, so no call
    // from the worker was lost.
    EXPECT_EQ(service.pendingBytes(operation), content.size() + 30'000);
}

} // namespace wf::test

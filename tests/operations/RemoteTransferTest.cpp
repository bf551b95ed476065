// Copies and moves with a server through the transfer queue, against the in-memory server on a
// clock the test moves by hand: the queue's operation, progress, Cancel and Retry, the checks
// within one server, lanes, retries and reconnects, and what a move removes.

#include "operations/RemoteOperations.h"

#include "browser/BrowserState.h"
#include "activity/ActivityLog.h"
#include "model/locations/RemoteUrl.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/PutBack.h"
#include "operations/TrashFolders.h"
#include "operations/TransferNotifier.h"
#include "operations/TransferLedger.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include "RemoteTransferSupport.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Status = FileTransferItemStatus;

QCoro::Task<> keep(QCoro::Task<QList<QUrl>> task, std::optional<QList<QUrl>> *answer)
{
    *answer = co_await std::move(task);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class RemoteTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        FileTransferService::setShared(&service);
        service.setIslandHosts(1);
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        RemoteOperations::resetPaneRefreshForTesting();
        server->addFolder(QStringLiteral("/srv"));
        server->addFolder(QStringLiteral("/dest"));
        connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server->factory());
        registered = server->signIn();
        RemoteSessionRegistry::shared().adopt(registered, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
        signInsBefore = server->signIns;
    }
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        platform::AlertService::shared().setTestAnswerer({});
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    QUrl at(const QString &path) const { return QUrl(server->url(path)); }
    QUrl local(const QString &path) const { return QUrl::fromLocalFile(tree(path)); }
    /// A folder of this computer that receives.
    QUrl into(const QString &path) { return QUrl::fromLocalFile(tree.dir(path)); }
    void lanes(int count) { store.set(QStringLiteral("Wrenfold.settings.parallelTransfers"), count); }

    /// Starts a transfer; its answer lands in `answer`.
    void start(const QList<QUrl> &sources, const QUrl &destination, RemoteOperations::PastePlan plan = {})
    {
        answer.reset();
        const qsizetype before = service.operations().size();
        runs.push_back(keep(RemoteOperations::transfer(sources, destination, &pane, std::move(plan)), &answer));
        EXPECT_EQ(service.operations().size(), before + 1) << "listed at once";
        operation = service.operations().last().id;
        timersAtRest = time->activeTimerCount();
    }
    /// Lets the work run until it waits on the clock or has ended.
    bool settle()
    {
        for (;;) {
            if (!waitUntil([&] { return answer.has_value() || time->activeTimerCount() > timersAtRest || service.pendingConflict(); }, 20000))
                return false;
            if (!service.pendingConflict())
                return true;
            // The island's collision question, answered as the test scripted.
            asked << service.pendingConflict()->name;
            if (conflictAnswers.isEmpty()) {
                ADD_FAILURE() << "asked with nothing scripted";
                service.answerConflict(FileOperations::CollisionChoice::cancel, true);
            } else {
                service.answerConflict(conflictAnswers.takeFirst(), false);
            }
        }
    }
    /// Moves the clock in 100 ms steps until the transfer answers, and answers the instants, in
    /// ms from now, of the server calls that begin with `call`.
    QList<qint64> drive(const QString &call = QStringLiteral("none"), std::chrono::milliseconds longest = 60s)
    {
        const std::chrono::nanoseconds from = time->now();
        QList<qint64> instants;
        qsizetype seen = 0;
        const auto note = [&] {
            const qsizetype made = server->calls.filter(QRegularExpression(u'^' + call + u' ')).size();
            for (; seen < made; ++seen)
                instants << std::chrono::duration_cast<std::chrono::milliseconds>(time->now() - from).count();
        };
        EXPECT_TRUE(settle());
        note();
        while (!answer && time->now() < from + longest) {
            time->advanceBy(100ms);
            if (!settle()) {
                ADD_FAILURE() << "stuck";
                break;
            }
            note();
        }
        EXPECT_TRUE(answer.has_value()) << "still running at the limit";
        return instants;
    }
    QList<QUrl> run(const QList<QUrl> &sources, const QUrl &destination, RemoteOperations::PastePlan plan = {})
    {
        start(sources, destination, std::move(plan));
        drive();
        return answer.value_or(QList<QUrl>{{QUrl(QStringLiteral("never-answered:"))}});
    }
    const FileTransferOperation &listed() const { return *service.operation(operation); }
    FileTransferItem item(int index) const { return listed().items.at(index); }
    QList<Status> statuses() const
    {
        QList<Status> all;
        for (const FileTransferItem &one : listed().items)
            all << one.status;
        return all;
    }

    platform::MemoryDefaultsStore store;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    RemoteConnection connection;
    std::shared_ptr<FakeRemoteSession> registered;
    int signInsBefore = 0;
    TempTree tree;
    BrowserState pane{QUrl::fromLocalFile(QDir::tempPath())};
    QUuid operation;
    int timersAtRest = 0;
    std::optional<QList<QUrl>> answer;
    QList<FileOperations::CollisionChoice> conflictAnswers;
    QStringList asked;
    std::vector<QCoro::Task<>> runs;
};

} // namespace

TEST_F(RemoteTransferTest, ACopyGoesUpAndComesBackDownAsOneOperationOfTheQueue)
{
    tree.file(QStringLiteral("up/a.txt"), bytes(3000, 'a'));
    tree.file(QStringLiteral("up/folder/b.txt"), bytes(500, 'b'));
    const QList<QUrl> ups{local(QStringLiteral("up/a.txt")), local(QStringLiteral("up/folder"))};
    const int reloads = pane.refreshToken();

    EXPECT_EQ(run(ups, at(QStringLiteral("/dest"))), ups);
    EXPECT_EQ(listed().kind, FileTransferKind::copy);
    EXPECT_TRUE(listed().isExternal);
    EXPECT_EQ(listed().sourceLabelURL, local(QStringLiteral("up")));
    EXPECT_EQ(listed().destinationFolder, at(QStringLiteral("/dest")));
    EXPECT_EQ(listed().status, FileTransferStatus::completed);
    EXPECT_EQ(statuses(), (QList<Status>{Status::completed, Status::completed})) << item(0).error.value_or("").toStdString();
    EXPECT_EQ(item(0).destination, at(QStringLiteral("/dest/a.txt")));
    EXPECT_EQ(item(0).totalBytes, 3000);
    EXPECT_EQ(item(0).bytesTransferred, 3000);
    EXPECT_EQ(server->nodes.value(QStringLiteral("/dest/a.txt")).bytes, bytes(3000, 'a'));
    EXPECT_EQ(server->nodes.value(QStringLiteral("/dest/folder/b.txt")).bytes, bytes(500, 'b'));
    EXPECT_GE(pane.refreshToken() - reloads, 1) << "the pane is reloaded at the end";

    const QList<QUrl> downs{at(QStringLiteral("/dest/a.txt")), at(QStringLiteral("/dest/folder"))};
    EXPECT_EQ(run(downs, into(QStringLiteral("down"))), downs);
    EXPECT_EQ(listed().sourceLabelURL, at(QStringLiteral("/dest")));
    EXPECT_EQ(listed().status, FileTransferStatus::completed);
    EXPECT_EQ(readAll(tree(QStringLiteral("down/a.txt"))), bytes(3000, 'a'));
    EXPECT_EQ(readAll(tree(QStringLiteral("down/folder/b.txt"))), bytes(500, 'b'));
    EXPECT_EQ(server->signIns, signInsBefore) << "one lane: the registered session served it all";
}

TEST_F(RemoteTransferTest, NoSourcesStillShowsInTheQueueAndAnswersNothing)
{
    EXPECT_EQ(run({}, at(QStringLiteral("/dest"))), QList<QUrl>{});
    EXPECT_TRUE(listed().items.isEmpty());
    EXPECT_EQ(listed().sourceLabelURL, at(QStringLiteral("/dest")));
    EXPECT_TRUE(isFinished(listed().status));
}

TEST_F(RemoteTransferTest, TheIslandsCancelDuringTheSecondOfFourKeepsTheRestQueued)
{
    QList<QUrl> sources;
    for (int i = 0; i < 4; ++i) {
        server->addFile(QStringLiteral("/srv/f%1.bin").arg(i), bytes(100, 'f'));
        sources << at(QStringLiteral("/srv/f%1.bin").arg(i));
    }
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/f1.bin"), RemoteError::network(54), 4);
    start(sources, into(QStringLiteral("down")));
    ASSERT_TRUE(settle());
    ASSERT_FALSE(answer) << "waiting before the second item's retry";
    EXPECT_EQ(item(1).status, Status::copying);
    service.cancel(operation);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000)) << "the wait ends with the cancel";
    EXPECT_EQ(*answer, QList<QUrl>{sources.first()});
    EXPECT_EQ(statuses(), (QList<Status>{Status::completed, Status::failed, Status::queued, Status::queued}));
    EXPECT_EQ(item(1).error, RemoteFailure::oneLine(RemoteError::cancelled()));
    EXPECT_TRUE(item(1).error->contains(QLatin1String("WF-ERR-89")));
    EXPECT_EQ(listed().status, FileTransferStatus::cancelled);
    EXPECT_FALSE(QFile::exists(tree(QStringLiteral("down/f2.bin"))));
}

TEST_F(RemoteTransferTest, ARetryFromTheIslandReusesTheDecidedPlanForTheRetriedSourcesOnly)
{
    server->addFile(QStringLiteral("/srv/a.txt"), "a");
    server->addFile(QStringLiteral("/srv/b.txt"), "b");
    server->addFile(QStringLiteral("/srv/c.txt"), "c");
    tree.file(QStringLiteral("down/c.txt"), "there");
    // The question about c.txt is answered Skip once; b.txt fails for good.
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return -1; });
    conflictAnswers = {FileOperations::CollisionChoice::skip};
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/b.txt"), RemoteError::ftp(550, QStringLiteral("busy")), 1);
    const RemoteOperations::PastePlan plan;
    const QList<QUrl> sources{at(QStringLiteral("/srv/a.txt")), at(QStringLiteral("/srv/b.txt")), at(QStringLiteral("/srv/c.txt"))};
    EXPECT_EQ(run(sources, into(QStringLiteral("down")), plan), QList<QUrl>{sources[0]});
    EXPECT_EQ(asked, QStringList{"c.txt"});
    EXPECT_TRUE(plan->decided);
    EXPECT_EQ(statuses(), (QList<Status>{Status::completed, Status::failed, Status::skipped}));

    const QUuid first = operation;
    answer.reset();
    service.retry(first);
    ASSERT_TRUE(waitUntil([&] { return service.operations().size() == 1 && service.operations().first().id != first; }, 20000));
    operation = service.operations().first().id;
    ASSERT_TRUE(waitUntil([&] { return service.pendingConflict() || isFinished(listed().status); }, 20000));
    EXPECT_EQ(asked, QStringList{"c.txt"}) << "no new question";
    EXPECT_FALSE(service.pendingConflict());
    ASSERT_EQ(listed().items.size(), 2);
    EXPECT_EQ(item(0).source, sources[1]);
    EXPECT_EQ(item(1).source, sources[2]);
    EXPECT_EQ(statuses(), (QList<Status>{Status::completed, Status::skipped}));
    EXPECT_EQ(readAll(tree(QStringLiteral("down/c.txt"))), "there");
}

TEST_F(RemoteTransferTest, WithinOneServerAFolderNeverGoesIntoItselfAndAnItemWhereItLiesStays)
{
    for (const QString &folder : {QStringLiteral("/a"), QStringLiteral("/a/b"), QStringLiteral("/a/b/sub"), QStringLiteral("/a/bc")})
        server->addFolder(folder);
    server->addFile(QStringLiteral("/a/b/sub/x.txt"), "x");
    server->addFile(QStringLiteral("/a/f.txt"), "f");
    const QString intoItself = QStringLiteral("A folder can’t be copied into itself.");
    struct Case {
        const char *what;
        QString source;
        QString destination;
        QHash<QString, QString> rename;
        Status status;
        std::optional<QString> error;
        QString copy; ///< a path that must hold the copy afterwards
    };
    const QList<Case> cases{
        {"into its own subfolder", "/a/b", "/a/b/sub", {}, Status::skipped, intoItself, {}},
        {"into itself", "/a/b", "/a/b", {}, Status::skipped, intoItself, {}},
        {"/a/b into /a/bc", "/a/b", "/a/bc", {}, Status::completed, std::nullopt, "/a/bc/b/sub/x.txt"},
        {"where it already lies", "/a/f.txt", "/a", {}, Status::skipped, std::nullopt, {}},
        {"where it lies, with a keep-both name", "/a/f.txt", "/a", {{"f.txt", "f copy.txt"}}, Status::completed, std::nullopt, "/a/f copy.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype nodes = server->nodes.size();
        const RemoteOperations::PastePlan plan;
        plan->rename = c.rename;
        plan->decided = true;
        const QList<QUrl> copied = run({at(c.source)}, at(c.destination), plan);
        EXPECT_EQ(item(0).status, c.status);
        EXPECT_EQ(item(0).error, c.error);
        EXPECT_EQ(copied.isEmpty(), c.status != Status::completed);
        if (!c.copy.isEmpty())
            EXPECT_TRUE(server->nodes.contains(c.copy));
        else
            EXPECT_EQ(server->nodes.size(), nodes) << "nothing was made";
    }
}

TEST_F(RemoteTransferTest, TwoSourcesWithOneNameAndOneSkip)
{
    tree.file(QStringLiteral("one/same.txt"), "1");
    tree.file(QStringLiteral("two/same.txt"), "2");
    server->addFile(QStringLiteral("/dest/same.txt"), "there");
    const RemoteOperations::PastePlan plan;
    plan->skip = {QStringLiteral("same.txt")};
    plan->decided = true;
    EXPECT_EQ(run({local(QStringLiteral("one/same.txt")), local(QStringLiteral("two/same.txt"))}, at(QStringLiteral("/dest")), plan),
              QList<QUrl>{});
    EXPECT_EQ(statuses(), (QList<Status>{Status::skipped, Status::skipped}));
    EXPECT_EQ(server->nodes.value(QStringLiteral("/dest/same.txt")).bytes, "there");
}

TEST_F(RemoteTransferTest, ACancelledQuestionSkipsEverythingAndTheNextUseAsksAgain)
{
    tree.file(QStringLiteral("a.txt"), "new");
    tree.file(QStringLiteral("b.txt"), "b");
    server->addFile(QStringLiteral("/dest/a.txt"), "there");
    const RemoteOperations::PastePlan plan;
    const int reloads = pane.refreshToken();
    conflictAnswers = {FileOperations::CollisionChoice::cancel};
    server->calls.clear();
    EXPECT_EQ(run({local(QStringLiteral("a.txt")), local(QStringLiteral("b.txt"))}, at(QStringLiteral("/dest")), plan), QList<QUrl>{});
    EXPECT_EQ(statuses(), (QList<Status>{Status::skipped, Status::skipped}));
    EXPECT_TRUE(server->calls.filter(QRegularExpression(QStringLiteral("^(upload|rename) "))).isEmpty()) << server->calls.join(u',').toStdString();
    EXPECT_EQ(pane.refreshToken() - reloads, 1);
    EXPECT_FALSE(plan->decided);

    conflictAnswers = {FileOperations::CollisionChoice::skip};
    EXPECT_EQ(run({local(QStringLiteral("a.txt")), local(QStringLiteral("b.txt"))}, at(QStringLiteral("/dest")), plan),
              QList<QUrl>{local(QStringLiteral("b.txt"))});
    EXPECT_EQ(asked, (QStringList{"a.txt", "a.txt"})) << "asked again";
}

TEST_F(RemoteTransferTest, ADestinationThatCannotBeReadFailsEveryItemWithItsError)
{
    tree.file(QStringLiteral("a.txt"), "a");
    const RemoteError refused = RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    server->failNext(QStringLiteral("list"), QStringLiteral("/dest"), refused, 2);
    const RemoteOperations::PastePlan plan;
    EXPECT_EQ(run({local(QStringLiteral("a.txt"))}, at(QStringLiteral("/dest")), plan), QList<QUrl>{});
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, RemoteFailure::oneLine(refused));
    EXPECT_FALSE(plan->decided);
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/dest/a.txt")));
}

TEST_F(RemoteTransferTest, ADroppedConnectionIsRetriedAfterOneTwoAndThreeSecondsEachAfterAReconnect)
{
    server->addFile(QStringLiteral("/srv/f.bin"), bytes(100, 'f'));
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/f.bin"), RemoteError::network(54), 4);
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    start({at(QStringLiteral("/srv/f.bin"))}, into(QStringLiteral("down")), plan);
    const QList<qint64> tries = drive(QStringLiteral("download"));
    EXPECT_EQ(tries, (QList<qint64>{0, 1000, 3000, 6000}));
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, RemoteFailure::oneLine(RemoteError::network(54)));
    EXPECT_EQ(server->signIns - signInsBefore, 3) << "one reconnect before each retry";

    // A refusal for good fails at once.
    server->addFile(QStringLiteral("/srv/g.bin"), "g");
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/g.bin"), RemoteError::ftp(550, QStringLiteral("No")), 4);
    server->calls.clear();
    start({at(QStringLiteral("/srv/g.bin"))}, into(QStringLiteral("down")), plan);
    EXPECT_EQ(drive(QStringLiteral("download")), QList<qint64>{0});
    EXPECT_EQ(item(0).status, Status::failed);
}

// The data connection drops a third of the way into a file on every try: once the item has
// failed, nothing of it waits in the cache, whether it was the file itself or a folder holding it,
// and nothing after the transfer ends either.
TEST_F(RemoteTransferTest, ADownloadCutOnEveryTryLeavesNoPartialFileInTheCache)
{
    QDir(RemoteEditService::temporaryRoot()).removeRecursively();
    server->addFile(QStringLiteral("/srv/big.bin"), bytes(300000, 'b'));
    server->addFolder(QStringLiteral("/srv/tree"));
    server->addFile(QStringLiteral("/srv/tree/inner.bin"), bytes(300000, 'i'));
    server->cutAfter = 100000;
    for (const QString &source : {QStringLiteral("/srv/big.bin"), QStringLiteral("/srv/tree")}) {
        SCOPED_TRACE(source.toStdString());
        const RemoteOperations::PastePlan plan;
        plan->decided = true;
        server->calls.clear();
        start({at(source)}, into(QStringLiteral("down")), plan);
        const QList<qint64> tries = drive(QStringLiteral("download"));
        EXPECT_EQ(tries.size(), 4) << "the first try and three more";
        EXPECT_EQ(item(0).status, Status::failed);
        EXPECT_TRUE(plan->ledger->partialsForTesting().isEmpty());
        const QStringList left = QString::fromUtf8(test::run(QStringLiteral("find"), {RemoteEditService::temporaryRoot(), QStringLiteral("-type"),
                                                                                QStringLiteral("f")}).out)
                                     .split(u'\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
    }
}

TEST_F(RemoteTransferTest, AServerThatStoppedAnsweringStaysTheReasonWhenLaterTriesFindNoConnection)
{
    // The first try ends at the stall's deadline; the server then takes no new connection, and
    // each retry finds the session gone.
    server->addFile(QStringLiteral("/srv/f.bin"), bytes(100, 'f'));
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/f.bin"), RemoteError::stoppedAnswering());
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/f.bin"), RemoteError::notConnected(), 3);
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    start({at(QStringLiteral("/srv/f.bin"))}, into(QStringLiteral("down")), plan);
    EXPECT_EQ(drive(QStringLiteral("download")).size(), 4);
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, QStringLiteral("The server stopped answering. (WF-NET-60)"));
}

// A server that stops answering on a second try in a row is waited on no more: the whole wait
// is two stall deadlines, the length of one FTP server's, not four.
TEST_F(RemoteTransferTest, AServerThatStopsAnsweringTwiceInARowIsNotTriedAgain)
{
    server->addFile(QStringLiteral("/srv/f.bin"), bytes(100, 'f'));
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/f.bin"), RemoteError::stoppedAnswering(), 4);
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    start({at(QStringLiteral("/srv/f.bin"))}, into(QStringLiteral("down")), plan);
    EXPECT_EQ(drive(QStringLiteral("download")), (QList<qint64>{0, 1000}));
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, QStringLiteral("The server stopped answering. (WF-NET-60)"));
}

TEST_F(RemoteTransferTest, AnErrorOfTheServerIsRetriedWithoutTakingTheSharedSessionFromOtherPanes)
{
    tree.file(QStringLiteral("a.txt"), "a");
    const RemoteError denied = RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    const std::shared_ptr<RemoteSession> shared = RemoteSessionRegistry::shared().session(at(QStringLiteral("/dest")));
    // Every upload of the file is refused.
    const QString temporary = QStringLiteral("/dest/.a.txt.wrenfold-upload-") + plan.uploadToken();
    server->failNext(QStringLiteral("upload"), temporary, denied, 100);
    start({local(QStringLiteral("a.txt"))}, at(QStringLiteral("/dest")), plan);
    drive();
    EXPECT_EQ(item(0).status, Status::failed);
    EXPECT_EQ(item(0).error, RemoteFailure::oneLine(denied));
    EXPECT_GE(server->calls.filter(QRegularExpression(QStringLiteral("^upload ") + QRegularExpression::escape(temporary))).size(), 4);
    EXPECT_EQ(server->signIns, signInsBefore) << "no reconnect for an answer of the server";
    EXPECT_EQ(RemoteSessionRegistry::shared().session(at(QStringLiteral("/dest"))), shared);
}

TEST_F(RemoteTransferTest, AnUploadCutEveryTimeContinuesFromTryToTryAndLeavesNothingOnTheServer)
{
    tree.file(QStringLiteral("a.bin"), bytes(300'000, 'a'));
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    const QString temporary = QStringLiteral("/dest/.a.bin.wrenfold-upload-") + plan.uploadToken();
    server->cutAfter = 100'000;
    start({local(QStringLiteral("a.bin"))}, at(QStringLiteral("/dest")), plan);
    drive();
    EXPECT_EQ(item(0).status, Status::failed);
    ASSERT_GE(server->uploads.size(), 2);
    EXPECT_EQ(server->uploads.at(1).offset, 100'000) << "the second try continues the first";
    // Each retry ends at the same point, the last one as the first; what stays is nothing.
    EXPECT_TRUE(waitUntil([&] { return !server->nodes.contains(temporary); }, 20000)) << "the temporary file stayed";
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/dest/a.bin")));
}

TEST_F(RemoteTransferTest, ALocalFileAmongServerSourcesIsSkipped)
{
    tree.file(QStringLiteral("here.txt"), "h");
    server->addFile(QStringLiteral("/srv/there.txt"), "t");
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    const QList<QUrl> sources{at(QStringLiteral("/srv/there.txt")), local(QStringLiteral("here.txt"))};
    EXPECT_EQ(run(sources, into(QStringLiteral("down")), plan), QList<QUrl>{sources[0]});
    EXPECT_EQ(statuses(), (QList<Status>{Status::completed, Status::skipped}));
}

TEST_F(RemoteTransferTest, TenFilesAtFourLanesGoInBatchesByTheirPlaces)
{
    lanes(4);
    QList<QUrl> sources;
    for (int i = 0; i < 10; ++i) {
        server->addFile(QStringLiteral("/srv/f%1.txt").arg(i), bytes(10 + i, 'a'));
        sources << at(QStringLiteral("/srv/f%1.txt").arg(i));
    }
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    EXPECT_EQ(run(sources, into(QStringLiteral("down")), plan), sources);
    EXPECT_EQ(server->signIns - signInsBefore, 4) << "four extra sessions";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(readAll(tree(QStringLiteral("down/f%1.txt").arg(i))), bytes(10 + i, 'a'));
    EXPECT_EQ(listed().status, FileTransferStatus::completed);

    // One file: one extra session opens, is closed, and the registered one serves.
    server->addFile(QStringLiteral("/srv/one.txt"), "1");
    const int before = server->signIns;
    const RemoteOperations::PastePlan second;
    second->decided = true;
    EXPECT_EQ(run({at(QStringLiteral("/srv/one.txt"))}, into(QStringLiteral("down")), second), QList<QUrl>{at(QStringLiteral("/srv/one.txt"))});
    EXPECT_EQ(server->signIns - before, 1);
    EXPECT_TRUE(server->latest->isClosed());
    EXPECT_FALSE(registered->isClosed());
}

TEST_F(RemoteTransferTest, EachOperationIsOneEntryOfTheHistoryAndAsksForNotificationsOnce)
{
    TransferNotifier::resetAuthorizationForTesting();
    ActivityLog::clearEntries();
    tree.file(QStringLiteral("up/a.txt"), "a");
    tree.file(QStringLiteral("up/b.txt"), "b");
    const QList<QUrl> ups{local(QStringLiteral("up/a.txt")), local(QStringLiteral("up/b.txt"))};
    EXPECT_EQ(run(ups, at(QStringLiteral("/dest"))), ups);
    EXPECT_TRUE(TransferNotifier::hasRequestedAuthorization()) << "the first transfer asks";
    ASSERT_TRUE(waitUntil([] { return !ActivityLog::entries().isEmpty(); }, 20000));
    EXPECT_EQ(ActivityLog::entries().size(), 1) << "one entry for both items";

    const QList<QUrl> downs{at(QStringLiteral("/dest/a.txt")), at(QStringLiteral("/dest/b.txt"))};
    EXPECT_EQ(run(downs, into(QStringLiteral("down"))), downs);
    ASSERT_TRUE(waitUntil([] { return ActivityLog::entries().size() >= 2; }, 20000));
    const QList<ActivityEntry> entries = ActivityLog::entries();
    EXPECT_EQ(entries.size(), 2);
    for (const ActivityEntry &entry : entries)
        EXPECT_EQ(entry.items.size(), 2);
    EXPECT_TRUE(TransferNotifier::hasRequestedAuthorization());
}

TEST_F(RemoteTransferTest, TenFilesAtFourLanesKeepEachLanesItemsInPlaceOrder)
{
    lanes(4);
    QList<QUrl> sources;
    for (int i = 0; i < 10; ++i) {
        server->addFile(QStringLiteral("/srv/f%1.txt").arg(i), bytes(10 + i, 'a'));
        sources << at(QStringLiteral("/srv/f%1.txt").arg(i));
    }
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    const qsizetype first = server->signedIn.size();
    EXPECT_EQ(run(sources, into(QStringLiteral("down")), plan), sources);
    ASSERT_EQ(server->signedIn.size() - first, 4);
    const QList<QStringList> expected{{"f0", "f4", "f8"}, {"f1", "f5", "f9"}, {"f2", "f6"}, {"f3", "f7"}};
    for (int lane = 0; lane < 4; ++lane) {
        SCOPED_TRACE(lane);
        QStringList served;
        for (const QString &call : server->signedIn.at(first + lane)->ownCalls.filter(QRegularExpression(QStringLiteral("^download /srv/"))))
            served << call.section(u'/', -1).section(u'.', 0, 0);
        EXPECT_EQ(served, expected.at(lane));
        EXPECT_TRUE(server->signedIn.at(first + lane)->isClosed());
    }
    EXPECT_TRUE(registered->ownCalls.filter(QRegularExpression(QStringLiteral("^download "))).isEmpty()) << "the lanes carried every file";
}

TEST_F(RemoteTransferTest, APhonesFilesGoOneAfterAnotherOverItsOwnSession)
{
    lanes(4);
    auto phone = std::make_shared<FakeServer>(QString::fromLatin1(kDeviceScheme), QStringLiteral("PHONE-1"));
    phone->addFolder(QStringLiteral("/DCIM"));
    const std::shared_ptr<FakeRemoteSession> phoneSession = phone->signIn();
    RemoteSessionRegistry::shared().adopt(phoneSession, remoteServerKey(QUrl(phone->url(QStringLiteral("/")))).value());
    QList<QUrl> sources;
    for (int i = 0; i < 3; ++i) {
        phone->addFile(QStringLiteral("/DCIM/IMG_%1.JPG").arg(i), bytes(100 + i, 'p'));
        sources << QUrl(phone->url(QStringLiteral("/DCIM/IMG_%1.JPG").arg(i)));
    }
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    EXPECT_EQ(run(sources, into(QStringLiteral("photos")), plan), sources);
    EXPECT_EQ(phone->signIns, 1) << "no lanes for a phone";
    EXPECT_EQ(phoneSession->ownCalls.filter(QRegularExpression(QStringLiteral("^download "))),
              (QStringList{"download /DCIM/IMG_0.JPG", "download /DCIM/IMG_1.JPG", "download /DCIM/IMG_2.JPG"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readAll(tree(QStringLiteral("photos/IMG_%1.JPG").arg(i))), bytes(100 + i, 'p'));
}

TEST_F(RemoteTransferTest, ThirtyFilesWithinASecondRefreshThePaneOnceWhileRunningAndOnceAtTheEnd)
{
    QList<QUrl> sources;
    for (int i = 0; i < 30; ++i) {
        tree.file(QStringLiteral("up/f%1.txt").arg(i), "x");
        sources << local(QStringLiteral("up/f%1.txt").arg(i));
    }
    const RemoteOperations::PastePlan plan;
    plan->decided = true;
    const int reloads = pane.refreshToken();
    EXPECT_EQ(run(sources, at(QStringLiteral("/dest")), plan), sources);
    EXPECT_EQ(pane.refreshToken() - reloads, 2);
}

QCoro::Task<> keepMove(QCoro::Task<QList<QUrl>> task, std::optional<QList<QUrl>> *answer)
{
    *answer = co_await std::move(task);
}

class RemoteMoveTest : public RemoteTransferTest
{
protected:
    void TearDown() override
    {
        FileOperations::setMoveToTrashForTesting({});
        RemoteTransferTest::TearDown();
    }
    /// Starts a move from `sourcePane`; the transfer's operation is the last listed.
    void startMove(const QList<QUrl> &sources, const QUrl &destination)
    {
        moved.reset();
        runs.push_back(keepMove(RemoteOperations::move(sources, destination, &pane, &sourcePane), &moved));
        operation = service.operations().last().id;
        timersAtRest = time->activeTimerCount();
    }
    QList<QUrl> finishMove()
    {
        EXPECT_TRUE(waitUntil([&] {
            if (moved)
                return true;
            if (time->activeTimerCount() > timersAtRest)
                time->advanceBy(100ms);
            return false;
        }, 20000));
        return moved.value_or(QList<QUrl>{});
    }
    QStringList alertMessages() const
    {
        QStringList all;
        for (const platform::Alert &alert : platform::AlertService::shared().shownAlerts())
            all << alert.title + u'|' + alert.message;
        return all;
    }

    BrowserState sourcePane{QUrl::fromLocalFile(QDir::tempPath())};
    std::optional<QList<QUrl>> moved;
};

TEST_F(RemoteMoveTest, FromTheServerTheCopiedOriginalsAreDeletedAndTheSourcePaneLetsGoOfThem)
{
    server->addFolder(QStringLiteral("/srv/folder"));
    server->addFile(QStringLiteral("/srv/folder/a.txt"), "a");
    server->addFile(QStringLiteral("/srv/b.txt"), "b");
    server->addFile(QStringLiteral("/srv/stays.txt"), "s");
    const QList<QUrl> sources{at(QStringLiteral("/srv/folder")), at(QStringLiteral("/srv/b.txt"))};
    sourcePane.setSelection({sources[0], sources[1], at(QStringLiteral("/srv/stays.txt"))});
    const int reloads = sourcePane.refreshToken();
    startMove(sources, into(QStringLiteral("down")));
    EXPECT_EQ(finishMove(), sources);
    EXPECT_EQ(readAll(tree(QStringLiteral("down/folder/a.txt"))), "a");
    EXPECT_EQ(readAll(tree(QStringLiteral("down/b.txt"))), "b");
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/folder")));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/folder/a.txt")));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/b.txt")));
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/srv/stays.txt")));
    EXPECT_EQ(sourcePane.selection(), QSet<QUrl>{at(QStringLiteral("/srv/stays.txt"))});
    EXPECT_GE(sourcePane.refreshToken() - reloads, 1);
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(RemoteMoveTest, BetweenFoldersOfTheServerTheOriginalsLeaveTheFirstFolder)
{
    server->addFile(QStringLiteral("/srv/a.txt"), "a");
    startMove({at(QStringLiteral("/srv/a.txt"))}, at(QStringLiteral("/dest")));
    EXPECT_EQ(finishMove(), QList<QUrl>{at(QStringLiteral("/srv/a.txt"))});
    EXPECT_EQ(server->nodes.value(QStringLiteral("/dest/a.txt")).bytes, "a");
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/a.txt")));
}

TEST_F(RemoteMoveTest, FromThisComputerTheOriginalsGoToTheTrashWithNoUndoStep)
{
    tree.file(QStringLiteral("a.txt"), "a");
    QList<QUrl> trashed;
    bool withUndo = true;
    FileOperations::setMoveToTrashForTesting([&](const QList<QUrl> &urls, platform::UndoManager *undo, const QString &) {
        trashed = urls;
        withUndo = undo != nullptr;
    });
    startMove({local(QStringLiteral("a.txt"))}, at(QStringLiteral("/dest")));
    EXPECT_EQ(finishMove(), QList<QUrl>{local(QStringLiteral("a.txt"))});
    EXPECT_EQ(server->nodes.value(QStringLiteral("/dest/a.txt")).bytes, "a");
    EXPECT_EQ(trashed, QList<QUrl>{local(QStringLiteral("a.txt"))});
    EXPECT_FALSE(withUndo);
}

TEST_F(RemoteMoveTest, ACancelledCopyRemovesNothingAndTouchesNeitherPane)
{
    server->addFile(QStringLiteral("/srv/a.txt"), "a");
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/a.txt"), RemoteError::network(54), 4);
    sourcePane.setSelection({at(QStringLiteral("/srv/a.txt"))});
    const int reloads = sourcePane.refreshToken();
    startMove({at(QStringLiteral("/srv/a.txt"))}, into(QStringLiteral("down")));
    ASSERT_TRUE(settle());
    service.cancel(operation);
    EXPECT_EQ(finishMove(), QList<QUrl>{});
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/srv/a.txt")));
    EXPECT_EQ(sourcePane.selection(), QSet<QUrl>{at(QStringLiteral("/srv/a.txt"))});
    EXPECT_EQ(sourcePane.refreshToken(), reloads);
}

TEST_F(RemoteMoveTest, OriginalsThatCannotBeRemovedGiveOneAlertWithTheFirstError)
{
    QList<QUrl> sources;
    for (int i = 0; i < 3; ++i) {
        server->addFile(QStringLiteral("/srv/f%1.txt").arg(i), "f");
        sources << at(QStringLiteral("/srv/f%1.txt").arg(i));
        server->failNext(QStringLiteral("remove"), QStringLiteral("/srv/f%1.txt").arg(i),
                         RemoteError::sftpStatus(3, QStringLiteral("Permission denied %1").arg(i)), 2);
    }
    const int beeps = platform::beepCount();
    startMove(sources, into(QStringLiteral("down")));
    EXPECT_EQ(finishMove(), sources);
    const QStringList alerts = alertMessages();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("The items were copied, but some originals couldn’t be removed|")));
    EXPECT_EQ(alerts[0].section(u'|', 1), RemoteFailure::oneLine(RemoteError::sftpStatus(3, QStringLiteral("Permission denied 0"))));
    EXPECT_EQ(platform::beepCount() - beeps, 1);
    EXPECT_EQ(readAll(tree(QStringLiteral("down/f2.txt"))), "f") << "the copies stay";

}

TEST_F(RemoteMoveTest, WhatChangedOrCameWhileItWasCopiedStaysOnTheServerWithItsFolder)
{
    server->addFolder(QStringLiteral("/srv/folder"));
    for (int i = 0; i < 5; ++i)
        server->addFile(QStringLiteral("/srv/folder/f%1.txt").arg(i), bytes(50, char('a' + i)));
    server->addFile(QStringLiteral("/srv/last.txt"), "l");
    // The last item waits for a retry: meanwhile someone works in the copied folder.
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/last.txt"), RemoteError::network(54), 1);
    const QList<QUrl> sources{at(QStringLiteral("/srv/folder")), at(QStringLiteral("/srv/last.txt"))};
    startMove(sources, into(QStringLiteral("down")));
    ASSERT_TRUE(settle());
    ASSERT_EQ(item(0).status, Status::completed);
    server->addFile(QStringLiteral("/srv/folder/new.txt"), "new");
    server->nodes[QStringLiteral("/srv/folder/f1.txt")].bytes = "rewritten";
    server->nodes[QStringLiteral("/srv/folder/f1.txt")].modified = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    EXPECT_EQ(finishMove(), sources);

    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/srv/folder")));
    EXPECT_EQ(server->nodes.value(QStringLiteral("/srv/folder/new.txt")).bytes, "new");
    EXPECT_EQ(server->nodes.value(QStringLiteral("/srv/folder/f1.txt")).bytes, "rewritten");
    for (const int i : {0, 2, 3, 4}) {
        EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/folder/f%1.txt").arg(i))) << i;
        EXPECT_EQ(readAll(tree(QStringLiteral("down/folder/f%1.txt").arg(i))), bytes(50, char('a' + i)));
    }
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/last.txt")));
    const QStringList alerts = alertMessages();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QLatin1String("WF-FS-004"))) << alerts[0].toStdString();
}

TEST_F(RemoteMoveTest, AnOriginalAlreadyGoneCountsAsRemoved)
{
    server->addFile(QStringLiteral("/srv/a.txt"), "a");
    server->addFile(QStringLiteral("/srv/b.txt"), "b");
    // b.txt waits for a retry; meanwhile someone else removes a.txt, which was copied.
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/b.txt"), RemoteError::network(54), 1);
    const QList<QUrl> sources{at(QStringLiteral("/srv/a.txt")), at(QStringLiteral("/srv/b.txt"))};
    const int beeps = platform::beepCount();
    startMove(sources, into(QStringLiteral("down")));
    ASSERT_TRUE(settle());
    ASSERT_EQ(item(0).status, Status::completed);
    server->nodes.remove(QStringLiteral("/srv/a.txt"));
    EXPECT_EQ(finishMove(), sources);
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/b.txt")));
    EXPECT_EQ(readAll(tree(QStringLiteral("down/a.txt"))), "a");
    EXPECT_TRUE(alertMessages().isEmpty()) << alertMessages().join(u'\n').toStdString();
    EXPECT_EQ(platform::beepCount(), beeps);
}

TEST_F(RemoteMoveTest, FromThisComputerTheOriginalsAreInTheRealTrashAndPutBackReturnsThem)
{
    const QString original = tree.file(QStringLiteral("moving/report-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128)), "report");
    const QString name = QFileInfo(original).fileName();
    startMove({QUrl::fromLocalFile(original)}, at(QStringLiteral("/dest")));
    EXPECT_EQ(finishMove(), QList<QUrl>{QUrl::fromLocalFile(original)});
    EXPECT_EQ(server->nodes.value(QStringLiteral("/dest/") + name).bytes, "report");
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(original); }, 20000));
    if (hasProgram(QStringLiteral("trash-list"))) {
        const ProcessResult listed = test::run(QStringLiteral("trash-list"), {});
        EXPECT_TRUE(listed.out.contains(QFile::encodeName(original))) << listed.out.constData();
    }
    const QString inTrash = platform::localPathOrEmpty(homeTrashURL()) + u'/' + name;
    ASSERT_TRUE(QFileInfo::exists(inTrash));
    EXPECT_EQ(finish(putBack({QUrl::fromLocalFile(inTrash)})), 1);
    EXPECT_EQ(readAll(original), "report");
    EXPECT_FALSE(QFileInfo::exists(inTrash));
}

} // namespace wf::test

#include "operations/RemoteOperations.h"

#include "operations/TransferLedger.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"

#include "RemoteTransferSupport.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/ThreadHold.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace wf::test {
namespace {

using Outcome = std::expected<void, RemoteError>;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every path below `root`, relative and sorted (`find` as the oracle).
QStringList found(const QString &root)
{
    QStringList paths = QString::fromUtf8(run(QStringLiteral("find"), {root, QStringLiteral("-mindepth"), QStringLiteral("1")}).out)
                            .split(u'\n', Qt::SkipEmptyParts);
    for (QString &path : paths)
        path = path.mid(root.size() + 1);
    paths.sort();
    return paths;
}

class RemoteDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        session = server->signIn();
        into = QUrl::fromLocalFile(tree.dir(QStringLiteral("into")));
    }
    void TearDown() override
    {
        ledger.reset();
        QCoreApplication::processEvents();
    }

    QUrl at(const QString &path) const { return QUrl(server->url(path)); }
    QString local(const QString &relative) const { return into.toLocalFile() + u'/' + relative; }

    Outcome download(const QString &path, std::optional<QString> name = std::nullopt, bool mayReplace = false)
    {
        TransferOptions options;
        options.progress = [this](qint64 count) { moved += count; };
        return finish(RemoteOperations::downloadItem(at(path), into, session, ledger, options, std::move(name), mayReplace));
    }
    /// A partial file of `content` left for `path` by an earlier attempt that saw the server's
    /// file at `size` bytes and `date`.
    QString leavePartial(const QString &path, const QByteArray &content, qint64 size, const QDateTime &date)
    {
        std::expected<TransferLedger::PartialLease, platform::PosixError> lease = ledger->partialURL(at(path), size, date);
        EXPECT_TRUE(lease.has_value());
        QFile file(lease->url().toLocalFile());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return lease->url().toLocalFile();
    }
    int downloadCalls() const { return int(server->calls.filter(QRegularExpression(QStringLiteral("^download "))).size()); }

    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    std::shared_ptr<FakeRemoteSession> session;
    std::shared_ptr<TransferLedger> ledger = std::make_shared<TransferLedger>();
    std::atomic<qint64> moved = 0;
    TempTree tree;
    QUrl into;
};

const QDateTime kServerDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

int callsOf(const FakeServer &server, const QString &call)
{
    return int(server.calls.filter(QRegularExpression(QStringLiteral("^") + call + QStringLiteral(" "))).size());
}

qint64 mtimeOf(const QString &path)
{
    return run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%Y"), path}).out.trimmed().toLongLong();
}

// `count` files in the server folder `folder`, "f00".."fNN", each of its own bytes and date.
QStringList serveFiles(FakeServer &server, const QString &folder, int count)
{
    server.addFolder(folder);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        server.addFile(folder + u'/' + name, QByteArray(10 + i, char('a' + i)));
        server.nodes[folder + u'/' + name].modified = QDateTime::fromSecsSinceEpoch(1600000000 + i, Qt::UTC);
        names << name;
    }
    return names;
}

// A download that fails, and at once what an item failed for good does with its partial files.
QCoro::Task<> failAndDiscard(std::shared_ptr<std::optional<Outcome>> result, QUrl remote, std::shared_ptr<FakeRemoteSession> session,
                             QUrl destination, std::shared_ptr<TransferLedger> ledger)
{
    QCoro::Task<Outcome> fetching = RemoteOperations::downloadFile(remote, session, destination, ledger, {}, false);
    const Outcome outcome = co_await std::move(fetching);
    QCoro::Task<> discarding = RemoteOperations::discardPartials(ledger, remote);
    co_await std::move(discarding);
    *result = outcome;
}

} // namespace

TEST_F(RemoteDownloadTest, AFinishedFileIsNotAskedForAgain)
{
    server->addFile(QStringLiteral("/a.txt"), "server");
    ledger->markFinished(TransferLedger::downloadKey(at(QStringLiteral("/a.txt"))));
    EXPECT_EQ(codeOf(finish(RemoteOperations::downloadFile(at(QStringLiteral("/a.txt")), session, QUrl::fromLocalFile(local("a.txt")), ledger,
                                                           {}, false))),
              "ok");
    EXPECT_TRUE(server->calls.isEmpty()) << server->calls.join(u',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(local("a.txt")));
}

TEST_F(RemoteDownloadTest, APartialFileResumesOnlyWhileTheServerFileIsTheSame)
{
    struct Case {
        const char *name;
        int serverSize;
        QDateTime serverDate;
        bool resumes;   // the session can resume
        qint64 offset;  // where the download is expected to start
    };
    const Case cases[] = {
        {"same file, larger than the partial", 1000, kServerDate, true, 300},
        {"the file shrank below the partial", 200, kServerDate, true, 0},
        {"the file has a new date", 1000, kServerDate.addSecs(60), true, 0},
        {"a session that cannot resume", 1000, kServerDate, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ledger = std::make_shared<TransferLedger>();
        const QByteArray content = bytes(c.serverSize, 'a');
        server->addFile(QStringLiteral("/f.bin"), content);
        server->nodes[QStringLiteral("/f.bin")].modified = c.serverDate;
        server->resumes = c.resumes;
        leavePartial(QStringLiteral("/f.bin"), QByteArray(300, 'x'), 1000, kServerDate);
        moved = 0;
        server->downloads.clear();

        ASSERT_EQ(codeOf(download(QStringLiteral("/f.bin"))), "ok");
        EXPECT_EQ(server->downloads, (QList<FakeServer::Download>{{QStringLiteral("/f.bin"), c.offset, true}})) << "paced to the speed limit";
        const QByteArray expected = c.offset > 0 ? QByteArray(int(c.offset), 'x') + content.mid(int(c.offset)) : content;
        EXPECT_EQ(readAll(local("f.bin")), expected);
        EXPECT_EQ(moved.load(), c.serverSize - c.offset) << "bytes reported as moved";
        EXPECT_TRUE(ledger->isFinished(TransferLedger::downloadKey(at(QStringLiteral("/f.bin")))));
        EXPECT_TRUE(ledger->partialsForTesting().isEmpty());
        QFile::remove(local("f.bin"));
    }
}

TEST_F(RemoteDownloadTest, OnlyAFinalRefusalOfAResumeIsRepeatedFromTheStart)
{
    struct Case {
        const char *name;
        bool partial;
        RemoteError refusal;
        bool succeeds;
        int downloads;
    };
    const Case cases[] = {
        {"a resume refused with 550", true, RemoteError::ftp(550, QStringLiteral("REST not allowed")), true, 2},
        {"a resume refused with 530", true, RemoteError::ftp(530, QStringLiteral("Not logged in")), false, 1},
        {"a resume refused with 421", true, RemoteError::ftp(421, QStringLiteral("Too many users")), false, 1},
        {"a fresh download refused with 550", false, RemoteError::ftp(550, QStringLiteral("No access")), false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        server->calls.clear();
        ledger = std::make_shared<TransferLedger>();
        const QByteArray content = bytes(1000, 'k');
        server->addFile(QStringLiteral("/f.bin"), content);
        if (c.partial)
            leavePartial(QStringLiteral("/f.bin"), content.left(300), 1000, kServerDate);
        server->failNext(QStringLiteral("download"), QStringLiteral("/f.bin"), c.refusal);

        const Outcome outcome = download(QStringLiteral("/f.bin"));
        EXPECT_EQ(outcome.has_value(), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(outcome.error(), c.refusal) << "the refusal is reported as it came";
        }
        EXPECT_EQ(downloadCalls(), c.downloads);
        if (c.downloads == 2) {
            EXPECT_EQ(server->downloads.last().offset, 0) << "the repeat starts over";
        }
        EXPECT_EQ(readAll(local("f.bin")), c.succeeds ? content : QByteArray("<missing>"));
        EXPECT_EQ(ledger->partialsForTesting().size(), c.succeeds ? 0 : 1) << "a failed download keeps its partial file";
        QFile::remove(local("f.bin"));
    }
}

TEST_F(RemoteDownloadTest, FoldersBecomeLocalFoldersAndAnExistingOneIsReused)
{
    server->addFolder(QStringLiteral("/docs"));
    server->addFolder(QStringLiteral("/docs/empty"));
    server->addFolder(QStringLiteral("/docs/deep"));
    server->addFile(QStringLiteral("/docs/deep/b.txt"), "bee");
    server->addFile(QStringLiteral("/docs/a.txt"), "ay");
    tree.file(QStringLiteral("into/docs/kept.txt"), "mine");

    ASSERT_EQ(codeOf(download(QStringLiteral("/docs"))), "ok");
    EXPECT_EQ(found(into.toLocalFile()), (QStringList{"docs", "docs/a.txt", "docs/deep", "docs/deep/b.txt", "docs/empty", "docs/kept.txt"}));
    EXPECT_EQ(readAll(local("docs/deep/b.txt")), "bee");
    EXPECT_EQ(readAll(local("docs/kept.txt")), "mine");

    ASSERT_EQ(codeOf(download(QStringLiteral("/docs/empty"), QStringLiteral("Renamed"))), "ok");
    EXPECT_TRUE(QFileInfo(local("Renamed")).isDir()) << "the plan's name is used at the top";

    server->addFolder(QStringLiteral("/plain"));
    tree.file(QStringLiteral("into/plain"), "a file");
    EXPECT_EQ(codeOf(download(QStringLiteral("/plain"))), "WF-FS-001") << "a file is never taken for the folder";
    EXPECT_EQ(readAll(local("plain")), "a file");
}

TEST_F(RemoteDownloadTest, TheServerDateIsKeptAndTheCopyTimeUsedWithoutOne)
{
    server->addFile(QStringLiteral("/dated.txt"), "d");
    server->addFile(QStringLiteral("/undated.txt"), "u");
    server->failNext(QStringLiteral("modificationDate"), QStringLiteral("/undated.txt"), RemoteError::network(54), 2);
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    ASSERT_EQ(codeOf(download(QStringLiteral("/dated.txt"))), "ok");
    ASSERT_EQ(codeOf(download(QStringLiteral("/undated.txt"))), "ok");
    auto mtime = [&](const char *name) {
        return run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%Y"), local(QLatin1String(name))}).out.trimmed().toLongLong();
    };
    EXPECT_EQ(mtime("dated.txt"), 1700000000);
    EXPECT_GE(mtime("undated.txt"), before - 2);
}

TEST_F(RemoteDownloadTest, TheLedgerKeepsWhatTheServerShowedOfEachFinishedCopy)
{
    server->addFile(QStringLiteral("/a.txt"), "12345");
    ASSERT_EQ(codeOf(download(QStringLiteral("/a.txt"))), "ok");
    const std::optional<TransferLedger::FinishedStamp> stamp = ledger->finishedStamp(TransferLedger::downloadKey(at(QStringLiteral("/a.txt"))));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, 5);
    EXPECT_EQ(stamp->date, kServerDate);
    EXPECT_FALSE(ledger->finishedStamp(TransferLedger::downloadKey(at(QStringLiteral("/b.txt")))).has_value());
}

TEST_F(RemoteDownloadTest, NamesFromTheServerNeverLeaveTheirFolder)
{
    struct Case {
        const char *name;
        const char *entry; // listed in /bad after "zz"
    };
    const Case cases[] = {{"a parent", ".."}, {"a path", "a/b"}, {"an empty name", ""}, {"itself", "."}};
    const QString parent = QFileInfo(into.toLocalFile()).path();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server = std::make_shared<FakeServer>();
        SetUp();
        ledger = std::make_shared<TransferLedger>();
        server->addFolder(QStringLiteral("/bad"));
        FileItem entry;
        entry.name = QString::fromUtf8(c.entry);
        entry.url = at(QStringLiteral("/bad/") + entry.name);
        server->addRawEntry(QStringLiteral("/bad"), entry);
        server->addFile(QStringLiteral("/bad/zz"), "after it");
        server->addFile(QStringLiteral("/x"), "escapee");
        QDir(local("bad")).removeRecursively();
        const QStringList before = found(parent);

        EXPECT_EQ(codeOf(download(QStringLiteral("/bad"))), "WF-FS-002");
        QStringList expected = before + QStringList{QStringLiteral("into/bad"), QStringLiteral("into/bad/zz")};
        expected.sort();
        EXPECT_EQ(found(parent), expected) << "what came before the bad name, and nothing outside";
    }
    // The item's own name, given or from its URL.
    EXPECT_EQ(codeOf(download(QStringLiteral("/x"), QStringLiteral(".."))), "WF-FS-002");
    EXPECT_EQ(codeOf(download(QStringLiteral("/x"), QStringLiteral("a/b"))), "WF-FS-002");
    EXPECT_EQ(codeOf(download(QStringLiteral("/x/.."))), "WF-FS-002");
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/x")));
}

TEST_F(RemoteDownloadTest, AFolderThatHoldsItselfStopsAtDepth64)
{
    server->addFolder(QStringLiteral("/loop"));
    server->selfContaining = QStringLiteral("/loop");
    EXPECT_EQ(codeOf(download(QStringLiteral("/loop"))), "WF-FS-003");
    QString deepest = local(QStringLiteral("loop"));
    int depth = 0;
    while (QFileInfo(deepest + QStringLiteral("/loop")).isDir()) {
        deepest += QStringLiteral("/loop");
        ++depth;
    }
    EXPECT_EQ(depth, RemoteOperations::kMaxFolderDepth - 1) << "64 folders made, the 65th refused";
}

TEST_F(RemoteDownloadTest, ATakenNameIsReplacedOnlyWhereThePersonSaidSo)
{
    server->addFile(QStringLiteral("/a.txt"), "new");
    tree.file(QStringLiteral("into/a.txt"), "old");
    EXPECT_EQ(codeOf(download(QStringLiteral("/a.txt"))), "WF-FS-001");
    EXPECT_EQ(readAll(local("a.txt")), "old");
    EXPECT_FALSE(ledger->isFinished(TransferLedger::downloadKey(at(QStringLiteral("/a.txt")))));
    EXPECT_TRUE(QDir(RemoteEditService::temporaryRoot()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "no partial folder left behind";

    // Inside a folder the person agreed to replace, the answer holds for every file.
    server->addFolder(QStringLiteral("/f"));
    server->addFile(QStringLiteral("/f/in.txt"), "new inside");
    tree.file(QStringLiteral("into/f/in.txt"), "old inside");
    EXPECT_EQ(codeOf(download(QStringLiteral("/f"))), "WF-FS-001");
    EXPECT_EQ(readAll(local("f/in.txt")), "old inside");
    EXPECT_EQ(codeOf(download(QStringLiteral("/f"), std::nullopt, true)), "ok");
    EXPECT_EQ(readAll(local("f/in.txt")), "new inside");
}

TEST_F(RemoteDownloadTest, TwoLanesOnOneFileCopyItOnce)
{
    const QByteArray content = bytes(5000, 'q');
    server->addFile(QStringLiteral("/same.bin"), content);
    const QUrl destination = QUrl::fromLocalFile(local("same.bin"));
    std::optional<Outcome> first, second;
    auto lane = [&](std::optional<Outcome> &outcome) -> QCoro::Task<> {
        QCoro::Task<Outcome> running = RemoteOperations::downloadFile(at(QStringLiteral("/same.bin")), server->signIn(), destination, ledger, {}, false);
        outcome = co_await std::move(running);
    };
    QCoro::Task<> one = lane(first);
    QCoro::Task<> two = lane(second);
    ASSERT_TRUE(waitUntil([&] { return first && second; }, 30000));
    EXPECT_EQ(codeOf(*first), "ok");
    EXPECT_EQ(codeOf(*second), "ok") << "the lane that waited finds the copy done";
    EXPECT_EQ(downloadCalls(), 1);
    EXPECT_EQ(readAll(local("same.bin")), content);
}

TEST_F(RemoteDownloadTest, OnlyAFolderOfThisComputerReceives)
{
    server->addFile(QStringLiteral("/a.txt"), "a");
    for (const QUrl &folder : {QUrl(), QUrl(QStringLiteral("relative/folder")), QUrl(server->url(QStringLiteral("/")))}) {
        SCOPED_TRACE(folder.toString().toStdString());
        const Outcome outcome = finish(RemoteOperations::downloadItem(at(QStringLiteral("/a.txt")), folder, session, ledger, {}, std::nullopt, false));
        EXPECT_EQ(codeOf(outcome), RemoteFailure::supportCode(RemoteError::invalidURL()).code);
    }
    EXPECT_TRUE(server->calls.isEmpty());
}

TEST_F(RemoteDownloadTest, ACancelledDownloadTouchesNothing)
{
    server->addFile(QStringLiteral("/a.txt"), "a");
    TransferOptions options;
    options.cancel.cancel();
    const Outcome outcome = finish(RemoteOperations::downloadItem(at(QStringLiteral("/a.txt")), into, session, ledger, options, std::nullopt, false));
    EXPECT_EQ(codeOf(outcome), RemoteFailure::supportCode(RemoteError::cancelled()).code);
    EXPECT_TRUE(server->calls.isEmpty());
}

TEST_F(RemoteDownloadTest, AFolderBringsAFewFilesAtOnceNeverTheWholeFolder)
{
    using namespace std::chrono_literals;
    constexpr int kInFlight = RemoteOperations::kFilesInFlight;
    const QStringList names = serveFiles(*server, QStringLiteral("/many"), kInFlight + 6);
    auto clock = std::make_shared<platform::ManualTimeSource>();
    server->clock = clock;
    server->delays.insert(QStringLiteral("download"), 1s);
    std::optional<Outcome> outcome;
    auto driving = [&](QCoro::Task<Outcome> task) -> QCoro::Task<> { outcome = co_await std::move(task); };
    TransferOptions options;
    QCoro::Task<> running = driving(RemoteOperations::downloadItem(at(QStringLiteral("/many")), into, session, ledger, options, std::nullopt, false));

    // While the server holds every download, a few files are on their way, never all of them.
    ASSERT_TRUE(waitUntil([&] { return callsOf(*server, QStringLiteral("download")) >= kInFlight; }, 20000));
    EXPECT_EQ(callsOf(*server, QStringLiteral("download")), kInFlight);
    EXPECT_FALSE(outcome);
    while (!outcome) {
        const int before = callsOf(*server, QStringLiteral("download"));
        clock->advanceBy(1s);
        ASSERT_TRUE(waitUntil([&] { return outcome || callsOf(*server, QStringLiteral("download")) > before; }, 20000));
    }
    ASSERT_EQ(codeOf(*outcome), "ok");
    for (int i = 0; i < names.size(); ++i) {
        const QString copy = local(QStringLiteral("many/") + names.at(i));
        EXPECT_EQ(readAll(copy), QByteArray(10 + i, char('a' + i))) << names.at(i).toStdString();
        EXPECT_EQ(mtimeOf(copy), 1600000000 + i) << names.at(i).toStdString();
    }
    EXPECT_EQ(callsOf(*server, QStringLiteral("download")), names.size()) << "every file asked for once";
}

TEST_F(RemoteDownloadTest, AFailedFileInAFolderStartsNoMoreAndWhatCameBeforeStays)
{
    constexpr int kInFlight = RemoteOperations::kFilesInFlight;
    const QStringList names = serveFiles(*server, QStringLiteral("/many"), kInFlight + 8);
    server->failNext(QStringLiteral("download"), QStringLiteral("/many/f02"), RemoteError::sftpStatus(3, QStringLiteral("Permission denied")));

    const Outcome outcome = download(QStringLiteral("/many"));
    EXPECT_EQ(codeOf(outcome), RemoteFailure::supportCode(RemoteError::sftpStatus(3, QStringLiteral("Permission denied"))).code);
    EXPECT_EQ(readAll(local(QStringLiteral("many/f00"))), QByteArray(10, 'a'));
    EXPECT_EQ(readAll(local(QStringLiteral("many/f01"))), QByteArray(11, 'b'));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("many/f02"))));
    // Only the few already on their way when it failed were asked for after it.
    EXPECT_LE(callsOf(*server, QStringLiteral("download")), 3 + kInFlight);
    EXPECT_FALSE(server->calls.contains(QStringLiteral("download /many/") + names.last()));
    for (const QString &copy : found(into.toLocalFile()))
        EXPECT_FALSE(copy.contains(QLatin1String(".wrenfold"))) << copy.toStdString();
}

TEST_F(RemoteDownloadTest, EachFileIsAskedForItsDateOnceAndNotAtAllWhereTheListingIsExact)
{
    struct Case {
        bool exact;
        int sizeCalls;
        int dateCalls;
    };
    for (const Case &c : {Case{true, 0, 0}, Case{false, 0, 3}}) {
        SCOPED_TRACE(c.exact ? "exact listing dates" : "listing dates not exact");
        QDir(into.toLocalFile()).removeRecursively();
        QDir().mkpath(into.toLocalFile());
        server->calls.clear();
        ledger = std::make_shared<TransferLedger>();
        server->exactListingDates = c.exact;
        serveFiles(*server, QStringLiteral("/three"), 3);

        ASSERT_EQ(codeOf(download(QStringLiteral("/three"))), "ok");
        EXPECT_EQ(callsOf(*server, QStringLiteral("size")), c.sizeCalls);
        EXPECT_EQ(callsOf(*server, QStringLiteral("modificationDate")), c.dateCalls);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mtimeOf(local(QStringLiteral("three/f0%1").arg(i))), 1600000000 + i);
    }
}

TEST_F(RemoteDownloadTest, AFileThatChangedSinceItWasListedTakesTheDateItHasNow)
{
    // The listing still shows the file as it was: one byte, an older date.
    server->exactListingDates = true;
    server->addFolder(QStringLiteral("/docs"));
    server->addFolder(QStringLiteral("/store"));
    server->addFile(QStringLiteral("/store/grew.txt"), "grown");
    FileItem listed;
    listed.name = QStringLiteral("grew.txt");
    listed.url = at(QStringLiteral("/store/grew.txt"));
    listed.size = 1;
    listed.modifiedDate = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    server->addRawEntry(QStringLiteral("/docs"), listed);

    ASSERT_EQ(codeOf(download(QStringLiteral("/docs"))), "ok");
    EXPECT_EQ(readAll(local(QStringLiteral("docs/grew.txt"))), "grown");
    EXPECT_EQ(mtimeOf(local(QStringLiteral("docs/grew.txt"))), kServerDate.toSecsSinceEpoch());
}

} // namespace wf::test

namespace wf::test {

// The connection drops a third of the way: the item has failed for good, and nothing of it
// stays in the cache, however late the futures it waited on are let go of.
TEST_F(RemoteDownloadTest, AFailedItemsPartialFileLeavesTheCacheAtOnce)
{
    Hold hold;
    ledger = std::make_shared<TransferLedger>([&hold](const QString &path) {
        hold.arrive(); // the lease is still being made when the download waits for it
        return RemoteEditService::temporaryURL(path);
    });
    server->addFile(QStringLiteral("/big.bin"), bytes(300000, 'b'));
    server->cutAfter = 100000;
    auto result = std::make_shared<std::optional<Outcome>>();
    failAndDiscard(result, at(QStringLiteral("/big.bin")), session, QUrl::fromLocalFile(local("big.bin")), ledger);
    ASSERT_TRUE(waitUntil([&] { return hold.arrived(); }, 20000));
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 20000));
    ASSERT_FALSE(result->value().has_value());
    EXPECT_EQ(result->value().error(), RemoteError::network(54));
    EXPECT_TRUE(ledger->partialsForTesting().isEmpty());
    const QStringList left = found(RemoteEditService::temporaryRoot()).filter(QStringLiteral("big.bin"));
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(local("big.bin")));
}

} // namespace wf::test

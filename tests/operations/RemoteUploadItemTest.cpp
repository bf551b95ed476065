// Uploading items of this computer into a folder of the in-memory server: resuming a paste's own
// temporary file, refusals that are final, folders merged into, links read through, and a
// cancel that never costs the file already at the name.

#include "operations/RemoteOperations.h"

#include "operations/TransferLedger.h"
#include "platform/TimeSource.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/RemoteUpload.h"

#include "RemoteTransferSupport.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Outcome = std::expected<void, RemoteError>;

const QString kToken = QStringLiteral("0badc0de");

// With -h, touch dates a link itself and not the file it points to, which the link test needs to
// give the two different dates. The "@" makes touch read the number as seconds since the epoch.
void setMtime(const QString &path, qint64 seconds)
{
    run(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"), QStringLiteral("@%1").arg(seconds), path});
}

class RemoteUploadItemTest : public ::testing::Test
{
protected:
    // The session that the tests pass to uploadItem is also adopted by the shared registry under
    // the connection's key. Work that goes through the registry, such as removing a leftover after
    // a cancel, then reaches the same in-memory server.
    void SetUp() override
    {
        server->addFolder(QStringLiteral("/up"));
        session = server->signIn();
        const RemoteConnection connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server->factory());
        RemoteSessionRegistry::shared().adopt(session, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    }
    // The registry is shared by the whole process, so both the factory and the adopted session
    // must go, or the next test would meet this test's server.
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }

    QUrl into() const { return QUrl(server->url(QStringLiteral("/up"))); }
    QUrl local(const QString &relative) const { return QUrl::fromLocalFile(tree(relative)); }
    // Hands back the task without waiting, so that a test can cancel or move the clock while the
    // upload is under way. The ledger is the fixture's current one: two uploads in a test share
    // their records unless the test puts a new ledger in place.
    QCoro::Task<Outcome> start(const QString &relative, TransferOptions options = {}, bool mayReplace = false,
                               std::optional<QString> name = std::nullopt)
    {
        return RemoteOperations::uploadItem(local(relative), into(), session, std::move(name), ledger, std::move(options), kToken, mayReplace);
    }
    Outcome upload(const QString &relative, TransferOptions options = {}, bool mayReplace = false, std::optional<QString> name = std::nullopt)
    {
        return finish(start(relative, std::move(options), mayReplace, std::move(name)));
    }
    // The marker "<missing>" keeps a name that is not there apart from an empty file, so a single
    // comparison checks both presence and content.
    QByteArray onServer(const QString &path) const
    {
        return server->nodes.contains(path) ? server->nodes.value(path).bytes : QByteArray("<missing>");
    }
    // Looks for the name's fixed middle part on the whole server and leaves out the token, so
    // temporary files of other pastes are found too.
    QStringList temporaryFiles() const
    {
        QStringList found;
        for (auto it = server->nodes.cbegin(); it != server->nodes.cend(); ++it)
            if (it.key().contains(QLatin1String(".wrenfold-upload-")))
                found << it.key();
        return found;
    }

    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    std::shared_ptr<FakeRemoteSession> session;
    std::shared_ptr<TransferLedger> ledger = std::make_shared<TransferLedger>();
    TempTree tree;
};

} // namespace

TEST_F(RemoteUploadItemTest, ARetryContinuesThePastesOwnTemporaryFileOnlyWhereThatHelps)
{
    struct Case {
        const char *name;
        bool begunBefore;          // an earlier attempt of this paste started the upload
        bool resumes;              // the session can continue a file
        std::optional<int> leftover; // bytes of the paste's temporary file on the server
        qint64 offset;             // where the upload is expected to start
    };
    // Against a local file of 1000 bytes, only a leftover that is shorter and not empty is
    // continued: 300 bytes start the upload at 300, while 1000 and 1200 start it at 0. The last
    // two rows have the same 300 bytes, but lack either a session that can continue or an earlier
    // attempt in the ledger.
    const Case cases[] = {
        {"half done", true, true, 300, 300},
        {"as long as the local file", true, true, 1000, 0},
        {"longer than the local file", true, true, 1200, 0},
        {"an empty leftover", true, true, 0, 0},
        {"nothing left over", true, true, std::nullopt, 0},
        {"a session that cannot continue", true, false, 300, 0},
        {"the first attempt", false, true, 300, 0},
    };
    const QString temporary = QStringLiteral("/up/.f.bin.wrenfold-upload-") + kToken;
    const QByteArray content = bytes(1000, 'a');
    tree.file(QStringLiteral("f.bin"), content);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own ledger, since a file recorded as finished is not sent again. The
        // placed file is removed for a similar reason: these uploads may not replace, so a taken
        // name would be refused.
        ledger = std::make_shared<TransferLedger>();
        server->nodes.remove(QStringLiteral("/up/f.bin"));
        server->nodes.remove(temporary);
        if (c.leftover)
            server->addFile(temporary, QByteArray(*c.leftover, 'x'));
        server->resumes = c.resumes;
        server->uploads.clear();
        server->calls.clear();
        // Records are kept by destination path, here "upload:/up/f.bin". This mark alone tells a
        // retry from a first attempt that happens to find a file at the temporary name.
        if (c.begunBefore)
            ledger->beginUpload(QStringLiteral("upload:/up/f.bin"));

        ASSERT_EQ(codeOf(upload(QStringLiteral("f.bin"))), "ok");
        // Comparing the whole list also proves that there was just one upload and that it wrote to
        // the temporary name, never straight to f.bin.
        EXPECT_EQ(server->uploads, (QList<FakeServer::Download>{{temporary, c.offset, true}})) << "paced to the speed limit";
        // A continued upload keeps what the earlier attempt wrote (here x's, to show it).
        EXPECT_EQ(onServer(QStringLiteral("/up/f.bin")), c.offset > 0 ? QByteArray(int(c.offset), 'x') + content.mid(int(c.offset)) : content);
        EXPECT_TRUE(temporaryFiles().isEmpty());
        EXPECT_TRUE(ledger->isFinished(QStringLiteral("upload:/up/f.bin")));
        if (!c.begunBefore) {
            EXPECT_TRUE(server->calls.filter(QStringLiteral("size")).isEmpty()) << "a first attempt asks for no size";
        }
    }
}

TEST_F(RemoteUploadItemTest, OnlyAFinalRefusalOfAResumeStartsOverOnce)
{
    struct Case {
        const char *name;
        bool begunBefore;
        RemoteError refusal;
        QList<qint64> offsets;
        bool succeeds;
    };
    // The offsets list each attempt in order. A 554 to a resume gives 300 and then 0, the second
    // attempt sending everything. A 530 stops after 300, because starting over would not help a
    // session that is not logged in. A 554 to an upload that already began at 0 has nothing to
    // fall back to.
    const Case cases[] = {
        {"a resume refused with 554", true, RemoteError::ftp(554, QStringLiteral("REST not allowed")), {300, 0}, true},
        {"a resume refused with 530", true, RemoteError::ftp(530, QStringLiteral("Not logged in")), {300}, false},
        {"a fresh upload refused with 554", false, RemoteError::ftp(554, QStringLiteral("No")), {0}, false},
    };
    const QString temporary = QStringLiteral("/up/.f.bin.wrenfold-upload-") + kToken;
    const QByteArray content = bytes(1000, 'k');
    tree.file(QStringLiteral("f.bin"), content);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ledger = std::make_shared<TransferLedger>();
        server->nodes.remove(QStringLiteral("/up/f.bin"));
        // The leftover is the true start of the content, so the final comparison holds for a file
        // sent whole and would hold for a continued one. It is the offsets that tell the two
        // apart.
        server->addFile(temporary, content.left(300));
        server->uploads.clear();
        if (c.begunBefore)
            ledger->beginUpload(QStringLiteral("upload:/up/f.bin"));
        // The refusal is used up by one upload to this path, which is why the second attempt of
        // the first case gets through.
        server->failNext(QStringLiteral("upload"), temporary, c.refusal);

        const Outcome outcome = upload(QStringLiteral("f.bin"));
        EXPECT_EQ(outcome.has_value(), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(outcome.error(), c.refusal) << "reported as it came";
        }
        // The server notes an upload even when it refuses it, so the refused offset is part of the
        // list.
        QList<qint64> offsets;
        for (const FakeServer::Download &sent : std::as_const(server->uploads))
            offsets << sent.offset;
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(onServer(QStringLiteral("/up/f.bin")), c.succeeds ? content : QByteArray("<missing>"));
        EXPECT_EQ(ledger->isFinished(QStringLiteral("upload:/up/f.bin")), c.succeeds);
    }
}

TEST_F(RemoteUploadItemTest, AFolderIsMergedIntoWithItsHiddenEntriesAndLinksReadThrough)
{
    tree.file(QStringLiteral("docs/a.txt"), "ay");
    tree.file(QStringLiteral("docs/.hidden"), "secret");
    tree.file(QStringLiteral("docs/sub/b.txt"), "bee");
    tree.dir(QStringLiteral("docs/empty"));
    // The target is relative to the folder of the link, so it names docs/a.txt.
    tree.symlink(QStringLiteral("docs/link"), QStringLiteral("a.txt"));
    setMtime(tree(QStringLiteral("docs/a.txt")), 1500000000);
    // This date must come last and be set on the link itself: if 1400000000 turned up on the
    // server, the upload would have read the link's date and not its target's.
    setMtime(tree(QStringLiteral("docs/link")), 1400000000); // the link's own date is not the file's
    server->addFolder(QStringLiteral("/up/docs"));
    server->addFile(QStringLiteral("/up/docs/kept.txt"), "theirs");

    ASSERT_EQ(codeOf(upload(QStringLiteral("docs"))), "ok");
    QStringList paths;
    // Cuts off the nine characters of "/up/docs/" and marks folders with a slash, so
    // "/up/docs/sub" becomes "sub/" and "/up/docs/sub/b.txt" becomes "sub/b.txt".
    for (auto it = server->nodes.cbegin(); it != server->nodes.cend(); ++it)
        if (it.key().startsWith(QLatin1String("/up/docs/")))
            paths << it.key().mid(9) + (it->folder ? QStringLiteral("/") : QString());
    // The list is exact and in key order: it shows that the empty folder was made, that kept.txt
    // survived the merge and that no temporary file stayed behind.
    EXPECT_EQ(paths, (QStringList{".hidden", "a.txt", "empty/", "kept.txt", "link", "sub/", "sub/b.txt"}));
    EXPECT_EQ(onServer(QStringLiteral("/up/docs/.hidden")), "secret");
    EXPECT_EQ(onServer(QStringLiteral("/up/docs/link")), "ay") << "a link to a file sends the file's bytes";
    EXPECT_FALSE(server->nodes.value(QStringLiteral("/up/docs/link")).symlink);
    EXPECT_EQ(onServer(QStringLiteral("/up/docs/kept.txt")), "theirs");
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/docs/a.txt")).modified.toSecsSinceEpoch(), 1500000000);
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/docs/link")).modified.toSecsSinceEpoch(), 1500000000);
    EXPECT_TRUE(temporaryFiles().isEmpty());

    // A given name is the top item's alone.
    ASSERT_EQ(codeOf(upload(QStringLiteral("docs"), {}, false, QStringLiteral("Renamed"))), "ok");
    EXPECT_EQ(onServer(QStringLiteral("/up/Renamed/sub/b.txt")), "bee");
}

TEST_F(RemoteUploadItemTest, ALinkToAFolderIsNeverWalked)
{
    tree.file(QStringLiteral("real/inside.txt"), "in");
    tree.symlink(QStringLiteral("alias"), tree(QStringLiteral("real")));

    EXPECT_EQ(codeOf(upload(QStringLiteral("alias"))), "WF-ERR-21");
    // A second try with the same ledger is refused the same way, so the first refusal left no
    // record that would let the link pass as done.
    EXPECT_EQ(RemoteFailure::oneLine(upload(QStringLiteral("alias")).error()), QStringLiteral("Is a directory. (WF-ERR-21)"));
    // Neither a file nor a folder may stand at the link's name, and the empty upload list below
    // shows that the refusal came before any bytes were sent.
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/up/alias")));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/up/alias/inside.txt")));
    EXPECT_TRUE(server->uploads.isEmpty());
}

TEST_F(RemoteUploadItemTest, ATakenNameIsReplacedOnlyWhereThePersonSaidSo)
{
    tree.file(QStringLiteral("report.txt"), "mine");
    for (const bool mayReplace : {false, true}) {
        SCOPED_TRACE(mayReplace ? "replace" : "keep");
        // Both rounds start from the same state: an empty ledger and, a few lines on, "theirs" at
        // the name. Only mayReplace differs between them.
        ledger = std::make_shared<TransferLedger>();
        // It appeared after the paste looked at the folder.
        server->addFile(QStringLiteral("/up/report.txt"), "theirs");
        EXPECT_EQ(codeOf(upload(QStringLiteral("report.txt"), {}, mayReplace)), mayReplace ? "ok" : "WF-FS-001");
        EXPECT_EQ(onServer(QStringLiteral("/up/report.txt")), mayReplace ? "mine" : "theirs");
        EXPECT_TRUE(temporaryFiles().isEmpty());
    }
}

TEST_F(RemoteUploadItemTest, ACancelRemovesOnlyThisPastesTemporaryFile)
{
    const QString temporary = QStringLiteral("/up/.report.txt.wrenfold-upload-") + kToken;
    // Same file name, different token: this is what a second paste of report.txt would leave. It
    // has to outlive both cancels below.
    const QString anotherPastes = QStringLiteral("/up/.report.txt.wrenfold-upload-feedf00d");
    tree.file(QStringLiteral("report.txt"), bytes(300'000, 'n'));

    // The session ends the upload as cancelled at its next chunk.
    {
        server->addFile(QStringLiteral("/up/report.txt"), "theirs");
        server->addFile(anotherPastes, "another paste's");
        server->addFile(temporary, "an earlier attempt's");
        TransferOptions options;
        options.cancel = platform::CancelToken();
        // The callback holds a copy of the token, and cancelling the copy cancels the upload's
        // own. As it runs on progress, the cancel falls in the middle of the transfer and not
        // before it.
        options.progress = [cancel = options.cancel](qint64) { cancel.cancel(); };
        EXPECT_EQ(codeOf(upload(QStringLiteral("report.txt"), options, true)), "WF-ERR-89");
        // The removal may end after the outcome is reported, so the test waits for it and does not
        // look just once.
        EXPECT_TRUE(waitUntil([&] { return !server->nodes.contains(temporary); }, 20000));
        EXPECT_EQ(onServer(QStringLiteral("/up/report.txt")), "theirs");
        EXPECT_EQ(onServer(anotherPastes), "another paste's");
    }
    // The session fails otherwise while the person cancels: the leftover of an earlier attempt
    // goes all the same, through the server's registered session.
    {
        // With a clock moved by hand, the delayed upload stays open until the test advances it,
        // which leaves room to cancel while the request is out.
        auto clock = std::make_shared<platform::ManualTimeSource>();
        server->clock = clock;
        server->delays.insert(QStringLiteral("upload"), 1s);
        server->addFile(temporary, "an earlier attempt's");
        ledger->beginUpload(QStringLiteral("upload:/up/report.txt"));
        server->resumes = false;
        server->failNext(QStringLiteral("upload"), temporary, RemoteError::network(54));
        // The first part recorded an upload to the same path. Without this, the wait below would
        // be met at once by that old entry.
        server->calls.clear();
        TransferOptions options;
        std::optional<Outcome> outcome;
        // Stores the result so that the test can go on while the upload waits. The coroutine
        // reaches `outcome` through the lambda object, so both must live until the task has ended.
        auto driving = [&](QCoro::Task<Outcome> task) -> QCoro::Task<> { outcome = co_await std::move(task); };
        QCoro::Task<> running = driving(start(QStringLiteral("report.txt"), options, true));
        ASSERT_TRUE(waitUntil([&] { return server->calls.contains(QStringLiteral("upload ") + temporary); }, 20000));
        // The order matters: the cancel is in place first, and then the second passes that lets
        // the prepared failure arrive. The upload therefore fails with a network error while it is
        // already cancelled.
        options.cancel.cancel();
        clock->advanceBy(1s);
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));
        ASSERT_FALSE(outcome->has_value());
        // The error that ended the upload is reported as it is and is not turned into a cancel,
        // yet the clean-up below happens all the same.
        EXPECT_EQ(outcome->error(), RemoteError::network(54));
        EXPECT_TRUE(waitUntil([&] { return !server->nodes.contains(temporary); }, 20000));
        EXPECT_EQ(onServer(QStringLiteral("/up/report.txt")), "theirs");
        EXPECT_EQ(onServer(anotherPastes), "another paste's");
    }
}

TEST_F(RemoteUploadItemTest, AFinishedFileIsNotSentAgainEvenWhenItChanged)
{
    tree.file(QStringLiteral("a.txt"), "first");
    ASSERT_EQ(codeOf(upload(QStringLiteral("a.txt"))), "ok");
    tree.file(QStringLiteral("a.txt"), "changed since");
    // From here on every call counts. The second upload must ask the server nothing at all, not
    // even for a size, so the ledger alone decides.
    server->calls.clear();
    ASSERT_EQ(codeOf(upload(QStringLiteral("a.txt"))), "ok");
    EXPECT_TRUE(server->calls.isEmpty()) << server->calls.join(u',').toStdString();
    EXPECT_EQ(onServer(QStringLiteral("/up/a.txt")), "first");
}

namespace {

// "f00.txt" … in the tree's `folder`, each with bytes of its own and a date of its own.
QStringList writeFiles(TempTree &tree, const QString &folder, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Two digits keep the names in number order when sorted, so index and walk order agree.
        // For i = 3 this gives f03.txt with 103 bytes from 'd', dated 1500000003.
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        tree.file(folder + u'/' + name, bytes(100 + i, char('a' + i)));
        setMtime(tree(folder + u'/' + name), 1500000000 + i);
        names << name;
    }
    return names;
}

int callsOf(const FakeServer &server, const QString &call)
{
    // Calls are logged as a verb, a space and a path. The anchor and the space count whole verbs
    // only, so a path that contains the word "upload" does not match.
    return int(server.calls.filter(QRegularExpression(QStringLiteral("^") + call + QStringLiteral(" "))).size());
}

} // namespace

TEST_F(RemoteUploadItemTest, AFolderSendsAFewFilesAtOnceNeverTheWholeFolder)
{
    constexpr int kInFlight = RemoteOperations::kFilesInFlight;
    // Six files more than may be in hand, so a walk without a limit would show up as too many
    // uploads.
    const QStringList names = writeFiles(tree, QStringLiteral("many"), kInFlight + 6);
    auto clock = std::make_shared<platform::ManualTimeSource>();
    server->clock = clock;
    // Holding the rename, the step after the bytes are sent, shows that a file keeps its place
    // until it has its final name.
    server->delays.insert(QStringLiteral("rename"), 1s);
    std::optional<Outcome> outcome;
    auto driving = [&](QCoro::Task<Outcome> task) -> QCoro::Task<> { outcome = co_await std::move(task); };
    QCoro::Task<> running = driving(start(QStringLiteral("many")));

    // While the server holds every rename, a few files are in hand, never the whole folder.
    ASSERT_TRUE(waitUntil([&] { return callsOf(*server, QStringLiteral("rename")) >= kInFlight; }, 20000));
    EXPECT_EQ(callsOf(*server, QStringLiteral("upload")), kInFlight);
    EXPECT_FALSE(outcome);
    // Every second on the server's clock lets the renames asked so far answer.
    while (!outcome) {
        const int renamesBefore = callsOf(*server, QStringLiteral("rename"));
        clock->advanceBy(1s);
        ASSERT_TRUE(waitUntil([&] { return outcome || callsOf(*server, QStringLiteral("rename")) > renamesBefore; }, 20000));
    }
    ASSERT_EQ(codeOf(*outcome), "ok");
    for (int i = 0; i < names.size(); ++i) {
        const QString path = QStringLiteral("/up/many/") + names.at(i);
        EXPECT_EQ(onServer(path), bytes(100 + i, char('a' + i))) << path.toStdString();
        EXPECT_EQ(server->nodes.value(path).modified.toSecsSinceEpoch(), 1500000000 + i) << path.toStdString();
    }
    EXPECT_EQ(callsOf(*server, QStringLiteral("upload")), names.size()) << "every file sent once";
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(RemoteUploadItemTest, AFailedRenameInAFolderStopsTheWalkOnceTheFilesInHandHaveEnded)
{
    // The second file fails and there are eight more than fit in hand, so the last one can only be
    // reached if the walk goes on after the failure.
    const QStringList names = writeFiles(tree, QStringLiteral("many"), RemoteOperations::kFilesInFlight + 8);
    const QString failing = QStringLiteral("/up/many/.f01.txt.wrenfold-upload-") + kToken;
    // Only the rename is refused: the bytes of f01.txt have arrived by then, so there is a
    // temporary file to clear away.
    server->failNext(QStringLiteral("rename"), failing, RemoteError::sftpStatus(4, QStringLiteral("Failure")));

    const Outcome outcome = upload(QStringLiteral("many"));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), RemoteError::sftpStatus(4, QStringLiteral("Failure")));
    EXPECT_EQ(onServer(QStringLiteral("/up/many/f00.txt")), bytes(100, 'a'));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/up/many/f01.txt")));
    EXPECT_FALSE(server->calls.contains(QStringLiteral("upload /up/many/.") + names.last() + QStringLiteral(".wrenfold-upload-") + kToken))
        << "the walk stopped";
    // What was sent besides is whole at its name; the failed file's bytes do not wait beside
    // it: a next attempt sends a whole file anew anyway.
    for (int i = 2; i < names.size(); ++i) {
        const QString path = QStringLiteral("/up/many/") + names.at(i);
        if (server->nodes.contains(path)) {
            EXPECT_EQ(onServer(path), bytes(100 + i, char('a' + i))) << path.toStdString();
        }
    }
    EXPECT_TRUE(waitUntil([&] { return temporaryFiles().isEmpty(); }, 20000)) << temporaryFiles().join(u' ').toStdString();

    // The retry sends what is missing, and nothing twice.
    server->calls.clear();
    // The ledger is kept and the prepared failure is spent. f00.txt is on record as finished and
    // is skipped, while f01.txt now gets its name.
    ASSERT_EQ(codeOf(upload(QStringLiteral("many"))), "ok");
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(onServer(QStringLiteral("/up/many/") + names.at(i)), bytes(100 + i, char('a' + i)));
    EXPECT_FALSE(server->calls.contains(QStringLiteral("upload /up/many/.f00.txt.wrenfold-upload-") + kToken));
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(RemoteUploadItemTest, ACancelAmongTheFilesInHandPlacesWhatWasSentAndStartsNoMore)
{
    constexpr int kInFlight = RemoteOperations::kFilesInFlight;
    const QStringList names = writeFiles(tree, QStringLiteral("many"), kInFlight + 6);
    auto clock = std::make_shared<platform::ManualTimeSource>();
    server->clock = clock;
    server->delays.insert(QStringLiteral("rename"), 1s);
    TransferOptions options;
    std::optional<Outcome> outcome;
    auto driving = [&](QCoro::Task<Outcome> task) -> QCoro::Task<> { outcome = co_await std::move(task); };
    QCoro::Task<> running = driving(start(QStringLiteral("many"), options));
    ASSERT_TRUE(waitUntil([&] { return callsOf(*server, QStringLiteral("rename")) >= kInFlight; }, 20000));
    // Taken while all renames are held, this is the number of files whose bytes have gone, and it
    // must not grow after the cancel.
    const int sent = callsOf(*server, QStringLiteral("upload"));

    // Cancelled while the renames are still unanswered. These are let through when the clock
    // moves, as a file already sent whole is placed and not thrown away.
    options.cancel.cancel();
    clock->advanceBy(1s);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(codeOf(*outcome), "WF-ERR-89");
    EXPECT_EQ(callsOf(*server, QStringLiteral("upload")), sent) << "no file started after the cancel";
    // The files whose bytes had all gone are whole at their names, with their dates.
    for (int i = 0; i < sent; ++i) {
        const QString path = QStringLiteral("/up/many/") + names.at(i);
        EXPECT_EQ(onServer(path), bytes(100 + i, char('a' + i))) << path.toStdString();
        EXPECT_EQ(server->nodes.value(path).modified.toSecsSinceEpoch(), 1500000000 + i) << path.toStdString();
    }
    // The first file that was not in hand. The index exists because the folder has six files more
    // than may be in flight.
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/up/many/") + names.at(sent)));
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(RemoteUploadItemTest, AFolderMadeByTheUploadIsNotSearchedForFilesToReplace)
{
    tree.file(QStringLiteral("docs/a.txt"), "ay");
    tree.file(QStringLiteral("docs/b.txt"), "bee");
    tree.file(QStringLiteral("docs/sub/c.txt"), "sea");
    struct Case {
        const char *name;
        bool folderThere;
        int lookups; ///< size questions for the files to replace: none in a folder made now
    };
    // With the folder there, a.txt and b.txt are each asked for, though only a.txt exists, which
    // makes 2. The folder sub is made by the upload in both cases, so c.txt never adds a question.
    for (const Case &c : {Case{"a new folder", false, 0}, Case{"a folder already there", true, 2}}) {
        SCOPED_TRACE(c.name);
        // keys() returns a list of its own, so nodes can be removed during the loop. The slash in
        // "/up/" spares the folder /up itself.
        for (const QString &path : server->nodes.keys()) {
            if (path.startsWith(QLatin1String("/up/")))
                server->nodes.remove(path);
        }
        server->calls.clear();
        ledger = std::make_shared<TransferLedger>();
        if (c.folderThere) {
            server->addFolder(QStringLiteral("/up/docs"));
            server->addFile(QStringLiteral("/up/docs/a.txt"), "theirs");
        }
        // Replacing is allowed in both cases, so the missing lookups come from the folder being
        // new and not from the option.
        ASSERT_EQ(codeOf(upload(QStringLiteral("docs"), {}, true)), "ok");
        EXPECT_EQ(callsOf(*server, QStringLiteral("size")), c.lookups);
        EXPECT_EQ(onServer(QStringLiteral("/up/docs/a.txt")), "ay") << "replaced where it was there";
        EXPECT_EQ(onServer(QStringLiteral("/up/docs/sub/c.txt")), "sea");
        EXPECT_TRUE(temporaryFiles().isEmpty());
    }
}

} // namespace wf::test

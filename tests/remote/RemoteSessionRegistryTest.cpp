/*
 * Drives the shared session registry through adopting, listing, reconnecting, disconnecting and
 * closing, and checks recursive deletion and the requirements a session has to meet. The registry
 * tests install a scripted server's factory for reconnects, so its recorded passwords and calls,
 * together with the activity log, show how often a sign-in happened. One contract check runs
 * against that scripted server, an sshfs mount and a loopback sshd. The registry, the server store
 * and the log are process-wide, so the fixtures clear what they used after a test. Answers arrive
 * as futures or coroutine tasks, which two helpers wait for on the event loop.
 */
#include "remote/RemoteSessionRegistry.h"

#include "browser/BrowserState.h"
#include "model/locations/ServerStore.h"
#include "remote/RemoteFailure.h"
#include "operations/RemoteOperations.h"
#include "remote/SFTPProvider.h"
#include "remote/ServerActivityLog.h"
#include "remote/TrustStore.h"

#include "support/ChildTest.h"
#include "support/FakeRemoteSession.h"
#include "support/LoopbackSshd.h"
#include "support/LoopbackTrust.h"
#include "support/MemorySecrets.h"
#include "support/SshfsSession.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeServer;
using test::waitUntil;
using Listing = RemoteSessionRegistry::Listing;

// A wait that gives up is recorded as a failure but does not return, so result() is still called
// and blocks until the future has an answer.
template <typename T>
T answer(QFuture<T> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    return future.result(); // every session's future carries an answer
}

// A coroutine's answer, waited for on the GUI thread's event loop.
template <typename T>
T finished(QCoro::Task<T> task)
{
    // Stays empty until the coroutine has its answer, which is the condition the wait below polls.
    std::optional<T> result;
    // The lambda captures nothing on purpose: the task and the reference to the result are
    // parameters, so they live in the coroutine frame. Captures would sit in the temporary lambda
    // object, which is gone after this statement while the coroutine may still be suspended.
    [](QCoro::Task<T> task, std::optional<T> &result) -> QCoro::Task<> { result = co_await std::move(task); }(std::move(task), result);
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    // When no answer came in time the caller gets a cancelled error instead. T therefore has to be
    // a std::expected with RemoteError as its error type.
    return result.value_or(T(std::unexpected(RemoteError::cancelled())));
}

// Keeps the order of the listing. A failed listing gives an empty list just as an empty folder
// does, so a test that must tell them apart checks the listing itself.
QStringList names(const Listing &listing)
{
    QStringList found;
    if (listing)
        for (const FileItem &item : *listing)
            found << item.name;
    return found;
}

// Starts each test with two folders of one file each, /a and /b, on a scripted server, and with a
// registry that reopens sessions through that server.
class RemoteSessionRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is shared by the whole process, and the tests compare exact line counts, so
        // lines from earlier tests must go first.
        ServerActivityLog::shared().clearForTesting();
        server->addFolder(QStringLiteral("/a"));
        server->addFile(QStringLiteral("/a/one.txt"), "1");
        server->addFolder(QStringLiteral("/b"));
        server->addFile(QStringLiteral("/b/two.txt"), "2");
        // Parsed from the server's own URL, so that its session key is the one the registry
        // arrives at for the URLs built by at().
        connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        // Reconnects by the registry now sign in to the scripted server and leave their password
        // in server->passwords. Sessions made with signIn() directly leave none, so that list
        // counts only the registry's own sign-ins.
        registry.setOpenSessionForTesting(server->factory());
    }
    void TearDown() override
    {
        // The registry outlives the fixture: a factory or session left in it would still be there
        // for the next test.
        registry.setOpenSessionForTesting({});
        registry.closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        ServerActivityLog::shared().clearForTesting();
        // Sessions are closed in a later call, so one turn of the event loop lets queued work run
        // while the fixture's members still exist.
        QCoreApplication::processEvents();
    }
    /// A session opened the way a connect opens one.
    std::shared_ptr<test::FakeRemoteSession> connected(const QString &password = QStringLiteral("typed"))
    {
        std::shared_ptr<test::FakeRemoteSession> session = server->signIn();
        // The Opened record is what a later reconnect signs in with. After connected()->drop(),
        // the next listing signs in with "typed" without asking the server store.
        registry.adopt(session, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, password});
        return session;
    }
    QUrl at(const QString &path) const { return QUrl(server->url(path)); }
    // Counts by prefix, so a test can give the fixed start of a line and leave out the error text
    // that follows it.
    int lines(const QString &start) const
    {
        const QList<ServerActivityLog::Line> shown = ServerActivityLog::shared().currentLines();
        return int(std::count_if(shown.cbegin(), shown.cend(),
                                 [&](const ServerActivityLog::Line &line) { return line.text.startsWith(start); }));
    }

    // The process-wide instance, not one per test, which is why TearDown has to empty it.
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    RemoteConnection connection;
    // Holds passwords for saved servers in memory. The disconnect test stores one here, and the
    // registry signs in with it.
    test::MemorySecrets secrets;
};

TEST_F(RemoteSessionRegistryTest, TwoListingsOnADroppedConnectionReopenTheServerOnce)
{
    connected()->drop();
    // Both calls are made before the event loop turns again, so both meet the same dropped
    // session. Each logs its own failure, giving two lines, but they share one reconnect and one
    // sign-in.
    QFuture<Listing> first = registry.list(at(QStringLiteral("/a")));
    QFuture<Listing> second = registry.list(at(QStringLiteral("/b")));
    EXPECT_EQ(names(answer(first)), QStringList{QStringLiteral("one.txt")});
    EXPECT_EQ(names(answer(second)), QStringList{QStringLiteral("two.txt")});
    EXPECT_EQ(lines(QStringLiteral("Listing failed: ")), 2);
    EXPECT_EQ(lines(QStringLiteral("Session dropped, reconnecting…")), 1);
    EXPECT_EQ(server->passwords, QStringList{QStringLiteral("typed")}) << "one sign-in, with what the connect used";
    EXPECT_EQ(registry.session(at(QStringLiteral("/"))), server->latest);
    // Only the last two calls are compared, since the earlier ones belong to the dropped session.
    // Their order also shows that the waiting listings are repeated in the order they were asked
    // for.
    EXPECT_EQ(server->calls.mid(server->calls.size() - 2), (QStringList{QStringLiteral("list /a"), QStringLiteral("list /b")}))
        << "both from the new session, after the old one was closed";
}

TEST_F(RemoteSessionRegistryTest, ASessionAnotherCallerReplacedIsUsedWithoutReconnecting)
{
    connected()->drop();
    // The order matters: the listing must start on the dropped session, and the replacement must
    // be adopted before its failure is handled. The key then holds a different session from the
    // one that failed, and the retry goes to that one.
    QFuture<Listing> listing = registry.list(at(QStringLiteral("/a")));
    connected(); // put in place while the first answer is on its way
    EXPECT_EQ(names(answer(listing)), QStringList{QStringLiteral("one.txt")});
    EXPECT_TRUE(server->passwords.isEmpty()) << "no sign-in of the registry's own";
    EXPECT_EQ(lines(QStringLiteral("Session dropped")), 0);
}

TEST_F(RemoteSessionRegistryTest, OnlyALostConnectionIsReconnected)
{
    // One error for a listing of /a, and whether the registry should answer it with a new session
    // and a second try.
    struct Case {
        const char *name;
        RemoteError error;
        bool reconnects;
    };
    // What decides is whether the connection is gone, not which protocol failed. FTP 550 concerns
    // one file and leaves the login intact, while 421 and 530 mean that the control connection or
    // the login no longer holds.
    const Case cases[] = {
        {"no such file", RemoteError::sftpStatus(2, QStringLiteral("No such file")), false},
        {"our own disk", RemoteError::localFile(ENOSPC, QStringLiteral("/tmp/x")), false},
        {"FTP 550", RemoteError::ftp(550, QStringLiteral("No such file")), false},
        {"FTP 421", RemoteError::ftp(421, QStringLiteral("Timeout")), true},
        {"FTP 530", RemoteError::ftp(530, QStringLiteral("Not logged in")), true},
        {"network", RemoteError::network(60), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The expectations below are absolute counts for one case, so the log and the passwords
        // start empty in each round.
        ServerActivityLog::shared().clearForTesting();
        server->passwords.clear();
        connected();
        // The failure is used up by the first listing. A retry therefore succeeds, and finding
        // one.txt proves that a second listing took place.
        server->failNext(QStringLiteral("list"), QStringLiteral("/a"), c.error);
        const Listing listing = answer(registry.list(at(QStringLiteral("/a"))));
        if (c.reconnects) {
            EXPECT_EQ(names(listing), QStringList{QStringLiteral("one.txt")});
            EXPECT_EQ(server->passwords.size(), 1);
            EXPECT_EQ(lines(QStringLiteral("Listing failed: ") + c.error.description()), 1);
        } else {
            // Must stop here if the listing succeeded, because error() may not be called on an
            // expected that holds a value.
            ASSERT_FALSE(listing);
            EXPECT_EQ(listing.error(), c.error);
            EXPECT_TRUE(server->passwords.isEmpty());
            // An error that leads to no reconnect is handed to the caller unchanged and writes
            // nothing to the log.
            EXPECT_TRUE(ServerActivityLog::shared().lines().isEmpty());
        }
    }
}

TEST_F(RemoteSessionRegistryTest, WhatCannotBeReopenedSaysSo)
{
    // Nothing was adopted and no server is saved, so the registry has neither a session nor
    // anything to sign in with. It answers at once with an error that sends the user to the
    // sidebar.
    const Listing stranger = answer(registry.list(at(QStringLiteral("/a"))));
    ASSERT_FALSE(stranger);
    EXPECT_EQ(RemoteFailure::oneLine(stranger.error()),
              QStringLiteral("The connection was lost. Reconnect from the sidebar to continue. (WF-NET-003)"));
    EXPECT_TRUE(server->passwords.isEmpty());

    // A device URL cannot be signed in to like a server, so it gets its own message rather than
    // the advice to reconnect from the sidebar.
    const Listing phone = answer(registry.list(QUrl(QStringLiteral("wrenfold-device://a1b2/DCIM"))));
    ASSERT_FALSE(phone);
    EXPECT_EQ(phone.error().description(), QStringLiteral("The device is not connected."));
    EXPECT_TRUE(server->passwords.isEmpty());
}

TEST_F(RemoteSessionRegistryTest, AdoptingClosesOnlyAReplacedSession)
{
    std::shared_ptr<test::FakeRemoteSession> first = server->signIn();
    registry.adopt(first, connection.sessionKey());
    // Adopting the session that is already in place must leave it open. Treating this as a
    // replacement would close the very session that stays registered.
    registry.adopt(first, connection.sessionKey());
    std::shared_ptr<test::FakeRemoteSession> second = server->signIn();
    registry.adopt(second, connection.sessionKey());
    // Checked before the event loop has turned, so a close made inside adopt() would show here.
    EXPECT_FALSE(first->isClosed()) << "closed in a later call, never inline";
    ASSERT_TRUE(waitUntil([&] { return first->isClosed(); }));
    // Three adoptions, one close: the first only filled the key, the second changed nothing, and
    // the third replaced the first session.
    EXPECT_EQ(server->calls.count(QStringLiteral("close")), 1);
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(registry.sessionForKey(connection.sessionKey()), second);
}

TEST_F(RemoteSessionRegistryTest, AfterADisconnectAListingReopensFromTheSavedServers)
{
    RemoteConnection saved = connection;
    // Only the saved copy carries this name, so seeing it in the log later shows that the
    // connection was taken from the store.
    saved.name = QStringLiteral("Studio");
    ServerStore::shared().setConnections({saved});
    // Differs from the password used for connecting, so the sign-in below reveals which of the two
    // was taken.
    secrets.setServerPassword(saved.id(), QStringLiteral("saved-pw"));
    std::shared_ptr<test::FakeRemoteSession> open = connected(QStringLiteral("typed"));
    // Disconnecting forgets the recorded password along with the session. If the record survived,
    // the listing below would sign in with "typed".
    registry.disconnect(connection.sessionKey());
    EXPECT_FALSE(registry.hasSession(connection.sessionKey()));
    ASSERT_TRUE(waitUntil([&] { return open->isClosed(); }));

    EXPECT_EQ(names(answer(registry.list(at(QStringLiteral("/a"))))), QStringList{QStringLiteral("one.txt")});
    EXPECT_EQ(server->passwords, QStringList{QStringLiteral("saved-pw")});
    const ServerActivityLog &log = ServerActivityLog::shared();
    EXPECT_EQ(log.currentKey(), connection.sessionKey());
    EXPECT_EQ(log.currentName(), QStringLiteral("Studio"));
    // There is no "Listing failed" line, because no session was left for a first try to fail on.
    // The size is asserted before front() is called, which needs a line to be there.
    ASSERT_EQ(log.currentLines().size(), 1);
    EXPECT_EQ(log.currentLines().front().text, QStringLiteral("Session dropped, reconnecting…"));
    EXPECT_FALSE(log.isBusy()) << "a note opens no phase";
}

TEST_F(RemoteSessionRegistryTest, ListingsKeepOnlyEntriesThatLieInTheFolder)
{
    connected();
    // Of these names only "ok" is a single plain path component. The others are empty, contain a
    // slash, or refer to the folder itself or its parent.
    for (const QString &name : {QStringLiteral(".."), QString(), QStringLiteral("a/b"), QStringLiteral("."), QStringLiteral("ok")}) {
        FileItem item;
        item.name = name;
        item.url = at(QStringLiteral("/a/") + name);
        server->addRawEntry(QStringLiteral("/a"), item);
    }
    // The name alone looks harmless here, but the URL points outside /a. The filter therefore has
    // to compare the URL with the listed folder as well as look at the name.
    FileItem elsewhere;
    elsewhere.name = QStringLiteral("passwd");
    elsewhere.url = at(QStringLiteral("/etc/passwd"));
    server->addRawEntry(QStringLiteral("/a"), elsewhere);
    EXPECT_EQ(names(answer(registry.list(at(QStringLiteral("/a"))))), (QStringList{QStringLiteral("one.txt"), QStringLiteral("ok")}));

    // And so does a pane that shows the folder.
    BrowserState pane(at(QStringLiteral("/a")));
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    QStringList shown;
    for (const FileItem &item : pane.items())
        shown << item.name;
    // A pane puts items in an order of its own, so the names are sorted before they are compared.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ok"), QStringLiteral("one.txt")}));
}

// ---- Operations on a session ---------------------------------------------------------------

RemoteSessionRegistry::Operation<int> counting(int &runs, std::function<std::expected<int, RemoteError>(int run)> answerFor)
{
    // Counts a run before doing anything else, so runs that fail are included. The counter is held
    // by reference and answerFor is read from the lambda after the suspension, so both the counter
    // and the operation must outlive the task.
    return [&runs, answerFor](std::shared_ptr<RemoteSession> session) -> QCoro::Task<std::expected<int, RemoteError>> {
        const int run = ++runs;
        // Listing first is what lets a dropped session or a prepared failure reach the operation.
        // answerFor is asked only when the listing succeeded.
        QFuture<std::expected<QList<FileItem>, RemoteError>> listing = session->list(QStringLiteral("/a"));
        // Waits for completion only. The value or error is read from the original future
        // afterwards.
        co_await QFuture<void>(listing);
        if (!listing.result())
            co_return std::unexpected(listing.result().error());
        co_return answerFor(run);
    };
}

TEST_F(RemoteSessionRegistryTest, AnOperationRunsAgainOnlyAfterALostConnection)
{
    int runs = 0;
    const auto fine = [](int run) -> std::expected<int, RemoteError> { return run; };

    // No session: reconnect first; when that fails the operation never runs.
    server->refuseSignIn = RemoteError::authenticationRejected();
    // With no session and no record there is nothing to sign in with, so the refusal set above is
    // not even reached and the answer is the expired session.
    std::expected<int, RemoteError> done = finished(registry.withSession<int>(at(QStringLiteral("/a")), counting(runs, fine)));
    EXPECT_EQ(done, std::unexpected(RemoteError::sessionExpired())) << "nothing recorded to reopen";
    connected();
    registry.closeSessionsForTesting();
    registry.adopt(server->signIn(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, QStringLiteral("pw")});
    // Now there is a record, so the first run fails on the dropped session, the registry tries to
    // sign in, and the refusal of that sign-in becomes the answer.
    server->latest->drop();
    done = finished(registry.withSession<int>(at(QStringLiteral("/a")), counting(runs, fine)));
    EXPECT_EQ(done, std::unexpected(RemoteError::authenticationRejected()));
    // The counter has not been reset since the start of the test, so 1 also proves that the call
    // without a session ran nothing.
    EXPECT_EQ(runs, 1) << "only the run on the dropped session";
    // Sign-ins must work again, because the dropped session further down is expected to be
    // reopened.
    server->refuseSignIn.reset();

    // A cancellation or a status reply is not repeated.
    for (const RemoteError &error : {RemoteError::cancelled(), RemoteError::sftpStatus(3, QStringLiteral("Permission denied"))}) {
        runs = 0;
        connected();
        server->failNext(QStringLiteral("list"), QStringLiteral("/a"), error);
        EXPECT_EQ(finished(registry.withSession<int>(at(QStringLiteral("/a")), counting(runs, fine))), std::unexpected(error));
        EXPECT_EQ(runs, 1);
    }

    // The second failure is the one answered; there is no third run.
    runs = 0;
    connected()->drop();
    // Run 1 fails in its listing on the dropped session. Run 2 lists on the new session and then
    // returns this status error, which is passed on as it is.
    done = finished(registry.withSession<int>(at(QStringLiteral("/a")), counting(runs, [](int) -> std::expected<int, RemoteError> {
        return std::unexpected(RemoteError::sftpStatus(4, QStringLiteral("Failure")));
    })));
    EXPECT_EQ(done, std::unexpected(RemoteError::sftpStatus(4, QStringLiteral("Failure"))));
    EXPECT_EQ(runs, 2);

    // A phone's session is never reopened here.
    runs = 0;
    const QUrl photo(QStringLiteral("wrenfold-device://a1b2/DCIM"));
    std::shared_ptr<test::FakeRemoteSession> phone = server->signIn();
    // Adopted without an Opened record, under the key that the photo's URL belongs to.
    registry.adopt(phone, QStringLiteral("wrenfold-device://a1b2"));
    phone->drop();
    // Removes the passwords of the reconnects above, so that an empty list at the end speaks for
    // the phone alone.
    server->passwords.clear();
    // The error of the dropped session itself comes back, not one about reconnecting.
    EXPECT_EQ(finished(registry.withSession<int>(photo, counting(runs, fine))), std::unexpected(RemoteError::network(54)));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(server->passwords.isEmpty());
}

TEST_F(RemoteSessionRegistryTest, TwoOperationsOnOneDroppedSessionSignInOnce)
{
    connected()->drop();
    int runs = 0;
    // The outer optional tells whether an answer has arrived, the inner expected whether it was a
    // value or an error.
    std::optional<std::expected<int, RemoteError>> first, second;
    const auto run = [&](std::optional<std::expected<int, RemoteError>> &into) -> QCoro::Task<> {
        QCoro::Task<std::expected<int, RemoteError>> task =
            registry.withSession<int>(at(QStringLiteral("/a")), counting(runs, [](int run) -> std::expected<int, RemoteError> { return run; }));
        into = co_await std::move(task);
    };
    // A QCoro task starts at once and goes on running when its task object is discarded, so both
    // operations are under way before the wait begins.
    run(first);
    run(second);
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_TRUE(*first && *second);
    EXPECT_EQ(server->passwords.size(), 1);
    // Two operations with two runs each: one on the dropped session, one on the session they share
    // afterwards.
    EXPECT_EQ(runs, 4);
}

// ---- Deleting ------------------------------------------------------------------------------

FileItem listed(const FakeServer &server, const QString &path)
{
    // Builds the item as a listing would show it, taking both flags from the server's node, so the
    // path should exist there when this is called.
    FileItem item;
    item.url = QUrl(server.url(path));
    // For "/d/inner" the last slash is at 2, so the name starts at 3 and is "inner". For "/d" it
    // starts at 1 and is "d".
    item.name = path.mid(path.lastIndexOf(u'/') + 1);
    item.isDirectory = server.nodes.value(path).folder;
    item.isSymlink = server.nodes.value(path).symlink;
    return item;
}

TEST_F(RemoteSessionRegistryTest, DeletingAFolderGoesDepthFirstAndStopsAtTheFirstFailure)
{
    std::shared_ptr<test::FakeRemoteSession> session = connected();
    server->addFolder(QStringLiteral("/d"));
    server->addFile(QStringLiteral("/d/1"), "1");
    server->addFolder(QStringLiteral("/d/inner"));
    server->addFile(QStringLiteral("/d/inner/2"), "2");
    server->addFile(QStringLiteral("/d/z"), "3");
    FakeServer::Node link;
    // The link is marked as a folder and as a symlink at once. Deletion has to look at the symlink
    // flag first, or it would descend into the link.
    link.folder = true;
    link.symlink = true;
    server->nodes.insert(QStringLiteral("/d/link"), link); // a link to /b

    // The entries of /d are handled in the order 1, inner, link, z. The failure at link therefore
    // comes after 1 and the whole of inner are gone, and before z is touched.
    server->failNext(QStringLiteral("remove"), QStringLiteral("/d/link"), RemoteError::sftpStatus(3, QStringLiteral("Permission denied")));
    std::expected<void, RemoteError> removed = finished(RemoteOperations::deleteRecursively(listed(*server, QStringLiteral("/d")), session));
    EXPECT_EQ(removed, std::unexpected(RemoteError::sftpStatus(3, QStringLiteral("Permission denied"))));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/d/1")));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/d/inner")));
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/d/link")));
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/d/z"))) << "what comes after the failure stays";
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/d")));

    // The prepared failure was used up by the first attempt, so a second call on the same folder
    // removes what was left.
    removed = finished(RemoteOperations::deleteRecursively(listed(*server, QStringLiteral("/d")), session));
    EXPECT_TRUE(removed);
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/d")));
    EXPECT_TRUE(server->calls.contains(QStringLiteral("remove /d/link"))) << "the link goes as a link";
    // A listing of the link would mean that the walk had entered it. The file in /b is checked for
    // the same reason.
    EXPECT_FALSE(server->calls.contains(QStringLiteral("list /d/link")));
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/b/two.txt")));

    // Takes a URL instead of a listed item, and counts a path that no longer exists as success.
    EXPECT_TRUE(finished(RemoteOperations::deleteOriginal(at(QStringLiteral("/d")), session))) << "already gone";
    EXPECT_TRUE(finished(RemoteOperations::deleteOriginal(at(QStringLiteral("/a")), session)));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/a/one.txt")));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/a")));
}

TEST_F(RemoteSessionRegistryTest, AFolderThatListsItselfStopsTooDeep)
{
    std::shared_ptr<test::FakeRemoteSession> session = connected();
    // Makes the folder turn up in its own listing, so a walk without a depth limit would never
    // reach a bottom.
    server->selfContaining = QStringLiteral("/loop");
    server->addFolder(QStringLiteral("/loop"));
    const std::expected<void, RemoteError> removed =
        finished(RemoteOperations::deleteRecursively(listed(*server, QStringLiteral("/loop")), session));
    EXPECT_EQ(removed, std::unexpected(RemoteError::tooDeep()));
    // Removal works from the deepest level upwards, so an error on the way down leaves the folder
    // in place.
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/loop")));
}

// ---- The session's requirements ------------------------------------------------------------

// What a contract check needs of the server behind a session: put a file there, read one back.
struct Backing {
    // Has to replace a file that already exists: the transfer loop below puts /a/up twice with
    // different contents.
    std::function<void(const QString &path, const QByteArray &bytes, int mode)> put;
    // Answers nullopt for a missing file, which must stay distinct from an empty one, since the
    // checks use it to prove that a file is gone.
    std::function<std::optional<QByteArray>(const QString &path)> read;
};

// `root` is the server folder the check works in.
void checkContract(RemoteSession &session, const Backing &server, const QString &root = {})
{
    // The scripted server and the sshfs mount leave root empty. The sshd serves real absolute
    // paths, so there it is a temporary folder. In either case /a must already exist below it.
    const auto in = [&](const QString &path) { return root + path; };
    // The alphabet repeats every 26 bytes, so offset 300 holds 'o' (300 % 26 is 14) where the
    // start holds 'a'. A resumed transfer that began again at 0 would not match.
    QByteArray thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.append(char('a' + i % 26));
    server.put(in(QStringLiteral("/a/big")), thousand, 0640);
    test::TempTree local;

    const std::expected<QList<FileItem>, RemoteError> listing = answer(session.list(in(QStringLiteral("/a"))));
    // A failed ASSERT leaves only this function, and the calling test carries on after it.
    ASSERT_TRUE(listing);
    EXPECT_TRUE(std::any_of(listing->cbegin(), listing->cend(), [](const FileItem &item) { return item.name == QLatin1String("big"); }));
    // An error and an unknown size both become nullopt here, so either one fails the comparison
    // with 1000.
    EXPECT_EQ(answer(session.size(in(QStringLiteral("/a/big")))).value_or(std::nullopt), std::optional<qint64>(1000));
    EXPECT_TRUE(answer(session.modificationDate(in(QStringLiteral("/a/big")))).has_value());
    EXPECT_TRUE(answer(session.isFolder(in(QStringLiteral("/a")))));
    EXPECT_FALSE(answer(session.isFolder(in(QStringLiteral("/a/big")))));
    // A missing path answers false, the same as a file, so false does not mean that something is
    // there.
    EXPECT_FALSE(answer(session.isFolder(in(QStringLiteral("/missing")))));
    EXPECT_EQ(answer(session.permissions(in(QStringLiteral("/a/big")))), std::optional(0640));
    ASSERT_TRUE(answer(session.setPermissions(0600, in(QStringLiteral("/a/big")))));
    EXPECT_EQ(answer(session.permissions(in(QStringLiteral("/a/big")))), std::optional(0600));
    // Offset 0 is a full transfer. With 300, the target already holds the first 300 bytes and the
    // session has to add the other 700 without touching them.
    for (const qint64 offset : {qint64(0), qint64(300)}) {
        SCOPED_TRACE(offset);
        const QString into = local.file(QStringLiteral("down"), thousand.left(offset));
        ASSERT_TRUE(answer(session.download(in(QStringLiteral("/a/big")), QUrl::fromLocalFile(into), offset, {})));
        QFile down(into);
        ASSERT_TRUE(down.open(QIODevice::ReadOnly));
        EXPECT_EQ(down.readAll(), thousand);
        // By now the local file is complete and serves as the source. Only the server's copy is
        // cut back to the part before the offset.
        server.put(in(QStringLiteral("/a/up")), thousand.left(offset), 0644);
        ASSERT_TRUE(answer(session.upload(QUrl::fromLocalFile(into), in(QStringLiteral("/a/up")), offset, {})));
        EXPECT_EQ(server.read(in(QStringLiteral("/a/up"))), thousand);
    }
    // Without a target the session chooses a temporary file itself, and the caller has to remove
    // it when done.
    const std::expected<QUrl, RemoteError> copy = answer(session.download(in(QStringLiteral("/a/big"))));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(QFile::exists(copy->toLocalFile()));
    RemoteEditService::removeTemporaryCopy(*copy);
    EXPECT_FALSE(QFile::exists(copy->toLocalFile()));

    server.put(in(QStringLiteral("/a/other")), "other", 0644);
    // Renaming onto an existing file must fail and not overwrite. Replacing is a separate call,
    // tested next.
    const std::expected<void, RemoteError> renamed = answer(session.rename(in(QStringLiteral("/a/other")), in(QStringLiteral("/a/big"))));
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().kind(), RemoteError::Kind::alreadyExists);
    EXPECT_EQ(server.read(in(QStringLiteral("/a/other"))), QByteArray("other")) << "both files stay";
    EXPECT_EQ(server.read(in(QStringLiteral("/a/big"))), thousand);
    if (session.canReplaceAtomically()) {
        // The target comes first and the new content second, the reverse of rename(). Afterwards
        // /a/big holds "other" and /a/other is gone.
        ASSERT_TRUE(answer(session.replace(in(QStringLiteral("/a/big")), in(QStringLiteral("/a/other")))));
        EXPECT_EQ(server.read(in(QStringLiteral("/a/big"))), QByteArray("other"));
        EXPECT_EQ(server.read(in(QStringLiteral("/a/other"))), std::nullopt);
    } else {
        // The remote layer renames aside instead; a replace must then change nothing.
        EXPECT_FALSE(answer(session.replace(in(QStringLiteral("/a/big")), in(QStringLiteral("/a/other")))));
        EXPECT_EQ(server.read(in(QStringLiteral("/a/big"))), thousand);
        // Brings this branch to the state the other one ends in, with /a/big present and /a/other
        // gone, so the remaining steps fit both.
        ASSERT_TRUE(answer(session.remove(in(QStringLiteral("/a/other")), false)));
    }
    ASSERT_TRUE(answer(session.makeFolder(in(QStringLiteral("/a/empty")))));
    EXPECT_TRUE(answer(session.isFolder(in(QStringLiteral("/a/empty")))));
    // The flag says whether the path is a folder: true here, false for the files.
    ASSERT_TRUE(answer(session.remove(in(QStringLiteral("/a/empty")), true)));
    EXPECT_FALSE(answer(session.isFolder(in(QStringLiteral("/a/empty")))));
    ASSERT_TRUE(answer(session.remove(in(QStringLiteral("/a/big")), false)));
    EXPECT_EQ(server.read(in(QStringLiteral("/a/big"))), std::nullopt);
    // Removing a missing file must not pass as success, and each kind of session has to report it
    // with the same error.
    const std::expected<void, RemoteError> missing = answer(session.remove(in(QStringLiteral("/a/big")), false));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), RemoteError::sftpStatus(2, QStringLiteral("No such file")));
}

TEST_F(RemoteSessionRegistryTest, TheFakeServerKeepsTheSessionContract)
{
    std::shared_ptr<test::FakeRemoteSession> session = connected();
    checkContract(*session, Backing{[&](const QString &path, const QByteArray &bytes, int mode) { server->addFile(path, bytes, mode); },
                                    [&](const QString &path) -> std::optional<QByteArray> {
                                        // value() would return a default node for an unknown path,
                                        // and a removed file would then look like an empty one.
                                        if (!server->nodes.contains(path))
                                            return std::nullopt;
                                        return server->nodes.value(path).bytes;
                                    }});
}

// Works over a mount made for each test, and skips the test when the mount could not be set up.
class SshfsSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown still runs, so it must not
        // rely on a working mount.
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
        QDir().mkpath(mount.exportDir + QStringLiteral("/a"));
        ServerActivityLog::shared().clearForTesting();
    }
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerActivityLog::shared().clearForTesting();
    }
    // The real file behind a server path. Tests use it to prepare and inspect files without going
    // through the session.
    QString exported(const QString &path) const { return mount.exportDir + path; }
    static test::ProcessResult shell(const QString &command) { return test::run(QStringLiteral("sh"), {QStringLiteral("-c"), command}); }

    // Declared before the server, which is built from it. Members are destroyed in reverse, so the
    // server goes while the mount object still exists.
    test::SshfsMount mount;
    test::SshfsServer server{mount};
};

TEST_F(SshfsSessionTest, TheLoopbackServerKeepsTheSessionContract)
{
    std::shared_ptr<test::SshfsSession> session = server.session();
    // Both functions work directly in the export folder, so the check compares the session's
    // answers with the files themselves.
    checkContract(*session, Backing{[&](const QString &path, const QByteArray &bytes, int mode) {
                                        QFile file(exported(path));
                                        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                        file.write(bytes);
                                        // Closing writes out the buffered bytes before the mode is
                                        // changed. The mode is set explicitly because the one a
                                        // new file gets depends on the umask.
                                        file.close();
                                        ::chmod(QFile::encodeName(exported(path)).constData(), mode_t(mode));
                                    },
                                    [&](const QString &path) -> std::optional<QByteArray> {
                                        QFile file(exported(path));
                                        if (!file.open(QIODevice::ReadOnly))
                                            return std::nullopt;
                                        return file.readAll();
                                    }});
    // Checked with the system's own tools too, in the export folder.
    QFile file(exported(QStringLiteral("/a/mode")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(answer(session->setPermissions(0751, QStringLiteral("/a/mode"))));
    // stat prints the mode in octal, so 0751 appears as "751" once the newline is trimmed.
    EXPECT_EQ(shell(QStringLiteral("stat -c %a '%1'").arg(exported(QStringLiteral("/a/mode")))).out.trimmed(), QByteArray("751"));
}

TEST_F(SshfsSessionTest, DeletingAFolderRemovesALinkInItAsALink)
{
    // The link inside d points to a sibling folder with a file in it. If deletion followed the
    // link, other/keep would be lost.
    const auto made = shell(QStringLiteral("cd '%1' && mkdir -p d/sub other && echo 1 > d/f && echo 2 > d/sub/g && echo 3 > other/keep "
                                           "&& ln -s ../other d/link")
                                .arg(mount.exportDir));
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    std::shared_ptr<test::SshfsSession> session = server.session();
    FileItem folder;
    folder.url = QUrl(server.base() + QStringLiteral("/d"));
    folder.name = QStringLiteral("d");
    folder.isDirectory = true;
    ASSERT_TRUE(finished(RemoteOperations::deleteRecursively(folder, session)));
    const auto left = shell(QStringLiteral("cd '%1' && find . | sort").arg(mount.exportDir));
    // The folder a comes from SetUp and is expected to remain.
    EXPECT_EQ(left.out, QByteArray(".\n./a\n./other\n./other/keep\n")) << "the link went, what it points to stayed";
}

TEST_F(SshfsSessionTest, ACutConnectionIsReopenedOnceForTwoListings)
{
    // The temporary QFile closes at the end of the statement, leaving an empty file for the
    // listing of /a to find.
    QFile(exported(QStringLiteral("/a/x"))).open(QIODevice::WriteOnly);
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    const QUrl root(server.base() + QStringLiteral("/"));
    const RemoteConnection connection = RemoteConnection::fromURLString(root.toString()).value().connection;
    // No password is recorded, so the reopening has to manage without one. This session accounts
    // for the first of the mounts counted below.
    registry.adopt(server.session(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    registry.setOpenSessionForTesting(server.factory());
    ASSERT_TRUE(answer(registry.list(root)));

    // If nothing was cut, the listings would succeed on the old mount and the test would prove
    // nothing.
    ASSERT_GT(server.cut(), 0) << "an sshd child carried the mount";
    QFuture<Listing> first = registry.list(root);
    QFuture<Listing> second = registry.list(QUrl(server.base() + QStringLiteral("/a")));
    const Listing one = answer(first);
    const Listing two = answer(second);
    ASSERT_TRUE(one) << RemoteFailure::oneLine(one.error()).toStdString();
    ASSERT_TRUE(two) << RemoteFailure::oneLine(two.error()).toStdString();
    EXPECT_EQ(names(one), QStringList{QStringLiteral("a")});
    EXPECT_EQ(names(two), QStringList{QStringLiteral("x")});
    EXPECT_EQ(server.mounts, 2) << "one new mount for both";

    // Two panes on the server: after a cut, a reload of each lists again over one new mount.
    BrowserState left(root), right(root);
    left.load();
    right.load();
    ASSERT_TRUE(waitUntil([&] { return !left.isLoading() && !right.isLoading(); }));
    EXPECT_EQ(left.items().size(), 1);
    ASSERT_GT(server.cut(), 0);
    // Both reloads start before the wait, so both panes run into the same cut connection.
    left.reload();
    right.reload();
    ASSERT_TRUE(waitUntil([&] { return !left.isLoading() && !right.isLoading(); }));
    for (const BrowserState *pane : {&left, &right}) {
        ASSERT_EQ(pane->items().size(), 1) << pane->loadError().value_or(QString()).toStdString();
        EXPECT_EQ(pane->items().front().name, QStringLiteral("a"));
    }
    // One mount at the start and one after each of the two cuts, however many listings or panes
    // were waiting.
    EXPECT_EQ(server.mounts, 3);
}


TEST(SFTPSessionTest, TheLoopbackSshdKeepsTheSessionContract)
{
    test::LoopbackSshd sshd;
    if (!sshd.skipReason.isEmpty())
        GTEST_SKIP() << sshd.skipReason.toStdString();
    // SSH checks the host key during the handshake, so it has to be trusted before the connect.
    ASSERT_TRUE(test::trustLoopbackHostKey(sshd.hostPublicKeyPath()));
    RemoteConnection connection;
    connection.scheme = RemoteScheme::sftp;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = sshd.port();
    connection.user = test::LoopbackSshd::userName();
    connection.authMethod = RemoteAuthMethod::key;
    connection.privateKeyPath = sshd.clientKeyPath();
    SFTPProvider provider(connection);
    // The password is empty because the sign-in uses the private key.
    ASSERT_TRUE(finished(provider.connect(QString())));

    // The sshd sees the same file system as the test, so the session and the direct file access
    // below use identical absolute paths.
    test::TempTree served;
    served.dir(QStringLiteral("a"));
    checkContract(provider,
                  Backing{[&](const QString &path, const QByteArray &bytes, int mode) {
                              QFile file(path);
                              ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                              file.write(bytes);
                              file.close();
                              ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
                          },
                          [&](const QString &path) -> std::optional<QByteArray> {
                              QFile file(path);
                              if (!file.open(QIODevice::ReadOnly))
                                  return std::nullopt;
                              return file.readAll();
                          }},
                  served.path());
    // Waited for inside the test, so the close completes while the sshd is still running.
    const QFuture<void> closed = provider.close();
    EXPECT_TRUE(waitUntil([&] { return closed.isFinished(); }));
}

// A server connection still open when the process ends: the quit closes it first, while the
// crypto library is certainly there (left to the exit handlers, the app's session signed off
// through a library they had already freed, depending on the order the libraries started in).
// The close must finish against a live server, which outlives the child as a real one outlives
// the app, and the child must then end cleanly.
TEST(SessionsAtQuit, AConnectionOpenAtTheQuitLetsTheProcessEndCleanly)
{
    // Owned by the parent process, so it is still serving when the child closes its connection and
    // exits.
    test::LoopbackSshd sshd;
    if (!sshd.skipReason.isEmpty())
        GTEST_SKIP() << sshd.skipReason.toStdString();
    test::ScopedEnvironment env;
    // The child is a process of its own and learns the port and the key paths through these
    // variables.
    env.set("WF_TEST_SSHD_PORT", QString::number(sshd.port()));
    env.set("WF_TEST_SSHD_CLIENT_KEY", sshd.clientKeyPath());
    env.set("WF_TEST_SSHD_HOST_KEY", sshd.hostPublicKeyPath());
    // Repeated because a bad ending that depends on exit order need not show up in a single run.
    for (int run = 0; run < 3; ++run)
        EXPECT_TRUE(test::runChildTest(QStringLiteral("SessionsAtQuitChild.DISABLED_OpensASessionAndClosesItAtTheQuit")));
}

// The DISABLED_ prefix keeps this out of normal runs. The parent test starts it by its full name.
TEST(SessionsAtQuitChild, DISABLED_OpensASessionAndClosesItAtTheQuit)
{
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    // Gives 0 when the variable is not set, so running this test by hand stops at the assertion
    // below.
    const int port = qEnvironmentVariableIntValue("WF_TEST_SSHD_PORT");
    ASSERT_GT(port, 0) << "started by SessionsAtQuit";
    ASSERT_TRUE(test::trustLoopbackHostKey(qEnvironmentVariable("WF_TEST_SSHD_HOST_KEY")));
    RemoteConnection connection;
    connection.scheme = RemoteScheme::sftp;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = port;
    connection.user = test::LoopbackSshd::userName();
    connection.authMethod = RemoteAuthMethod::key;
    connection.privateKeyPath = qEnvironmentVariable("WF_TEST_SSHD_CLIENT_KEY");
    auto provider = std::make_shared<SFTPProvider>(connection);
    ASSERT_TRUE(finished(provider->connect(QString())));
    registry.adopt(provider, connection.sessionKey());
    // Drops the test's own reference, so that the registry's hold on the session is the one that
    // matters at the quit.
    provider.reset();

    // Must report true, meaning the close finished within the 30 seconds allowed, and the registry
    // may hold no session for the key afterwards.
    EXPECT_TRUE(registry.closeSessionsAtQuit(std::chrono::seconds(30)));
    EXPECT_FALSE(registry.hasSession(connection.sessionKey()));
    // The process now ends through its exit handlers, as the app's does after its last turn.
}

} // namespace
} // namespace wf

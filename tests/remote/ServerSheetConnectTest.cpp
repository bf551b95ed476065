// The server sheet's attempts: Test over an in-memory server, Connect in each mode and what it
// saves, the trust prompt over a real sshd on loopback with real unknown and changed host keys,
// a silent server that never answers, the footer's buttons per phase, and the question before a
// saved server is forgotten.

#include "app/ServerSheetModel.h"
#include "model/locations/ServerStore.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "remote/RemoteError.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/SFTPProvider.h"
#include "remote/TrustStore.h"
#include "remote/widgets/ServerSheet.h"
#include "remote/widgets/ServerSheetFooter.h"
#include "remote/widgets/ServerSheetForget.h"
#include "remote/widgets/ServerTrustPrompt.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"

#include "support/FakeRemoteSession.h"
#include "support/LoopbackSshd.h"
#include "support/LoopbackVsftpd.h"
#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeServer;
using test::LoopbackSshd;
using test::LoopbackVsftpd;
using test::waitUntil;
using Kind = ServerSheetModel::Phase::Kind;

// Bound for waits whose end depends on an attempt running through a session, a child process or a
// socket. Waits on effects inside the sheet, such as focus or a store entry, use waitUntil's own
// default instead.
constexpr int kDeadline = 30000;

// Must stand in the test body itself: GTEST_SKIP returns from the enclosing function, so inside a
// helper it would end only the helper and the test would go on without a server. The argument is
// evaluated twice, so pass a named fixture and not a temporary.
#define SKIP_UNLESS_READY(server)                                                                                                   \
    if (!(server).skipReason.isEmpty())                                                                                             \
    GTEST_SKIP() << (server).skipReason.toStdString()

// Gives a connect script its reply as a future that has already finished, so whoever awaits it
// gets the answer without a second thread or a network.
QFuture<RemoteSessionRegistry::Connected> answered(RemoteSessionRegistry::Connected answer)
{
    // The order matters: a result added after finish() is dropped, and a QPromise destroyed before
    // finish() cancels its future. The returned future shares the promise's state, so it stays
    // valid once this local is gone.
    QPromise<RemoteSessionRegistry::Connected> promise;
    promise.start();
    promise.addResult(std::move(answer));
    promise.finish();
    return promise.future();
}

// The registry, the server store, the trust store and the alert service are shared by the whole
// process, so each test starts and ends by putting them back to empty. A test that touches further
// shared state, such as trusted certificates, has to clear that itself.
class ServerSheetConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the other resets here and taken away after the others in TearDown, so
        // all of them run while the in-memory store is the shared one.
        platform::DefaultsStore::setShared(&defaults);
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
        QFile::remove(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
        // Only the first timing is overridden. TearDown passes {} for both, so the override lasts
        // no longer than one test.
        SFTPProvider::setTimingsForTesting(std::chrono::seconds(20), {});
    }
    // Also runs after a skip or a failed ASSERT, so tests that return early need no cleanup of
    // their own for the state reset here.
    void TearDown() override
    {
        SFTPProvider::setTimingsForTesting({}, {});
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        // Tests install scripts and alert answerers that capture their locals by reference. Those
        // locals are gone by now, so the hooks have to be removed before anything can call them
        // again.
        RemoteSessionRegistry::shared().setConnectScriptForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        platform::AlertService::shared().setTestAnswerer({});
        ServerStore::shared().setConnections({});
        TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
        // The store is a member of the fixture and dies right after TearDown, so the shared
        // pointer must not keep pointing to it.
        platform::DefaultsStore::setShared(nullptr);
    }

    static ServerConnectRequest request(RemoteScheme scheme, ServerSheetMode mode = ServerSheetMode::connect)
    {
        ServerConnectRequest made = ServerConnectRequest::forNewServer(scheme);
        made.mode = mode;
        made.connection.host = QStringLiteral("fake.lan");
        made.connection.user = QStringLiteral("ann");
        return made;
    }
    /// A request for the loopback sshd, signing in with its client key.
    static ServerConnectRequest sshdRequest(const LoopbackSshd &sshd, ServerSheetMode mode = ServerSheetMode::connect)
    {
        ServerConnectRequest made = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
        made.mode = mode;
        made.connection.host = QStringLiteral("127.0.0.1");
        // The port is read from the running fixture and never written as a constant, so the
        // request has to be built after the sshd has started.
        made.connection.port = sshd.port();
        made.connection.user = LoopbackSshd::userName();
        // Signing in with the key lets tests submit without a password, so a failure or a prompt
        // comes from the host key and not from a missing credential.
        made.connection.authMethod = RemoteAuthMethod::key;
        made.connection.privateKeyPath = sshd.clientKeyPath();
        return made;
    }
    // Uses show() and not exec(), so it returns at once and the test drives the event loop. The
    // caller owns the sheet: closing it only hides it, which is why isHidden() and result() can
    // still be read afterwards.
    static std::unique_ptr<ServerSheet> shown(const ServerConnectRequest &request)
    {
        auto sheet = std::make_unique<ServerSheet>(request, nullptr);
        sheet->show();
        return sheet;
    }
    // Finds by object name and type. A wrong name or another widget class gives null, and callers
    // use the result directly, so the names in these tests have to change together with those in
    // the sheet.
    template<typename T = QWidget>
    static T *child(QWidget &sheet, const char *name)
    {
        return sheet.findChild<T *>(QLatin1String(name));
    }
    // Describes the footer as text, with hidden buttons left out. A disabled default button reads
    // "Connect (off) (default)", always in that order of marks. Tests compare whole lists, so the
    // order in which findChildren walks the footer is part of what they expect.
    static QStringList buttons(ServerSheet &sheet)
    {
        QStringList seen;
        for (QPushButton *button : sheet.footer()->findChildren<QPushButton *>()) {
            // isVisibleTo asks whether the button would show if the sheet did, so the list does
            // not depend on the sheet itself being on screen.
            if (button->isVisibleTo(&sheet))
                seen << button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (off)")) + (button->isDefault() ? QStringLiteral(" (default)") : QString());
        }
        return seen;
    }
    /// The host keys our known_hosts lists for 127.0.0.1, as ssh-keygen finds them.
    static QStringList storedKeys()
    {
        // The lookup names the address without a port, so a key counts whichever port a fixture
        // happened to get. That lets two servers on different ports stand for one host whose key
        // changed.
        const auto found = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-F"), QStringLiteral("127.0.0.1"), QStringLiteral("-f"), TrustStore::hostKeysPath()});
        QStringList keys;
        for (const QByteArray &line : found.out.split('\n')) {
            if (!line.isEmpty() && !line.startsWith('#'))
                keys << QString::fromLatin1(line.split(' ').value(2));
        }
        return keys;
    }
    // A public key file reads "type key comment", so field 1 is the same base64 text that
    // storedKeys() returns and the two compare directly. A file that can't be opened gives an
    // empty string.
    static QString publicKey(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed().split(' ').value(1)) : QString();
    }

    // gtest builds a new fixture object for each test, so this store starts empty. Checks that a
    // setting was never written rely on that.
    platform::MemoryDefaultsStore defaults;
    test::MemorySecrets secrets;
};

// ---- Test over an in-memory server ---------------------------------------------------------

TEST_F(ServerSheetConnectTest, ATestOfTheRootListsTheHomeAndSaysHowManyItemsItHolds)
{
    auto fake = std::make_shared<FakeServer>();
    // The request sets no path, so the test is expected to ask for the home and list it. The two
    // files below are what the message later counts as "2 items".
    fake->home = QStringLiteral("/home/ann");
    fake->addFolder(QStringLiteral("/home"));
    fake->addFolder(QStringLiteral("/home/ann"));
    fake->addFile(QStringLiteral("/home/ann/a.txt"), "a");
    fake->addFile(QStringLiteral("/home/ann/b.txt"), "b");
    RemoteSessionRegistry::shared().setOpenSessionForTesting(fake->factory());

    // Edit mode, because the footer offers Test there and not in connect mode. The connection is
    // put in the store first, so that the later comparison shows the test changed nothing.
    ServerConnectRequest saved = request(RemoteScheme::sftp, ServerSheetMode::edit);
    ServerStore::shared().setConnections({saved.connection});
    auto sheet = shown(saved);
    ServerSheetModel &model = sheet->model();
    EXPECT_TRUE(buttons(*sheet).contains(QStringLiteral("Test")));
    child<QPushButton>(*sheet, "server.test")->click();
    // Checked with no wait in between: the click itself moves the phase to connecting, before the
    // event loop runs again.
    EXPECT_EQ(model.phase().kind, Kind::connecting);
    ASSERT_TRUE(waitUntil([&] { return model.testPassed().has_value(); }, kDeadline));
    EXPECT_EQ(*model.testPassed(), QStringLiteral("Signed in and listed /home/ann: 2 items."));
    EXPECT_EQ(model.phase().kind, Kind::idle);
    EXPECT_FALSE(model.testing());
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("list /home/ann")));
    // The test opens a session of its own and has to close it. Since it never enters the registry,
    // nobody else would.
    EXPECT_TRUE(fake->latest->isClosed()) << "the test's session is closed";
    EXPECT_FALSE(RemoteSessionRegistry::shared().hasSession(saved.connection.sessionKey())) << "and never registered";
    EXPECT_TRUE(sheet->isVisible()) << "a test keeps the sheet open";
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{saved.connection}) << "and saves nothing";
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("Wrenfold.settings.servers.lastScheme")));
}

TEST_F(ServerSheetConnectTest, ACancelDuringTheListingLeavesTheSheetAloneAndClosesTheSession)
{
    auto fake = std::make_shared<FakeServer>();
    fake->addFolder(QStringLiteral("/srv"));
    // The listing takes a minute of the test's own clock: the cancel comes while it runs.
    auto clock = std::make_shared<platform::ManualTimeSource>();
    // This clock moves only when advanceBy is called, so the listing stays unfinished on any
    // machine, fast or slow, and the cancel cannot arrive too late.
    fake->clock = clock;
    fake->delays.insert(QStringLiteral("list"), std::chrono::minutes(1));
    RemoteSessionRegistry::shared().setOpenSessionForTesting(fake->factory());
    ServerConnectRequest saved = request(RemoteScheme::sftp, ServerSheetMode::edit);
    saved.connection.path = QStringLiteral("/srv");
    ServerSheetModel model(saved, nullptr, nullptr);
    model.setTestPassed(std::nullopt);
    model.testConnection();
    // Waits until the listing has begun. A cancel before that point would exercise the sign-in and
    // not the listing.
    ASSERT_TRUE(waitUntil([&] { return fake->calls.contains(QStringLiteral("list /srv")); }, kDeadline));
    EXPECT_FALSE(fake->calls.contains(QStringLiteral("homePath"))) << "a path of its own needs no home";
    model.cancelAttempt();
    EXPECT_EQ(model.phase().kind, Kind::idle);
    // The cancel frees the form at once, but the session is still in use by the running listing.
    // It is closed when that listing ends, which happens only after the clock moves on.
    EXPECT_FALSE(fake->latest->isClosed());
    clock->advanceBy(std::chrono::minutes(1));
    ASSERT_TRUE(waitUntil([&] { return fake->latest->isClosed(); }, kDeadline)) << "the listing ended, the session closes";
    // The late listing succeeded, yet its result belongs to a cancelled attempt, so it may show
    // neither a pass nor a failure.
    EXPECT_FALSE(model.testPassed());
    EXPECT_FALSE(model.failure());
}

TEST_F(ServerSheetConnectTest, AnEmptyPasswordSendsTheSavedOneOnlyToTheSavedServer)
{
    auto fake = std::make_shared<FakeServer>();
    RemoteSessionRegistry::shared().setOpenSessionForTesting(fake->factory());
    ServerConnectRequest saved = request(RemoteScheme::sftp, ServerSheetMode::edit);
    // The password is filed under the connection's id, while the model's own password field stays
    // empty. Sending it therefore depends on the model looking it up.
    secrets.setServerPassword(saved.connection.id(), QStringLiteral("kept"));
    ServerSheetModel model(saved, nullptr, nullptr);
    model.testConnection();
    ASSERT_TRUE(waitUntil([&] { return model.testPassed().has_value(); }, kDeadline));
    EXPECT_EQ(fake->passwords, QStringList{QStringLiteral("kept")});

    model.setHost(QStringLiteral("elsewhere.lan"));
    model.testConnection();
    // The pass from the attempt before must be gone by now. Otherwise this wait would end on the
    // old value and the password list would be read too early.
    ASSERT_TRUE(waitUntil([&] { return model.testPassed().has_value(); }, kDeadline));
    EXPECT_EQ(fake->passwords, (QStringList{QStringLiteral("kept"), QString()})) << "another host gets no saved password";
    // The host goes back to the saved one, so the user is the only difference left and the empty
    // password can be blamed on nothing else.
    model.setHost(QStringLiteral("fake.lan"));
    model.setUser(QStringLiteral("bob"));
    model.testConnection();
    ASSERT_TRUE(waitUntil([&] { return model.testPassed().has_value(); }, kDeadline));
    EXPECT_EQ(fake->passwords.last(), QString()) << "nor another user";
}

// ---- Connect in each mode -------------------------------------------------------------------

TEST_F(ServerSheetConnectTest, AConnectSavesAsTheModeSaysAndRemembersItsScheme)
{
    QList<QString> passwords;
    // Captured by reference and read at each call, so one script accepts all the cases in the loop
    // and refuses the attempt after it.
    bool refuse = false;
    // Stands in for the whole connect, so no session is opened. A default-built Connected means
    // success, and one built from std::unexpected carries the error.
    RemoteSessionRegistry::shared().setConnectScriptForTesting([&](const RemoteConnection &, const QString &password) {
        passwords << password;
        return answered(refuse ? RemoteSessionRegistry::Connected(std::unexpected(RemoteError::authenticationRejected()))
                               : RemoteSessionRegistry::Connected());
    });
    struct Case {
        const char *name;
        ServerSheetMode mode;
        bool remember;
        bool updateSaved;
        bool saves;
    };
    // Rows two and five show which flag counts. Connect with remember off saves nothing although
    // updateSaved is on, and reconnect with updateSaved off saves nothing although remember is on.
    const QList<Case> cases = {
        {"connect, remembered", ServerSheetMode::connect, true, true, true},
        {"connect, not remembered", ServerSheetMode::connect, false, true, false},
        {"add, remembered", ServerSheetMode::add, true, true, true},
        {"reconnect, updating the password", ServerSheetMode::reconnect, true, true, true},
        {"reconnect, keeping the password", ServerSheetMode::reconnect, true, false, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Each case needs an empty store and no recorded scheme. Otherwise an entry or an "ftp"
        // left by the case before would satisfy the checks below.
        ServerStore::shared().setConnections({});
        defaults.remove(QStringLiteral("Wrenfold.settings.servers.lastScheme"));
        ServerSheetModel model(request(RemoteScheme::ftp, each.mode), nullptr, nullptr);
        // A QSignalSpy records only what is emitted after it is made, so it has to exist before
        // submit(). With no sheet around the model, this signal is the sign that the connect
        // succeeded.
        QSignalSpy closed(&model, &ServerSheetModel::closeRequested);
        model.setRemember(each.remember);
        model.setUpdateSavedPassword(each.updateSaved);
        model.setPassword(QStringLiteral("pw"));
        model.submit();
        ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, kDeadline));
        EXPECT_EQ(passwords.last(), QStringLiteral("pw"));
        EXPECT_EQ(ServerStore::shared().connections().size(), each.saves ? 1 : 0);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.servers.lastScheme")), QStringLiteral("ftp"));
    }

    refuse = true;
    // The last case of the loop left "ftp" here, which would hide whether the failed attempt wrote
    // anything.
    defaults.remove(QStringLiteral("Wrenfold.settings.servers.lastScheme"));
    ServerSheetModel failing(request(RemoteScheme::webdav), nullptr, nullptr);
    QSignalSpy failed(&failing, &ServerSheetModel::failureChanged);
    failing.submit();
    ASSERT_TRUE(waitUntil([&] { return failing.failure().has_value(); }, kDeadline));
    EXPECT_EQ(failing.phase().kind, Kind::idle);
    // This also relies on the last case in the list saving nothing, since the store is not cleared
    // after the loop. A case that saves, added at the end, would leave its server here.
    EXPECT_TRUE(ServerStore::shared().connections().isEmpty());
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("Wrenfold.settings.servers.lastScheme"))) << "a failed connect records no scheme";
    EXPECT_EQ(failing.primaryTitle(), QStringLiteral("Retry"));
}

// ---- Trust, over a real sshd ----------------------------------------------------------------

TEST_F(ServerSheetConnectTest, AnUnknownKeyIsAskedAboutAndAChangedOneIsNeverTrustedByReturn)
{
    ServerStatusCard *card = nullptr;
    // Kept outside the block because the second half of the test compares it with the other
    // server's key and with what known_hosts still lists.
    QString firstKey;
    {
        // Lives only inside this block, so the first server is gone before another with its own
        // host key starts.
        LoopbackSshd sshd;
        SKIP_UNLESS_READY(sshd);
        firstKey = publicKey(sshd.hostPublicKeyPath());
        ServerConnectRequest made = sshdRequest(sshd);
        auto sheet = shown(made);
        // Turns off saving the server, not the fingerprint. That has a checkbox of its own, which
        // is why the key is still stored at the end of this block.
        sheet->model().setRemember(false);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sheet->model().phase().kind == Kind::trust; }, kDeadline))
            << (sheet->model().failure() ? sheet->model().failure()->technical.toStdString() : std::string());
        auto *prompt = child<ServerTrustPrompt>(*sheet, "server.trust");
        ASSERT_TRUE(prompt->isVisibleTo(sheet.get()));
        card = prompt->card();
        EXPECT_EQ(card->title(), QStringLiteral("This is the first time you connect to this server."));
        EXPECT_EQ(card->color(), ControlColors::systemOrange());
        EXPECT_EQ(child<QLabel>(*sheet, "server.trust.seen")->text(), QStringLiteral("Never from this computer"));
        EXPECT_EQ(child<QLabel>(*sheet, "server.trust.identity")->text(), QStringLiteral("SSH host key · SHA-256"));
        EXPECT_EQ(prompt->fingerprint()->accessibleName(), QStringLiteral("Fingerprint"));
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Unknown host"));
        // An unknown key may be accepted with Return, so the trust button is the default here. For
        // a changed key the same button loses that mark.
        EXPECT_EQ(buttons(*sheet), (QStringList{"Cancel", "Trust and connect (default)"}));
        // Copied before the key press, because the prompt belongs to the trust phase and the phase
        // moves on as soon as the key is accepted.
        const QString fingerprint = sheet->model().phase().prompt->fingerprint;
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sheet->isHidden(); }, kDeadline)) << "trusted, it connects and closes";
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        // ssh-keygen works out the fingerprint from the stored key by itself, so the text the user
        // was shown is checked by a second tool and not against our own calculation.
        const auto listed = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), TrustStore::hostKeysPath()});
        EXPECT_TRUE(listed.out.contains(fingerprint.toLatin1())) << listed.out.constData();
        EXPECT_EQ(storedKeys(), QStringList{firstKey});
    }
    // Drops the open session, so that the next sheet has to make a new connection and meet a host
    // key again.
    RemoteSessionRegistry::shared().closeSessionsForTesting();

    // The same address, another host key.
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    const QString secondKey = publicKey(sshd.hostPublicKeyPath());
    // Without two different keys the rest would prove nothing. It also catches unreadable key
    // files, since both would then read as empty and be equal.
    ASSERT_NE(secondKey, firstKey);
    {
        auto sheet = shown(sshdRequest(sshd));
        sheet->model().setRemember(false);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sheet->model().phase().kind == Kind::trust; }, kDeadline));
        auto *prompt = child<ServerTrustPrompt>(*sheet, "server.trust");
        EXPECT_TRUE(sheet->model().phase().prompt->changed);
        EXPECT_EQ(prompt->card()->color(), ControlColors::systemRed());
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Server identity changed"));
        EXPECT_EQ(child<QLabel>(*sheet, "server.trust.seen")->text(), QStringLiteral("Before, with a different key"));
        EXPECT_EQ(buttons(*sheet), (QStringList{"Cancel", "Trust and connect"})) << "no key presses it";
        // With no default button the key press has nothing to trigger. The phase is read straight
        // after it, so the prompt must still be standing.
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        EXPECT_EQ(sheet->model().phase().kind, Kind::trust) << "Return does nothing";

        // Trusted for this attempt only: the key trusted before stays.
        child<QCheckBox>(*sheet, "server.rememberFingerprint")->setChecked(false);
        child<QPushButton>(*sheet, "server.trustAndConnect")->click();
        ASSERT_TRUE(waitUntil([&] { return sheet->isHidden(); }, kDeadline));
        EXPECT_EQ(storedKeys(), QStringList{firstKey}) << "accepting once deletes nothing";
    }
    // The key was accepted for one attempt, but the session it opened would live on. Closing it
    // makes the next attempt check the server against known_hosts, which still lists the first
    // key.
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    {
        auto sheet = shown(sshdRequest(sshd));
        sheet->model().setRemember(false);
        sheet->model().submit();
        ASSERT_TRUE(waitUntil([&] { return sheet->model().phase().kind == Kind::trust; }, kDeadline));
        EXPECT_EQ(sheet->model().title(), QStringLiteral("Server identity changed")) << "the next attempt warns as loudly";
        // The fingerprint checkbox is left as it comes, which means remembered. The list after it
        // must hold the new key alone: a second entry would mean the old key is still accepted.
        child<QPushButton>(*sheet, "server.trustAndConnect")->click();
        ASSERT_TRUE(waitUntil([&] { return sheet->isHidden(); }, kDeadline));
        EXPECT_EQ(storedKeys(), QStringList{secondKey}) << "remembered, the new key replaced the old in one write";
    }
}

TEST_F(ServerSheetConnectTest, ASheetOpenedAfterAnAttemptThatMetAnUnknownKeyAsksAboutItAtOnce)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    const RemoteConnection connection = sshdRequest(sshd).connection;
    // An attempt made before the sheet (a typed address, a saved server's reconnect).
    std::optional<RemoteSessionRegistry::ShownLocation> attempted;
    // The lambda captures nothing and takes what it needs as parameters, because captures live in
    // the lambda object and not in the coroutine's frame. The task starts at once and runs on
    // after its handle is dropped, so the optional passed by reference has to outlive it; the wait
    // below sees to that.
    auto attempt = [](RemoteConnection connection, std::optional<RemoteSessionRegistry::ShownLocation> &attempted) -> QCoro::Task<> {
        attempted = co_await RemoteSessionRegistry::shared().connect(connection, QString(), {});
    };
    (void)attempt(connection, attempted);
    ASSERT_TRUE(waitUntil([&] { return attempted.has_value(); }, kDeadline));
    // There are two layers: the optional says that the attempt has ended, and the value inside it
    // says whether it succeeded.
    ASSERT_FALSE(*attempted);
    ASSERT_EQ(attempted->error().kind(), RemoteError::Kind::untrustedHostKey);

    // An error about an untrusted key is turned into a question and not into a failure, and the
    // error brings the fingerprint along. The sheet can therefore ask at once, without connecting
    // a second time.
    const ServerConnectRequest request = ServerConnectRequest::afterFailure(connection, QString(), attempted->error(), ServerSheetMode::connect);
    EXPECT_FALSE(request.failure) << "no failure shown first";
    auto sheet = shown(request);
    // Read right after show(), with no wait, so the prompt has to be there from the start.
    EXPECT_EQ(sheet->model().phase().kind, Kind::trust);
    auto *prompt = child<ServerTrustPrompt>(*sheet, "server.trust");
    EXPECT_TRUE(prompt->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->model().phase().prompt->fingerprint, attempted->error().fingerprint());
    child<QPushButton>(*sheet, "server.trustAndConnect")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->isHidden(); }, kDeadline)) << "trusted, it connects and closes";
    EXPECT_EQ(storedKeys(), QStringList{publicKey(sshd.hostPublicKeyPath())}) << "remembered, as the sheet's own prompt does";

    // Any other failure still shows as the failure.
    const ServerConnectRequest refused =
        ServerConnectRequest::afterFailure(connection, QString(), RemoteError::authenticationRejected(), ServerSheetMode::reconnect);
    // The opposite sorting: a rejected sign-in fills failure, leaves untrusted empty and starts
    // the model idle, so that the user can correct the form.
    EXPECT_TRUE(refused.failure);
    EXPECT_FALSE(refused.untrusted);
    EXPECT_EQ(ServerSheetModel(refused, nullptr, nullptr).phase().kind, Kind::idle);
}

TEST_F(ServerSheetConnectTest, TheCertificateQuestionSaysPlainlyThatItExpiredOrIsForAnotherName)
{
    RemoteConnection connection = ServerConnectRequest::forNewServer(RemoteScheme::ftps).connection;
    connection.host = QStringLiteral("localhost");
    const QString fingerprint = QStringLiteral("ab:cd");
    // Noon UTC is still 1 January in local time for offsets from twelve hours behind to just under
    // twelve ahead, so the expected date does not hang on the machine's time zone.
    const QDateTime expired(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        const char *name;
        RemoteError error;
        QString before; ///< what the card says before its usual words
    };
    // When both apply, the expiry comes first, then the name, then one line break before the usual
    // words. The last row has neither, so its message must begin with the usual words directly.
    const Case cases[] = {
        {"expired and for another name",
         RemoteError::untrustedCertificate(QStringLiteral("localhost"), fingerprint, false, expired, QStringLiteral("127.0.0.1")),
         QStringLiteral("This certificate expired on 1 January 2025. This certificate is for \u201C127.0.0.1\u201D, not \u201Clocalhost\u201D.\n")},
        {"expired", RemoteError::untrustedCertificate(QStringLiteral("localhost"), fingerprint, false, expired),
         QStringLiteral("This certificate expired on 1 January 2025.\n")},
        {"nothing else to say", RemoteError::untrustedCertificate(QStringLiteral("localhost"), fingerprint), QString()},
    };
    // The sheets are opened from errors built by hand, so each wording is checked without a TLS
    // server.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = shown(ServerConnectRequest::afterFailure(connection, QString(), c.error, ServerSheetMode::connect));
        ASSERT_EQ(sheet->model().phase().kind, Kind::trust);
        const QString message = child<ServerTrustPrompt>(*sheet, "server.trust")->card()->message();
        EXPECT_TRUE(message.startsWith(c.before + QStringLiteral("Nobody has verified"))) << message.toStdString();
    }
}

TEST_F(ServerSheetConnectTest, APromptRaisedByATestRunsTheTestAgainAndCancelTrustsNothing)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    ServerConnectRequest saved = sshdRequest(sshd, ServerSheetMode::edit);
    saved.connection.path = QStringLiteral("/");
    auto sheet = shown(saved);
    ServerSheetModel &model = sheet->model();
    model.testConnection();
    ASSERT_TRUE(waitUntil([&] { return model.phase().kind == Kind::trust; }, kDeadline));
    // The model still counts as testing while the question is open. That is how accepting the key
    // leads back to the test and not to a connect that would close the sheet.
    EXPECT_TRUE(model.testing());
    // In the trust phase Escape leaves only the question. The sheet stays open, and nothing may
    // have been written to known_hosts.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(model.phase().kind, Kind::idle) << "Cancel goes back to the form";
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(storedKeys().isEmpty());

    // The cancelled prompt stored nothing, so the same server has to raise the question a second
    // time.
    model.testConnection();
    ASSERT_TRUE(waitUntil([&] { return model.phase().kind == Kind::trust; }, kDeadline));
    child<QPushButton>(*sheet, "server.trustAndConnect")->click();
    ASSERT_TRUE(waitUntil([&] { return model.testPassed().has_value(); }, kDeadline))
        << (model.failure() ? model.failure()->technical.toStdString() : std::string());
    // Only the start of the message is compared, because the listing is of this machine's real
    // root and its number of items varies.
    EXPECT_TRUE(model.testPassed()->startsWith(QStringLiteral("Signed in and listed ")));
    EXPECT_TRUE(sheet->isVisible()) << "a test, not a connect: the sheet stays";
}

TEST_F(ServerSheetConnectTest, AnFTPSCertificateIsAskedAboutWithTheFingerprintOpenSSLPrints)
{
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::explicitTLS});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    // SetUp forgets host keys but not certificates, so a fingerprint trusted by an earlier run
    // could answer the question before it is asked.
    TrustStore::forgetCertificates(vsftpd.host());
    ServerConnectRequest made = ServerConnectRequest::forNewServer(RemoteScheme::ftps);
    made.connection.host = vsftpd.host();
    made.connection.port = vsftpd.port();
    auto sheet = shown(made);
    sheet->model().setRemember(false);
    sheet->model().submit();
    ASSERT_TRUE(waitUntil([&] { return sheet->model().phase().kind == Kind::trust; }, kDeadline))
        << (sheet->model().failure() ? sheet->model().failure()->technical.toStdString() : std::string());
    const ServerSheetModel::TrustPrompt prompt = *sheet->model().phase().prompt;
    EXPECT_EQ(prompt.kind, ServerSheetModel::TrustKind::certificate);
    EXPECT_FALSE(prompt.hostKey);
    const auto printed = test::run(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                                              QStringLiteral("-sha256"), QStringLiteral("-in"), vsftpd.certificate.certificatePath});
    // openssl prints a label, an equals sign and upper-case pairs. Everything after the first
    // equals sign is kept and lowered, so "…Fingerprint=AB:CD" becomes "ab:cd".
    const QString expected = QString::fromLatin1(printed.out).trimmed().section(u'=', 1).toLower();
    EXPECT_EQ(prompt.fingerprint, expected);
    EXPECT_EQ(child<QLabel>(*sheet, "server.trust.identity")->text(), QStringLiteral("TLS certificate · SHA-256"));
    EXPECT_EQ(child<ServerTrustPrompt>(*sheet, "server.trust")->fingerprint()->accessibleDescription(), expected)
        << "a hex fingerprint is shown as it comes";
    child<QPushButton>(*sheet, "server.trustAndConnect")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->isHidden(); }, kDeadline))
        << (sheet->model().failure() ? sheet->model().failure()->technical.toStdString() : std::string());
    EXPECT_TRUE(TrustStore::isCertificateTrusted(vsftpd.host(), expected));
    // TearDown does not clear certificates, so the one trusted here is removed by the test itself.
    TrustStore::forgetCertificates(vsftpd.host());
}

// ---- A server that never answers ------------------------------------------------------------

TEST_F(ServerSheetConnectTest, ASilentServerNeverFreezesTheWindowAndEscapeEndsTheAttempt)
{
    // The system accepts the TCP connection, but nothing is ever written to it, so the client is
    // left waiting for the SSH greeting. An unused port would be refused at once and would not
    // show this.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { accepted << silent.nextPendingConnection(); });
    ServerConnectRequest made = request(RemoteScheme::sftp);
    made.connection.host = QStringLiteral("127.0.0.1");
    made.connection.port = silent.serverPort();
    auto sheet = shown(made);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    // A heartbeat on the same thread as the sheet: if the attempt blocked that thread, the count
    // would stop.
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(50);
    sheet->model().submit();
    ASSERT_TRUE(waitUntil([&] { return !accepted.isEmpty(); }, kDeadline));
    // Counted from the moment the server has the connection, so ticks from before the silent
    // stretch don't help. Three more at 50 ms each mean about 150 ms of running event loop while
    // the attempt waits.
    const int before = ticks;
    ASSERT_TRUE(waitUntil([&] { return ticks >= before + 3; }, kDeadline)) << "the event loop runs while the attempt waits";
    EXPECT_EQ(sheet->model().phase().kind, Kind::connecting);
    EXPECT_EQ(buttons(*sheet), (QStringList{"Cancel", "Connecting… (off)"}));
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    // No event loop turn lies between the key press and this check, so the cancel may not wait for
    // the network to let go.
    EXPECT_EQ(sheet->model().phase().kind, Kind::idle) << "at once";
    EXPECT_FALSE(sheet->model().failure());
    EXPECT_TRUE(sheet->isVisible()) << "Escape while connecting ends the attempt, not the sheet";
    EXPECT_TRUE(ServerStore::shared().connections().isEmpty());

    // Closing the sheet while it connects ends the attempt too.
    sheet->model().submit();
    // A second submit has to work right after a cancelled one, though the server never answered
    // the first.
    ASSERT_EQ(sheet->model().phase().kind, Kind::connecting);
    sheet->close();
    EXPECT_EQ(sheet->model().phase().kind, Kind::idle);
    EXPECT_TRUE(sheet->isHidden());
    // Deletes the sockets while the server that is their parent still exists. Each one leaves its
    // parent as it goes, so none is deleted twice.
    qDeleteAll(accepted);
}

TEST_F(ServerSheetConnectTest, AClosedPortBlamesThePort)
{
    // Listening without naming a port lets the system pick a free one. Once the probe is closed
    // nobody listens there, so the connect is refused quickly and does not time out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    ServerConnectRequest made = request(RemoteScheme::sftp);
    made.connection.host = QStringLiteral("127.0.0.1");
    made.connection.port = port;
    auto sheet = shown(made);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    sheet->model().submit();
    ASSERT_TRUE(waitUntil([&] { return sheet->model().failure().has_value(); }, kDeadline));
    EXPECT_EQ(sheet->model().failure()->culprit, RemoteFailure::Culprit::port);
    EXPECT_FALSE(sheet->model().showOptions()) << "sftp shows its port in the form";
    // The blamed field also gets the focus, so the user can type a new port at once. This is
    // waited for, because the focus may move only after the failure is set.
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == child(*sheet, "server.port"); }));
    EXPECT_EQ(buttons(*sheet), (QStringList{"Copy detail", "Cancel", "Retry (default)"}));
}

// ---- The footer -----------------------------------------------------------------------------

TEST_F(ServerSheetConnectTest, TheFooterOffersEachPhasesButtons)
{
    {
        SCOPED_TRACE("the default port note, gone after another port, none for sftp");
        auto sheet = shown(request(RemoteScheme::smb));
        auto *note = child<QLabel>(*sheet, "server.portNote");
        EXPECT_TRUE(note->isVisibleTo(sheet.get()));
        EXPECT_EQ(note->text(), QStringLiteral("Port: 445 (default)"));
        // Any port other than the default makes the note untrue, so it has to vanish with the edit
        // itself, with no event loop turn between.
        sheet->model().setPortText(QStringLiteral("4445"));
        EXPECT_FALSE(note->isVisibleTo(sheet.get()));
        EXPECT_EQ(buttons(*sheet), (QStringList{"Cancel", "Connect (default)"}));
        auto sftp = shown(request(RemoteScheme::sftp));
        EXPECT_FALSE(child(*sftp, "server.portNote")->isVisibleTo(sftp.get()));
    }
    {
        SCOPED_TRACE("add: Save without connecting only with a host and a port that reads");
        ServerConnectRequest adding = request(RemoteScheme::sftp, ServerSheetMode::add);
        // Without a host there is nothing to save or connect to, so both buttons start disabled.
        // Connect keeps its default mark even while it is off.
        adding.connection.host.clear();
        auto sheet = shown(adding);
        EXPECT_EQ(buttons(*sheet), (QStringList{"Save without connecting (off)", "Cancel", "Connect (off) (default)"}));
        sheet->model().setHost(QStringLiteral("files.example"));
        EXPECT_EQ(buttons(*sheet), (QStringList{"Save without connecting", "Cancel", "Connect (default)"}));
        sheet->model().setPortText(QStringLiteral("22a"));
        EXPECT_EQ(buttons(*sheet), (QStringList{"Save without connecting (off)", "Cancel", "Connect (off) (default)"}));
        // Called on the model directly, past the disabled button, so the model has to refuse an
        // unreadable port on its own.
        sheet->model().saveWithoutConnecting();
        EXPECT_TRUE(ServerStore::shared().connections().isEmpty()) << "no port typed wrong is saved as another";
        sheet->model().setPortText(QStringLiteral("2222"));
        child<QPushButton>(*sheet, "server.saveOnly")->click();
        // An ASSERT, because the next line reads the first entry, which must exist. The save is
        // expected to be done by the time the click returns.
        ASSERT_EQ(ServerStore::shared().connections().size(), 1);
        EXPECT_EQ(ServerStore::shared().connections()[0].port, 2222);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
    }
    // Just outside both ends of the valid range of 1 to 65535, and a text that is no number. Test
    // and Save go off together, while Forget server and Cancel need no port and stay on.
    for (const char *port : {"0", "65536", "abc"}) {
        SCOPED_TRACE(port);
        auto sheet = shown(request(RemoteScheme::smb, ServerSheetMode::edit));
        sheet->model().setPortText(QString::fromLatin1(port));
        EXPECT_EQ(buttons(*sheet), (QStringList{"Forget server", "Test (off)", "Cancel", "Save (off) (default)"}));
    }
    {
        SCOPED_TRACE("after a failure: Retry and Copy detail, Reconnect kept in reconnect, and Try TLS switches");
        auto sheet = shown(request(RemoteScheme::ftp));
        RemoteFailure failure = RemoteFailure::make(RemoteError::authenticationRejected(), RemoteConnection());
        // Set by hand, so the button under test appears whatever suggestion make() picks for this
        // error.
        failure.suggestion = RemoteFailure::Suggestion::useTLS;
        sheet->model().setFailure(failure);
        EXPECT_EQ(buttons(*sheet), (QStringList{"Copy detail", "Try TLS", "Cancel", "Retry (default)"}));
        child<QPushButton>(*sheet, "server.suggestion")->click();
        // Taking the suggestion changes the scheme from ftp to ftps and clears the failure but
        // starts nothing, so the user still decides when to connect.
        EXPECT_EQ(sheet->model().scheme(), RemoteScheme::ftps);
        EXPECT_FALSE(sheet->model().failure());
        EXPECT_EQ(sheet->model().phase().kind, Kind::idle) << "without connecting";
        ServerConnectRequest saved = request(RemoteScheme::smb, ServerSheetMode::edit);
        ServerStore::shared().setConnections({saved.connection});
        auto editing = shown(saved);
        editing->model().setFailure(RemoteFailure::make(RemoteError::authenticationRejected(), saved.connection));
        // After a failure Copy detail is listed and Forget server no longer is, unlike in the edit
        // footer without a failure above.
        EXPECT_EQ(buttons(*editing), (QStringList{"Copy detail", "Test", "Cancel", "Retry (default)"}));
        editing->model().setName(QStringLiteral("Renamed"));
        // The button reads Retry, but in edit mode it saves and closes and makes no connection.
        // The result is set by the click, while the renamed entry is waited for.
        child<QPushButton>(*editing, "server.primary")->click();
        EXPECT_EQ(editing->result(), QDialog::Accepted) << "editing after a failed test saves and closes";
        ASSERT_TRUE(waitUntil([&] { return !ServerStore::shared().connections().isEmpty()
                                           && ServerStore::shared().connections()[0].name == QStringLiteral("Renamed"); }));
        ServerConnectRequest again = request(RemoteScheme::smb, ServerSheetMode::reconnect);
        // Here the failure arrives with the request, as it does after a reconnect that went wrong,
        // and the main button keeps its own word instead of turning into Retry.
        again.failure = failure;
        auto reconnect = shown(again);
        EXPECT_TRUE(buttons(*reconnect).contains(QStringLiteral("Reconnect (default)")));
    }
}

TEST_F(ServerSheetConnectTest, ForgettingAsksFirstAndOnlyDeleteRemoves)
{
    ServerConnectRequest saved = request(RemoteScheme::sftp, ServerSheetMode::edit);
    ServerStore::shared().setConnections({saved.connection});
    QList<platform::Alert> asked;
    // An index into the alert's buttons: 0 is Delete and 1 is Cancel. The answerer captures it by
    // reference, so changing it later changes the next reply.
    int answer = 1;
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        asked << alert;
        return answer;
    });
    auto sheet = shown(saved);
    child<QPushButton>(*sheet, "server.forget")->click();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0].title, QStringLiteral("Delete “ann@fake.lan”?"));
    EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    EXPECT_EQ(asked[0].cancelButton, 1);
    EXPECT_EQ(asked[0].style, platform::Alert::Style::Warning);
    // Gives the answer a turn of the event loop to take effect. Without it, the checks below could
    // pass merely because a wrong deletion had not run yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{saved.connection}) << "Cancel removes nothing";
    EXPECT_TRUE(sheet->isVisible());

    answer = 0;
    child<QPushButton>(*sheet, "server.forget")->click();
    // The entry goes first and the sheet closes on its own afterwards, so the two are waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return ServerStore::shared().connections().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return sheet->isHidden(); }));
}

TEST_F(ServerSheetConnectTest, ATLSFingerprintIsShownAsItComesAndAnSSHOneInFours)
{
    // A SHA-256 hash is 32 bytes, which base64 without padding writes in 43 characters, so this
    // has the length of a real SSH fingerprint.
    const QString ssh = QStringLiteral("SHA256:") + QString(43, u'A');
    const QString grouped = ServerSheetModel::groupedFingerprint(ssh);
    // Skips the seven characters of "SHA256:". The remaining 43 split into ten groups of four and
    // one of three, which makes eleven.
    const QStringList groups = grouped.mid(7).split(u' ');
    EXPECT_EQ(groups.size(), 11);
    EXPECT_EQ(groups.first().size(), 4);
    EXPECT_EQ(groups.last().size(), 3);
    const QString tls = QStringLiteral("ab:cd:ef:01:23");
    // Zero-width spaces are taken out before comparing, so invisible places to break the line are
    // allowed, but a visible space or a changed pair is not.
    EXPECT_EQ(ServerSheetModel::groupedFingerprint(tls).remove(QChar(0x200B)), tls) << "hex pairs stay as they are";
}

} // namespace
} // namespace wf

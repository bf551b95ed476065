// Where a password typed into the server sheet goes: into the desktop's keyring when the server
// is remembered, and nowhere else — no file of the home, no log line, no activity line, no copied
// failure detail; without a keyring the sheet says it won't be kept and keeps it nowhere.

#include "app/ServerSheetModel.h"
#include "app/ServerStoreHooks.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/SFTPProvider.h"
#include "remote/ServerActivityLog.h"
#include "remote/ServerDefaults.h"
#include "remote/ServerPasswordStore.h"
#include "remote/TrustStore.h"
#include "remote/widgets/ServerSheet.h"

#include "support/DesktopKeyring.h"
#include "support/LogCapture.h"
#include "support/LoopbackSshd.h"
#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPromise>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::LoopbackSshd;
using test::waitUntil;

// Limit for the two waits that depend on other processes: the sign-in at the sshd and the secret
// turning up in the keyring. The test without a keyring uses waitUntil's own limit instead.
constexpr int kDeadline = 30000;

// Takes a public key line apart at its spaces: "ssh-ed25519 AAAA note" gives three fields, of
// which the type and the three bytes decoded from "AAAA" are kept and the note is dropped. A file
// that can't be opened, or a line with fewer than two fields, gives an empty HostKey.
HostKey keyOfFile(const QString &publicKeyPath)
{
    QFile file(publicKeyPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    return fields.size() < 2 ? HostKey{} : HostKey{QString::fromLatin1(fields[0]), QByteArray::fromBase64(fields[1])};
}

/// Whether any file below `folder` holds `bytes`.
bool anyFileHolds(const QString &folder, const QByteArray &bytes)
{
    // With -F the bytes are matched literally, not as a pattern, and -l prints file names only.
    // Exit code 0 means at least one match. `bytes` must not begin with a dash, or grep would read
    // it as an option.
    const auto found = test::run(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("-F"), QString::fromLatin1(bytes), folder});
    return found.exitCode == 0;
}

// Points the process-wide stores at state of its own on top of the keyring the base class
// provides. These stores outlive a test, so whatever SetUp puts in has to be taken out again in
// TearDown.
class ServerSheetKeyring : public test::DesktopKeyring
{
protected:
    void SetUp() override
    {
        DesktopKeyring::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be asked about here. gtest still runs TearDown afterwards, which therefore has to
        // work when nothing below this line was done.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Set first, so that any of the following calls that reach the shared defaults find the
        // memory store and not the user's settings.
        platform::DefaultsStore::setShared(&defaults);
        ServerStore::shared().setHooks(serverStoreHooks());
        ServerStore::shared().setConnections({});
        ServerDefaults::shared().setStorePasswords(true);
        SFTPProvider::setTimingsForTesting(std::chrono::seconds(20), {});
    }
    void TearDown() override
    {
        SFTPProvider::setTimingsForTesting({}, {});
        // Sessions are closed first, while the saved servers and the hooks are still in place.
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        // Emptied before the hooks go, so a hook that reacts to a removed server can still run.
        ServerStore::shared().setConnections({});
        ServerStore::shared().setHooks({});
        TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
        platform::DefaultsStore::setShared(nullptr);
        DesktopKeyring::TearDown();
    }
    // Only its address is shared, so TearDown must clear the shared pointer before the fixture,
    // and this member with it, is destroyed.
    platform::MemoryDefaultsStore defaults;
};

TEST_F(ServerSheetKeyring, AKeysPassphraseGoesToTheKeyringAndNowhereElse)
{
    LoopbackSshd sshd;
    if (!sshd.skipReason.isEmpty())
        GTEST_SKIP() << sshd.skipReason.toStdString();
    // Distinctive enough that a hit in a file or a log line can't be chance, and plain ASCII, so
    // the fromLatin1 conversions below keep every byte.
    const QByteArray passphrase = "kp-7Qz!unique-passphrase";
    test::TempTree keys;
    const QString keyPath = keys(QStringLiteral("locked"));
    // The -N option hands over the passphrase, so ssh-keygen asks nothing, and the private key is
    // written encrypted: the sign-in has to unlock it with what the sheet was given. The matching
    // public key lands beside it with the suffix .pub.
    ASSERT_EQ(test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                                                      QString::fromLatin1(passphrase), QStringLiteral("-f"), keyPath})
                  .exitCode,
              0);
    sshd.authorize(keyPath + QStringLiteral(".pub"));
    // Trusted beforehand, so the sheet has no fingerprint question to stop at while the test waits
    // for it to close.
    ASSERT_TRUE(TrustStore::trustHostKey(QStringLiteral("127.0.0.1"), keyOfFile(sshd.hostPublicKeyPath())));

    // Every category, debug lines included, until the test ends however it ends.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // A scope guard: the deleter resets the filter rules, also when an ASSERT returns early. The
    // pointer is never dereferenced, but it must not be null, because unique_ptr skips its deleter
    // for null.
    const std::unique_ptr<void, void (*)(void *)> quiet(reinterpret_cast<void *>(1), [](void *) { QLoggingCategory::setFilterRules(QString()); });
    // Starts before the sheet exists, so lines from its construction are caught too.
    test::LogCapture logs;
    ServerConnectRequest made = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    made.connection.host = QStringLiteral("127.0.0.1");
    made.connection.port = sshd.port();
    made.connection.user = LoopbackSshd::userName();
    made.connection.authMethod = RemoteAuthMethod::key;
    made.connection.privateKeyPath = keyPath;
    auto sheet = std::make_unique<ServerSheet>(made, nullptr);
    sheet->show();
    // A key's passphrase travels through the same model field as a password would.
    sheet->model().setPassword(QString::fromLatin1(passphrase));
    // The test ticks nothing: remembering is already on, with storing passwords switched on in
    // SetUp.
    EXPECT_TRUE(sheet->model().remember());
    sheet->model().submit();
    // Hiding is the sign of success. The sheet object lives on, so on a timeout its model can
    // still be asked for the failure's text.
    ASSERT_TRUE(waitUntil([&] { return sheet->isHidden(); }, kDeadline))
        << (sheet->model().failure() ? sheet->model().failure()->technical.toStdString() : std::string());
    ASSERT_EQ(ServerStore::shared().connections().size(), 1);
    const QString id = ServerStore::shared().connections().first().id();
    // Asks through a separate program, so a value held only in this process can't satisfy it. It
    // polls because the secret may arrive after the sheet has closed.
    ASSERT_TRUE(waitUntil([&] {
        const auto looked = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("app.wrenfold.server"),
                                        QStringLiteral("account"), id});
        return looked.out == passphrase;
    }, kDeadline)) << "the keyring holds the passphrase under the server's id";

    EXPECT_FALSE(anyFileHolds(QDir::homePath(), passphrase)) << "no file of the home holds it";
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QString::fromLatin1(passphrase))) << line.toStdString();
    // The activity lines are grouped by server, hence the inner loop.
    for (const QList<ServerActivityLog::Line> &server : ServerActivityLog::shared().lines()) {
        for (const ServerActivityLog::Line &line : server)
            EXPECT_FALSE(line.text.contains(QString::fromLatin1(passphrase))) << line.text.toStdString();
    }

    // A failure's copied detail holds no password either.
    ServerSheetModel failing(made, nullptr, nullptr);
    // Set before the failure is made, so the password is there to leak if the detail took it in.
    // No connection is attempted: showFailure puts the failure in directly.
    failing.setPassword(QString::fromLatin1(passphrase));
    failing.showFailure(RemoteError::authenticationRejected(), *failing.makeConnection());
    ServerSheetModel::copyFailureDetail(*failing.failure());
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QString::fromLatin1(passphrase)));
}

} // namespace

// Does without the fixture, which brings a keyring, and sets the shared stores itself. A scripted
// connection lets the sheet finish as after a real sign-in.
TEST(ServerSheetWithoutKeyring, ThePasswordRowSaysItWontBeKeptAndNothingKeepsIt)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    test::MemorySecrets secrets;
    secrets.store.setAvailable(false);
    ServerStore::shared().setHooks(serverStoreHooks());
    ServerStore::shared().setConnections({});
    ServerDefaults::shared().setStorePasswords(true);
    // Replaces the network: each attempt gets a future that is already finished and holds a
    // default Connected. The result must be added between start and finish, and a promise
    // destroyed unfinished would cancel its future.
    RemoteSessionRegistry::shared().setConnectScriptForTesting([](const RemoteConnection &, const QString &) {
        QPromise<RemoteSessionRegistry::Connected> done;
        done.start();
        done.addResult(RemoteSessionRegistry::Connected());
        done.finish();
        return done.future();
    });
    const QByteArray password = "pw-no-keyring-41c";
    ServerConnectRequest made = ServerConnectRequest::forNewServer(RemoteScheme::ftp);
    made.connection.host = QStringLiteral("ftp.example");
    made.connection.user = QStringLiteral("ann");
    {
        ServerSheet sheet(made, nullptr);
        sheet.show();
        auto *note = sheet.findChild<QLabel *>(QStringLiteral("server.keyringNote"));
        ASSERT_TRUE(note);
        // Before a password is set the note stays hidden. isVisibleTo goes by the hide flags up to
        // the sheet, not by whether the window is on the screen.
        EXPECT_FALSE(note->isVisibleTo(&sheet));
        sheet.model().setPassword(QString::fromLatin1(password));
        ASSERT_TRUE(waitUntil([&] { return note->isVisibleTo(&sheet); })) << "the store learned no keyring runs";
        EXPECT_EQ(note->text(), QStringLiteral("No keyring is running, so Wrenfold won't save this password. It is used for this connection only."));
        // The note depends on remembering as well as on the missing keyring. It is switched back
        // on below so that submit takes the path that would save.
        sheet.model().setRemember(false);
        EXPECT_FALSE(note->isVisibleTo(&sheet)) << "nothing would be saved";
        sheet.model().setRemember(true);
        sheet.model().submit();
        ASSERT_TRUE(waitUntil([&] { return sheet.isHidden(); }));
    }
    ASSERT_EQ(ServerStore::shared().connections().size(), 1) << "the server is saved, without its password";
    EXPECT_EQ(secrets.store.count(), 0);
    EXPECT_FALSE(anyFileHolds(QDir::homePath(), password));
    // The undoing keeps the fixture's order of sessions, connections, hooks and defaults, with the
    // shared pointer cleared before `defaults` leaves its scope.
    RemoteSessionRegistry::shared().setConnectScriptForTesting({});
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    ServerStore::shared().setConnections({});
    ServerStore::shared().setHooks({});
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace wf

#include "remote/SFTPProvider.h"

#include "remote/RemoteFailure.h"
#include "remote/ServerActivityLog.h"
#include "remote/TrustStore.h"
#include "remote/ssh/SFTPLink.h"
#include "remote/ssh/SFTPSignIn.h"
#include "ui/IslandNoticeService.h"

#include "support/AsyncSshServer.h"
#include "support/LogCapture.h"
#include "support/LoopbackSshAgent.h"
#include "support/LoopbackPorts.h"
#include "support/LoopbackSshd.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace wf {
namespace {

using test::AsyncSshServer;
using test::LoopbackSshd;
using test::waitUntil;
using Result = std::expected<void, RemoteError>;

constexpr int kDeadline = 60000;

template <typename T>
T answer(QFuture<T> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, kDeadline));
    return future.result();
}

void answer(QFuture<void> future) { EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, kDeadline)); }

// A coroutine's answer, waited for on the GUI thread's event loop.
template <typename T>
T finished(QCoro::Task<T> task)
{
    std::optional<T> result;
    [](QCoro::Task<T> task, std::optional<T> &result) -> QCoro::Task<> { result = co_await std::move(task); }(std::move(task), result);
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, kDeadline));
    return result.value_or(T(std::unexpected(RemoteError::cancelled())));
}

// A public key file's key ("type base64 comment").
HostKey keyOfFile(const QString &publicKeyPath)
{
    QFile file(publicKeyPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() < 2)
        return {};
    return HostKey{QString::fromLatin1(fields[0]), QByteArray::fromBase64(fields[1])};
}

QString makeKey(const QString &path, const QString &type, const QString &passphrase = {}, int rounds = 0)
{
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"), passphrase, QStringLiteral("-f"), path};
    if (type == QLatin1String("ecdsa"))
        arguments << QStringLiteral("-b") << QStringLiteral("384");
    if (type == QLatin1String("rsa"))
        arguments << QStringLiteral("-b") << QStringLiteral("2048");
    if (rounds > 0)
        arguments << QStringLiteral("-a") << QString::number(rounds);
    EXPECT_EQ(test::run(QStringLiteral("ssh-keygen"), arguments).exitCode, 0);
    return path;
}

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

/// The descriptors of this process that are TCP connections to `port` on 127.0.0.1: whatever
/// else the process opens or closes meanwhile does not count.
int descriptorsConnectedTo(int port)
{
    QFile table(QStringLiteral("/proc/self/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> sockets;
    const QByteArray remote = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && fields[2].endsWith(remote))
            sockets.insert("socket:[" + fields[9] + ']');
    }
    int count = 0;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        count += sockets.contains(QFile::encodeName(entry.symLinkTarget().mid(entry.symLinkTarget().lastIndexOf(u'/') + 1))) ? 1 : 0;
    return count;
}

class SFTPProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServerActivityLog::shared().clearForTesting();
        for (const char *host : {"127.0.0.1", "[::1]", "::1"})
            TrustStore::forgetHostKeys(QLatin1String(host));
        QFile::remove(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
        QFile::remove(QDir::homePath() + QStringLiteral("/.ssh/config"));
        m_agentSocket = qgetenv("SSH_AUTH_SOCK");
        qunsetenv("SSH_AUTH_SOCK");
        SFTPProvider::setTimingsForTesting(std::chrono::seconds(20), {});
    }
    void TearDown() override
    {
        SFTPProvider::setTimingsForTesting({}, {});
        setSFTPSlowKeyRoundsForTesting(0);
        if (!m_agentSocket.isEmpty())
            qputenv("SSH_AUTH_SOCK", m_agentSocket);
        ServerActivityLog::shared().clearForTesting();
    }

    static RemoteConnection sshdRecord(const LoopbackSshd &sshd, RemoteAuthMethod method, std::optional<QString> keyPath = std::nullopt)
    {
        RemoteConnection connection;
        connection.scheme = RemoteScheme::sftp;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = sshd.port();
        connection.user = LoopbackSshd::userName();
        connection.authMethod = method;
        connection.privateKeyPath = std::move(keyPath);
        return connection;
    }
    static RemoteConnection asyncRecord(const AsyncSshServer &server, std::optional<QString> user = QStringLiteral("ann"))
    {
        RemoteConnection connection;
        connection.scheme = RemoteScheme::sftp;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = server.port();
        connection.user = std::move(user);
        return connection;
    }
    static void trust(const QString &host, const QString &publicKeyPath) { ASSERT_TRUE(TrustStore::trustHostKey(host, keyOfFile(publicKeyPath))); }

    static Result connect(SFTPProvider &provider, const QString &password = {}) { return finished(provider.connect(password)); }

    static QStringList lineTexts()
    {
        QStringList texts;
        for (const ServerActivityLog::Line &line : ServerActivityLog::shared().currentLines())
            texts << line.text;
        return texts;
    }
    // The last line once the connect's end line has arrived and closed its phase (it is
    // posted, not awaited).
    static ServerActivityLog::Line endLine()
    {
        const ServerActivityLog &log = ServerActivityLog::shared();
        EXPECT_TRUE(waitUntil([&] { return !log.currentLines().isEmpty() && !log.isBusy(); }, kDeadline));
        const QList<ServerActivityLog::Line> lines = log.currentLines();
        return lines.isEmpty() ? ServerActivityLog::Line{} : lines.constLast();
    }

    QByteArray m_agentSocket;
    test::TempTree m_tree;
};

#define SKIP_UNLESS_READY(server)                                                                                                   \
    if (!(server).skipReason.isEmpty())                                                                                             \
    GTEST_SKIP() << (server).skipReason.toStdString()

// An sshd for key sign-in and an asyncssh server for passwords, both trusted.
class SFTPTwoServersTest : public SFTPProviderTest
{
protected:
    void SetUp() override
    {
        SFTPProviderTest::SetUp();
        SKIP_UNLESS_READY(sshd);
        SKIP_UNLESS_READY(server);
        trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
        trust(QStringLiteral("127.0.0.1"), server.hostPublicKeyPath());
    }
    LoopbackSshd sshd;
    AsyncSshServer server;
};

// ---- Host-key trust -------------------------------------------------------------------------

TEST_F(SFTPProviderTest, AnUnknownHostKeyIsRefusedBeforeSignInWithTheFingerprintOpenSSHPrints)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, sshd.clientKeyPath()));
    const Result result = connect(provider);
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), RemoteError::Kind::untrustedHostKey);
    EXPECT_EQ(result.error().host(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(result.error().changed());
    const QString fingerprint = result.error().fingerprint();
    EXPECT_EQ(fingerprint.size(), 50);
    const auto listed = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-lf"), sshd.hostPublicKeyPath()});
    EXPECT_TRUE(listed.out.contains(fingerprint.toLatin1())) << listed.out.constData();
    if (test::hasProgram(QStringLiteral("ssh-keyscan"))) {
        const auto scan = test::run(QStringLiteral("ssh-keyscan"), {QStringLiteral("-p"), QString::number(sshd.port()), QStringLiteral("127.0.0.1")});
        const QString scanned = m_tree.file(QStringLiteral("scanned"), scan.out);
        const auto scannedPrints = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-lf"), scanned});
        EXPECT_TRUE(scannedPrints.out.contains(fingerprint.toLatin1())) << scannedPrints.out.constData();
    }
    // Nothing was sent in the user's name: sshd saw the connection close before authentication.
    EXPECT_TRUE(waitUntil([&] { return sshd.log().contains(QLatin1String("[preauth]")); }, kDeadline)) << sshd.log().toStdString();
    EXPECT_FALSE(sshd.log().contains(QLatin1String("Accepted"))) << sshd.log().toStdString();
    EXPECT_FALSE(sshd.log().contains(QLatin1String("Failed"))) << sshd.log().toStdString();
    EXPECT_FALSE(provider.isConnected());
}

TEST_F(SFTPProviderTest, AnotherKeyTrustedForTheHostIsAChangedKey)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    trust(QStringLiteral("127.0.0.1"), makeKey(m_tree(QStringLiteral("other")), QStringLiteral("ed25519")) + QStringLiteral(".pub"));
    SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, sshd.clientKeyPath()));
    const Result result = connect(provider);
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), RemoteError::Kind::untrustedHostKey);
    EXPECT_TRUE(result.error().changed());
    EXPECT_EQ(result.error().hostKey(), keyOfFile(sshd.hostPublicKeyPath()));
}

TEST_F(SFTPProviderTest, ATrustedKeyConnectsOnEveryPortOfTheHost)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
    SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, sshd.clientKeyPath()));
    ASSERT_TRUE(connect(provider));
    EXPECT_TRUE(provider.isConnected());
    const ServerActivityLog::Line last = endLine();
    EXPECT_EQ(lineTexts(), (QStringList{QStringLiteral("Connecting to 127.0.0.1:%1…").arg(sshd.port()),
                                        QStringLiteral("Signed in as %1.").arg(LoopbackSshd::userName())}));
    EXPECT_FALSE(last.isError);
    EXPECT_EQ(ServerActivityLog::shared().currentKey(), provider.connection().sessionKey());
    EXPECT_EQ(ServerActivityLog::shared().currentName(), provider.connection().displayName());

    // The same key served on another port of the host.
    AsyncSshServer::Options options;
    options.hostKey = sshd.hostPrivateKeyPath();
    AsyncSshServer other(options);
    SKIP_UNLESS_READY(other);
    SFTPProvider second(asyncRecord(other));
    EXPECT_TRUE(connect(second, AsyncSshServer::password));
}

TEST_F(SFTPProviderTest, AKeyInThePersonsOwnKnownHostsConnectsWithoutAQuestion)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    QFile key(sshd.hostPublicKeyPath());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = key.readAll().trimmed().split(' ');
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.ssh"));
    QFile knownHosts(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    ASSERT_TRUE(knownHosts.open(QIODevice::WriteOnly));
    knownHosts.write("[127.0.0.1]:" + QByteArray::number(sshd.port()) + ' ' + fields[0] + ' ' + fields[1] + '\n');
    knownHosts.close();
    SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, sshd.clientKeyPath()));
    EXPECT_TRUE(connect(provider));
    EXPECT_FALSE(TrustStore::hasTrustedHostKey(QStringLiteral("127.0.0.1"))) << "the provider never writes trust";
}

TEST_F(SFTPProviderTest, ABracketedIPv6HostConnectsToTheAddressAndIsTrustedAsSaved)
{
    AsyncSshServer::Options options;
    options.ipv6 = true;
    AsyncSshServer server(options);
    SKIP_UNLESS_READY(server);
    RemoteConnection record = asyncRecord(server);
    record.host = QStringLiteral("[::1]");
    {
        SFTPProvider provider(record);
        const Result refused = connect(provider, AsyncSshServer::password);
        ASSERT_FALSE(refused);
        ASSERT_EQ(refused.error().kind(), RemoteError::Kind::untrustedHostKey);
        EXPECT_EQ(refused.error().host(), QStringLiteral("[::1]"));
    }
    trust(QStringLiteral("[::1]"), server.hostPublicKeyPath());
    SFTPProvider provider(record);
    EXPECT_TRUE(connect(provider, AsyncSshServer::password));
}

// ---- Sign-in --------------------------------------------------------------------------------

TEST_F(SFTPProviderTest, KeyFilesAndTheAgentSignInAndRefusalsAreTold)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    test::LoopbackSshAgent agent;
    SKIP_UNLESS_READY(agent);
    trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
    const QString ed25519 = makeKey(m_tree(QStringLiteral("ed25519")), QStringLiteral("ed25519"), QStringLiteral("open sesame"));
    const QString ecdsa = makeKey(m_tree(QStringLiteral("ecdsa")), QStringLiteral("ecdsa"));
    const QString rsa = makeKey(m_tree(QStringLiteral("rsa")), QStringLiteral("rsa"));
    const QString stranger = makeKey(m_tree(QStringLiteral("stranger")), QStringLiteral("ed25519"));
    const QString agentRsa = makeKey(m_tree(QStringLiteral("agent_rsa")), QStringLiteral("rsa"));
    for (const QString &key : {ed25519, ecdsa, rsa, agentRsa})
        sshd.authorize(key + QStringLiteral(".pub"));
    ASSERT_EQ(agent.sshAdd({stranger, agentRsa}).exitCode, 0);

    struct Case {
        const char *name;
        RemoteAuthMethod method;
        std::optional<QString> keyPath;
        QString password;
        bool useAgent;
        std::optional<RemoteError> error; // none: signs in
    };
    const Case cases[] = {
        {"Ed25519 with a passphrase", RemoteAuthMethod::key, ed25519, QStringLiteral("open sesame"), false, std::nullopt},
        {"ECDSA P-384", RemoteAuthMethod::key, ecdsa, {}, false, std::nullopt},
        // Debian's sshd refuses SHA-1 RSA signatures: this signs in only with SHA-2.
        {"RSA 2048", RemoteAuthMethod::key, rsa, {}, false, std::nullopt},
        {"the agent's Ed25519 and RSA keys", RemoteAuthMethod::agent, std::nullopt, {}, true, std::nullopt},
        {"a key not authorized", RemoteAuthMethod::key, stranger, {}, false, RemoteError::authenticationRejected()},
        {"a wrong passphrase", RemoteAuthMethod::key, ed25519, QStringLiteral("wrong"), false, RemoteError::keyUnreadable()},
        {"a missing file", RemoteAuthMethod::key, QStringLiteral("~/no-such-key"), {}, false,
         RemoteError::keyFileMissing(QDir::homePath() + QStringLiteral("/no-such-key"))},
        {"no agent anywhere", RemoteAuthMethod::agent, std::nullopt, {}, false, RemoteError::agentUnavailable()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.useAgent)
            qputenv("SSH_AUTH_SOCK", agent.socketPath().toUtf8());
        else
            qunsetenv("SSH_AUTH_SOCK");
        SFTPProvider provider(sshdRecord(sshd, c.method, c.keyPath));
        const Result result = connect(provider, c.password);
        if (!c.error) {
            EXPECT_TRUE(result) << (result ? std::string() : result.error().debugDescription().toStdString());
            EXPECT_TRUE(provider.isConnected());
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error) << result.error().debugDescription().toStdString();
        }
    }
}

TEST_F(SFTPProviderTest, FailuresKnownBeforeAnyTrafficOpenNoConnection)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    test::LoopbackSshAgent agent;
    SKIP_UNLESS_READY(agent);
    struct Case {
        const char *name;
        RemoteAuthMethod method;
        std::optional<QString> keyPath;
        bool emptyAgent;
        RemoteError error;
    };
    const qsizetype connectionsBefore = sshd.log().count(QLatin1String("Connection from")); // the fixture's own probe
    const Case cases[] = {
        {"no key path", RemoteAuthMethod::key, std::nullopt, false, RemoteError::keyFileMissing(QString())},
        {"an empty key path", RemoteAuthMethod::key, QString(), false, RemoteError::keyFileMissing(QString())},
        {"an agent without keys", RemoteAuthMethod::agent, std::nullopt, true, RemoteError::agentUnavailable()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.emptyAgent)
            qputenv("SSH_AUTH_SOCK", agent.socketPath().toUtf8());
        SFTPProvider provider(sshdRecord(sshd, c.method, c.keyPath));
        const Result result = connect(provider);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        const ServerActivityLog::Line last = endLine();
        EXPECT_TRUE(last.isError);
        EXPECT_EQ(last.text, RemoteFailure::supportCode(c.error).message);
    }
    EXPECT_EQ(sshd.log().count(QLatin1String("Connection from")), connectionsBefore) << sshd.log().toStdString();
}

TEST_F(SFTPProviderTest, TheServersCapOnTriesEndsAnAgentSignIn)
{
    test::LoopbackSshAgent agent;
    SKIP_UNLESS_READY(agent);
    QStringList keys;
    for (int i = 0; i < 7; ++i)
        keys << makeKey(m_tree(QStringLiteral("agent%1").arg(i)), QStringLiteral("ed25519"));
    ASSERT_EQ(agent.sshAdd(keys).exitCode, 0);
    qputenv("SSH_AUTH_SOCK", agent.socketPath().toUtf8());
    for (const auto &[tries, signsIn] : {std::pair{6, false}, std::pair{10, true}}) {
        SCOPED_TRACE(tries);
        LoopbackSshd::Options options;
        options.maxAuthTries = tries;
        LoopbackSshd sshd(options);
        SKIP_UNLESS_READY(sshd);
        sshd.authorize(keys.constLast() + QStringLiteral(".pub"));
        trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
        SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::agent));
        const Result result = connect(provider);
        if (signsIn) {
            EXPECT_TRUE(result) << result.error().debugDescription().toStdString();
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), RemoteError::authenticationRejected()) << result.error().debugDescription().toStdString();
        }
        TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
    }
}

TEST_F(SFTPProviderTest, PasswordsSignInAndAWrongOneIsRejected)
{
    AsyncSshServer server;
    SKIP_UNLESS_READY(server);
    trust(QStringLiteral("127.0.0.1"), server.hostPublicKeyPath());
    {
        SFTPProvider provider(asyncRecord(server));
        ASSERT_TRUE(connect(provider, AsyncSshServer::password));
        EXPECT_EQ(endLine().text, QStringLiteral("Signed in as ann."));
        EXPECT_EQ(answer(provider.homePath()), std::optional<QString>(QStringLiteral("/")));
    }
    {
        SFTPProvider provider(asyncRecord(server));
        const Result wrong = connect(provider, QStringLiteral("not-it"));
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error(), RemoteError::authenticationRejected());
    }
    ServerActivityLog::shared().clearForTesting();
    SFTPProvider nobody(asyncRecord(server, std::nullopt));
    const Result nobodyResult = connect(nobody, AsyncSshServer::password);
    ASSERT_TRUE(nobodyResult) << nobodyResult.error().debugDescription().toStdString();
    EXPECT_EQ(endLine().text, QStringLiteral("Signed in as ."));
    const QList<QJsonObject> signedIn = server.records(QStringLiteral("signed-in"));
    ASSERT_FALSE(signedIn.isEmpty());
    EXPECT_EQ(signedIn.constLast().value(QStringLiteral("user")).toString(), QString()) << "not the local login";
}

TEST_F(SFTPProviderTest, KeyboardInteractiveAnswersOnePasswordPromptAndNothingMore)
{
    using Prompt = AsyncSshServer::Prompt;
    const Prompt password{QStringLiteral("Password: "), false};
    struct Case {
        const char *name;
        QList<QList<Prompt>> rounds;
        QString typed;
        bool signsIn;
        QList<QStringList> answers; // what the server received, round by round
    };
    const QString pw = AsyncSshServer::password;
    const Case cases[] = {
        {"one password prompt", {{password}}, pw, true, {{pw}}},
        {"an empty round first", {{}, {password}}, pw, true, {{}, {pw}}},
        {"two prompts in a round", {{Prompt{QStringLiteral("User: "), true}, password}}, pw, false, {}},
        {"a prompt that echoes", {{Prompt{QStringLiteral("Password: "), true}}}, pw, false, {}},
        {"a code after the password", {{password}, {Prompt{QStringLiteral("Verification code: "), false}}}, pw, false, {{pw}}},
        {"a wrong password", {{password}}, QStringLiteral("not-it"), false, {{QStringLiteral("not-it")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AsyncSshServer::Options options;
        options.keyboardInteractive = true;
        options.rounds = c.rounds;
        AsyncSshServer server(options);
        SKIP_UNLESS_READY(server);
        trust(QStringLiteral("127.0.0.1"), server.hostPublicKeyPath());
        SFTPProvider provider(asyncRecord(server));
        const Result result = connect(provider, c.typed);
        if (c.signsIn)
            EXPECT_TRUE(result) << result.error().debugDescription().toStdString();
        else
            EXPECT_EQ(result, Result(std::unexpected(RemoteError::authenticationRejected())));
        QList<QStringList> received;
        for (const QJsonObject &record : server.records(QStringLiteral("answers")))
            received << record.value(QStringLiteral("answers")).toVariant().toStringList();
        EXPECT_EQ(received, c.answers);
        TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
    }
}

// ---- Slow keys ------------------------------------------------------------------------------

class SFTPSlowKeyTest : public SFTPProviderTest
{
protected:
    void SetUp() override
    {
        SFTPProviderTest::SetUp();
        setSFTPSlowKeyRoundsForTesting(32);
        IslandNoticeService::shared().dismissNotice();
    }
};

TEST_F(SFTPSlowKeyTest, AKeyOfManyRoundsIsUnlockedWithANoticeThatGoesAfterwards)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
    const QString slow = makeKey(m_tree(QStringLiteral("slow_key")), QStringLiteral("ed25519"), QStringLiteral("pass phrase"), 64);
    const QString quick = makeKey(m_tree(QStringLiteral("quick_key")), QStringLiteral("ed25519"), QStringLiteral("pass phrase"), 16);
    sshd.authorize(slow + QStringLiteral(".pub"));
    sshd.authorize(quick + QStringLiteral(".pub"));

    QStringList seen;
    QObject spy; // ends the connection with the test
    QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &spy, [&] {
        const auto &notice = IslandNoticeService::shared().notice();
        seen << (notice ? notice->title + u'|' + notice->subtitle + u'|' + notice->symbol : QStringLiteral("none"));
    });
    {
        SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, slow));
        ASSERT_TRUE(connect(provider, QStringLiteral("pass phrase")));
        ASSERT_TRUE(waitUntil([&] { return !IslandNoticeService::shared().notice(); }, kDeadline));
        ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
        EXPECT_EQ(seen[0], QStringLiteral("Unlocking your SSH key…|“slow_key” is protected with 64 rounds, which can take a minute. "
                                          "You can cancel the connection.|key.fill"));
        EXPECT_EQ(seen[1], QStringLiteral("none"));
    }
    seen.clear();
    SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, quick));
    ASSERT_TRUE(connect(provider, QStringLiteral("pass phrase")));
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u'\n').toStdString();
}

TEST_F(SFTPSlowKeyTest, ACancelWhileTheKeyIsDerivedAnswersAtOnce)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
    // Enough rounds that the derivation is still running when the cancel comes.
    const QString slow = makeKey(m_tree(QStringLiteral("slow_key")), QStringLiteral("ed25519"), QStringLiteral("pass phrase"), 400);
    SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, slow));
    platform::CancelToken cancel;
    std::optional<Result> result;
    [](QCoro::Task<Result> task, std::optional<Result> &result) -> QCoro::Task<> {
        result = co_await std::move(task);
    }(provider.connect(QStringLiteral("pass phrase"), cancel), result);
    ASSERT_TRUE(waitUntil([] { return IslandNoticeService::shared().notice().has_value(); }, kDeadline));

    int ticks = 0;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (ticks++ > 0)
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    timer.start();
    test::waitUntil([&] { return ticks >= 3; }, kDeadline);
    QElapsedTimer clock;
    clock.start();
    cancel.cancel();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, kDeadline));
    const qint64 answeredIn = clock.elapsed();
    EXPECT_EQ(*result, Result(std::unexpected(RemoteError::cancelled())));
    EXPECT_LT(answeredIn, 300) << "the derivation itself takes seconds";
    EXPECT_TRUE(waitUntil([] { return !IslandNoticeService::shared().notice(); }, kDeadline));
    EXPECT_LT(longestGap, 1000) << "the GUI thread kept turning";
}

int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::Dirs).size()); }

TEST_F(SFTPSlowKeyTest, TwoConnectsWithTheSameSlowKeyShareOneDerivation)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
    const QString slow = makeKey(m_tree(QStringLiteral("slow_key")), QStringLiteral("ed25519"), QStringLiteral("pass phrase"), 300);
    sshd.authorize(slow + QStringLiteral(".pub"));
    SFTPProvider first(sshdRecord(sshd, RemoteAuthMethod::key, slow));
    SFTPProvider second(sshdRecord(sshd, RemoteAuthMethod::key, slow));
    const int withProviders = threadCount();
    std::optional<Result> results[2];
    const auto start = [](QCoro::Task<Result> task, std::optional<Result> &result) -> QCoro::Task<> {
        result = co_await std::move(task);
    };
    start(first.connect(QStringLiteral("pass phrase")), results[0]);
    start(second.connect(QStringLiteral("pass phrase")), results[1]);
    int most = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            most = std::max(most, threadCount());
            return results[0].has_value() && results[1].has_value();
        },
        kDeadline));
    EXPECT_TRUE(*results[0]);
    EXPECT_TRUE(*results[1]);
    EXPECT_EQ(most, withProviders + 1) << "one thread derives for both";
}

// ---- Algorithms -----------------------------------------------------------------------------

TEST_F(SFTPProviderTest, AServerOfOlderMethodsIsReachedOnTheOneRetry)
{
    struct Case {
        const char *name;
        LoopbackSshd::Options options;
    };
    LoopbackSshd::Options group14;
    group14.kexAlgorithms = QStringLiteral("diffie-hellman-group14-sha256");
    LoopbackSshd::Options rsaHost;
    rsaHost.rsaHostKeyOnly = true;
    for (const Case &c : {Case{"group14 key exchange only", group14}, Case{"an RSA host key only", rsaHost}}) {
        SCOPED_TRACE(c.name);
        ServerActivityLog::shared().clearForTesting();
        LoopbackSshd sshd(c.options);
        SKIP_UNLESS_READY(sshd);
        trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
        SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, sshd.clientKeyPath()));
        ASSERT_TRUE(connect(provider)) << connect(provider).error().debugDescription().toStdString();
        EXPECT_FALSE(endLine().isError);
        EXPECT_EQ(lineTexts(), (QStringList{QStringLiteral("Connecting to 127.0.0.1:%1…").arg(sshd.port()),
                                            QStringLiteral("Retrying with older encryption methods…"),
                                            QStringLiteral("Signed in as %1.").arg(LoopbackSshd::userName())}));
        TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
    }
}

TEST_F(SFTPProviderTest, NoCommonCipherEvenWithOlderMethodsIsUnsupportedEncryption)
{
    LoopbackSshd::Options options;
    options.ciphers = QStringLiteral("aes128-cbc");
    LoopbackSshd sshd(options);
    SKIP_UNLESS_READY(sshd);
    trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
    SFTPProvider provider(sshdRecord(sshd, RemoteAuthMethod::key, sshd.clientKeyPath()));
    EXPECT_EQ(connect(provider), Result(std::unexpected(RemoteError::unsupportedEncryption())));
    const ServerActivityLog::Line last = endLine();
    EXPECT_TRUE(last.isError);
    EXPECT_EQ(last.text, QStringLiteral("No encryption method in common with the server."));
    EXPECT_EQ(lineTexts().size(), 3);
}

TEST(SFTPFailureText, LibsshFailuresAreToldApart)
{
    struct Case {
        const char *text;
        RemoteError error;
    };
    const Case cases[] = {
        {"kex error : no match for method kex algos: server [diffie-hellman-group1-sha1], client [curve25519-sha256]",
         RemoteError::unsupportedEncryption()},
        {"kex error : no match for method encryption client->server: server [aes128-cbc], client [aes256-gcm@openssh.com]",
         RemoteError::unsupportedEncryption()},
        {"Timeout connecting to 127.0.0.1", RemoteError::network(60)},
        {"Socket error: disconnected", RemoteError::network(54)},
        {"Socket error: Connection reset by peer", RemoteError::network(54)},
        {"Received SSH_MSG_UNIMPLEMENTED", RemoteError::other(2, QStringLiteral("Received SSH_MSG_UNIMPLEMENTED"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyLibsshFailure(2, QString::fromUtf8(c.text)), c.error) << c.text;
}

// ---- Reaching the server --------------------------------------------------------------------

TEST_F(SFTPProviderTest, AServerThatCannotBeReachedIsANetworkFailure)
{
    SFTPProvider::setTimingsForTesting(std::chrono::milliseconds(1500), {});
    QTcpServer silent; // accepts, and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const test::RefusingLoopbackPort closed;
    struct Case {
        const char *name;
        QString host;
        int port;
        int number;
    };
    const Case cases[] = {
        {"a closed port", QStringLiteral("127.0.0.1"), closed.port(), 61},
        {"a name that does not resolve", QStringLiteral("nowhere.invalid"), 22, 65},
        {"a server that never answers", QStringLiteral("127.0.0.1"), int(silent.serverPort()), 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoteConnection record;
        record.host = c.host;
        record.port = c.port;
        record.user = QStringLiteral("ann");
        SFTPProvider provider(record);
        EXPECT_EQ(connect(provider, QStringLiteral("pw")), Result(std::unexpected(RemoteError::network(c.number))));
    }
}

TEST_F(SFTPProviderTest, AProviderGoneWhileConnectingEndsItsConnectionAtOnce)
{
    QTcpServer silent; // accepts, and never says a word: the connect waits for its time-out
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    RemoteConnection record;
    record.host = QStringLiteral("127.0.0.1");
    record.port = int(silent.serverPort());
    auto provider = std::make_unique<SFTPProvider>(record);
    std::optional<Result> result;
    [](QCoro::Task<Result> task, std::optional<Result> &result) -> QCoro::Task<> {
        result = co_await std::move(task);
    }(provider->connect(QStringLiteral("pw")), result);
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }, kDeadline));
    QElapsedTimer clock;
    clock.start();
    provider.reset();
    EXPECT_LT(clock.elapsed(), 5000) << "not the 20 s time-out";
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, kDeadline));
    EXPECT_FALSE(result.value_or(Result()));
}

TEST_F(SFTPProviderTest, AServerThatHangsUpAtAnyStepIsANetworkFailureAndLeavesNoDescriptorBehind)
{
    // libssh closes the socket itself when the server hangs up under it, and not when it times
    // out: either way each attempt's descriptors go exactly once.
    SFTPProvider::setTimingsForTesting(std::chrono::milliseconds(1500), {});
    QByteArray said;
    bool hangsUp = true;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(said);
            if (hangsUp)
                socket->disconnectFromHost();
        }
    });
    struct Case {
        const char *name;
        QByteArray said;
        bool hangsUp;
        int number;
    };
    const Case cases[] = {
        {"at once", {}, true, 54},
        {"after its banner", "SSH-2.0-OpenSSH_9.2p1\r\n", true, 54},
        {"after a line that is no banner", "HTTP/1.1 400 Bad Request\r\n\r\n", true, 54},
        {"never, and stays silent", {}, false, 60},
    };
    const auto attempt = [&](const Case &c) {
        said = c.said;
        hangsUp = c.hangsUp;
        RemoteConnection record;
        record.host = QStringLiteral("127.0.0.1");
        record.port = int(server.serverPort());
        record.user = QStringLiteral("ann");
        SFTPProvider provider(record);
        return connect(provider, QStringLiteral("pw"));
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(attempt(c), Result(std::unexpected(RemoteError::network(c.number))));
            EXPECT_EQ(descriptorsConnectedTo(server.serverPort()), 0) << "the attempt's socket outlived it";
        }
    }
}

TEST_F(SFTPTwoServersTest, RefusedSignInsLeaveNoDescriptorNorSessionBehind)
{
    const QString stranger = makeKey(m_tree(QStringLiteral("stranger")), QStringLiteral("ed25519"));
    {
        // One round first, so that what libssh keeps once per process is counted before.
        SFTPProvider provider(asyncRecord(server));
        ASSERT_FALSE(connect(provider, QStringLiteral("wrong")));
    }
    const int before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        SFTPProvider byPassword(asyncRecord(server));
        ASSERT_EQ(connect(byPassword, QStringLiteral("wrong")), Result(std::unexpected(RemoteError::authenticationRejected())));
        SFTPProvider byKey(sshdRecord(sshd, RemoteAuthMethod::key, stranger));
        ASSERT_EQ(connect(byKey), Result(std::unexpected(RemoteError::authenticationRejected())));
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(waitUntil([&] { return sshd.sessionPids().isEmpty(); }, kDeadline));
}

// ---- Keep-alive and close -------------------------------------------------------------------

TEST_F(SFTPProviderTest, AnIdleChannelIsKeptAliveUntilClosed)
{
    AsyncSshServer::Options options;
    options.realpathDelaySeconds = 1.5;
    AsyncSshServer server(options);
    SKIP_UNLESS_READY(server);
    trust(QStringLiteral("127.0.0.1"), server.hostPublicKeyPath());
    SFTPProvider::setTimingsForTesting(std::chrono::seconds(20), std::chrono::milliseconds(100));
    SFTPProvider provider(asyncRecord(server));
    ASSERT_TRUE(connect(provider, AsyncSshServer::password));
    EXPECT_TRUE(waitUntil([&] { return server.records(QStringLiteral("stat")).size() >= 2; }, kDeadline));
    for (const QJsonObject &stat : server.records(QStringLiteral("stat")))
        EXPECT_EQ(stat.value(QStringLiteral("path")).toString(), QStringLiteral("."));

    // No stat while a request runs.
    EXPECT_EQ(answer(provider.homePath()), std::optional<QString>(QStringLiteral("/")));
    bool during = false;
    bool running = false;
    for (const QJsonObject &record : server.records()) {
        const QString event = record.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("realpath"))
            running = record.value(QStringLiteral("phase")).toString() == QLatin1String("start");
        else if (event == QLatin1String("stat") && running)
            during = true;
    }
    EXPECT_FALSE(during);

    EXPECT_TRUE(answer(provider.list(QStringLiteral("/"))));
    answer(provider.close());
    EXPECT_FALSE(provider.isConnected());
    EXPECT_EQ(answer(provider.list(QStringLiteral("/"))),
              (std::expected<QList<FileItem>, RemoteError>(std::unexpected(RemoteError::notConnected()))));
    EXPECT_EQ(answer(provider.homePath()), std::nullopt);
    const qsizetype stats = server.records(QStringLiteral("stat")).size();
    QElapsedTimer quiet;
    quiet.start();
    waitUntil([&] { return quiet.elapsed() > 500; }, 2000); // a few intervals in which nothing may come
    EXPECT_EQ(server.records(QStringLiteral("stat")).size(), stats);
}

// ---- Secrets --------------------------------------------------------------------------------

TEST_F(SFTPTwoServersTest, NoPasswordOrPassphraseReachesALogLineOrAnError)
{
    const QString passphrase = QStringLiteral("ph-r4se-xyz");
    const QString key = makeKey(m_tree(QStringLiteral("locked")), QStringLiteral("ed25519"), passphrase);
    sshd.authorize(key + QStringLiteral(".pub"));

    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    test::LogCapture capture;
    QStringList texts;
    const auto keep = [&](const Result &result) {
        if (!result)
            texts << result.error().description() << result.error().debugDescription()
                  << RemoteFailure::supportCode(result.error()).message;
    };
    {
        SFTPProvider provider(asyncRecord(server));
        keep(connect(provider, AsyncSshServer::password));
        SFTPProvider wrongUser(asyncRecord(server, QStringLiteral("bob")));
        keep(connect(wrongUser, AsyncSshServer::password));
        SFTPProvider byKey(sshdRecord(sshd, RemoteAuthMethod::key, key));
        keep(connect(byKey, passphrase));
        SFTPProvider wrongPassphrase(sshdRecord(sshd, RemoteAuthMethod::key, key));
        keep(connect(wrongPassphrase, passphrase + QStringLiteral("-no")));
        endLine();
    }
    QLoggingCategory::setFilterRules(QString());
    texts << capture.lines() << lineTexts();
    for (const QString &line : texts) {
        EXPECT_FALSE(line.contains(AsyncSshServer::password)) << line.toStdString();
        EXPECT_FALSE(line.contains(passphrase)) << line.toStdString();
    }
}

// ---- Through the registry -------------------------------------------------------------------

TEST_F(SFTPProviderTest, OpeningAnSFTPRecordAnswersASignedInSessionAtTheAccountsHome)
{
    LoopbackSshd sshd;
    SKIP_UNLESS_READY(sshd);
    trust(QStringLiteral("127.0.0.1"), sshd.hostPublicKeyPath());
    const SessionResult opened = finished(openSession(sshdRecord(sshd, RemoteAuthMethod::key, sshd.clientKeyPath()), std::nullopt));
    ASSERT_TRUE(opened) << opened.error().debugDescription().toStdString();
    ASSERT_TRUE(opened->session);
    const passwd *account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(answer(opened->session->homePath()), std::optional<QString>(QString::fromUtf8(account->pw_dir)));
    answer(opened->session->close());
}

} // namespace
} // namespace wf

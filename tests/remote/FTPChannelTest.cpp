#include "remote/TrustStore.h"
#include "remote/ftp/FTPCertificates.h"
#include "remote/ftp/FTPStartTLSFramer.h"
#include "remote/ftp/NetworkChannel.h"
#include "remote/ftp/SharedSessionTLSChannel.h"

#include "support/LoopbackVsftpd.h"
#include "support/ScriptedFtpServer.h"
#include "support/TaskSupport.h"
#include "support/TestCertificate.h"
#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtNetwork/QSslCertificate>

#include <gtest/gtest.h>

#include <malloc.h>
#include <signal.h>

#include <cerrno>
#include <thread>

namespace wf {
namespace {

using Failure = FTPChannel::Failure;
using Kind = FTPChannel::Failure::Kind;
using test::LoopbackVsftpd;
using test::ScriptedFtpServer;
using test::TempTree;
using test::TestCertificate;
using test::finish;
using test::waitUntil;

using namespace std::chrono_literals;

std::string describe(const Failure &failure)
{
    static const char *const names[] = {"posix", "cancelled", "authTLSRefused", "tlsProtocol",
                                        "tlsHandshake", "tlsIO", "untrustedCertificate"};
    return std::string(names[int(failure.kind)]) + "(" + std::to_string(failure.code) + ")"
           + (failure.sharedSessionTLS ? " shared" : "");
}

template<typename T>
std::string describe(const FTPChannel::Result<T> &result)
{
    return result ? std::string("success") : describe(result.error());
}

// The trust rule of a test: a certificate with this fingerprint, and no other.
CertificateCheck trustingOnly(const QString &fingerprint)
{
    return [fingerprint](const QSslCertificate &leaf) { return certificateFingerprint(leaf) == fingerprint; };
}

// One FTP dialogue on a channel, the way the tests sign in by hand.
class Dialogue
{
public:
    explicit Dialogue(FTPChannel &channel) : m_channel(channel) { }

    /// The code of the next final reply line, and its text in lastLine.
    QCoro::Task<FTPChannel::Result<int>> reply()
    {
        for (;;) {
            const qsizetype end = m_pending.indexOf('\n');
            QByteArray candidate = m_pending;
            if (const std::optional<int> code = FTPStartTLSFramer::nextReplyCode(m_pending)) {
                const qsizetype taken = candidate.size() - m_pending.size();
                lastLine = candidate.left(taken).trimmed();
                lastLine = lastLine.mid(lastLine.lastIndexOf('\n') + 1);
                co_return *code;
            }
            Q_UNUSED(end);
            FTPChannel::Result<FTPChannel::Chunk> chunk = co_await m_channel.receiveChunk();
            if (!chunk)
                co_return std::unexpected(chunk.error());
            if (chunk->isEnd)
                co_return std::unexpected(Failure::posix(ECONNRESET));
            m_pending += chunk->bytes;
        }
    }

    /// Sends a command line and answers the code of its final reply (past 1xx replies when
    /// `skipPreliminary`).
    QCoro::Task<FTPChannel::Result<int>> command(const QByteArray &line, bool skipPreliminary = true)
    {
        if (FTPChannel::Result<void> sent = co_await m_channel.send(line + "\r\n"); !sent)
            co_return std::unexpected(sent.error());
        FTPChannel::Result<int> code = co_await reply();
        while (skipPreliminary && code && *code < 200)
            code = co_await reply();
        co_return code;
    }

    QByteArray lastLine;

private:
    FTPChannel &m_channel;
    QByteArray m_pending;
};

// The data port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)." line.
quint16 passivePort(const QByteArray &line)
{
    const QList<QByteArray> numbers = line.mid(line.indexOf('(') + 1, line.indexOf(')') - line.indexOf('(') - 1).split(',');
    return numbers.size() == 6 ? quint16(numbers.at(4).toInt() * 256 + numbers.at(5).toInt()) : 0;
}

// ---------------------------------------------------------------------------------------------
// The reply grammar before explicit TLS

TEST(FTPStartTLSFramerTest, FindsTheFinalLineAndConsumesWhatCameBefore)
{
    struct Case {
        const char *name;
        QByteArray input;
        std::optional<int> code;
        QByteArray left;
    };
    const Case cases[] = {
        {"one line", "220 ready\r\n", 220, ""},
        {"multi-line greeting, then 234", "220-a\r\n220-b\r\n220 c\r\n234 go\r\n", 220, "234 go\r\n"},
        {"LF without CR", "234 go\n", 234, ""},
        {"exactly four bytes", "220 \n", 220, ""},
        {"short, wordy and unspaced lines skipped", "22\r\nabc def\r\n220x\r\n220 real\r\n", 220, ""},
        {"a sign is no digit", "-12 x\r\n+12 y\r\n530 no\r\n", 530, ""},
        {"incomplete final line waits", "220 rea", std::nullopt, "220 rea"},
        {"skipped lines go, the partial one stays", "220-a\r\n22", std::nullopt, "22"},
        {"nothing", "", std::nullopt, ""},
        {"only continuation lines", "220-a\r\n220-b\r\n", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        QByteArray pending = c.input;
        EXPECT_EQ(FTPStartTLSFramer::nextReplyCode(pending), c.code) << c.name;
        EXPECT_EQ(pending, c.left) << c.name;
    }
}

TEST(FTPStartTLSFramerTest, ReadsRepliesThatArriveOneByteAtATime)
{
    const QByteArray stream = "220-welcome\r\n220 ready\r\n234 go ahead\r\n";
    QByteArray pending;
    QList<int> codes;
    for (char byte : stream) {
        pending += byte;
        while (const std::optional<int> code = FTPStartTLSFramer::nextReplyCode(pending))
            codes.append(*code);
    }
    EXPECT_EQ(codes, (QList<int>{220, 234}));
    EXPECT_TRUE(pending.isEmpty());
}

TEST(FTPChannelErrnoTest, SocketErrorsMapToErrnoByName)
{
    struct Case {
        QAbstractSocket::SocketError error;
        int expected;
    };
    const Case cases[] = {
        {QAbstractSocket::ConnectionRefusedError, ECONNREFUSED},
        {QAbstractSocket::HostNotFoundError, EHOSTUNREACH},
        {QAbstractSocket::SocketTimeoutError, ETIMEDOUT},
        {QAbstractSocket::RemoteHostClosedError, ECONNRESET},
        {QAbstractSocket::NetworkError, EIO},
        {QAbstractSocket::SocketAccessError, EIO},
        {QAbstractSocket::SslHandshakeFailedError, EIO},
        {QAbstractSocket::UnknownSocketError, EIO},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errnoForSocketError(c.error), c.expected) << "socket error " << int(c.error);
}

TEST(FTPCertificateTest, FingerprintIsOpensslsAndOnlyTheTrustedOneIsTaken)
{
    TempTree tree;
    const TestCertificate made = TestCertificate::make(tree.path());
    if (!made.skipReason.isEmpty())
        GTEST_SKIP() << made.skipReason.toStdString();
    QFile file(made.certificatePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QSslCertificate leaf(file.readAll());
    ASSERT_FALSE(leaf.isNull());

    const QString fingerprint = certificateFingerprint(leaf);
    EXPECT_EQ(fingerprint, made.fingerprint);
    EXPECT_EQ(fingerprint.size(), 95);

    QStringList asked;
    QStringList recorded;
    auto question = [&](bool answer) {
        return [&asked, answer](const QString &host, const QString &print) {
            asked.append(host + u' ' + print);
            return answer;
        };
    };
    auto recorder = [&](const QString &print) { recorded.append(print); };
    EXPECT_TRUE(acceptCertificate(leaf, QStringLiteral("[::1]"), question(true), recorder));
    EXPECT_FALSE(acceptCertificate(leaf, QStringLiteral("[::1]"), question(false), recorder));
    // The host reaches the trust question as saved, brackets and all.
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("[::1] ") + fingerprint));
    EXPECT_EQ(recorded, QStringList(2, fingerprint));

    // No certificate: refused without a question, and the empty fingerprint recorded.
    asked.clear();
    recorded.clear();
    EXPECT_FALSE(acceptCertificate(QSslCertificate(), QStringLiteral("host"), question(true), recorder));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(recorded, QStringList{QString()});

    // The person's trust store decides, for the host it was given for.
    TrustStore::forgetCertificates(QStringLiteral("ftp.example.org"));
    EXPECT_FALSE(trustedCertificateCheck(QStringLiteral("ftp.example.org"))(leaf));
    ASSERT_TRUE(TrustStore::trustCertificate(QStringLiteral("ftp.example.org"), fingerprint));
    EXPECT_TRUE(trustedCertificateCheck(QStringLiteral("ftp.example.org"))(leaf));
    EXPECT_FALSE(trustedCertificateCheck(QStringLiteral("other.example.org"))(leaf));
    TrustStore::forgetCertificates(QStringLiteral("ftp.example.org"));
}

// ---------------------------------------------------------------------------------------------
// Explicit TLS against odd servers

struct ExplicitCase {
    const char *name;
    QList<ScriptedFtpServer::Step> script;
    std::optional<Kind> failure; // nullopt: open() succeeds
    QByteArray received;         // what the server got in all (checked when not null)
    int code = 0;                // the failure's code, checked when not 0
};

class FTPExplicitTLSTest : public ::testing::TestWithParam<ExplicitCase>
{
};

TEST_P(FTPExplicitTLSTest, OpensOnlyAfter220And234)
{
    const ExplicitCase &c = GetParam();
    const TestCertificate &identity = TestCertificate::shared();
    if (!identity.skipReason.isEmpty())
        GTEST_SKIP() << identity.skipReason.toStdString();
    ScriptedFtpServer server(c.script, identity.certificatePath, identity.keyPath);
    NetworkChannel channel({QStringLiteral("127.0.0.1"), server.port(), {}}, NetworkChannel::Security::explicitTLS,
                           trustingOnly(identity.fingerprint));
    const FTPChannel::Result<void> opened = finish(channel.open());
    if (c.failure) {
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error().kind, *c.failure) << c.name << ": " << describe(opened);
        if (c.code != 0) {
            EXPECT_EQ(opened.error().code, c.code) << c.name << ": " << describe(opened);
        }
    } else {
        ASSERT_TRUE(opened) << c.name << ": " << describe(opened);
        EXPECT_TRUE(channel.isEncrypted()) << c.name;
    }
    channel.cancel();
    if (!c.received.isNull()) {
        ASSERT_TRUE(waitUntil([&] { return server.hasEnded(); }, 10000)) << c.name;
        EXPECT_EQ(server.received(), c.received) << c.name;
    }
}

using Step = ScriptedFtpServer;
INSTANTIATE_TEST_SUITE_P(
    Replies, FTPExplicitTLSTest,
    ::testing::Values(
        ExplicitCase{"multi-line greeting",
                     {Step::send("220-a\r\n220-b\r\n220 c\r\n"), Step::expect("AUTH TLS\r\n"), Step::send("234 go\r\n"),
                      Step::startTLS()},
                     std::nullopt, {}},
        ExplicitCase{"one byte per read",
                     {Step::sendBytewise("220-a\r\n220-b\r\n220 c\r\n"), Step::expect("AUTH TLS\r\n"),
                      Step::sendBytewise("234 go\r\n"), Step::startTLS()},
                     std::nullopt, {}},
        ExplicitCase{"greeting and 234 in one write",
                     {Step::send("220 hi\r\n234 go\r\n"), Step::expect("AUTH TLS\r\n"), Step::startTLS()}, std::nullopt, {}},
        ExplicitCase{"lines without a reply code before the greeting",
                     {Step::send("22\r\nabc def\r\n220x\r\n220 real\r\n"), Step::expect("AUTH TLS\r\n"),
                      Step::send("234 go\r\n"), Step::startTLS()},
                     std::nullopt, {}},
        ExplicitCase{"greeting 421", {Step::send("421 busy\r\n")}, Kind::authTLSRefused, QByteArray("")},
        ExplicitCase{"AUTH TLS answered 500",
                     {Step::send("220 hi\r\n"), Step::expect("AUTH TLS\r\n"), Step::send("500 what\r\n")},
                     Kind::authTLSRefused, QByteArray("AUTH TLS\r\n")},
        ExplicitCase{"AUTH TLS answered 502",
                     {Step::send("220 hi\r\n"), Step::expect("AUTH TLS\r\n"), Step::send("502 not here\r\n")},
                     Kind::authTLSRefused, QByteArray("AUTH TLS\r\n")},
        ExplicitCase{"AUTH TLS answered 530",
                     {Step::send("220 hi\r\n"), Step::expect("AUTH TLS\r\n"), Step::send("530 sign in first\r\n")},
                     Kind::authTLSRefused, QByteArray("AUTH TLS\r\n")},
        // A reply slipped in after the 234 in the clear would otherwise be read as if it came
        // under TLS.
        ExplicitCase{"plaintext after the 234",
                     {Step::send("220 hi\r\n"), Step::expect("AUTH TLS\r\n"), Step::send("234 go\r\n230 signed in\r\n")},
                     Kind::tlsProtocol, QByteArray("AUTH TLS\r\n")},
        ExplicitCase{"server gone before the greeting", {Step::close()}, Kind::posix, QByteArray(""), ECONNRESET},
        // A greeting line without end is no reply: it is not collected without bound.
        ExplicitCase{"endless greeting line", {Step::send("220-" + QByteArray(70000, 'a'))}, Kind::posix, QByteArray(""),
                     EMSGSIZE}),
    [](const ::testing::TestParamInfo<ExplicitCase> &info) {
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// ---------------------------------------------------------------------------------------------
// Failures and cancelling

TEST(FTPChannelTest, ClosedPortIsRefusedAndAnInvalidNameUnreachable)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char *name;
        FTPTarget target;
        int expected;
    };
    const Case cases[] = {
        {"closed port", {QStringLiteral("127.0.0.1"), closedPort, {}}, ECONNREFUSED},
        {"name under .invalid", {QStringLiteral("no-such-server.invalid"), 21, {}}, EHOSTUNREACH},
    };
    for (const Case &c : cases) {
        NetworkChannel channel(c.target, NetworkChannel::Security::plain, {});
        const FTPChannel::Result<void> opened = finish(channel.open());
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error(), Failure::posix(c.expected)) << c.name << ": " << describe(opened);
    }
}

TEST(FTPChannelTest, SilentServerUnderImplicitTLSTimesOutAtTheDeadline)
{
    ScriptedFtpServer server({ScriptedFtpServer::silence()});
    FTPChannelOptions options;
    options.openDeadline = 400ms;
    NetworkChannel channel({QStringLiteral("127.0.0.1"), server.port(), {}}, NetworkChannel::Security::implicitTLS,
                           [](const QSslCertificate &) { return true; }, options);
    QElapsedTimer clock;
    clock.start();
    const FTPChannel::Result<void> opened = finish(channel.open());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), Failure::posix(ETIMEDOUT)) << describe(opened);
    EXPECT_GE(clock.elapsed(), 390);
}

TEST(FTPChannelTest, CancelFromAnotherThreadEndsAPendingReceiveAtOnce)
{
    ScriptedFtpServer server({ScriptedFtpServer::silence()});
    NetworkChannel channel({QStringLiteral("127.0.0.1"), server.port(), {}}, NetworkChannel::Security::plain, {});
    ASSERT_TRUE(finish(channel.open()));

    std::optional<FTPChannel::Result<FTPChannel::Chunk>> received;
    auto receive = [&](NetworkChannel &ch) -> QCoro::Task<> { received = co_await ch.receiveChunk(); };
    QCoro::Task<> pending = receive(channel);
    ASSERT_FALSE(waitUntil([&] { return received.has_value(); }, 200)) << "the silent server sent something";
    EXPECT_FALSE(channel.isCancelled());

    QElapsedTimer clock;
    std::thread canceller([&] {
        clock.start();
        channel.cancel();
        channel.cancel(); // twice is harmless
    });
    canceller.join();
    ASSERT_TRUE(waitUntil([&] { return received.has_value(); }, 5000));
    EXPECT_LT(clock.elapsed(), 100);
    ASSERT_FALSE(*received);
    EXPECT_EQ(received->error(), Failure::cancelled());
    EXPECT_TRUE(channel.isCancelled());
    // Later steps fail the same way.
    EXPECT_EQ(finish(channel.send("NOOP\r\n")).error(), Failure::cancelled());
}

TEST(FTPChannelTest, ReceiveToEndGivesUpAtItsLimitWithoutGrowingPastIt)
{
    ScriptedFtpServer server({ScriptedFtpServer::streamForever(QByteArray(256 * 1024, 'x'))});
    FTPChannelOptions options;
    options.isData = true;
    NetworkChannel channel({QStringLiteral("127.0.0.1"), server.port(), {}}, NetworkChannel::Security::plain, {}, options);
    ASSERT_TRUE(finish(channel.open()));

    // What the heap holds, sampled at every turn of the event loop while the bytes come in.
    auto heldBytes = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    const qint64 before = heldBytes();
    qint64 peak = before;

    constexpr qsizetype limit = 24 * 1024 * 1024;
    std::optional<FTPChannel::Result<FTPChannel::Chunk>> all;
    auto collect = [&](NetworkChannel &ch) -> QCoro::Task<> { all = co_await ch.receiveToEnd(limit); };
    QCoro::Task<> collecting = collect(channel);
    ASSERT_TRUE(waitUntil([&] {
        peak = std::max(peak, heldBytes());
        return all.has_value();
    }, 30000));
    ASSERT_FALSE(*all);
    EXPECT_EQ(all->error(), Failure::posix(EMSGSIZE)) << describe(*all);
    EXPECT_TRUE(channel.isCancelled());
    EXPECT_GT(peak - before, limit / 2) << "the samples do not show the collected bytes";
    EXPECT_LT(peak - before, limit + 8 * 1024 * 1024) << "held far more than the limit";
}

TEST(FTPChannelTest, DataChannelsOfBothKindsTakeTheSameCertificateRule)
{
    const TestCertificate &identity = TestCertificate::shared();
    if (!identity.skipReason.isEmpty())
        GTEST_SKIP() << identity.skipReason.toStdString();
    ScriptedFtpServer server({ScriptedFtpServer::startTLS(), ScriptedFtpServer::send("hello\r\n")},
                             identity.certificatePath, identity.keyPath);
    FTPChannelOptions data;
    data.isData = true;
    QStringList recorded;
    const CertificateCheck refuse = [&](const QSslCertificate &leaf) {
        return acceptCertificate(leaf, QStringLiteral("127.0.0.1"), [](const QString &, const QString &) { return false; },
                                 [&](const QString &print) { recorded.append(print); });
    };
    const FTPTarget target{QStringLiteral("127.0.0.1"), server.port(), QHostAddress(QHostAddress::LocalHost)};

    NetworkChannel fresh(target, NetworkChannel::Security::implicitTLS, refuse, data);
    const FTPChannel::Result<void> freshOpened = finish(fresh.open());
    ASSERT_FALSE(freshOpened);
    EXPECT_EQ(freshOpened.error(), Failure::untrustedCertificate()) << describe(freshOpened);

    SharedSessionTLSChannel shared(target, true, refuse, {}, data);
    const FTPChannel::Result<void> sharedOpened = finish(shared.open());
    ASSERT_FALSE(sharedOpened);
    Failure expected = Failure::untrustedCertificate();
    expected.sharedSessionTLS = true;
    EXPECT_EQ(sharedOpened.error(), expected) << describe(sharedOpened);

    EXPECT_EQ(recorded, QStringList(2, identity.fingerprint));
    // Nothing was read or written after the refusal: not a byte reached the server in the clear,
    // and the refused channels give nothing.
    EXPECT_EQ(finish(fresh.receiveChunk()).error(), Failure::posix(ENOTCONN));
    ASSERT_TRUE(waitUntil([&] { return server.hasEnded(0) && server.hasEnded(1); }, 10000));
    EXPECT_TRUE(server.received(0).isEmpty());
    EXPECT_TRUE(server.received(1).isEmpty());
}


// ---------------------------------------------------------------------------------------------
// A real vsftpd

struct ModeCase {
    const char *name;
    LoopbackVsftpd::Mode mode;
    NetworkChannel::Security security;
};

class FTPChannelVsftpdTest : public ::testing::TestWithParam<ModeCase>
{
};

// USER anonymous after open(): on plain and implicit TLS the greeting comes first; explicit TLS
// took it inside open(), so the dialogue starts at USER.
QCoro::Task<FTPChannel::Result<int>> signIn(FTPChannel &channel, bool greetingTaken, Dialogue &dialogue)
{
    if (!greetingTaken) {
        FTPChannel::Result<int> greeting = co_await dialogue.reply();
        if (!greeting || *greeting != 220)
            co_return greeting;
    }
    co_return co_await dialogue.command("USER anonymous");
}

TEST_P(FTPChannelVsftpdTest, TrustedServerOpensAndTheDialogueBeginsWhereItShould)
{
    const ModeCase &c = GetParam();
    LoopbackVsftpd server({c.mode});
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    const QString host = server.host();
    TrustStore::forgetCertificates(host);
    if (c.mode != LoopbackVsftpd::Mode::plain) {
        ASSERT_TRUE(TrustStore::trustCertificate(host, server.certificate.fingerprint));
    }
    QStringList recorded;
    NetworkChannel channel({host, server.port(), {}}, c.security,
                           trustedCertificateCheck(host, [&](const QString &print) { recorded.append(print); }));
    const FTPChannel::Result<void> opened = finish(channel.open());
    ASSERT_TRUE(opened) << describe(opened);
    EXPECT_EQ(channel.isEncrypted(), c.mode != LoopbackVsftpd::Mode::plain);
    EXPECT_EQ(recorded, c.mode == LoopbackVsftpd::Mode::plain ? QStringList() : QStringList{server.certificate.fingerprint});
    Dialogue dialogue(channel);
    const FTPChannel::Result<int> signedIn =
        finish(signIn(channel, c.security == NetworkChannel::Security::explicitTLS, dialogue));
    ASSERT_TRUE(signedIn) << describe(signedIn);
    EXPECT_EQ(*signedIn, 230) << dialogue.lastLine.toStdString();
    TrustStore::forgetCertificates(host);
}

TEST_P(FTPChannelVsftpdTest, UntrustedCertificateIsRefusedBeforeAnyCommand)
{
    const ModeCase &c = GetParam();
    if (c.mode == LoopbackVsftpd::Mode::plain)
        GTEST_SKIP() << "no certificate in plain FTP";
    LoopbackVsftpd server({c.mode});
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    TrustStore::forgetCertificates(server.host());
    QStringList recorded;
    NetworkChannel channel({server.host(), server.port(), {}}, c.security,
                           trustedCertificateCheck(server.host(), [&](const QString &print) { recorded.append(print); }));
    const FTPChannel::Result<void> opened = finish(channel.open());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), Failure::untrustedCertificate()) << describe(opened);
    EXPECT_EQ(recorded, QStringList{server.certificate.fingerprint});
    // The server saw the connection, and no command but the AUTH TLS explicit TLS begins with.
    ASSERT_TRUE(waitUntil([&] { return server.log().contains(QStringLiteral("CONNECT: Client")); }, 10000)) << server.log().toStdString();
    QStringList commands;
    for (const QString &line : server.log().split(u'\n'))
        if (line.contains(QStringLiteral("FTP command:")))
            commands.append(line.mid(line.lastIndexOf(QStringLiteral(", \"")) + 3).chopped(1));
    EXPECT_EQ(commands, c.mode == LoopbackVsftpd::Mode::explicitTLS ? QStringList{QStringLiteral("AUTH TLS")} : QStringList())
        << server.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, FTPChannelVsftpdTest,
                         ::testing::Values(ModeCase{"plain", LoopbackVsftpd::Mode::plain, NetworkChannel::Security::plain},
                                           ModeCase{"explicit", LoopbackVsftpd::Mode::explicitTLS,
                                                    NetworkChannel::Security::explicitTLS},
                                           ModeCase{"implicit", LoopbackVsftpd::Mode::implicitTLS,
                                                    NetworkChannel::Security::implicitTLS}),
                         [](const ::testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });

// The control connection of a session-sharing client, signed in with TLS on the data connections.
struct SharedControl {
    std::unique_ptr<SharedSessionTLSChannel> channel;
    std::unique_ptr<Dialogue> dialogue;
};

QCoro::Task<FTPChannel::Result<quint16>> signInSharingTLS(SharedControl &control)
{
    Dialogue &dialogue = *control.dialogue;
    SharedSessionTLSChannel &channel = *control.channel;
    if (FTPChannel::Result<void> opened = co_await channel.open(); !opened)
        co_return std::unexpected(opened.error());
    if (FTPChannel::Result<int> greeting = co_await dialogue.reply(); !greeting || *greeting != 220)
        co_return std::unexpected(greeting ? Failure::authTLSRefused() : greeting.error());
    if (FTPChannel::Result<int> auth = co_await dialogue.command("AUTH TLS"); !auth || *auth != 234)
        co_return std::unexpected(auth ? Failure::authTLSRefused() : auth.error());
    if (FTPChannel::Result<void> secured = co_await channel.startTLS(); !secured)
        co_return std::unexpected(secured.error());
    for (const QByteArray &line : {QByteArray("USER anonymous"), QByteArray("PBSZ 0"), QByteArray("PROT P"), QByteArray("TYPE I")}) {
        FTPChannel::Result<int> code = co_await dialogue.command(line);
        if (!code)
            co_return std::unexpected(code.error());
        if (*code >= 300)
            co_return std::unexpected(Failure::posix(EPROTO));
    }
    FTPChannel::Result<int> passive = co_await dialogue.command("PASV");
    if (!passive)
        co_return std::unexpected(passive.error());
    co_return passivePort(dialogue.lastLine);
}

struct ListingOutcome {
    FTPChannel::Result<void> opened = std::unexpected(Failure::posix(EIO));
    QByteArray listing;
    bool ended = false;
    qint64 msFromLastByteToEnd = -1;
    FTPChannel::Result<int> preliminary = std::unexpected(Failure::posix(EIO));
    FTPChannel::Result<int> final = std::unexpected(Failure::posix(EIO));
};

// LIST over `data`: its open() is started first (the server's TLS accept waits for the command).
QCoro::Task<ListingOutcome> list(Dialogue &control, FTPChannel &data)
{
    ListingOutcome outcome;
    QCoro::Task<FTPChannel::Result<void>> opening = data.open();
    outcome.preliminary = co_await control.command("LIST", false);
    outcome.opened = co_await std::move(opening);
    if (outcome.opened) {
        QElapsedTimer sinceLastByte;
        for (;;) {
            FTPChannel::Result<FTPChannel::Chunk> chunk = co_await data.receiveChunk();
            if (!chunk)
                break;
            if (chunk->isEnd) {
                outcome.ended = true;
                outcome.msFromLastByteToEnd = sinceLastByte.isValid() ? sinceLastByte.elapsed() : -1;
                break;
            }
            outcome.listing += chunk->bytes;
            sinceLastByte.start();
        }
        // vsftpd answers on the control connection once the data connection has ended on both
        // sides: under TLS it waits for the client's close_notify.
        co_await data.sendFinal({});
    }
    if (outcome.preliminary && *outcome.preliminary < 200)
        outcome.final = co_await control.reply();
    else
        outcome.final = outcome.preliminary;
    co_return outcome;
}

// STOR over `data`, the bytes ended with sendFinal(); answers the final reply's code.
QCoro::Task<FTPChannel::Result<int>> store(Dialogue &control, FTPChannel &data, const QByteArray &name,
                                           const QByteArray &bytes)
{
    QCoro::Task<FTPChannel::Result<void>> opening = data.open();
    FTPChannel::Result<int> preliminary = co_await control.command("STOR " + name, false);
    FTPChannel::Result<void> opened = co_await std::move(opening);
    if (!opened)
        co_return std::unexpected(opened.error());
    if (!preliminary || *preliminary >= 200)
        co_return preliminary;
    if (FTPChannel::Result<void> sent = co_await data.sendFinal(bytes); !sent)
        co_return std::unexpected(sent.error());
    co_return co_await control.reply();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ProtocolCase {
    const char *name;
    QSsl::SslProtocol protocol;
};

class FTPSessionSharingTest : public ::testing::TestWithParam<ProtocolCase>
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<LoopbackVsftpd>(LoopbackVsftpd::Config{LoopbackVsftpd::Mode::explicitTLS, true, true});
        if (!m_server->skipReason.isEmpty())
            GTEST_SKIP() << m_server->skipReason.toStdString();
        QFile listed(m_server->rootDir + QStringLiteral("/listed-file.txt"));
        ASSERT_TRUE(listed.open(QIODevice::WriteOnly));
        listed.write("x");
        options.protocol = GetParam().protocol;
        control.channel = std::make_unique<SharedSessionTLSChannel>(FTPTarget{m_server->host(), m_server->port(), {}}, false,
                                                                    trustingOnly(m_server->certificate.fingerprint),
                                                                    QByteArray(), options);
        control.dialogue = std::make_unique<Dialogue>(*control.channel);
        const FTPChannel::Result<quint16> port = finish(signInSharingTLS(control));
        ASSERT_TRUE(port) << describe(port);
        ASSERT_NE(*port, 0) << control.dialogue->lastLine.toStdString();
        dataTarget = FTPTarget{m_server->host(), *port, control.channel->address()};
        dataOptions = options;
        dataOptions.isData = true;
    }

    std::unique_ptr<LoopbackVsftpd> m_server;
    FTPChannelOptions options;
    FTPChannelOptions dataOptions;
    SharedControl control;
    FTPTarget dataTarget;
};

TEST_P(FTPSessionSharingTest, DataChannelResumingTheControlSessionGetsTheListing)
{
    ASSERT_FALSE(control.channel->session().isEmpty());
    SharedSessionTLSChannel data(dataTarget, true, trustingOnly(m_server->certificate.fingerprint),
                                 control.channel->session(), dataOptions);
    const ListingOutcome outcome = finish(list(*control.dialogue, data));
    ASSERT_TRUE(outcome.opened) << describe(outcome.opened);
    EXPECT_TRUE(outcome.listing.contains("listed-file.txt")) << outcome.listing.toStdString();
    // vsftpd ends the TLS stream with close_notify and keeps TCP open: that is the end, at once.
    EXPECT_TRUE(outcome.ended);
    EXPECT_GE(outcome.msFromLastByteToEnd, 0);
    EXPECT_LT(outcome.msFromLastByteToEnd, 1000);
    ASSERT_TRUE(outcome.final) << describe(outcome.final);
    EXPECT_EQ(*outcome.final, 226) << control.dialogue->lastLine.toStdString();
}

// RETR over `data`, read with receiveToEnd(); the data channel is ended after, as vsftpd waits
// for that before its final reply.
QCoro::Task<FTPChannel::Result<FTPChannel::Chunk>> retrieve(Dialogue &control, FTPChannel &data, const QByteArray &name,
                                                            FTPChannel::Result<int> &final)
{
    QCoro::Task<FTPChannel::Result<void>> opening = data.open();
    FTPChannel::Result<int> preliminary = co_await control.command("RETR " + name, false);
    if (FTPChannel::Result<void> opened = co_await std::move(opening); !opened)
        co_return std::unexpected(opened.error());
    if (!preliminary || *preliminary >= 200)
        co_return std::unexpected(preliminary ? Failure::posix(EPROTO) : preliminary.error());
    FTPChannel::Result<FTPChannel::Chunk> all = co_await data.receiveToEnd();
    co_await data.sendFinal({});
    final = co_await control.reply();
    co_return all;
}

TEST_P(FTPSessionSharingTest, DownloadFarLargerThanTheReadBufferArrivesWhole)
{
    QByteArray bytes;
    bytes.reserve(6 * 1024 * 1024);
    quint32 seed = 7;
    while (bytes.size() < 6 * 1024 * 1024) {
        seed = seed * 1664525u + 1013904223u;
        bytes.append(char(seed >> 24));
    }
    QFile big(m_server->rootDir + QStringLiteral("/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(bytes);
    big.close();
    SharedSessionTLSChannel data(dataTarget, true, trustingOnly(m_server->certificate.fingerprint),
                                 control.channel->session(), dataOptions);
    FTPChannel::Result<int> final = std::unexpected(Failure::posix(EIO));
    const FTPChannel::Result<FTPChannel::Chunk> all = finish(retrieve(*control.dialogue, data, "big.bin", final));
    ASSERT_TRUE(all) << describe(all);
    EXPECT_EQ(all->bytes.size(), bytes.size());
    EXPECT_TRUE(all->bytes == bytes);
    ASSERT_TRUE(final) << describe(final);
    EXPECT_EQ(*final, 226) << control.dialogue->lastLine.toStdString();
}

TEST_P(FTPSessionSharingTest, UploadEndsWithCloseNotifySoAStrictServerKeepsIt)
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += QByteArray::number(i) + '\n';
    SharedSessionTLSChannel data(dataTarget, true, trustingOnly(m_server->certificate.fingerprint),
                                 control.channel->session(), dataOptions);
    const FTPChannel::Result<int> stored = finish(store(*control.dialogue, data, "upload/sent.txt", bytes));
    ASSERT_TRUE(stored) << describe(stored);
    EXPECT_EQ(*stored, 226) << control.dialogue->lastLine.toStdString() << "\n" << m_server->log().toStdString();
    EXPECT_TRUE(readFile(m_server->uploadDir + QStringLiteral("/sent.txt")) == bytes);
}

TEST_P(FTPSessionSharingTest, DataChannelWithAFreshSessionIsTurnedAway)
{
    NetworkChannel data(dataTarget, NetworkChannel::Security::implicitTLS, trustingOnly(m_server->certificate.fingerprint),
                        dataOptions);
    const ListingOutcome outcome = finish(list(*control.dialogue, data));
    ASSERT_TRUE(outcome.final) << describe(outcome.final) << m_server->log().toStdString();
    EXPECT_EQ(*outcome.final, 522) << control.dialogue->lastLine.toStdString();
    EXPECT_FALSE(outcome.listing.contains("listed-file.txt"));
}

// A plain session: PASV data on plain channels.
class FTPPlainDataTest : public ::testing::Test
{
protected:
    QCoro::Task<FTPChannel::Result<quint16>> signInPlain()
    {
        if (FTPChannel::Result<void> opened = co_await control->open(); !opened)
            co_return std::unexpected(opened.error());
        if (FTPChannel::Result<int> greeting = co_await dialogue->reply(); !greeting || *greeting != 220)
            co_return std::unexpected(greeting ? Failure::posix(EPROTO) : greeting.error());
        for (const QByteArray &line : {QByteArray("USER anonymous"), QByteArray("TYPE I")}) {
            FTPChannel::Result<int> code = co_await dialogue->command(line);
            if (!code || *code >= 300)
                co_return std::unexpected(code ? Failure::posix(EPROTO) : code.error());
        }
        FTPChannel::Result<int> passive = co_await dialogue->command("PASV");
        if (!passive)
            co_return std::unexpected(passive.error());
        co_return passivePort(dialogue->lastLine);
    }

    void SetUp() override
    {
        server = std::make_unique<LoopbackVsftpd>(LoopbackVsftpd::Config{});
        if (!server->skipReason.isEmpty())
            GTEST_SKIP() << server->skipReason.toStdString();
        control = std::make_unique<NetworkChannel>(FTPTarget{server->host(), server->port(), {}},
                                                   NetworkChannel::Security::plain, CertificateCheck());
        dialogue = std::make_unique<Dialogue>(*control);
    }

    FTPTarget dataTarget(quint16 port) const { return {server->host(), port, control->remoteHost()}; }

    std::unique_ptr<LoopbackVsftpd> server;
    std::unique_ptr<NetworkChannel> control;
    std::unique_ptr<Dialogue> dialogue;
};

TEST_F(FTPPlainDataTest, EndOfStreamIsEmptyBytesWithTheFlagAndStaysSo)
{
    QFile listed(server->rootDir + QStringLiteral("/listed-file.txt"));
    ASSERT_TRUE(listed.open(QIODevice::WriteOnly));
    listed.close();
    const FTPChannel::Result<quint16> port = finish(signInPlain());
    ASSERT_TRUE(port && *port != 0) << describe(port);
    FTPChannelOptions options;
    options.isData = true;
    NetworkChannel data(dataTarget(*port), NetworkChannel::Security::plain, {}, options);
    const ListingOutcome outcome = finish(list(*dialogue, data));
    ASSERT_TRUE(outcome.opened) << describe(outcome.opened);
    EXPECT_TRUE(outcome.listing.contains("listed-file.txt")) << outcome.listing.toStdString();
    EXPECT_TRUE(outcome.ended);
    ASSERT_TRUE(outcome.final) << describe(outcome.final);
    EXPECT_EQ(*outcome.final, 226);
    // Reading on at the end is the end again, not a failure.
    const FTPChannel::Result<FTPChannel::Chunk> again = finish(data.receiveChunk());
    ASSERT_TRUE(again) << describe(again);
    EXPECT_TRUE(again->isEnd);
    EXPECT_TRUE(again->bytes.isEmpty());
}

TEST_F(FTPPlainDataTest, UploadEndsTheSendingDirection)
{
    const FTPChannel::Result<quint16> port = finish(signInPlain());
    ASSERT_TRUE(port && *port != 0) << describe(port);
    NetworkChannel data(dataTarget(*port), NetworkChannel::Security::plain, {});
    const QByteArray bytes(300 * 1024, 'u');
    const FTPChannel::Result<int> stored = finish(store(*dialogue, data, "upload/plain.bin", bytes));
    ASSERT_TRUE(stored) << describe(stored);
    EXPECT_EQ(*stored, 226) << dialogue->lastLine.toStdString();
    EXPECT_TRUE(readFile(server->uploadDir + QStringLiteral("/plain.bin")) == bytes);
}

TEST(FTPChannelTest, ServerSessionThatDiesEndsThePendingReceive)
{
    LoopbackVsftpd server({});
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    NetworkChannel channel({server.host(), server.port(), {}}, NetworkChannel::Security::plain, {});
    ASSERT_TRUE(finish(channel.open()));
    Dialogue dialogue(channel);
    ASSERT_EQ(finish(dialogue.reply()).value_or(0), 220);

    std::optional<FTPChannel::Result<FTPChannel::Chunk>> received;
    auto receive = [&](NetworkChannel &ch) -> QCoro::Task<> { received = co_await ch.receiveChunk(); };
    QCoro::Task<> pending = receive(channel);
    ASSERT_TRUE(waitUntil([&] { return !server.sessionPids().isEmpty(); }, 10000));
    for (qint64 pid : server.sessionPids())
        ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return received.has_value(); }, 10000)) << "the receive hangs after the server died";
    ASSERT_TRUE(*received) << describe(*received);
    EXPECT_TRUE((*received)->isEnd);
}

TEST(FTPChannelTest, ServerThatNeverGreetsTimesOutUnderExplicitTLS)
{
    LoopbackVsftpd server({LoopbackVsftpd::Mode::explicitTLS});
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    // A stopped listener: the kernel still takes the connection, nobody answers it.
    ASSERT_EQ(::kill(pid_t(server.serverPid()), SIGSTOP), 0);
    FTPChannelOptions options;
    options.openDeadline = 500ms;
    NetworkChannel channel({server.host(), server.port(), {}}, NetworkChannel::Security::explicitTLS,
                           trustingOnly(server.certificate.fingerprint), options);
    const FTPChannel::Result<void> opened = finish(channel.open());
    ::kill(pid_t(server.serverPid()), SIGCONT);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), Failure::posix(ETIMEDOUT)) << describe(opened);
}

// As the FTP session runs it: every channel on one thread with its own event loop, and cancel()
// from another.
TEST(FTPChannelTest, ChannelOnASessionThreadOfItsOwn)
{
    LoopbackVsftpd server({});
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    QThread sessionThread;
    sessionThread.start();
    QObject anchor;
    anchor.moveToThread(&sessionThread);

    std::atomic<NetworkChannel *> waiting{nullptr};
    std::atomic_int greeting{0};
    std::atomic_bool done{false};
    std::optional<FTPChannel::Result<FTPChannel::Chunk>> last;
    QThread *ranOn = nullptr;
    auto session = [&]() -> QCoro::Task<> {
        NetworkChannel channel({server.host(), server.port(), {}}, NetworkChannel::Security::plain, {});
        if (co_await channel.open()) {
            Dialogue dialogue(channel);
            greeting = (co_await dialogue.reply()).value_or(-1);
            waiting = &channel;
            last = co_await channel.receiveChunk(); // the server says nothing more
            waiting = nullptr;
        }
        ranOn = QThread::currentThread();
        done = true;
    };
    std::optional<QCoro::Task<>> running;
    QMetaObject::invokeMethod(&anchor, [&] { running.emplace(session()); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return waiting.load() != nullptr || done; }, 10000));
    ASSERT_NE(waiting.load(), nullptr) << "the channel did not open on its thread";
    waiting.load()->cancel();
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 10000));
    QMetaObject::invokeMethod(&anchor, [&] { running.reset(); }, Qt::BlockingQueuedConnection);
    sessionThread.quit();
    sessionThread.wait();

    EXPECT_EQ(greeting.load(), 220);
    EXPECT_EQ(ranOn, &sessionThread);
    ASSERT_TRUE(last.has_value());
    ASSERT_FALSE(*last);
    EXPECT_EQ(last->error(), Failure::cancelled());
}

// A server that serves another certificate to clients that name it "localhost" (openssl's own
// test server): which certificate a channel meets tells whether it sent the name.
TEST(FTPChannelTest, HostNamesAreToldToTLSAndAddressesAreNot)
{
    const TestCertificate &plain = TestCertificate::shared();
    TempTree tree;
    const TestCertificate named = TestCertificate::make(tree.path(), QStringLiteral("localhost"));
    if (!plain.skipReason.isEmpty() || !named.skipReason.isEmpty())
        GTEST_SKIP() << (plain.skipReason + named.skipReason).toStdString();
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QProcess server;
    server.start(QStringLiteral("openssl"),
                 {QStringLiteral("s_server"), QStringLiteral("-quiet"), QStringLiteral("-accept"),
                  QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"), plain.certificatePath,
                  QStringLiteral("-key"), plain.keyPath, QStringLiteral("-servername"), QStringLiteral("localhost"),
                  QStringLiteral("-cert2"), named.certificatePath, QStringLiteral("-key2"), named.keyPath});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(100);
    }, 10000)) << "openssl s_server did not start";

    struct Case {
        const char *name;
        FTPTarget target;
        QString served;
    };
    const Case cases[] = {
        {"a name, connected by address like a data channel", {QStringLiteral("localhost"), port, QHostAddress(QHostAddress::LocalHost)},
         named.fingerprint},
        {"an IP literal", {QStringLiteral("127.0.0.1"), port, {}}, plain.fingerprint},
    };
    for (const Case &c : cases) {
        QString met;
        NetworkChannel channel(c.target, NetworkChannel::Security::implicitTLS, [&](const QSslCertificate &leaf) {
            met = certificateFingerprint(leaf);
            return true;
        });
        const FTPChannel::Result<void> opened = finish(channel.open());
        EXPECT_TRUE(opened) << c.name << ": " << describe(opened);
        EXPECT_EQ(met, c.served) << c.name;
    }
    server.kill();
    server.waitForFinished();
}

TEST(FTPChannelTest, IPv6LoopbackConnectsOverIPv6)
{
    LoopbackVsftpd server({LoopbackVsftpd::Mode::plain, true, false, true});
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    NetworkChannel channel({QStringLiteral("::1"), server.port(), {}}, NetworkChannel::Security::plain, {});
    const FTPChannel::Result<void> opened = finish(channel.open());
    ASSERT_TRUE(opened) << describe(opened);
    EXPECT_EQ(channel.remoteHost(), QHostAddress(QHostAddress::LocalHostIPv6));
    EXPECT_EQ(channel.remoteHost().protocol(), QAbstractSocket::IPv6Protocol);
    Dialogue dialogue(channel);
    EXPECT_EQ(finish(dialogue.reply()).value_or(0), 220);
}

INSTANTIATE_TEST_SUITE_P(Protocols, FTPSessionSharingTest,
                         ::testing::Values(ProtocolCase{"TLS13", QSsl::TlsV1_3}, ProtocolCase{"TLS12", QSsl::TlsV1_2}),
                         [](const ::testing::TestParamInfo<ProtocolCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace wf

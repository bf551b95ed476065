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

#include <cerrno>
#include <signal.h>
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
};

class FTPExplicitTLSTest : public ::testing::TestWithParam<ExplicitCase>
{
};

TEST_P(FTPExplicitTLSTest, OpensOnlyAfter220And234)
{
    const ExplicitCase &c = GetParam();
    TempTree tree;
    const TestCertificate identity = TestCertificate::make(tree.path());
    if (!identity.skipReason.isEmpty())
        GTEST_SKIP() << identity.skipReason.toStdString();
    ScriptedFtpServer server(c.script, identity.certificatePath, identity.keyPath);
    NetworkChannel channel({QStringLiteral("127.0.0.1"), server.port(), {}}, NetworkChannel::Security::explicitTLS,
                           trustingOnly(identity.fingerprint));
    const FTPChannel::Result<void> opened = finish(channel.open());
    if (c.failure) {
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error().kind, *c.failure) << c.name << ": " << describe(opened);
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
        ExplicitCase{"server gone before the greeting", {Step::close()}, Kind::posix, QByteArray("")}),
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
    EXPECT_GE(clock.elapsed(), 400);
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

    auto peakKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return qint64(-1);
    };
    // Writing 5 to clear_refs starts the peak afresh from what is resident now.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 before = peakKiB();

    constexpr qsizetype limit = 24 * 1024 * 1024;
    const FTPChannel::Result<FTPChannel::Chunk> all = finish(channel.receiveToEnd(limit));
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error(), Failure::posix(EMSGSIZE)) << describe(all);
    EXPECT_TRUE(channel.isCancelled());
    if (peakReset && before > 0) {
        const qint64 grownKiB = peakKiB() - before;
        EXPECT_GT(grownKiB, limit / 1024 / 2) << "the peak does not show the collected bytes";
        EXPECT_LT(grownKiB, limit / 1024 + 12 * 1024) << "collected far more than the limit";
    }
}

TEST(FTPChannelTest, DataChannelsOfBothKindsTakeTheSameCertificateRule)
{
    TempTree tree;
    const TestCertificate identity = TestCertificate::make(tree.path());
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

} // namespace
} // namespace wf

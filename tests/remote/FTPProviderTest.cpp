#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "operations/RemoteOperations.h"
#include "operations/TransferLedger.h"
#include "remote/FTPProvider.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/RemoteEditService.h"
#include "remote/ServerActivityLog.h"
#include "remote/TransferThrottle.h"
#include "remote/TrustStore.h"
#include "remote/ftp/FTPCertificates.h"
#include "remote/ftp/FTPSessionReuseList.h"

#include "FTPTestSupport.h"

#include "support/LogCapture.h"
#include "support/LoopbackPorts.h"
#include "support/LoopbackVsftpd.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedFtpServer.h"
#include "support/TaskSupport.h"
#include "support/TestCertificate.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QSslCertificate>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>

#include <thread>

namespace wf {
namespace {

using namespace ftptest;

// ---- Which TLS, and the pure readers ----------------------------------------------------------

TEST(FTPProviderSecurityTest, PortAndSchemeDecideTheTLS)
{
    struct Case {
        RemoteScheme scheme;
        std::optional<int> port;
        FTPProvider::Security expected;
    };
    using Security = FTPProvider::Security;
    const Case cases[] = {
        {RemoteScheme::ftps, 990, Security::implicitTLS},
        {RemoteScheme::ftps, 21, Security::explicitTLS},
        {RemoteScheme::ftps, std::nullopt, Security::explicitTLS},
        {RemoteScheme::ftps, 2121, Security::explicitTLS},
        {RemoteScheme::ftp, 990, Security::plain},
        {RemoteScheme::ftp, std::nullopt, Security::plain},
    };
    for (const Case &c : cases) {
        RemoteConnection connection;
        connection.scheme = c.scheme;
        connection.host = QStringLiteral("h");
        connection.port = c.port;
        EXPECT_EQ(FTPProvider::securityOf(connection), c.expected) << rawValue(c.scheme).toStdString() << " " << c.port.value_or(0);
    }
}

TEST(FTPRepliesTest, TimestampsReadAndWrittenInUTC)
{
    const QDateTime second = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    struct Case {
        const char *text;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"20240102030405", second},
        {"20240102030405.123", second},
        {"2024010203040", std::nullopt},
        {"2024010203040x", std::nullopt},
        {"19691231235959", std::nullopt}, // the one instant timegm answers -1
        {"19691231235958", QDateTime::fromSecsSinceEpoch(-2, Qt::UTC)},
        {"20240132000000", QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC)}, // out of range, normalised
        {"29991231235959", QDateTime(QDate(2999, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {"30000101000000", std::nullopt}, // past any year a file was written
        {"99999999999999", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseMDTMTimestamp(QString::fromLatin1(c.text)), c.expected) << c.text;

    EXPECT_EQ(mfmtTimestamp(second.addMSecs(900)), QStringLiteral("20240102030405"));
    EXPECT_EQ(mfmtTimestamp(QDateTime::fromMSecsSinceEpoch(-500, Qt::UTC)), QStringLiteral("19700101000000"));
    EXPECT_EQ(mfmtTimestamp(QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC)), QStringLiteral("19691231235959"));
}

TEST(FTPRepliesTest, SizeAndModeReplies)
{
    EXPECT_EQ(sizeFromReply(QStringLiteral("213 1048576")), std::optional<qint64>(1048576));
    EXPECT_EQ(sizeFromReply(QStringLiteral("213  1048576 bytes")), std::optional<qint64>(1048576));
    EXPECT_EQ(sizeFromReply(QStringLiteral("213 +12")), std::optional<qint64>(12));
    EXPECT_EQ(sizeFromReply(QStringLiteral("213")), std::nullopt);
    EXPECT_EQ(sizeFromReply(QStringLiteral("213 many")), std::nullopt);
    EXPECT_EQ(unixModeFromMLST(QStringLiteral("250-Listing\n type=file;size=3;unix.mode=0100644; /a/b\n250 End.")),
              std::optional(0644));
    EXPECT_EQ(unixModeFromMLST(QStringLiteral("250-Listing\n type=file;UNIX.mode=02775; /a b\n250 End.")), std::optional(02775));
    EXPECT_EQ(unixModeFromMLST(QStringLiteral("250-Listing\n type=dir;unix.mode=0o755; /\n250 End.")), std::optional(0755));
    EXPECT_EQ(unixModeFromMLST(QStringLiteral("250-Listing\n type=file;size=3; /a/b\n250 End.")), std::nullopt);
    EXPECT_EQ(unixModeFromMLST(QStringLiteral("250-Listing\n type=file;unix.mode=9; /a/b\n250 End.")), std::nullopt);
}

TEST(FTPRepliesTest, TheByteCountAnOpeningReplyAnnounces)
{
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {QStringLiteral("150 Opening BINARY mode data connection for big.bin (8388608 bytes)."), 8388608},
        {QStringLiteral("150 Opening data connection for one (1 byte)"), 1},
        {QStringLiteral("150 Opening data connection for (2) (40 bytes).txt (12 bytes)"), 12}, // a name holding the pattern
        {QStringLiteral("150 Here it comes."), std::nullopt},
        {QStringLiteral("150 File status okay; about to open data connection."), std::nullopt},
        {QStringLiteral("150 Opening (many bytes)"), std::nullopt},
    };
    for (const auto &[text, count] : cases)
        EXPECT_EQ(announcedTransferSize(text), count) << text.toStdString();
}

TEST(FTPRepliesTest, FinalLinesOfAReply)
{
    EXPECT_EQ(finalReplyCode(QStringLiteral("211 End"), 211), std::optional(211));
    EXPECT_EQ(finalReplyCode(QStringLiteral("211"), 211), std::optional(211));
    EXPECT_EQ(finalReplyCode(QStringLiteral("230 x"), 211), std::nullopt);
    EXPECT_EQ(finalReplyCode(QStringLiteral("211-more"), std::nullopt), std::nullopt);
    EXPECT_EQ(finalReplyCode(QStringLiteral("099 low"), std::nullopt), std::nullopt);
    EXPECT_EQ(finalReplyCode(QStringLiteral("600 high"), std::nullopt), std::nullopt);
    EXPECT_EQ(finalReplyCode(QStringLiteral("21"), std::nullopt), std::nullopt);
}

// ---- Connecting -------------------------------------------------------------------------------

TEST_F(FTPProviderTest, AnonymousOnPlainVsftpdSignsInWithoutPassword)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    const RemoteConnection connection = server(RemoteScheme::ftp, vsftpd.port(), QString());
    FTPProvider provider(connection, false);
    const Outcome<void> signedIn = signIn(provider);
    ASSERT_TRUE(signedIn) << describe(signedIn);
    EXPECT_EQ(awaitActivity(connection, 3),
              (QStringList{QStringLiteral("Connecting to 127.0.0.1:%1…").arg(vsftpd.port()),
                           QStringLiteral("Connected, signing in…"), QStringLiteral("Signed in as anonymous.")}));
    EXPECT_FALSE(ServerActivityLog::shared().isBusy()) << "the sign-in's last line closes its phase";
    EXPECT_EQ(ServerActivityLog::shared().currentName(), connection.displayName());
    EXPECT_TRUE(vsftpd.log().contains(QLatin1String("USER anonymous")));
    EXPECT_FALSE(vsftpd.log().contains(QLatin1String("PASS"))) << "230 to USER needs no password";
    EXPECT_FALSE(provider.supportsMFMT());
    EXPECT_FALSE(provider.supportsMLST());
    EXPECT_TRUE(provider.supportsResume()) << "vsftpd offers REST STREAM";
    EXPECT_TRUE(provider.hasControlChannel());
}

TEST_F(FTPProviderTest, ExplicitTLSWithATrustedCertificateSignsIn)
{
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::explicitTLS});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    trustTestCertificate();
    const RemoteConnection connection = server(RemoteScheme::ftps, vsftpd.port());
    FTPProvider provider(connection, false);
    const Outcome<void> signedIn = signIn(provider);
    ASSERT_TRUE(signedIn) << describe(signedIn);
    EXPECT_EQ(awaitActivity(connection, 3).constLast(), QStringLiteral("Signed in as anonymous."));
    EXPECT_TRUE(vsftpd.log().contains(QLatin1String("AUTH TLS")));
    EXPECT_TRUE(vsftpd.log().contains(QLatin1String("PROT P")));
    EXPECT_FALSE(provider.sharesTLSSession());
    EXPECT_EQ(answer(provider.size(QStringLiteral("/missing"))).error().number(), 550);
}

TEST_F(FTPProviderTest, PyftpdlibUserSignsInAndTheFeaturesAreRead)
{
    PyFtpServer py;
    if (!py.skipReason.isEmpty())
        GTEST_SKIP() << py.skipReason.toStdString();
    const RemoteConnection connection = server(RemoteScheme::ftp, py.port(), QStringLiteral("ann"));
    FTPProvider provider(connection, false);
    EXPECT_EQ(provider.supportsMLSD(), std::nullopt);
    const Outcome<void> signedIn = signIn(provider, QString::fromLatin1(PyFtpServer::password));
    ASSERT_TRUE(signedIn) << describe(signedIn);
    EXPECT_EQ(awaitActivity(connection, 3).constLast(), QStringLiteral("Signed in as ann."));
    EXPECT_EQ(provider.supportsMLSD(), std::optional(true));
    EXPECT_TRUE(provider.supportsMFMT());
    EXPECT_TRUE(provider.supportsResume());
    EXPECT_TRUE(provider.supportsMLST());
}

TEST_F(FTPProviderTest, WrongPasswordIsRejectedAndTheControlChannelGoes)
{
    PyFtpServer py;
    if (!py.skipReason.isEmpty())
        GTEST_SKIP() << py.skipReason.toStdString();
    const RemoteConnection connection = server(RemoteScheme::ftp, py.port(), QStringLiteral("ann"));
    FTPProvider provider(connection, false);
    const Outcome<void> signedIn = signIn(provider, QStringLiteral("wrong"));
    ASSERT_FALSE(signedIn);
    EXPECT_EQ(signedIn.error().kind(), RemoteError::Kind::ftp);
    EXPECT_EQ(signedIn.error().number(), 530);
    EXPECT_EQ(awaitActivity(connection, 3).constLast(), QStringLiteral("error: The server rejected the username or password."));
    EXPECT_FALSE(provider.hasControlChannel());
    EXPECT_EQ(answer(provider.size(QStringLiteral("/x"))), Outcome<std::optional<qint64>>(std::unexpected(RemoteError::notConnected())));
}

TEST_F(FTPProviderTest, ImplicitServerOnAnotherPortIsReachedAfterTheGreetingRace)
{
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::implicitTLS});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    trustTestCertificate();
    FTPDeadlines::setDeadlineForTesting(Deadline::explicitGreeting, 400ms);
    const RemoteConnection connection = server(RemoteScheme::ftps, vsftpd.port());
    FTPProvider provider(connection, false);
    const Outcome<void> signedIn = signIn(provider);
    ASSERT_TRUE(signedIn) << describe(signedIn);
    const QString connecting = QStringLiteral("Connecting to 127.0.0.1:%1…").arg(vsftpd.port());
    EXPECT_EQ(awaitActivity(connection, 4),
              (QStringList{connecting, connecting, QStringLiteral("Connected, signing in…"),
                           QStringLiteral("Signed in as anonymous.")}));
}

TEST_F(FTPProviderTest, UntrustedCertificateNamesItsFingerprintAndWhetherItChanged)
{
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::explicitTLS});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    const QString fingerprint = test::TestCertificate::shared().fingerprint;
    const QString other = QString(fingerprint).replace(0, 2, fingerprint.startsWith(QLatin1String("00")) ? "11" : "00");
    for (const bool otherTrusted : {false, true}) {
        SCOPED_TRACE(otherTrusted);
        TrustStore::forgetCertificates(QStringLiteral("127.0.0.1"));
        if (otherTrusted)
            TrustStore::trustCertificate(QStringLiteral("127.0.0.1"), other);
        ServerActivityLog::shared().clearForTesting();
        const RemoteConnection connection = server(RemoteScheme::ftps, vsftpd.port());
        FTPProvider provider(connection, false);
        const Outcome<void> signedIn = signIn(provider);
        ASSERT_FALSE(signedIn);
        EXPECT_EQ(signedIn.error(), RemoteError::untrustedCertificate(QStringLiteral("127.0.0.1"), fingerprint, otherTrusted))
            << describe(signedIn);
        // The server was reached: nothing says otherwise while the question waits.
        EXPECT_EQ(awaitActivity(connection, 2).constLast(), QStringLiteral("Waiting for you to trust the certificate of 127.0.0.1."));
    }

    // Reached by another of its names, the certificate made for 127.0.0.1 says so.
    TrustStore::forgetCertificates(QStringLiteral("localhost"));
    FTPProvider byName(server(RemoteScheme::ftps, vsftpd.port(), std::nullopt, QStringLiteral("localhost")), false);
    const Outcome<void> signedIn = signIn(byName);
    ASSERT_FALSE(signedIn);
    EXPECT_EQ(signedIn.error(), RemoteError::untrustedCertificate(QStringLiteral("localhost"), fingerprint, false, std::nullopt,
                                                                  QStringLiteral("127.0.0.1")))
        << describe(signedIn);
}

TEST(FTPCertificateConcerns, AnExpiredCertificateAndOneForAnotherNameAreTold)
{
    const test::TestCertificate &shared = test::TestCertificate::shared(); // CN=127.0.0.1, two days
    if (!shared.skipReason.isEmpty())
        GTEST_SKIP() << shared.skipReason.toStdString();
    QFile file(shared.certificatePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QSslCertificate plain(file.readAll());
    test::TempTree tree;
    const QString named = tree(QStringLiteral("named.pem"));
    const test::ProcessResult made = test::run(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
         QStringLiteral("-subj"), QStringLiteral("/CN=files.example.org"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=DNS:files.example.org,DNS:*.example.org,IP:10.0.0.1"), QStringLiteral("-keyout"),
         tree(QStringLiteral("named.key")), QStringLiteral("-out"), named});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    QFile namedFile(named);
    ASSERT_TRUE(namedFile.open(QIODevice::ReadOnly));
    const QSslCertificate withNames(namedFile.readAll());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char *name;
        const QSslCertificate &leaf;
        QString host;
        QDateTime at;
        CertificateConcerns concerns;
    };
    const Case cases[] = {
        {"its own name, in time", plain, QStringLiteral("127.0.0.1"), now, {}},
        {"another name of the server", plain, QStringLiteral("localhost"), now, {std::nullopt, QStringLiteral("127.0.0.1")}},
        {"after it ran out", plain, QStringLiteral("127.0.0.1"), now.addDays(3), {plain.expiryDate(), std::nullopt}},
        {"both", plain, QStringLiteral("localhost"), now.addDays(3), {plain.expiryDate(), QStringLiteral("127.0.0.1")}},
        {"an alternative name", withNames, QStringLiteral("FILES.example.org"), now, {}},
        {"one label under a wildcard", withNames, QStringLiteral("ftp.example.org"), now, {}},
        {"an address among the names", withNames, QStringLiteral("10.0.0.1"), now, {}},
        {"the wildcard's own domain is not under it", withNames, QStringLiteral("example.org"), now, {std::nullopt, QStringLiteral("files.example.org")}},
        {"two labels under a wildcard", withNames, QStringLiteral("a.b.example.org"), now, {std::nullopt, QStringLiteral("files.example.org")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(certificateConcerns(c.leaf, c.host, c.at), c.concerns) << c.name;
    EXPECT_EQ(certificateConcerns(QSslCertificate(), QStringLiteral("h"), now), CertificateConcerns{});
}

TEST_F(FTPProviderTest, RefusedAuthTLSIsReportedAsSuch)
{
    ScriptedFtpServer scripted({ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::expect("AUTH TLS\r\n"),
                                ScriptedFtpServer::send("500 no TLS here\r\n")});
    const RemoteConnection connection = server(RemoteScheme::ftps, scripted.port());
    FTPProvider provider(connection, false);
    const Outcome<void> signedIn = signIn(provider);
    ASSERT_FALSE(signedIn);
    EXPECT_EQ(signedIn.error(), RemoteError::ftp(534, QStringLiteral("AUTH TLS refused")));
    EXPECT_EQ(awaitActivity(connection, 2).constLast(), QStringLiteral("error: Couldn't reach 127.0.0.1."));
}

TEST_F(FTPProviderTest, BadPortsAndClosedPorts)
{
    for (const int port : {0, 70000}) {
        const RemoteConnection connection = server(RemoteScheme::ftp, port);
        FTPProvider provider(connection, false);
        EXPECT_EQ(signIn(provider), Outcome<void>(std::unexpected(RemoteError::invalidURL()))) << port;
    }
    const int closed = test::freeLoopbackPort();
    const RemoteConnection connection = server(RemoteScheme::ftp, closed);
    FTPProvider provider(connection, false);
    EXPECT_EQ(signIn(provider), Outcome<void>(std::unexpected(RemoteError::network(61))));
    EXPECT_EQ(awaitActivity(connection, 2).constLast(), QStringLiteral("error: Couldn't reach 127.0.0.1."));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ServerActivityLog::shared().lines().contains(server(RemoteScheme::ftp, 0).sessionKey())) << "a bad port writes no line";

    FTPProvider unknown(server(RemoteScheme::ftp, 21, std::nullopt, QStringLiteral("no-such-host.invalid")), false);
    EXPECT_EQ(signIn(unknown), Outcome<void>(std::unexpected(RemoteError::network(65)))) << "a name that does not resolve";
}

TEST_F(FTPProviderTest, FailedFeatureListChangesNoFlag)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray { return line == "FEAT" ? "502 no features\r\n" : ""; });
    const Outcome<void> signedIn = signIn(session.provider);
    ASSERT_TRUE(signedIn) << describe(signedIn);
    EXPECT_EQ(session.provider.supportsMLSD(), std::nullopt);
    EXPECT_FALSE(session.provider.supportsResume());
    EXPECT_FALSE(session.provider.supportsMFMT());
    EXPECT_FALSE(session.provider.supportsMLST());
    // Without MFMT and MLST nothing is sent for them.
    answer(session.provider.setModificationDate(QDateTime::currentDateTimeUtc(), QStringLiteral("/f")));
    EXPECT_EQ(answer(session.provider.permissions(QStringLiteral("/f"))), std::nullopt);
    EXPECT_EQ(answer(session.provider.size(QStringLiteral("/f"))).error().number(), 502);
    EXPECT_FALSE(session.scripted.received().contains("MFMT"));
    EXPECT_FALSE(session.scripted.received().contains("MLST"));
}

TEST_F(FTPProviderTest, OpenSessionSignsInToFtpServers)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    std::optional<SessionResult> opened;
    auto run = [](RemoteConnection connection, std::optional<SessionResult> &opened) -> QCoro::Task<> {
        opened = co_await openSession(std::move(connection), std::nullopt);
    };
    (void)run(server(RemoteScheme::ftp, vsftpd.port()), opened);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }, 60000));
    ASSERT_TRUE(*opened) << describe(opened->error());
    EXPECT_NE(dynamic_cast<FTPProvider *>(opened->value().session.get()), nullptr);
}

// RemoteSessionRegistry::connect() run to its end; `shown` gets the location it showed.
std::optional<RemoteSessionRegistry::ShownLocation> connectThroughRegistry(const RemoteConnection &connection, const QString &password,
                                                                            std::optional<QUrl> &shown)
{
    std::optional<RemoteSessionRegistry::ShownLocation> connected;
    auto run = [](RemoteConnection connection, QString password, std::optional<RemoteSessionRegistry::ShownLocation> &connected,
                  std::optional<QUrl> &shown) -> QCoro::Task<> {
        connected = co_await RemoteSessionRegistry::shared().connect(connection, password, [&shown](const QUrl &url) { shown = url; });
    };
    (void)run(connection, password, connected, shown);
    EXPECT_TRUE(waitUntil([&] { return connected.has_value(); }, 60000)) << "connect hung";
    return connected;
}

TEST_F(FTPProviderTest, TheRegistrySignsInToATypedFtpServer)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    const std::optional<RemoteConnection::Parsed> typed =
        RemoteConnection::fromURLString(QStringLiteral("ftp://anonymous:x@127.0.0.1:%1/").arg(vsftpd.port()));
    ASSERT_TRUE(typed);
    const RemoteConnection connection = typed->connection;
    std::optional<QUrl> shown;
    const std::optional<RemoteSessionRegistry::ShownLocation> connected = connectThroughRegistry(connection, QStringLiteral("x"), shown);
    ASSERT_TRUE(connected.has_value());
    ASSERT_TRUE(*connected) << describe(connected->error());
    EXPECT_EQ(shown, std::optional(**connected));
    EXPECT_EQ((*connected)->host(), connection.url().host());
    EXPECT_NE(dynamic_cast<FTPProvider *>(RemoteSessionRegistry::shared().sessionForKey(connection.sessionKey()).get()), nullptr);
    RemoteSessionRegistry::shared().closeSessionsForTesting();
}

TEST(FTPRepliesTest, TheFolderAPWDReplyNames)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("257 \"/home/wftest\" is the current directory"), QStringLiteral("/home/wftest")},
        {QStringLiteral("257 \"/home/ann \"\"q\"\" dir\" is current."), QStringLiteral("/home/ann \"q\" dir")},
        {QStringLiteral("257 \"/\""), QStringLiteral("/")},
        {QStringLiteral("257 \"/a\"\"\""), QStringLiteral("/a\"")},
        {QStringLiteral("257 \"/never ends"), std::nullopt},
        {QStringLiteral("257 no quotes here"), std::nullopt},
        {QStringLiteral("257 \"C:/Users/ann\""), std::nullopt}, // not a server path of ours
        {QStringLiteral("257 \"\""), std::nullopt},
        {QStringLiteral("257 \"/a\tb\""), std::nullopt},
    };
    for (const auto &[text, path] : cases)
        EXPECT_EQ(parsePWDReply(text), path) << text.toStdString();
}

// A scripted server whose sign-in folder holds spaces and a quote.
std::function<QByteArray(const QByteArray &)> homeReplies()
{
    return replies([](const QByteArray &line) -> QByteArray {
        if (line == "PWD")
            return "257 \"/home/ann \"\"q\"\" dir\" is the current directory.\r\n";
        if (line.startsWith("SIZE "))
            return "550 not a file\r\n";
        if (line.startsWith("CWD "))
            return "250 ok\r\n";
        return {};
    });
}

TEST_F(FTPProviderTest, TheHomeIsWherePWDSaysBeforeAnyCWD)
{
    ScriptedSession session(homeReplies());
    ASSERT_TRUE(signIn(session.provider));
    const QString home = QStringLiteral("/home/ann \"q\" dir");
    EXPECT_EQ(answer(session.provider.homePath()), std::optional(home));
    // After a CWD the server's current folder is another one: the home stays what it was.
    EXPECT_TRUE(answer(session.provider.isFolder(QStringLiteral("/srv"))));
    EXPECT_EQ(answer(session.provider.homePath()), std::optional(home));
    EXPECT_EQ(session.scripted.received().count("PWD\r\n"), 1);

    // A session that moved before it was asked does not guess.
    ScriptedSession moved(homeReplies());
    ASSERT_TRUE(signIn(moved.provider));
    EXPECT_TRUE(answer(moved.provider.isFolder(QStringLiteral("/srv"))));
    EXPECT_EQ(answer(moved.provider.homePath()), std::nullopt);
    EXPECT_FALSE(moved.scripted.received().contains("PWD\r\n"));
}

TEST_F(FTPProviderTest, AServerWithoutAPathOpensAtTheSignInFolder)
{
    ScriptedSession session(homeReplies());
    const std::optional<RemoteConnection::Parsed> typed =
        RemoteConnection::fromURLString(QStringLiteral("ftp://ann@127.0.0.1:%1/").arg(session.scripted.port()));
    ASSERT_TRUE(typed);
    std::optional<QUrl> shown;
    const std::optional<RemoteSessionRegistry::ShownLocation> connected = connectThroughRegistry(typed->connection, QStringLiteral("pw"), shown);
    ASSERT_TRUE(connected.has_value());
    ASSERT_TRUE(*connected) << describe(connected->error());
    EXPECT_EQ((*connected)->path(), QStringLiteral("/home/ann \"q\" dir"));
    EXPECT_EQ(shown, std::optional(**connected));
    RemoteSessionRegistry::shared().closeSessionsForTesting();
}

// ---- Replies ----------------------------------------------------------------------------------

Outcome<FTPReply> commandOn(FTPProvider &provider, const QString &text, QList<int> expected)
{
    return answer(provider.runOnThreadForTesting([text, expected](FTPProvider &on) { return on.command(text, expected); }));
}

TEST_F(FTPProviderTest, RepliesEndWhereTheGrammarSays)
{
    struct Case {
        const char *name;
        QByteArray sent;
        bool bytewise;
        FTPReply expected;
    };
    const Case cases[] = {
        {"a line of another code inside", "211-Features:\r\n230 x\r\n MLSD\r\n211 End\r\n", false,
         {211, QStringLiteral("211-Features:\n230 x\n MLSD\n211 End")}},
        {"a lone LF inside a line", "200 one\ntwo\r\n", false, {200, QStringLiteral("200 one\ntwo")}},
        {"099 and 600 end nothing", "211-a\r\n099 b\r\n600 c\r\n211 d\r\n", false, {211, QStringLiteral("211-a\n099 b\n600 c\n211 d")}},
        {"the bare code ends it", "211-a\r\n211\r\n", false, {211, QStringLiteral("211-a\n211")}},
        {"one byte at a time", "211-a\r\nb\r\n211 c\r\n", true, {211, QStringLiteral("211-a\nb\n211 c")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer scripted({ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::answer(plainSignInCommands, replies()),
                                    ScriptedFtpServer::expect("XTEST\r\n"),
                                    c.bytewise ? ScriptedFtpServer::sendBytewise(c.sent) : ScriptedFtpServer::send(c.sent),
                                    ScriptedFtpServer::answer(1, replies())});
        FTPProvider provider(server(RemoteScheme::ftp, scripted.port()), false);
        ASSERT_TRUE(signIn(provider));
        const Outcome<FTPReply> reply = commandOn(provider, QStringLiteral("XTEST"), {c.expected.code});
        ASSERT_TRUE(reply) << describe(reply);
        EXPECT_EQ(reply->code, c.expected.code);
        EXPECT_EQ(reply->text.toStdString(), c.expected.text.toStdString());
        // The reply ended where it should: the next command gets its own answer.
        EXPECT_TRUE(commandOn(provider, QStringLiteral("NOOP"), {200}));
    }
}

TEST_F(FTPProviderTest, UnexpectedCodeFailsWithTheReply)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray { return line == "XTEST" ? "451 busy\r\n" : ""; });
    ASSERT_TRUE(signIn(session.provider));
    EXPECT_EQ(commandOn(session.provider, QStringLiteral("XTEST"), {200}),
              Outcome<FTPReply>(std::unexpected(RemoteError::ftp(451, QStringLiteral("451 busy")))));
}

// ---- Hostile and silent servers ---------------------------------------------------------------

TEST_F(FTPProviderTest, EndlessLinesAndEndlessRepliesAreCutOff)
{
    QByteArray tenThousandAndOne = "213-start\r\n";
    for (int i = 0; i < 10001; ++i)
        tenThousandAndOne += "x\r\n";
    const QList<Step> hostile[] = {
        {ScriptedFtpServer::streamForever(QByteArray(4096, 'x'))},
        {ScriptedFtpServer::send(tenThousandAndOne), ScriptedFtpServer::silence()},
    };
    for (const QList<Step> &tail : hostile) {
        ScriptedFtpServer scripted(QList<Step>{ScriptedFtpServer::send("220 hi\r\n"),
                                               ScriptedFtpServer::answer(plainSignInCommands, replies()),
                                               ScriptedFtpServer::expect("SIZE /f\r\n")}
                                   + tail);
        FTPProvider provider(server(RemoteScheme::ftp, scripted.port()), false);
        ASSERT_TRUE(signIn(provider));
        // What the heap holds, sampled while the server sends.
        auto heldBytes = [] {
            const struct mallinfo2 info = ::mallinfo2();
            return qint64(info.uordblks + info.hblkhd);
        };
        const qint64 before = heldBytes();
        qint64 peak = before;
        QFuture<Outcome<std::optional<qint64>>> sizing = provider.size(QStringLiteral("/f"));
        ASSERT_TRUE(waitUntil([&] {
            peak = std::max(peak, heldBytes());
            return sizing.isFinished();
        }, 30000));
        EXPECT_LT(peak - before, 8 * 1024 * 1024) << "held far more than a reply may be";
        const Outcome<std::optional<qint64>> size = sizing.result();
        ASSERT_FALSE(size);
        EXPECT_EQ(size.error(), RemoteError::network(100)) << describe(size);
        EXPECT_TRUE(isDroppedConnection(size.error()));
        EXPECT_TRUE(waitUntil([&] { return scripted.hasEnded(); }, 10000)) << "the connection is given up";
    }
}

TEST_F(FTPProviderTest, SilentServersTimeOutAtEachStep)
{
    FTPDeadlines::setDeadlineScaleForTesting(0.01); // 60 s become 600 ms
    {
        ScriptedFtpServer scripted({ScriptedFtpServer::silence()});
        FTPProvider provider(server(RemoteScheme::ftp, scripted.port()), false);
        EXPECT_EQ(signIn(provider), Outcome<void>(std::unexpected(RemoteError::ftp(-1, QStringLiteral("Timed out: server greeting")))));
    }
    {
        ScriptedFtpServer scripted({ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::expect("USER anonymous\r\n"),
                                    ScriptedFtpServer::silence()});
        const RemoteConnection connection = server(RemoteScheme::ftp, scripted.port());
        FTPProvider provider(connection, false);
        EXPECT_EQ(signIn(provider), Outcome<void>(std::unexpected(RemoteError::ftp(-1, QStringLiteral("Timed out: sign-in")))));
        EXPECT_EQ(awaitActivity(connection, 3).constLast(), QStringLiteral("error: The server rejected the username or password."));
    }
    {
        FTPDeadlines::setDeadlineScaleForTesting(1.0);
        FTPDeadlines::setDeadlineForTesting(Deadline::keepAliveEvery, 3600s); // no NOOP comes between
        ScriptedFtpServer scripted({ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::answer(plainSignInCommands, replies()),
                                    ScriptedFtpServer::expect("SIZE /f\r\n"), ScriptedFtpServer::silence()});
        FTPProvider provider(server(RemoteScheme::ftp, scripted.port()), false);
        ASSERT_TRUE(signIn(provider));
        FTPDeadlines::setDeadlineScaleForTesting(0.01);
        EXPECT_EQ(answer(provider.size(QStringLiteral("/f"))),
                  Outcome<std::optional<qint64>>(std::unexpected(RemoteError::ftp(-1, QStringLiteral("Timed out: server reply")))));
        const Outcome<std::optional<qint64>> next = answer(provider.size(QStringLiteral("/g")));
        ASSERT_FALSE(next);
        EXPECT_TRUE(isDroppedConnection(next.error())) << describe(next);
        EXPECT_FALSE(scripted.received().contains("SIZE /g")) << "nothing is sent on a channel a deadline gave up";
    }
}

// ---- Commands refused before sending ----------------------------------------------------------

TEST_F(FTPProviderTest, ControlCharactersInAPathAreRefusedBeforeSending)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray { return line.startsWith("SIZE ") ? "213 7\r\n" : ""; });
    ASSERT_TRUE(signIn(session.provider));
    ASSERT_TRUE(waitUntil([&] { return session.scripted.received().contains("FEAT\r\n"); }));
    const QByteArray before = session.scripted.received();
    for (const QString &path : {QStringLiteral("/a\rb"), QStringLiteral("/a\nDELE b"), QStringLiteral("/report.txt") + QChar(0) + QStringLiteral(".bak")}) {
        const Outcome<std::optional<qint64>> size = answer(session.provider.size(path));
        ASSERT_FALSE(size);
        EXPECT_EQ(size.error(), RemoteError::ftp(0, QStringLiteral("Illegal control characters in FTP command")));
        EXPECT_EQ(answer(session.provider.remove(path, false)).error().number(), 0);
        EXPECT_EQ(answer(session.provider.rename(QStringLiteral("/ok"), path)).error().number(), 0);
    }
    EXPECT_EQ(session.scripted.received(), before) << "nothing was sent";
    EXPECT_EQ(answer(session.provider.size(QStringLiteral("/fine"))), Outcome<std::optional<qint64>>(std::optional<qint64>(7)));
}

TEST_F(FTPProviderTest, PathsAListingReadAsLatin1GoOutInLatin1)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray { return line.startsWith("SIZE ") ? "213 1\r\n" : ""; });
    ASSERT_TRUE(signIn(session.provider));
    session.provider.addLegacyPath(QStringLiteral("/caf\u00e9"));
    for (const QString &path : {QStringLiteral("/caf\u00e9"), QStringLiteral("/caf\u00e9/menu"), QStringLiteral("/caf\u00e9s")})
        ASSERT_TRUE(answer(session.provider.size(path))) << path.toStdString();
    const QByteArray received = session.scripted.received();
    EXPECT_TRUE(received.contains("SIZE /caf\xe9\r\n"));
    EXPECT_TRUE(received.contains("SIZE /caf\xe9/menu\r\n"));
    EXPECT_TRUE(received.contains("SIZE /caf\xc3\xa9s\r\n")) << "another name stays UTF-8";
}

TEST_F(FTPProviderTest, ARefusalQuotingThePasswordDoesNotCarryIt)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray {
        if (line.startsWith("USER "))
            return "331 password please\r\n";
        if (line.startsWith("PASS "))
            return "530 wrong password " + line.mid(5) + "\r\n";
        return {};
    });
    const Outcome<void> signedIn = signIn(session.provider, QStringLiteral("hunter2-pw"));
    ASSERT_FALSE(signedIn);
    EXPECT_EQ(signedIn.error(), RemoteError::ftp(530, QStringLiteral("530 wrong password ****")));
}

// ---- The gate ---------------------------------------------------------------------------------

TEST_F(FTPProviderTest, QuestionsAskedTogetherEachGetTheirOwnAnswerInArrivalOrder)
{
    // Sizes asked from four threads at once: those that wait together go out together, and the
    // answers, read in order, reach the caller that asked.
    ScriptedSession session(
        [](const QByteArray &line) -> QByteArray {
            return line.startsWith("SIZE /") ? "213 " + line.mid(6) + "\r\n" : QByteArray();
        },
        plainSignInCommands + 40);
    ASSERT_TRUE(signIn(session.provider));
    std::atomic_int matching{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const qint64 n = t * 100 + i;
                QFuture<Outcome<std::optional<qint64>>> size = session.provider.size(QStringLiteral("/%1").arg(n));
                size.waitForFinished();
                if (size.result() == Outcome<std::optional<qint64>>(std::optional(n)))
                    ++matching;
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(matching.load(), 40);
}

TEST(FTPTransactionGateTest, WaitersAreServedFirstInFirstOut)
{
    std::vector<std::function<void()>> posted;
    TransactionGate gate([&](std::function<void()> function) { posted.push_back(std::move(function)); });
    QStringList order;
    auto user = [](TransactionGate &gate, QString name, QStringList &order) -> QCoro::Task<> {
        co_await gate.acquire();
        order.append(name);
    };
    (void)user(gate, QStringLiteral("first"), order);
    (void)user(gate, QStringLiteral("second"), order);
    (void)user(gate, QStringLiteral("third"), order);
    EXPECT_EQ(order, QStringList{QStringLiteral("first")});
    gate.release();
    EXPECT_EQ(order, QStringList{QStringLiteral("first")}) << "the waiter runs on a later turn";
    ASSERT_EQ(posted.size(), 1u);
    std::exchange(posted, {}).front()();
    gate.release();
    std::exchange(posted, {}).front()();
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_TRUE(gate.isBusy());
    gate.release();
    EXPECT_FALSE(gate.isBusy());
}

// ---- Keep-alive and close ---------------------------------------------------------------------

TEST_F(FTPProviderTest, KeepAliveSpeaksOnlyWhileIdle)
{
    FTPDeadlines::setDeadlineForTesting(Deadline::keepAliveEvery, 100ms);
    std::atomic_int noops{0};
    ScriptedSession session(
        [&](const QByteArray &line) -> QByteArray {
            if (line == "NOOP") {
                ++noops;
                return noops == 2 ? "421 going away soon\r\n" : "200 ok\r\n";
            }
            if (line == "SIZE /slow") {
                QThread::msleep(1000); // holds the gate for a second
                return "213 5\r\n";
            }
            return {};
        },
        10000);
    ASSERT_TRUE(signIn(session.provider));
    ASSERT_TRUE(waitUntil([&] { return noops.load() >= 3; }, 20000)) << "NOOPs while idle";
    EXPECT_EQ(answer(session.provider.size(QStringLiteral("/slow"))), Outcome<std::optional<qint64>>(std::optional<qint64>(5)));
    EXPECT_FALSE(session.scripted.sawCommandBeforeReply()) << "no NOOP while the gate was held";
    // The 421 to a NOOP changed nothing: the session still answers.
    EXPECT_EQ(answer(session.provider.size(QStringLiteral("/slow"))), Outcome<std::optional<qint64>>(std::optional<qint64>(5)));
}

TEST_F(FTPProviderTest, UnansweredKeepAliveLeavesTheSessionDropped)
{
    FTPDeadlines::setDeadlineForTesting(Deadline::keepAliveEvery, 100ms);
    FTPDeadlines::setDeadlineForTesting(Deadline::keepAlive, 200ms);
    ScriptedSession session({}, plainSignInCommands, {ScriptedFtpServer::expect("NOOP\r\n"), ScriptedFtpServer::silence()});
    ASSERT_TRUE(signIn(session.provider));
    ASSERT_TRUE(waitUntil([&] { return session.scripted.hasEnded(); }, 20000)) << "the unanswered NOOP gives the channel up";
    const Outcome<std::optional<qint64>> size = answer(session.provider.size(QStringLiteral("/f")));
    ASSERT_FALSE(size);
    EXPECT_TRUE(isDroppedConnection(size.error())) << describe(size);
}

TEST_F(FTPProviderTest, CloseSendsQuitWithoutWaitingForTheReply)
{
    ScriptedSession session({}, plainSignInCommands, {ScriptedFtpServer::expect("QUIT\r\n"), ScriptedFtpServer::silence()});
    ASSERT_TRUE(signIn(session.provider));
    QElapsedTimer clock;
    clock.start();
    answer(session.provider.close());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(waitUntil([&] { return session.scripted.received().endsWith("QUIT\r\n"); }, 10000));
    EXPECT_FALSE(session.provider.hasControlChannel());
    EXPECT_EQ(answer(session.provider.size(QStringLiteral("/f"))).error(), RemoteError::notConnected());
    answer(session.provider.close()); // a second close finds nothing to do
}

TEST_F(FTPProviderTest, DestroyingAProviderEndsAPendingCallAsCancelled)
{
    ScriptedFtpServer scripted({ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::answer(plainSignInCommands, replies()),
                                ScriptedFtpServer::silence()});
    auto provider = std::make_unique<FTPProvider>(server(RemoteScheme::ftp, scripted.port()), false);
    ASSERT_TRUE(signIn(*provider));
    QFuture<Outcome<std::optional<qint64>>> pending = provider->size(QStringLiteral("/f"));
    QFuture<Outcome<void>> waiting = provider->makeFolder(QStringLiteral("/d")); // waits at the gate
    ASSERT_TRUE(waitUntil([&] { return scripted.received().contains("SIZE /f"); }));
    provider.reset();
    ASSERT_TRUE(pending.isFinished());
    EXPECT_EQ(pending.result(), Outcome<std::optional<qint64>>(std::unexpected(RemoteError::cancelled())));
    ASSERT_TRUE(waiting.isFinished());
    EXPECT_EQ(waiting.result(), Outcome<void>(std::unexpected(RemoteError::cancelled())));
}

TEST_F(FTPProviderTest, TheLastOwnerMayLetGoOnTheProvidersOwnThread)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray {
        if (!line.startsWith("SIZE "))
            return {};
        QThread::msleep(200); // the continuation below is in place before the answer
        return "213 3\r\n";
    });
    std::shared_ptr<FTPProvider> provider = FTPProvider::make(session.connection, false);
    ASSERT_TRUE(signIn(*provider));
    std::atomic_bool gone{false};
    QThread *ranOn = nullptr;
    auto owner = std::make_shared<std::shared_ptr<FTPProvider>>(std::move(provider));
    QFuture<Outcome<std::optional<qint64>>> sizing = (*owner)->size(QStringLiteral("/f"));
    QFuture<void> released = sizing.then([owner, &gone, &ranOn](const Outcome<std::optional<qint64>> &) {
        ranOn = QThread::currentThread();
        owner->reset(); // the provider's last owner
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&gone] { gone = true; }, Qt::QueuedConnection);
    });
    owner.reset();
    ASSERT_TRUE(waitUntil([&] { return gone.load(); }, 30000));
    EXPECT_NE(ranOn, QThread::currentThread()) << "the continuation ran on the provider's thread";
}

// ---- TLS session reuse ------------------------------------------------------------------------

// An explicit-TLS server: greeting, AUTH TLS, TLS, then answers.
QList<Step> tlsScript(std::function<QByteArray(const QByteArray &)> other)
{
    return {ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::expect("AUTH TLS\r\n"), ScriptedFtpServer::send("234 go\r\n"),
            ScriptedFtpServer::startTLS(), ScriptedFtpServer::answer(100, replies(std::move(other)))};
}

TEST_F(FTPProviderTest, ServerDemandingSessionReuseGetsOneSecondSignIn)
{
    const test::TestCertificate &identity = test::TestCertificate::shared();
    if (!identity.skipReason.isEmpty())
        GTEST_SKIP() << identity.skipReason.toStdString();
    trustTestCertificate();
    ScriptedFtpServer scripted({tlsScript([](const QByteArray &line) -> QByteArray {
                                    return line == "XLIST" ? "522 data connections must reuse the TLS session\r\n" : "";
                                }),
                                tlsScript([](const QByteArray &line) -> QByteArray { return line == "XLIST" ? "200 here\r\n" : ""; })},
                               identity.certificatePath, identity.keyPath);
    const RemoteConnection connection = server(RemoteScheme::ftps, scripted.port());
    FTPProvider provider(connection, false);
    ASSERT_TRUE(signIn(provider, QStringLiteral("pw")));
    EXPECT_FALSE(provider.sharesTLSSession());
    std::atomic_int runs{0};
    const Outcome<FTPReply> listed = answer(provider.runOnThreadForTesting([&runs](FTPProvider &on) -> QCoro::Task<Outcome<FTPReply>> {
        std::optional<FTPReply> last;
        const Outcome<void> outcome = co_await on.retryingWithSessionReuse([&on, &last, &runs]() -> QCoro::Task<Outcome<void>> {
            ++runs;
            Outcome<FTPReply> reply = co_await on.command(QStringLiteral("XLIST"), QList<int>(1, 200));
            if (!reply)
                co_return std::unexpected(reply.error());
            last = *reply;
            co_return {};
        });
        if (!outcome)
            co_return std::unexpected(outcome.error());
        co_return *last;
    }));
    ASSERT_TRUE(listed) << describe(listed);
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(scripted.connections(), 2);
    EXPECT_TRUE(provider.sharesTLSSession());
    EXPECT_EQ(FTPSessionReuseList::keys(), QStringList{connection.sessionKey()});
    const QStringList lines = awaitActivity(connection, 7);
    EXPECT_EQ(lines.count(QStringLiteral("The server wants one TLS session for everything. Signing in again that way…")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("Signed in as anonymous.")), 2);
}

TEST_F(FTPProviderTest, ListedServerSignsInOverASharedSession)
{
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::explicitTLS, true});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    trustTestCertificate();
    const RemoteConnection connection = server(RemoteScheme::ftps, vsftpd.port());
    FTPProvider::rememberSessionReuse(connection.sessionKey());
    FTPProvider provider(connection, false);
    const Outcome<void> signedIn = signIn(provider);
    ASSERT_TRUE(signedIn) << describe(signedIn);
    EXPECT_TRUE(provider.sharesTLSSession());
    EXPECT_EQ(FTPSessionReuseList::keys(), QStringList{connection.sessionKey()});
    EXPECT_EQ(answer(provider.size(QStringLiteral("/missing"))).error().number(), 550);
}

TEST_F(FTPProviderTest, ListedServerWhoseSharedStartFailsIsForgottenAndReachedPlainly)
{
    const test::TestCertificate &identity = test::TestCertificate::shared();
    if (!identity.skipReason.isEmpty())
        GTEST_SKIP() << identity.skipReason.toStdString();
    trustTestCertificate();
    // The first connection breaks off after the 234, in the middle of the shared-session handshake.
    ScriptedFtpServer scripted({{ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::expect("AUTH TLS\r\n"),
                                 ScriptedFtpServer::send("234 go\r\n"), ScriptedFtpServer::close()},
                                tlsScript({})},
                               identity.certificatePath, identity.keyPath);
    const RemoteConnection connection = server(RemoteScheme::ftps, scripted.port());
    FTPProvider::rememberSessionReuse(connection.sessionKey());
    FTPProvider::rememberSessionReuse(QStringLiteral("ftps://other:21"));
    FTPProvider provider(connection, false);
    const Outcome<void> signedIn = signIn(provider);
    ASSERT_TRUE(signedIn) << describe(signedIn);
    EXPECT_FALSE(provider.sharesTLSSession());
    EXPECT_EQ(scripted.connections(), 2);
    EXPECT_EQ(FTPSessionReuseList::keys(), QStringList{QStringLiteral("ftps://other:21")});
}

TEST_F(FTPProviderTest, ReuseListStaysSortedUnderConcurrentChanges)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                FTPProvider::rememberSessionReuse(QStringLiteral("ftps://h%1-%2:21").arg(t).arg(i, 2, 10, QLatin1Char('0')));
            for (int i = 0; i < 50; i += 2)
                FTPProvider::forgetSessionReuse(QStringLiteral("ftps://h%1-%2:21").arg(t).arg(i, 2, 10, QLatin1Char('0')));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QStringList expected;
    for (int t = 0; t < 8; ++t) {
        for (int i = 1; i < 50; i += 2)
            expected.append(QStringLiteral("ftps://h%1-%2:21").arg(t).arg(i, 2, 10, QLatin1Char('0')));
    }
    std::sort(expected.begin(), expected.end());
    const QVariantList stored = m_store.arrayValue(QString::fromLatin1(FTPSessionReuseList::defaultsKey)).value_or(QVariantList());
    QStringList storedKeys;
    for (const QVariant &key : stored)
        storedKeys.append(key.toString());
    EXPECT_EQ(storedKeys, expected);
}

TEST(FTPSessionReuseTest, RecognisedFailures)
{
    EXPECT_TRUE(FTPProvider::needsSessionReuse(RemoteError::ftp(425, QStringLiteral("Can't open data connection."))));
    EXPECT_TRUE(FTPProvider::needsSessionReuse(RemoteError::ftp(522, {})));
    EXPECT_TRUE(FTPProvider::needsSessionReuse(RemoteError::ftp(450, QStringLiteral("450 TLS Session Reuse required"))));
    EXPECT_TRUE(FTPProvider::needsSessionReuse(RemoteError::ftp(550, QStringLiteral("550 session not RESUMED"))));
    EXPECT_FALSE(FTPProvider::needsSessionReuse(RemoteError::ftp(550, QStringLiteral("550 No such file"))));
    EXPECT_FALSE(FTPProvider::needsSessionReuse(RemoteError::other(522, QStringLiteral("session reuse"))));
}

// ---- The small commands -----------------------------------------------------------------------

QString statOf(const QString &format, const QString &path)
{
    return QString::fromUtf8(test::run(QStringLiteral("stat"), {QStringLiteral("-c"), format, path}).out).trimmed();
}

class FTPSmallCommandsTest : public FTPProviderTest
{
protected:
    void SetUp() override
    {
        FTPProviderTest::SetUp();
        if (!py.skipReason.isEmpty())
            GTEST_SKIP() << py.skipReason.toStdString();
        root = py.rootDir;
        ASSERT_TRUE(signIn(provider, QString::fromLatin1(PyFtpServer::password)));
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile out(root + name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }

    PyFtpServer py;
    QString root;
    FTPProvider provider{server(RemoteScheme::ftp, py.port(), QStringLiteral("ann")), false};
};

TEST_F(FTPSmallCommandsTest, SizeDatesAndFolders)
{
    const QString big = file(QStringLiteral("/big"), QByteArray(1048576, 'b'));
    QDir().mkpath(root + QStringLiteral("/folder"));
    EXPECT_EQ(answer(provider.size(QStringLiteral("/big"))), Outcome<std::optional<qint64>>(std::optional<qint64>(1048576)));
    const Outcome<std::optional<qint64>> missing = answer(provider.size(QStringLiteral("/missing")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number(), 550);

    const std::optional<QDateTime> modified = answer(provider.modificationDate(QStringLiteral("/big")));
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->toSecsSinceEpoch(), statOf(QStringLiteral("%Y"), big).toLongLong());
    const test::ProcessResult curl = test::run(QStringLiteral("curl"),
        {QStringLiteral("-sI"), QStringLiteral("ftp://ann:s3cret-pw@127.0.0.1:%1/big").arg(py.port())});
    const QRegularExpressionMatch lastModified = QRegularExpression(QStringLiteral("Last-Modified: (.*)\r?\n")).match(QString::fromUtf8(curl.out));
    EXPECT_TRUE(lastModified.hasMatch()) << curl.out.toStdString();
    if (lastModified.hasMatch()) {
        QDateTime told = QLocale::c().toDateTime(lastModified.captured(1).trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        told.setTimeSpec(Qt::UTC);
        EXPECT_EQ(told.toSecsSinceEpoch(), modified->toSecsSinceEpoch()) << lastModified.captured(1).toStdString();
    }
    EXPECT_EQ(answer(provider.modificationDate(QStringLiteral("/missing"))), std::nullopt);

    const QDateTime set = QDateTime(QDate(2021, 6, 7), QTime(8, 9, 10, 700), Qt::UTC);
    answer(provider.setModificationDate(set, QStringLiteral("/big")));
    EXPECT_EQ(statOf(QStringLiteral("%Y"), big).toLongLong(), set.toSecsSinceEpoch() - 0);
    EXPECT_EQ(QFileInfo(big).lastModified().toUTC().toSecsSinceEpoch(), QDateTime(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC).toSecsSinceEpoch());

    EXPECT_FALSE(answer(provider.isFolder(QStringLiteral("/big"))));
    EXPECT_TRUE(answer(provider.isFolder(QStringLiteral("/folder"))));
    EXPECT_FALSE(answer(provider.isFolder(QStringLiteral("/missing"))));
    EXPECT_EQ(answer(provider.homePath()), std::nullopt);
}

TEST_F(FTPSmallCommandsTest, PermissionsFoldersRenamesAndRemovals)
{
    const QString plain = file(QStringLiteral("/plain"), "p");
    QDir().mkpath(root + QStringLiteral("/shared"));
    ASSERT_TRUE(answer(provider.setPermissions(0100644, QStringLiteral("/plain"))));
    EXPECT_EQ(statOf(QStringLiteral("%a"), plain), QStringLiteral("644"));
    ASSERT_TRUE(answer(provider.setPermissions(02775, QStringLiteral("/shared"))));
    EXPECT_EQ(statOf(QStringLiteral("%a"), root + QStringLiteral("/shared")), QStringLiteral("2775"));
    EXPECT_EQ(answer(provider.permissions(QStringLiteral("/plain"))), std::optional(0644));

    ASSERT_TRUE(answer(provider.makeFolder(QStringLiteral("/made"))));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/made")).isDir());
    EXPECT_EQ(answer(provider.makeFolder(QStringLiteral("/made"))).error().number(), 550);

    // Onto a name that is taken: refused, both stay.
    const QString other = file(QStringLiteral("/other"), "other");
    const Outcome<void> ontoFile = answer(provider.rename(QStringLiteral("/other"), QStringLiteral("/plain")));
    EXPECT_EQ(ontoFile, Outcome<void>(std::unexpected(RemoteError::alreadyExists(QStringLiteral("/plain")))));
    EXPECT_EQ(answer(provider.rename(QStringLiteral("/other"), QStringLiteral("/made"))).error().kind(),
              RemoteError::Kind::alreadyExists);
    EXPECT_EQ(test::run(QStringLiteral("sha256sum"), {other}).out.left(64),
              test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf other | sha256sum")}).out.left(64));
    EXPECT_EQ(test::run(QStringLiteral("cat"), {plain}).out, QByteArray("p"));
    ASSERT_TRUE(answer(provider.rename(QStringLiteral("/other"), QStringLiteral("/renamed"))));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/renamed")));
    EXPECT_EQ(answer(provider.rename(QStringLiteral("/gone"), QStringLiteral("/new"))).error().number(), 550);
    EXPECT_FALSE(py.log().contains(QLatin1String("RNTO /new"))) << "no RNTO after a refused RNFR";

    file(QStringLiteral("/made/inside"), "i");
    EXPECT_EQ(answer(provider.remove(QStringLiteral("/made"), true)).error().number(), 550);
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/made/inside")));
    ASSERT_TRUE(answer(provider.remove(QStringLiteral("/made/inside"), false)));
    ASSERT_TRUE(answer(provider.remove(QStringLiteral("/made"), true)));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/made")));
    EXPECT_FALSE(provider.canReplaceAtomically());
    EXPECT_EQ(answer(provider.replace(QStringLiteral("/renamed"), QStringLiteral("/plain"))).error().kind(), RemoteError::Kind::other);
}

TEST_F(FTPProviderTest, SmallCommandsOnVsftpd)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    QFile big(vsftpd.uploadDir + QStringLiteral("/big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(1048576, 'v'));
    big.close();
    FTPProvider provider(server(RemoteScheme::ftp, vsftpd.port()), false);
    ASSERT_TRUE(signIn(provider));
    EXPECT_EQ(answer(provider.size(QStringLiteral("/upload/big"))), Outcome<std::optional<qint64>>(std::optional<qint64>(1048576)));
    const std::optional<QDateTime> modified = answer(provider.modificationDate(QStringLiteral("/upload/big")));
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->toSecsSinceEpoch(), statOf(QStringLiteral("%Y"), big.fileName()).toLongLong());
    answer(provider.setModificationDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC), QStringLiteral("/upload/big")));
    EXPECT_FALSE(vsftpd.log().contains(QLatin1String("MFMT"))) << "vsftpd's FEAT has no MFMT";
    EXPECT_TRUE(answer(provider.isFolder(QStringLiteral("/upload"))));
    EXPECT_FALSE(answer(provider.isFolder(QStringLiteral("/upload/big"))));
    EXPECT_FALSE(answer(provider.isFolder(QStringLiteral("/upload/missing"))));
    EXPECT_EQ(answer(provider.permissions(QStringLiteral("/upload/big"))), std::nullopt);
    ASSERT_TRUE(answer(provider.makeFolder(QStringLiteral("/upload/made"))));
    EXPECT_TRUE(QFileInfo(vsftpd.uploadDir + QStringLiteral("/made")).isDir());
    EXPECT_EQ(answer(provider.rename(QStringLiteral("/upload/made"), QStringLiteral("/upload/big"))).error().kind(),
              RemoteError::Kind::alreadyExists);
    ASSERT_TRUE(answer(provider.rename(QStringLiteral("/upload/big"), QStringLiteral("/upload/moved"))));
    EXPECT_TRUE(QFile::exists(vsftpd.uploadDir + QStringLiteral("/moved")));
    ASSERT_TRUE(answer(provider.remove(QStringLiteral("/upload/moved"), false)));
    ASSERT_TRUE(answer(provider.remove(QStringLiteral("/upload/made"), true)));
    EXPECT_FALSE(QFileInfo::exists(vsftpd.uploadDir + QStringLiteral("/made")));
}

TEST_F(FTPProviderTest, MakeFolderTakesOnly257)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray { return line.startsWith("MKD ") ? "250 made\r\n" : ""; });
    ASSERT_TRUE(signIn(session.provider));
    EXPECT_EQ(answer(session.provider.makeFolder(QStringLiteral("/d"))),
              Outcome<void>(std::unexpected(RemoteError::ftp(250, QStringLiteral("250 made")))));
}

TEST_F(FTPProviderTest, RefusedRenameFromSendsNoRenameTo)
{
    ScriptedSession session([](const QByteArray &line) -> QByteArray {
        if (line.startsWith("RNFR "))
            return "550 no such file\r\n";
        if (line.startsWith("SIZE ") || line.startsWith("CWD "))
            return "550 not there\r\n";
        return {};
    });
    ASSERT_TRUE(signIn(session.provider));
    EXPECT_EQ(answer(session.provider.rename(QStringLiteral("/a"), QStringLiteral("/b"))).error().number(), 550);
    EXPECT_TRUE(session.scripted.received().contains("RNFR /a\r\n"));
    EXPECT_FALSE(session.scripted.received().contains("RNTO"));
}

// ---- Secrets ----------------------------------------------------------------------------------

TEST_F(FTPProviderTest, ThePasswordAppearsInNoLogAndNoError)
{
    PyFtpServer py;
    if (!py.skipReason.isEmpty())
        GTEST_SKIP() << py.skipReason.toStdString();
    const QString password = QString::fromLatin1(PyFtpServer::password);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    QStringList logged;
    {
        test::LogCapture capture;
        const RemoteConnection connection = server(RemoteScheme::ftp, py.port(), QStringLiteral("ann"));
        {
            FTPProvider provider(connection, false);
            ASSERT_TRUE(signIn(provider, password));
            awaitActivity(connection, 3);
            EXPECT_EQ(answer(provider.size(QStringLiteral("/missing"))).error().number(), 550);
            answer(provider.close());
        }
        {
            FTPProvider provider(connection, false);
            const Outcome<void> refused = signIn(provider, QStringLiteral("s3cret\npw"));
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().number(), 0);
            EXPECT_FALSE(refused.error().text().contains(QLatin1String("s3cret")));
            EXPECT_FALSE(refused.error().description().contains(QLatin1String("s3cret")));
            EXPECT_FALSE(refused.error().debugDescription().contains(QLatin1String("pw")));
        }
        logged = capture.lines();
    }
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(std::any_of(logged.cbegin(), logged.cend(), [](const QString &line) { return line.contains(QLatin1String("PASS ****")); }));
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains(QLatin1String("s3cret"))) << line.toStdString();
    for (const QList<Line> &lines : ServerActivityLog::shared().lines()) {
        for (const Line &line : lines)
            EXPECT_FALSE(line.text.contains(QLatin1String("s3cret"))) << line.text.toStdString();
    }
    EXPECT_TRUE(py.log().contains(QLatin1String("USER 'ann' logged in."))) << "the password did arrive";
}

// ---- Passive mode and transfers ---------------------------------------------------------------

TEST(FTPRepliesTest, PassiveRepliesReadByTheirGrammar)
{
    struct PasvCase {
        const char *text;
        std::optional<quint16> port;
    };
    const PasvCase pasv[] = {
        {"227 Entering Passive Mode (127,0,0,1,19,137)", 5001},
        {"227 Entering Passive Mode (10, 0, 0, 1, 4, 1)", 1025},
        {"227 (1,2,3,4,x,5,6)", 1286},
        {"227 (1,2,3,4,,5,6).", 1286},
        {"227 (1,2,3,4,0,0)", std::nullopt},
        {"227 (1,2,3,4,256,1)", std::nullopt},
        {"227 (1,2,3,4,-1,1)", std::nullopt},
        {"227 (1,2,3,4,5)", std::nullopt},
        {"227 (1,2,3,4,5,6,7)", std::nullopt},
        {"227 ) (1,2,3,4,5,6", std::nullopt},
        {"227 Entering Passive Mode", std::nullopt},
    };
    for (const PasvCase &c : pasv) {
        const std::optional<PassiveAddress> read = parsePASVReply(QString::fromLatin1(c.text));
        EXPECT_EQ(read ? std::optional(read->port) : std::nullopt, c.port) << c.text;
    }
    EXPECT_EQ(parsePASVReply(QStringLiteral("227 (10, 0, 0, 1, 4, 1)"))->host, QStringLiteral("10.0.0.1"));

    struct EpsvCase {
        const char *text;
        std::optional<quint16> port;
    };
    const EpsvCase epsv[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 (!!!2121!)", 2121},
        {"229 (|||0|)", std::nullopt},
        {"229 (||6446|)", std::nullopt},
        {"229 (|||65536|)", std::nullopt},
        {"229 (|||64x6|)", std::nullopt},
        {"229 ()", std::nullopt},
        {"229 )|||6446|(", std::nullopt},
    };
    for (const EpsvCase &c : epsv)
        EXPECT_EQ(parseEPSVReply(QString::fromLatin1(c.text)), c.port) << c.text;
}

void roundTripsWithCurl(FTPTransferTest &test, LoopbackVsftpd &vsftpd, bool tls)
{
    const qsizetype sizes[] = {0, 1, 32767, 32768, 32769, 5 * 1024 * 1024};
    for (qsizetype size : sizes) {
        SCOPED_TRACE(size);
        const QByteArray bytes = randomBytes(size);
        const QString name = QStringLiteral("file-%1").arg(size);
        const QString original = test.local(name);
        ASSERT_TRUE(writeFile(original, bytes));

        // Up by Wrenfold, down by curl.
        qint64 progressed = 0;
        QList<qint64> steps;
        TransferOptions options;
        options.progress = [&progressed, &steps](qint64 n) {
            progressed += n;
            steps.append(n);
        };
        const Outcome<void> sent = test.upload(original, QStringLiteral("/upload/") + name, 0, options);
        ASSERT_TRUE(sent) << describe(sent);
        EXPECT_EQ(progressed, size);
        // Uploads go in chunks of 32,768 bytes, the last one shorter; an empty file reports nothing.
        QList<qint64> chunks(size / 32768, 32768);
        if (size % 32768)
            chunks.append(size % 32768);
        EXPECT_EQ(steps, chunks);
        const QString fetched = test.local(name + QStringLiteral(".curl"));
        ASSERT_EQ(curl(vsftpd, tls, {QStringLiteral("-o"), fetched}, QStringLiteral("/upload/") + name), 0);
        EXPECT_TRUE(contentsOf(fetched) == bytes) << "what curl fetched differs";

        // Up by curl, down by Wrenfold.
        ASSERT_EQ(curl(vsftpd, tls, {QStringLiteral("-T"), original}, QStringLiteral("/upload/curl-") + name), 0);
        const QString downloaded = test.local(name + QStringLiteral(".wf"));
        progressed = 0;
        const Outcome<void> received = test.download(QStringLiteral("/upload/curl-") + name, downloaded, 0, options);
        ASSERT_TRUE(received) << describe(received);
        EXPECT_EQ(progressed, size);
        EXPECT_TRUE(contentsOf(downloaded) == bytes) << "what Wrenfold downloaded differs";
        EXPECT_FALSE(test.m_provider->hasActiveDataForTesting());
    }
}

TEST_F(FTPTransferTest, PlainFilesRoundTripWithCurl)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    roundTripsWithCurl(*this, vsftpd, false);
}

TEST_F(FTPTransferTest, FTPSFilesRoundTripAfterTheSwitchToOneTLSSession)
{
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::explicitTLS, true, true});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    FTPProvider::forgetSessionReuse(server(RemoteScheme::ftps, vsftpd.port()).sessionKey());
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftps));
    EXPECT_FALSE(m_provider->sharesTLSSession());
    roundTripsWithCurl(*this, vsftpd, true);
    EXPECT_TRUE(m_provider->sharesTLSSession()) << "the first data connection was refused, and the switch ran";
    EXPECT_TRUE(FTPSessionReuseList::contains(m_connection.sessionKey()));
    EXPECT_EQ(vsftpd.log().count(QLatin1String("522 ")), 1) << "the switch ran once";
    EXPECT_GE(vsftpd.log().count(QLatin1String("OK UPLOAD")), 12) << "uploads are taken under strict_ssl_read_eof";
    FTPProvider::forgetSessionReuse(m_connection.sessionKey());
}

TEST_F(FTPTransferTest, AFirstUploadToAServerWantingOneTLSSessionSwitchesToIt)
{
    // vsftpd takes the data connection, answers 150, and only then closes it and sends 522: the
    // upload's first bytes meet a closed connection, and the reason is on the control connection.
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::explicitTLS, true, true});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    FTPProvider::forgetSessionReuse(server(RemoteScheme::ftps, vsftpd.port()).sessionKey());
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftps));
    const QByteArray bytes = randomBytes(5 * 1024 * 1024);
    ASSERT_TRUE(writeFile(local(QStringLiteral("first")), bytes));
    const Outcome<void> sent = upload(local(QStringLiteral("first")), QStringLiteral("/upload/first"));
    ASSERT_TRUE(sent) << describe(sent);
    EXPECT_TRUE(m_provider->sharesTLSSession());
    EXPECT_EQ(vsftpd.log().count(QLatin1String("522 ")), 1);
    EXPECT_TRUE(contentsOf(vsftpd.uploadDir + QStringLiteral("/first")) == bytes);
    FTPProvider::forgetSessionReuse(m_connection.sessionKey());
}

TEST_F(FTPTransferTest, ALocalNameThatIsNotUtf8KeepsItsBytes)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    const QByteArray folder = QFile::encodeName(m_local->path());
    const QByteArray bytes = randomBytes(40000);
    ASSERT_TRUE(writeFile(QFile::decodeName(folder + "/plain"), bytes));
    const QByteArray legacyName = folder + "/caf\xe9";
    ASSERT_EQ(::rename((folder + "/plain").constData(), legacyName.constData()), 0);
    const QUrl legacy = platform::fileUrl(platform::pathFromNative(legacyName));
    ASSERT_TRUE(answer(m_provider->upload(legacy, QStringLiteral("/upload/cafe"), TransferOptions{})));
    EXPECT_TRUE(contentsOf(vsftpd.uploadDir + QStringLiteral("/cafe")) == bytes);

    ASSERT_EQ(::unlink(legacyName.constData()), 0);
    const Outcome<void> received = answer(m_provider->download(QStringLiteral("/upload/cafe"), legacy, 0, TransferOptions{}));
    ASSERT_TRUE(received) << describe(received);
    QFile back;
    const int fd = ::open(legacyName.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "the download went to the very bytes of the name";
    ASSERT_TRUE(back.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_TRUE(back.readAll() == bytes);
}

TEST_F(FTPTransferTest, OverIPv6EPSVIsSent)
{
    LoopbackVsftpd vsftpd({LoopbackVsftpd::Mode::plain, true, false, true});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/six"), "over ::1"));
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    EXPECT_TRUE(m_provider->usesExtendedPassiveMode());
    const Outcome<void> received = download(QStringLiteral("/six"), local(QStringLiteral("six")));
    ASSERT_TRUE(received) << describe(received);
    EXPECT_EQ(contentsOf(local(QStringLiteral("six"))), QByteArray("over ::1"));
    EXPECT_TRUE(vsftpd.log().contains(QLatin1String("\"EPSV\"")));
}

TEST_F(FTPProviderTest, APassiveReplyNamingAnotherHostStillConnectsToTheServer)
{
    // The data listener is on 127.0.0.1 only: the download works only if the client goes there.
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send("from the real server"), ScriptedFtpServer::close()});
    const int port = data.port();
    const QList<Step> control{
        ScriptedFtpServer::send("220 hi\r\n"),
        ScriptedFtpServer::answer(plainSignInCommands + 2, replies([port](const QByteArray &line) -> QByteArray {
            if (line == "PASV")
                return "227 Entering Passive Mode (10,0,0,1," + QByteArray::number(port / 256) + ","
                       + QByteArray::number(port % 256) + ")\r\n";
            if (line.startsWith("RETR "))
                return "150 here it comes\r\n226 done\r\n";
            return {};
        })),
        ScriptedFtpServer::silence(),
    };
    ScriptedFtpServer scripted(control);
    const RemoteConnection connection = server(RemoteScheme::ftp, scripted.port());
    FTPProvider provider(connection, false);
    ASSERT_TRUE(signIn(provider));
    EXPECT_FALSE(provider.usesExtendedPassiveMode());
    test::TempTree tree;
    const Outcome<void> received = answer(provider.download(QStringLiteral("/f"), QUrl::fromLocalFile(tree(QStringLiteral("f"))), 0, {}));
    ASSERT_TRUE(received) << describe(received);
    EXPECT_EQ(contentsOf(tree(QStringLiteral("f"))), QByteArray("from the real server"));
    EXPECT_EQ(data.connections(), 1);
    EXPECT_TRUE(scripted.received().contains("PASV\r\n"));
}

// A control connection that signs in, sends downloads to the data listener on `dataPort`, opens
// each RETR with `opening` and answers 226 once the data is sent, and answers SIZE with `size`.
QList<Step> cutShortControl(int dataPort, QByteArray opening, QByteArray size)
{
    return {
        ScriptedFtpServer::send("220 hi\r\n"),
        ScriptedFtpServer::answer(40, replies([=](const QByteArray &line) -> QByteArray {
            if (line == "PASV")
                return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(dataPort / 256) + ","
                       + QByteArray::number(dataPort % 256) + ")\r\n";
            if (line.startsWith("RETR "))
                return opening + "\r\n226 Transfer complete.\r\n";
            if (line.startsWith("SIZE "))
                return size + "\r\n";
            if (line.startsWith("MDTM "))
                return "213 20240101120000\r\n";
            return {};
        })),
    };
}

TEST_F(FTPProviderTest, ADownloadThatEndsBeforeTheAnnouncedSizeFails)
{
    constexpr qint64 whole = 8388608;
    const QByteArray sent = randomBytes(1048576);
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send(sent), ScriptedFtpServer::close()});
    struct Case {
        const char *name;
        QByteArray opening;                 // the 150 reply
        std::optional<qint64> expectedSize; // what the caller saw before
        QByteArray sizeAfter;               // the answer to SIZE once the data has ended
        bool fails;
    };
    const Case cases[] = {
        {"announced in the opening reply", "150 Opening BINARY mode data connection for big.bin (8388608 bytes).", std::nullopt,
         "213 8388608", true},
        {"seen by the caller", "150 Here it comes.", whole, "213 8388608", true},
        {"the server will not tell the size now", "150 Here it comes.", whole, "550 No.", true},
        {"the file shrank meanwhile: the copy is whole", "150 Opening BINARY mode data connection for big.bin (8388608 bytes).",
         std::nullopt, "213 1048576", false},
        {"nothing announced: nothing to hold it against", "150 Here it comes.", std::nullopt, "213 8388608", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer scripted(cutShortControl(data.port(), c.opening, c.sizeAfter));
        FTPProvider provider(server(RemoteScheme::ftp, scripted.port()), false);
        ASSERT_TRUE(signIn(provider));
        test::TempTree tree;
        TransferOptions options;
        options.expectedSize = c.expectedSize;
        const Outcome<void> received =
            answer(provider.download(QStringLiteral("/pub/big.bin"), QUrl::fromLocalFile(tree(QStringLiteral("big.bin"))), 0, options));
        if (c.fails) {
            ASSERT_FALSE(received);
            EXPECT_EQ(received.error(), RemoteError::cutShort(QStringLiteral("/pub/big.bin"), sent.size(), whole));
            EXPECT_EQ(received.error().description(), QStringLiteral("The server sent only 1 MB of 8.4 MB of “big.bin”."));
        } else {
            ASSERT_TRUE(received) << describe(received);
            EXPECT_TRUE(contentsOf(tree(QStringLiteral("big.bin"))) == sent);
        }
        // The transfer's replies were all read: the session goes on on the same connection.
        EXPECT_TRUE(answer(provider.modificationDate(QStringLiteral("/pub/big.bin"))));
        EXPECT_EQ(scripted.connections(), 1);
    }
}

TEST_F(FTPProviderTest, ACopyCutShortLeavesNothingUnderItsNameNorAPartialCopy)
{
    const QByteArray sent = randomBytes(1048576);
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send(sent), ScriptedFtpServer::close()});
    ScriptedFtpServer scripted(cutShortControl(data.port(), "150 Here it comes.", "213 8388608"));
    const std::shared_ptr<FTPProvider> provider = FTPProvider::make(server(RemoteScheme::ftp, scripted.port()), false);
    ASSERT_TRUE(signIn(*provider));
    test::TempTree tree;
    const auto copies = [] { return QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    const QStringList before = copies();
    const auto ledger = std::make_shared<TransferLedger>();
    const QString destination = tree.dir(QStringLiteral("into")) + QStringLiteral("/big.bin");
    const QUrl remote(QStringLiteral("ftp://127.0.0.1:%1/pub/big.bin").arg(scripted.port()));

    const Outcome<void> copied =
        test::finish(RemoteOperations::downloadFile(remote, provider, QUrl::fromLocalFile(destination), ledger, {}, false));
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().kind(), RemoteError::Kind::cutShort);
    EXPECT_EQ(RemoteFailure::oneLine(copied.error()), QStringLiteral("The server sent only 1 MB of 8.4 MB of “big.bin”. (WF-XFER-001)"));
    EXPECT_FALSE(QFileInfo::exists(destination)) << "nothing under the final name";
    EXPECT_TRUE(ledger->partialsForTesting().isEmpty());
    EXPECT_EQ(copies(), before) << "the partial copy is removed with the failure, not with the ledger";
    EXPECT_FALSE(ledger->isFinished(TransferLedger::downloadKey(remote)));
}

TEST_F(FTPProviderTest, AnUnreadablePassiveReplyFailsAndARefusalCarriesTheServersWords)
{
    struct Case {
        QByteArray reply;
        int code;
        QString text;
    };
    const Case cases[] = {
        {"227 Entering Passive Mode (1,2,3)\r\n", 227, QStringLiteral("Couldn't parse passive-mode reply")},
        {"500 no passive here\r\n", 500, QStringLiteral("500 no passive here")},
    };
    for (const Case &c : cases) {
        ScriptedSession session([&c](const QByteArray &line) -> QByteArray { return line == "PASV" ? c.reply : QByteArray(); });
        ASSERT_TRUE(signIn(session.provider));
        test::TempTree tree;
        const Outcome<void> received = answer(session.provider.download(QStringLiteral("/f"), QUrl::fromLocalFile(tree(QStringLiteral("f"))), 0, {}));
        ASSERT_FALSE(received);
        EXPECT_EQ(received.error().kind(), RemoteError::Kind::ftp);
        EXPECT_EQ(received.error().number(), c.code);
        EXPECT_TRUE(received.error().text().contains(c.text)) << describe(received);
        EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("f")))) << "nothing local is made before the server sends";
    }
}

// A data command's bytes through fetchData(), as the text of a reply (code 0).
Outcome<FTPReply> fetch(FTPProvider &provider, const QString &command)
{
    return answer(provider.runOnThreadForTesting([command](FTPProvider &on) -> QCoro::Task<Outcome<FTPReply>> {
        Outcome<FTPChannel::Chunk> bytes = co_await on.fetchData(command);
        if (!bytes)
            co_return std::unexpected(bytes.error());
        co_return FTPReply{0, QString::fromUtf8(bytes->bytes)};
    }));
}

TEST_F(FTPTransferTest, AListingCommandsBytesAreFetchedWhole)
{
    for (const RemoteScheme scheme : {RemoteScheme::ftp, RemoteScheme::ftps}) {
        LoopbackVsftpd vsftpd({scheme == RemoteScheme::ftp ? LoopbackVsftpd::Mode::plain : LoopbackVsftpd::Mode::explicitTLS});
        if (!vsftpd.skipReason.isEmpty())
            GTEST_SKIP() << vsftpd.skipReason.toStdString();
        ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/listed-file"), "x"));
        ASSERT_TRUE(connectTo(vsftpd, scheme));
        const Outcome<FTPReply> listed = fetch(*m_provider, QStringLiteral("LIST /"));
        ASSERT_TRUE(listed) << describe(listed);
        EXPECT_TRUE(listed->text.contains(QLatin1String("listed-file"))) << listed->text.toStdString();
        EXPECT_TRUE(listed->text.contains(QLatin1String("upload")));
        FTPProvider::forgetSessionReuse(m_connection.sessionKey());
    }
}

TEST_F(FTPProviderTest, AListingThatStopsSendingTimesOut)
{
    FTPDeadlines::setDeadlineForTesting(Deadline::listingData, 300ms);
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send("drwxr-xr-x 1 a a 0 Jan 1 00:00 half"), ScriptedFtpServer::silence()});
    const int port = data.port();
    ScriptedSession session([port](const QByteArray &line) -> QByteArray {
        if (line == "PASV")
            return "227 (127,0,0,1," + QByteArray::number(port / 256) + "," + QByteArray::number(port % 256) + ")\r\n";
        if (line.startsWith("LIST"))
            return "150 listing\r\n";
        return {};
    });
    ASSERT_TRUE(signIn(session.provider));
    const Outcome<FTPReply> listed = fetch(session.provider, QStringLiteral("LIST /"));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().number(), -1);
    EXPECT_EQ(listed.error().text(), QStringLiteral("Timed out: listing data"));
    EXPECT_FALSE(session.provider.hasControlChannel() && answer(session.provider.size(QStringLiteral("/x"))).has_value());
}

TEST_F(FTPTransferTest, ARefusedDownloadLeavesTheLocalFileAsItWas)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    ASSERT_TRUE(writeFile(local(QStringLiteral("kept")), "what was here"));
    const Outcome<void> received = download(QStringLiteral("/missing"), local(QStringLiteral("kept")));
    ASSERT_FALSE(received);
    EXPECT_EQ(received.error().number(), 550);
    EXPECT_EQ(contentsOf(local(QStringLiteral("kept"))), QByteArray("what was here"));
    EXPECT_FALSE(m_provider->hasActiveDataForTesting());

    // A resume into a partial file that has gone fails on the local side, after the server's 150.
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/there"), randomBytes(1000)));
    const Outcome<void> resumed = download(QStringLiteral("/there"), local(QStringLiteral("gone")), 10);
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error().kind(), RemoteError::Kind::localFile) << describe(resumed);
    EXPECT_EQ(resumed.error().number(), ENOENT);
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("gone"))));
    EXPECT_FALSE(m_provider->hasActiveDataForTesting());
    // The server's final reply to that RETR was never read: the connection is dropped rather
    // than let the next command take it for its answer.
    const Outcome<std::optional<qint64>> next = answer(m_provider->size(QStringLiteral("/there")));
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().kind(), RemoteError::Kind::notConnected);
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));

    // A temporary copy that fails leaves nothing behind.
    const QStringList before = QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Outcome<QUrl> copy = answer(m_provider->download(QStringLiteral("/missing"), TransferOptions{}));
    ASSERT_FALSE(copy);
    EXPECT_EQ(QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    const Outcome<QUrl> good = answer(m_provider->download(QStringLiteral("/there"), TransferOptions{}));
    ASSERT_TRUE(good) << describe(good);
    EXPECT_EQ(contentsOf(good->toLocalFile()), contentsOf(vsftpd.rootDir + QStringLiteral("/there")));
    RemoteEditService::removeTemporaryCopy(*good);
}

TEST_F(FTPTransferTest, TransfersResumeFromAnOffset)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    const QByteArray bytes = randomBytes(3 * 1024 * 1024 + 5);
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/big"), bytes));
    const qint64 partial = 1024 * 1024 + 3;
    ASSERT_TRUE(writeFile(local(QStringLiteral("big")), bytes.left(partial)));
    const Outcome<void> received = download(QStringLiteral("/big"), local(QStringLiteral("big")), partial);
    ASSERT_TRUE(received) << describe(received);
    EXPECT_TRUE(contentsOf(local(QStringLiteral("big"))) == bytes);
    EXPECT_TRUE(vsftpd.log().contains(QStringLiteral("REST %1").arg(partial)));

    // The upload: the first part is on the server, the rest follows it.
    ASSERT_TRUE(writeFile(local(QStringLiteral("head")), bytes.left(partial)));
    ASSERT_TRUE(upload(local(QStringLiteral("head")), QStringLiteral("/upload/big")));
    ASSERT_TRUE(writeFile(local(QStringLiteral("whole")), bytes));
    const Outcome<void> sent = upload(local(QStringLiteral("whole")), QStringLiteral("/upload/big"), partial);
    ASSERT_TRUE(sent) << describe(sent);
    EXPECT_TRUE(contentsOf(vsftpd.uploadDir + QStringLiteral("/big")) == bytes);
    const QString log = vsftpd.log();
    EXPECT_TRUE(log.contains(QLatin1String("\"PASV\""))) << "an IPv4 server gets PASV";
    EXPECT_FALSE(log.contains(QLatin1String("\"EPSV\""))) << "although vsftpd offers EPSV";
}

// The transfers that matter most on both schemes: FTPS against a vsftpd that wants every data
// connection to resume the control connection's TLS session and every upload to end with a clean
// TLS close.
class FTPTransferOverEachScheme : public FTPTransferTest, public ::testing::WithParamInterface<RemoteScheme>
{
public:
    void TearDown() override
    {
        if (!m_connection.host.isEmpty())
            FTPProvider::forgetSessionReuse(m_connection.sessionKey());
        FTPTransferTest::TearDown();
    }
    LoopbackVsftpd::Config vsftpdConfig() const
    {
        if (GetParam() == RemoteScheme::ftp)
            return {};
        return {LoopbackVsftpd::Mode::explicitTLS, true, true};
    }
};

INSTANTIATE_TEST_SUITE_P(Schemes, FTPTransferOverEachScheme, ::testing::Values(RemoteScheme::ftp, RemoteScheme::ftps),
                         [](const ::testing::TestParamInfo<RemoteScheme> &info) { return rawValue(info.param).toStdString(); });

TEST_P(FTPTransferOverEachScheme, ADroppedTransferResumesWhereItStopped)
{
    LoopbackVsftpd vsftpd(vsftpdConfig());
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(connectTo(vsftpd, GetParam()));
    const QByteArray bytes = randomBytes(64 * 1024 * 1024);
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/huge"), bytes));
    TransferOptions options;
    std::atomic<qint64> progressed{0};
    std::atomic_bool killed{false};
    options.progress = [&](qint64 n) {
        if ((progressed += n) > 8 * 1024 * 1024 && !killed.exchange(true)) {
            for (qint64 pid : vsftpd.sessionPids())
                ::kill(pid_t(pid), SIGKILL);
        }
    };
    const Outcome<void> dropped = download(QStringLiteral("/huge"), local(QStringLiteral("huge")), 0, options);
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(dropped.error().kind() == RemoteError::Kind::notConnected || dropped.error().kind() == RemoteError::Kind::network)
        << describe(dropped);
    const qint64 kept = QFileInfo(local(QStringLiteral("huge"))).size();
    EXPECT_EQ(kept, progressed.load());
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, bytes.size());
    EXPECT_FALSE(m_provider->hasActiveDataForTesting());

    ASSERT_TRUE(connectTo(vsftpd, GetParam()));
    const Outcome<void> resumed = download(QStringLiteral("/huge"), local(QStringLiteral("huge")), kept);
    ASSERT_TRUE(resumed) << describe(resumed);
    EXPECT_TRUE(vsftpd.log().contains(QStringLiteral("REST %1").arg(kept)));
    EXPECT_TRUE(contentsOf(local(QStringLiteral("huge"))) == bytes);

    // An upload cut the same way continues from what the server holds.
    ASSERT_TRUE(connectTo(vsftpd, GetParam()));
    killed = false;
    progressed = 0;
    const Outcome<void> cut = upload(local(QStringLiteral("huge")), QStringLiteral("/upload/huge"), 0, options);
    ASSERT_FALSE(cut);
    ASSERT_TRUE(connectTo(vsftpd, GetParam()));
    const Outcome<std::optional<qint64>> held = answer(m_provider->size(QStringLiteral("/upload/huge")));
    ASSERT_TRUE(held && *held) << describe(held);
    ASSERT_LT(**held, bytes.size());
    const Outcome<void> finished = upload(local(QStringLiteral("huge")), QStringLiteral("/upload/huge"), **held);
    ASSERT_TRUE(finished) << describe(finished);
    EXPECT_TRUE(contentsOf(vsftpd.uploadDir + QStringLiteral("/huge")) == bytes);
}

TEST_F(FTPTransferTest, CancellingMidDownloadKeepsTheBytesAndDropsTheConnection)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    const qsizetype size = 64 * 1024 * 1024;
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/huge"), randomBytes(size)));
    TransferOptions options;
    std::atomic<qint64> progressed{0};
    QElapsedTimer sinceCancel;
    options.progress = [&, cancel = options.cancel](qint64 n) {
        if ((progressed += n) > 8 * 1024 * 1024 && !cancel.isCancelled()) {
            sinceCancel.start();
            cancel.cancel();
        }
    };
    const Outcome<void> received = download(QStringLiteral("/huge"), local(QStringLiteral("huge")), 0, options);
    const qint64 took = sinceCancel.elapsed();
    ASSERT_FALSE(received);
    EXPECT_EQ(received.error().kind(), RemoteError::Kind::cancelled) << describe(received);
    EXPECT_LT(took, 1000);
    const qint64 kept = QFileInfo(local(QStringLiteral("huge"))).size();
    EXPECT_GE(kept, 8 * 1024 * 1024);
    EXPECT_EQ(kept, progressed.load()) << "every byte reported is on the disk";
    EXPECT_FALSE(m_provider->hasActiveDataForTesting());
    const Outcome<std::optional<qint64>> next = answer(m_provider->size(QStringLiteral("/huge")));
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().kind(), RemoteError::Kind::notConnected);

    // An already cancelled token sends nothing.
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    TransferOptions cancelled;
    cancelled.cancel.cancel();
    EXPECT_EQ(download(QStringLiteral("/huge"), local(QStringLiteral("never")), 0, cancelled).error().kind(), RemoteError::Kind::cancelled);
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("never"))));
}

TEST_P(FTPTransferOverEachScheme, AStalledServerTimesOutEachDirection)
{
    LoopbackVsftpd vsftpd(vsftpdConfig());
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    FTPDeadlines::setDeadlineForTesting(Deadline::receivingData, 1500ms);
    FTPDeadlines::setDeadlineForTesting(Deadline::sendingData, 1500ms);
    const qsizetype size = 64 * 1024 * 1024;
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/huge"), randomBytes(size)));
    ASSERT_TRUE(writeFile(local(QStringLiteral("huge")), randomBytes(size)));
    const auto stopServer = [&vsftpd](int signal) {
        for (qint64 pid : vsftpd.sessionPids())
            ::kill(pid_t(pid), signal);
    };
    // On FTPS the switch to one TLS session is settled first, so that the stall meets the transfer itself.
    ASSERT_TRUE(connectTo(vsftpd, GetParam()));
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/small"), "small"));
    ASSERT_TRUE(download(QStringLiteral("/small"), local(QStringLiteral("small"))));
    struct Case {
        bool isUpload;
        const char *text;
    };
    for (const Case c : {Case{false, "Timed out: receiving file data"}, Case{true, "Timed out: sending file data"}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(connectTo(vsftpd, GetParam()));
        TransferOptions options;
        std::atomic_bool stopped{false};
        options.progress = [&](qint64) {
            if (!stopped.exchange(true))
                stopServer(SIGSTOP);
        };
        const Outcome<void> moved = c.isUpload ? upload(local(QStringLiteral("huge")), QStringLiteral("/upload/huge"), 0, options)
                                               : download(QStringLiteral("/huge"), local(QStringLiteral("down")), 0, options);
        stopServer(SIGCONT);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().number(), -1) << describe(moved);
        EXPECT_EQ(moved.error().text(), QLatin1String(c.text));
        EXPECT_FALSE(m_provider->hasActiveDataForTesting());
    }
}

TEST_F(FTPTransferTest, TheSpeedLimitPacesOnlyThrottledTransfers)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    ASSERT_TRUE(writeFile(vsftpd.rootDir + QStringLiteral("/two"), randomBytes(2 * 1024 * 1024)));
    m_store.setInt(QStringLiteral("Wrenfold.settings.transferSpeedLimit"), 4 * 1024 * 1024);
    TransferOptions throttled;
    throttled.throttled = true;
    // The first run puts the timeline at about now, so that the next one's booking shows in full.
    ASSERT_TRUE(download(QStringLiteral("/two"), local(QStringLiteral("a")), 0, throttled));
    const auto before = TransferThrottle::shared().nextFree();
    ASSERT_TRUE(before);
    ASSERT_TRUE(download(QStringLiteral("/two"), local(QStringLiteral("b")), 0, throttled));
    const auto after = TransferThrottle::shared().nextFree();
    ASSERT_TRUE(after);
    EXPECT_GE(*after - *before, 490ms);
    EXPECT_LE(*after - *before, 1500ms);

    const auto untouched = TransferThrottle::shared().nextFree();
    ASSERT_TRUE(download(QStringLiteral("/two"), local(QStringLiteral("c")), 0, {}));
    EXPECT_EQ(TransferThrottle::shared().nextFree(), untouched) << "not throttled";
    m_store.setInt(QStringLiteral("Wrenfold.settings.transferSpeedLimit"), 0);
    ASSERT_TRUE(download(QStringLiteral("/two"), local(QStringLiteral("d")), 0, throttled));
    EXPECT_EQ(TransferThrottle::shared().nextFree(), untouched) << "no limit";
}

} // namespace
} // namespace wf

#pragma once

// What the FTP tests share: signing in, scripted servers that answer a sign-in, curl as the peer
// tool, and fixtures that talk to vsftpd.

#include "platform/DefaultsStore.h"
#include "remote/FTPProvider.h"
#include "remote/ServerActivityLog.h"
#include "remote/TrustStore.h"

#include "support/LoopbackVsftpd.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestCertificate.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

namespace wf::ftptest {

using test::LoopbackVsftpd;
using test::PyFtpServer;
using test::ScriptedFtpServer;
using test::waitUntil;
using Step = ScriptedFtpServer::Step;
using Deadline = FTPDeadlines::Step;
using Line = ServerActivityLog::Line;

using namespace std::chrono_literals;

template<typename T>
using Outcome = std::expected<T, RemoteError>;

inline std::string describe(const RemoteError &error)
{
    return error.debugDescription().toStdString();
}

template<typename T>
std::string describe(const Outcome<T> &outcome)
{
    return outcome ? std::string("success") : describe(outcome.error());
}

template<typename T>
T answer(QFuture<T> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 60000)) << "the call hung";
    return future.result();
}

inline void answer(QFuture<void> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 60000)) << "the call hung";
}

inline Outcome<void> signIn(FTPProvider &provider, const QString &password = {})
{
    std::optional<Outcome<void>> result;
    auto run = [](FTPProvider &provider, QString password, std::optional<Outcome<void>> &result) -> QCoro::Task<> {
        result = co_await provider.connect(password);
    };
    (void)run(provider, password, result);
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 60000)) << "connect hung";
    return result.value_or(std::unexpected(RemoteError::cancelled()));
}

inline RemoteConnection server(RemoteScheme scheme, int port, std::optional<QString> user = std::nullopt,
                        const QString &host = QStringLiteral("127.0.0.1"))
{
    RemoteConnection connection;
    connection.scheme = scheme;
    connection.host = host;
    connection.port = port;
    connection.user = std::move(user);
    connection.path = QStringLiteral("/");
    return connection;
}

// The activity lines of one server, errors as "error: …".
inline QStringList activityOf(const RemoteConnection &connection)
{
    QStringList lines;
    for (const Line &line : ServerActivityLog::shared().lines().value(connection.sessionKey()))
        lines.append(line.isError ? QStringLiteral("error: ") + line.text : line.text);
    return lines;
}

// The activity lines reach the GUI thread by queued calls: wait until there are `count`.
inline QStringList awaitActivity(const RemoteConnection &connection, qsizetype count)
{
    EXPECT_TRUE(waitUntil([&] { return activityOf(connection).size() >= count; }, 10000)) << "activity lines missing";
    return activityOf(connection);
}

// What a plain scripted server answers to the commands of a sign-in and to NOOP; `other` answers
// the rest (an empty answer: "502 not here").
inline std::function<QByteArray(const QByteArray &)> replies(std::function<QByteArray(const QByteArray &)> other = {})
{
    return [other = std::move(other)](const QByteArray &line) -> QByteArray {
        if (other) {
            const QByteArray special = other(line);
            if (!special.isEmpty())
                return special;
        }
        if (line.startsWith("USER "))
            return "230 in\r\n";
        if (line.startsWith("PASS "))
            return "230 in\r\n";
        if (line == "TYPE I" || line == "NOOP" || line.startsWith("OPTS ") || line.startsWith("PBSZ") || line.startsWith("PROT"))
            return "200 ok\r\n";
        if (line == "FEAT")
            return "211-Features:\r\n MLSD\r\n SIZE\r\n211 End\r\n";
        return "502 not here\r\n";
    };
}

// The plain sign-in with USER answered 230: USER, TYPE I, OPTS UTF8 ON, FEAT.
constexpr int plainSignInCommands = 4;

class FTPProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&m_store);
        ServerActivityLog::shared().clearForTesting();
    }
    void TearDown() override
    {
        FTPDeadlines::setDeadlineScaleForTesting(1.0);
        for (int step = 0; step <= int(Deadline::keepAliveEvery); ++step)
            FTPDeadlines::setDeadlineForTesting(Deadline(step), 0ms);
        TrustStore::forgetCertificates(QStringLiteral("127.0.0.1"));
        platform::DefaultsStore::setShared(nullptr);
        ServerActivityLog::shared().clearForTesting();
    }
    static void trustTestCertificate()
    {
        TrustStore::trustCertificate(QStringLiteral("127.0.0.1"), test::TestCertificate::shared().fingerprint);
    }

    platform::MemoryDefaultsStore m_store;
};

// A plain scripted server that signs in with USER answered 230 and answers `commands` lines.
struct ScriptedSession {
    explicit ScriptedSession(std::function<QByteArray(const QByteArray &)> other, int commands = 20,
                             QList<Step> tail = {}, RemoteScheme scheme = RemoteScheme::ftp)
        : scripted(QList<Step>{ScriptedFtpServer::send("220 hi\r\n"), ScriptedFtpServer::answer(commands, replies(std::move(other)))}
                   + tail)
        , connection(server(scheme, scripted.port()))
        , provider(connection, false)
    {
    }
    ScriptedFtpServer scripted;
    RemoteConnection connection;
    FTPProvider provider;
};

inline QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(quint32(size) + 7);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

inline QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// curl as the peer tool at `host`:`port`: its exit status, 0 when the transfer went; what it
// wrote to its standard output goes to `output` when one is given.
inline int curlAt(const QString &host, quint16 port, bool tls, const QStringList &arguments, const QString &serverPath,
                  QByteArray *output = nullptr)
{
    QStringList all{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--max-time"), QStringLiteral("60")};
    if (tls)
        all += {QStringLiteral("--ssl-reqd"), QStringLiteral("-k")};
    all += arguments;
    const QString address = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    all += QStringLiteral("ftp://%1:%2%3").arg(address, QString::number(port), serverPath);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("curl"), all);
    if (!process.waitForFinished(90000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

inline int curl(const LoopbackVsftpd &vsftpd, bool tls, const QStringList &arguments, const QString &serverPath,
                QByteArray *output = nullptr)
{
    return curlAt(vsftpd.host(), vsftpd.port(), tls, arguments, serverPath, output);
}

class FTPTransferTest : public FTPProviderTest
{
public:
    void SetUp() override
    {
        FTPProviderTest::SetUp();
        m_local.reset(new test::TempTree);
    }
    // Signs in to vsftpd as anonymous; false (and a failure) when it would not.
    bool connectTo(const LoopbackVsftpd &vsftpd, RemoteScheme scheme)
    {
        if (scheme == RemoteScheme::ftps)
            trustTestCertificate();
        m_connection = server(scheme, vsftpd.port(), std::nullopt, vsftpd.host());
        m_provider = FTPProvider::make(m_connection, false);
        const Outcome<void> signedIn = signIn(*m_provider);
        EXPECT_TRUE(signedIn) << describe(signedIn);
        return bool(signedIn);
    }
    Outcome<void> download(const QString &path, const QString &local, qint64 offset = 0, TransferOptions options = {})
    {
        return answer(m_provider->download(path, QUrl::fromLocalFile(local), offset, options));
    }
    Outcome<void> upload(const QString &local, const QString &path, qint64 offset = 0, TransferOptions options = {})
    {
        return answer(m_provider->upload(QUrl::fromLocalFile(local), path, offset, options));
    }
    QString local(const QString &name) const { return (*m_local)(name); }

    std::unique_ptr<test::TempTree> m_local;
    RemoteConnection m_connection;
    std::shared_ptr<FTPProvider> m_provider;
};

} // namespace wf::ftptest

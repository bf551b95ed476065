/*
 * Runs a private SSH server as a child process and signs an SFTPProvider in to it.
 * BenchSshd::start() comes first, since it sets the key folder and port that connection() and
 * clientKey() read. The record from connection() then goes to signedInSFTPProvider(), which turns
 * the asynchronous sign-in into a plain call that waits for its answer. The server ends with the
 * BenchSshd object, so that object has to outlive the work done over its connections.
 */
#pragma once

// A loopback sshd for the SFTP benchmarks: an Ed25519 host key and one Ed25519 client key of
// its own, for the account the benchmark runs as, trusted by the app's trust store.

#include "BenchWaits.h"

#include "model/locations/RemoteConnection.h"
#include "remote/SFTPProvider.h"
#include "remote/TrustStore.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <memory>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace wf::bench {

class BenchSshd
{
public:
    /// Starts it with its keys and configuration under `folder`; false (reported) when it
    /// cannot.
    bool start(const QString &folder)
    {
        m_keys = folder + QStringLiteral("/keys");
        QDir().mkpath(m_keys);
        // Each round leaves a pair, such as "host" and "host.pub". The folder must not hold
        // earlier keys: ssh-keygen asks before it replaces a file, and nobody answers here.
        for (const char *name : {"host", "client"}) {
            if (!runQuiet(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                          QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                                                          m_keys + u'/' + QLatin1String(name)})) {
                std::fprintf(stderr, "needs ssh-keygen\n");
                return false;
            }
        }
        QFile::copy(m_keys + QStringLiteral("/client.pub"), m_keys + QStringLiteral("/authorized_keys"));
        {
            // Port 0 lets the system pick a free one; the block's end closes the probe, so that
            // sshd can bind the same number.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        QFile config(folder + QStringLiteral("/sshd_config"));
        config.open(QIODevice::WriteOnly);
        // StrictModes is off because sshd would otherwise check the owner and mode of the folders
        // above authorized_keys. internal-sftp needs no separate server program.
        config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\nAuthorizedKeysFile %2/authorized_keys\n"
                                    "PidFile none\nStrictModes no\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                                    "UsePAM no\nSubsystem sftp internal-sftp\n")
                         .arg(m_port)
                         .arg(m_keys)
                         .toUtf8());
        // Flushes the buffered text to disk before sshd reads it.
        config.close();
        if (::geteuid() == 0)
            QDir().mkpath(QStringLiteral("/run/sshd"));
        m_sshd.setStandardErrorFile(QProcess::nullDevice());
        // -D keeps sshd in the foreground, so m_sshd is the server itself and the destructor's
        // terminate() reaches it.
        m_sshd.start(QStringLiteral("/usr/sbin/sshd"), {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config.fileName()});
        // Refused connections return at once, which makes this about 5 s; with each probe using
        // its full 200 ms it is at most 25 s.
        for (int i = 0; i < 100 && !listens(); ++i)
            QThread::msleep(50);
        if (!listens()) {
            std::fprintf(stderr, "sshd did not start\n");
            return false;
        }
        QFile hostKey(m_keys + QStringLiteral("/host.pub"));
        hostKey.open(QIODevice::ReadOnly);
        // A public key line reads "type base64 comment": the first two fields make the HostKey.
        const QList<QByteArray> fields = hostKey.readAll().trimmed().split(' ');
        if (fields.size() < 2)
            return false;
        TrustStore::trustHostKey(QStringLiteral("127.0.0.1"), HostKey{QString::fromLatin1(fields[0]), QByteArray::fromBase64(fields[1])});
        return true;
    }

    ~BenchSshd()
    {
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            m_sshd.waitForFinished(5000);
        }
    }

    // 0 until start() has picked one.
    int port() const { return m_port; }
    /// The record the app signs in to it with: the client key, as the benchmark's account.
    RemoteConnection connection() const
    {
        RemoteConnection connection;
        connection.scheme = RemoteScheme::sftp;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = m_port;
        connection.user = user();
        connection.authMethod = RemoteAuthMethod::key;
        connection.privateKeyPath = clientKey();
        return connection;
    }
    QString clientKey() const { return m_keys + QStringLiteral("/client"); }
    static QString user()
    {
        // The effective user, because an sshd without root can only sign in the account it runs
        // as.
        const passwd *account = ::getpwuid(::geteuid());
        return QString::fromUtf8(account ? account->pw_name : "root");
    }

    static bool runQuiet(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    bool listens() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        return socket.waitForConnected(200);
    }

    QString m_keys;
    int m_port = 0;
    QProcess m_sshd;
};

/// A provider signed in to `connection`; null (reported) when it would not.
inline std::shared_ptr<SFTPProvider> signedInSFTPProvider(const RemoteConnection &connection)
{
    auto provider = std::make_shared<SFTPProvider>(connection);
    std::optional<bool> signedIn;
    // The lambda takes parameters instead of captures: a coroutine's frame keeps its parameters,
    // while captures would go with the temporary lambda at its first suspension.
    [](std::shared_ptr<SFTPProvider> provider, std::optional<bool> &signedIn) -> QCoro::Task<> {
        signedIn = (co_await provider->connect(QString())).has_value();
    }(provider, signedIn);
    spinUntil([&] { return signedIn.has_value(); });
    if (!*signedIn) {
        std::fprintf(stderr, "the SFTP provider did not sign in\n");
        return nullptr;
    }
    return provider;
}

} // namespace wf::bench

#pragma once

// FTP servers on 127.0.0.1 for the FTP benchmarks, each serving a folder of a throw-away tree:
// vsftpd (anonymous, plain or explicit TLS with a fresh self-signed certificate, writable
// "upload" folder) and pyftpdlib (user "ann", MLSD). Stopped when the object goes. Signing in to
// the app's FTPProvider and waiting for its calls, on the main thread.

#include "BenchWaits.h"

#include "remote/FTPProvider.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace wf::bench {

inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline bool listensOn(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

inline bool waitForListening(quint16 port, const QProcess &server)
{
    for (int tries = 0; tries < 200; ++tries) {
        if (server.state() == QProcess::NotRunning)
            return false;
        if (listensOn(port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

/// vsftpd serving `root()` to anonymous users; `root()/upload` is writable.
class BenchVsftpd
{
public:
    QString fingerprint; ///< of the certificate, lower-case SHA-256 with colons, when TLS is on
    quint16 port = 0;

    /// False (reported) when vsftpd could not start: not installed, not root, no openssl.
    bool start(bool tls)
    {
        if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
            std::fprintf(stderr, "needs vsftpd and root\n");
            return false;
        }
        const QString base = m_tree.path();
        QFile::setPermissions(base, QFile::permissions(base) | QFile::ExeOther | QFile::ReadOther);
        QDir().mkpath(root() + QStringLiteral("/upload"));
        QDir().mkpath(base + QStringLiteral("/empty"));
        QFile::setPermissions(root() + QStringLiteral("/upload"), QFile::Permissions(0x7777));
        QString security = QStringLiteral("ssl_enable=NO\n");
        if (tls) {
            if (!makeCertificate())
                return false;
            security = QStringLiteral("ssl_enable=YES\nallow_anon_ssl=YES\nrsa_cert_file=%1/cert.pem\nrsa_private_key_file=%1/key.pem\n"
                                      "ssl_ciphers=HIGH\nrequire_ssl_reuse=YES\nstrict_ssl_read_eof=YES\n")
                           .arg(base);
        }
        port = freeLoopbackPort();
        QFile config(base + QStringLiteral("/vsftpd.conf"));
        config.open(QIODevice::WriteOnly);
        config.write((QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\npasv_address=127.0.0.1\n"
                                     "background=NO\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nsecure_chroot_dir=%2/empty\n"
                                     "anonymous_enable=YES\nno_anon_password=YES\nanon_root=%3\nlocal_enable=NO\nwrite_enable=YES\n"
                                     "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\npasv_enable=YES\n"
                                     "connect_from_port_20=NO\nsyslog_enable=NO\nvsftpd_log_file=%2/vsftpd.log\n")
                          .arg(port)
                          .arg(base, root())
                      + security)
                         .toUtf8());
        config.close();
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("/usr/sbin/vsftpd"), {config.fileName()});
        if (!waitForListening(port, m_server)) {
            std::fprintf(stderr, "vsftpd did not start: %s\n", m_server.readAll().constData());
            return false;
        }
        return true;
    }
    ~BenchVsftpd()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString root() const { return m_tree.path() + QStringLiteral("/root"); }

private:
    bool makeCertificate()
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), m_tree.path() + QStringLiteral("/key.pem"),
                       QStringLiteral("-out"), m_tree.path() + QStringLiteral("/cert.pem")});
        openssl.waitForFinished(60000);
        QProcess print;
        print.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                                QStringLiteral("-sha256"), QStringLiteral("-in"), m_tree.path() + QStringLiteral("/cert.pem")});
        print.waitForFinished(60000);
        const QByteArray out = print.readAllStandardOutput();
        fingerprint = QString::fromLatin1(out.mid(out.indexOf('=') + 1).trimmed()).toLower();
        if (fingerprint.isEmpty())
            std::fprintf(stderr, "needs the openssl tool\n");
        return !fingerprint.isEmpty();
    }

    QTemporaryDir m_tree;
    QProcess m_server;
};

/// pyftpdlib serving `root()` to "ann" (password "s3cret-pw"), with MLSD.
class BenchPyftpd
{
public:
    quint16 port = 0;

    bool start()
    {
        QDir().mkpath(root());
        QFile script(m_tree.path() + QStringLiteral("/server.py"));
        script.open(QIODevice::WriteOnly);
        script.write(R"(import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user("ann", "s3cret-pw", sys.argv[1], perm="elradfmwMT")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", int(sys.argv[2])), FTPHandler)
server.serve_forever()
)");
        script.close();
        port = freeLoopbackPort();
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("/usr/bin/python3"), {script.fileName(), root(), QString::number(port)});
        if (!waitForListening(port, m_server)) {
            std::fprintf(stderr, "pyftpdlib did not start (apt-get install python3-pyftpdlib): %s\n", m_server.readAll().constData());
            return false;
        }
        return true;
    }
    ~BenchPyftpd()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString root() const { return m_tree.path() + QStringLiteral("/root"); }

private:
    QTemporaryDir m_tree;
    QProcess m_server;
};

/// A provider signed in to `connection`; null (reported) when it would not.
inline std::shared_ptr<FTPProvider> signedInProvider(const RemoteConnection &connection, const QString &password)
{
    std::shared_ptr<FTPProvider> provider = FTPProvider::make(connection, false);
    std::optional<std::expected<void, RemoteError>> result;
    [](std::shared_ptr<FTPProvider> provider, QString password, std::optional<std::expected<void, RemoteError>> &result) -> QCoro::Task<> {
        result = co_await provider->connect(password);
    }(provider, password, result);
    spinUntil([&] { return result.has_value(); });
    if (!*result) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(result->error().debugDescription()));
        return nullptr;
    }
    return provider;
}

inline RemoteConnection loopbackServer(RemoteScheme scheme, quint16 port, std::optional<QString> user = std::nullopt)
{
    RemoteConnection connection;
    connection.scheme = scheme;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = port;
    connection.user = std::move(user);
    connection.path = QStringLiteral("/");
    return connection;
}

} // namespace wf::bench

#pragma once

// vsftpd on a loopback address and a free port, its configuration, folders, certificate and logs
// in a temporary tree; stopped (with every session it forked) when the fixture goes. Anonymous
// sign-in without a password; a writable folder "upload" below its root.

#include "support/TestCertificate.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>

#include <signal.h>
#include <unistd.h>

namespace wf::test {

class LoopbackVsftpd
{
public:
    enum class Mode {
        plain,
        explicitTLS, // AUTH TLS on the control connection
        implicitTLS, // TLS from the first byte
    };
    struct Config {
        Mode mode = Mode::plain;
        bool requireSessionReuse = true; // TLS data connections must resume the control session
        bool strictReadEOF = false;      // an upload counts only when it ends with close_notify
        bool ipv6 = false;               // on ::1 instead of 127.0.0.1
    };

    QString skipReason;
    QString rootDir;   // the anonymous root (not writable, as vsftpd insists)
    QString uploadDir; // "upload" below it, writable
    TestCertificate certificate;

    explicit LoopbackVsftpd(Config config)
        : m_config(config)
    {
        const QString vsftpd = QStringLiteral("/usr/sbin/vsftpd");
        if (!QFileInfo::exists(vsftpd)) {
            skipReason = QStringLiteral("vsftpd is not installed (apt-get install vsftpd)");
            return;
        }
        if (::geteuid() != 0) {
            skipReason = QStringLiteral("vsftpd's anonymous sign-in needs root");
            return;
        }
        if (config.ipv6 && !canBind(QHostAddress::LocalHostIPv6)) {
            skipReason = QStringLiteral("::1 cannot be bound here");
            return;
        }
        // The temporary tree is private (0700); the server's session drops to the "ftp" user
        // inside its chroot, so the root it shows must be readable by others.
        QFile::setPermissions(m_tree.path(), QFile::permissions(m_tree.path()) | QFile::ExeOther | QFile::ExeGroup);
        rootDir = m_tree.dir(QStringLiteral("root"));
        uploadDir = m_tree.dir(QStringLiteral("root/upload"));
        const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(rootDir, readable);
        QFile::setPermissions(uploadDir, readable | QFile::WriteGroup | QFile::WriteOther);
        const QString empty = m_tree.dir(QStringLiteral("empty"));
        QFile::setPermissions(empty, readable);

        QString tls = QStringLiteral("ssl_enable=NO\n");
        if (config.mode != Mode::plain) {
            certificate = TestCertificate::shared();
            if (!certificate.skipReason.isEmpty()) {
                skipReason = certificate.skipReason;
                return;
            }
            tls = QStringLiteral("ssl_enable=YES\nallow_anon_ssl=YES\nrsa_cert_file=%1\nrsa_private_key_file=%2\n"
                                 "ssl_ciphers=HIGH\ndebug_ssl=YES\nrequire_ssl_reuse=%3\nstrict_ssl_read_eof=%4\nimplicit_ssl=%5\n")
                      .arg(certificate.certificatePath, certificate.keyPath, yes(config.requireSessionReuse),
                           yes(config.strictReadEOF), yes(config.mode == Mode::implicitTLS));
        }
        m_port = freePort(config.ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost);
        const QString listen = config.ipv6
            ? QStringLiteral("listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n")
            : QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\npasv_address=127.0.0.1\n");
        m_tree.file(QStringLiteral("vsftpd.conf"),
                    (listen
                     + QStringLiteral("listen_port=%1\nbackground=NO\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                                      "secure_chroot_dir=%2\nanonymous_enable=YES\nno_anon_password=YES\nanon_root=%3\n"
                                      "local_enable=NO\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                                      "anon_other_write_enable=YES\nanon_umask=022\npasv_enable=YES\nconnect_from_port_20=NO\n"
                                      "vsftpd_log_file=%4\nxferlog_enable=YES\nxferlog_file=%5\ndual_log_enable=YES\n"
                                      "xferlog_std_format=NO\nlog_ftp_protocol=YES\nsyslog_enable=NO\n")
                           .arg(m_port)
                           .arg(empty, rootDir, m_tree(QStringLiteral("vsftpd.log")), m_tree(QStringLiteral("xfer.log")))
                     + tls)
                        .toUtf8());
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(vsftpd, {m_tree(QStringLiteral("vsftpd.conf"))});
        if (!m_server.waitForStarted() || !waitUntil([&] { return isListening(); }, 10000)) {
            skipReason = QStringLiteral("vsftpd did not start: ") + QString::fromUtf8(m_server.readAll());
            return;
        }
    }

    ~LoopbackVsftpd()
    {
        const QList<qint64> sessions = sessionPids();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
        for (qint64 pid : sessions)
            ::kill(pid_t(pid), SIGKILL); // stopped ones too
    }

    QString host() const { return m_config.ipv6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    qint64 serverPid() const { return m_server.processId(); }

    /// The listener's descendants, one or more per connection, from /proc.
    QList<qint64> sessionPids() const
    {
        QList<qint64> found;
        const qint64 root = serverPid();
        if (root <= 0)
            return found;
        QList<qint64> parents{root};
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        bool grew = true;
        while (grew) {
            grew = false;
            for (const QString &entry : entries) {
                bool isNumber = false;
                const qint64 pid = entry.toLongLong(&isNumber);
                if (!isNumber || parents.contains(pid))
                    continue;
                if (parents.contains(parentOf(pid))) {
                    parents.append(pid);
                    found.append(pid);
                    grew = true;
                }
            }
        }
        return found;
    }

    /// vsftpd's own log: connections, and with every command and reply ("FTP command: …").
    QString log() const
    {
        QFile file(m_tree(QStringLiteral("vsftpd.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    static QString yes(bool on) { return on ? QStringLiteral("YES") : QStringLiteral("NO"); }

    static bool canBind(const QHostAddress &address)
    {
        QTcpServer server;
        return server.listen(address, 0);
    }
    static quint16 freePort(const QHostAddress &address)
    {
        QTcpServer server;
        server.listen(address, 0);
        return server.serverPort();
    }
    static qint64 parentOf(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')'); // the command name may hold spaces
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
    }
    // Listening seen in the kernel's table, so that no probe connection shows in the log.
    bool isListening() const
    {
        QFile table(m_config.ipv6 ? QStringLiteral("/proc/net/tcp6") : QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray port = QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields.at(1).endsWith(':' + port) && fields.at(3) == "0A")
                return true;
        }
        return false;
    }

    Config m_config;
    TempTree m_tree;
    QProcess m_server;
    quint16 m_port = 0;
};

} // namespace wf::test

#pragma once

#include "platform/Paths.h"
#include "support/LoopbackPorts.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QProcess>

#include <pwd.h>
#include <unistd.h>

namespace wf::test {

// A real sshd on a free port of 127.0.0.1, with an Ed25519 host key and one Ed25519 client key
// of its own in authorized_keys, for the account the tests run as. Variants narrow what it
// accepts. It stops when the fixture goes.
class LoopbackSshd
{
public:
    struct Options {
        QString kexAlgorithms; ///< "KexAlgorithms" when not empty
        QString ciphers;       ///< "Ciphers" when not empty
        bool rsaHostKeyOnly = false;
        int maxAuthTries = 0; ///< "MaxAuthTries" when above 0
    };

    QString skipReason;

    LoopbackSshd() : LoopbackSshd(Options()) {}
    explicit LoopbackSshd(const Options &options)
    {
        const QString sshd = QStringLiteral("/usr/sbin/sshd");
        if (!QFileInfo::exists(sshd) || !hasProgram(QStringLiteral("ssh-keygen"))) {
            skipReason = QStringLiteral("needs sshd and ssh-keygen");
            return;
        }
        if (::geteuid() == 0)
            QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege-separation folder
        m_keys = m_tree.dir(QStringLiteral("keys"));
        const QString hostType = options.rsaHostKeyOnly ? QStringLiteral("rsa") : QStringLiteral("ed25519");
        if (!makeKey(QStringLiteral("host"), hostType) || !makeKey(QStringLiteral("client"), QStringLiteral("ed25519"))) {
            skipReason = QStringLiteral("ssh-keygen failed");
            return;
        }
        QFile::copy(m_keys + QStringLiteral("/client.pub"), authorizedKeysPath());

        const int port = freeLoopbackPort();
        m_port = port;
        QString config = QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\nAuthorizedKeysFile %2/authorized_keys\n"
                                        "PidFile none\nStrictModes no\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                                        "KbdInteractiveAuthentication no\nUsePAM no\nLogLevel VERBOSE\nSubsystem sftp internal-sftp\n")
                             .arg(port)
                             .arg(m_keys);
        if (!options.kexAlgorithms.isEmpty())
            config += QStringLiteral("KexAlgorithms %1\n").arg(options.kexAlgorithms);
        if (!options.ciphers.isEmpty())
            config += QStringLiteral("Ciphers %1\n").arg(options.ciphers);
        if (options.maxAuthTries > 0)
            config += QStringLiteral("MaxAuthTries %1\n").arg(options.maxAuthTries);
        m_tree.file(QStringLiteral("sshd_config"), config.toUtf8());
        // The log goes to a file: a pipe nobody drains would stop sshd once it filled.
        m_sshd.setStandardErrorFile(m_tree(QStringLiteral("sshd.log")));
        m_sshd.start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), m_tree(QStringLiteral("sshd_config"))});
        // Ready once it listens and has logged our probe, so that a test counting connections in
        // the log never sees the probe's line arrive later.
        if (!m_sshd.waitForStarted() || !waitUntil([&] { return acceptsOnLoopback(port); }, 10000)
            || !waitUntil([&] { return log().contains(QLatin1String("Connection from")); }, 10000)) {
            skipReason = QStringLiteral("sshd did not start: ") + log();
            return;
        }
    }

    ~LoopbackSshd()
    {
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            if (!m_sshd.waitForFinished(5000))
                m_sshd.kill();
        }
    }

    LoopbackSshd(const LoopbackSshd &) = delete;
    LoopbackSshd &operator=(const LoopbackSshd &) = delete;

    /// The sshd's own process id (its sessions are its children).
    qint64 serverPid() const { return m_sshd.processId(); }
    /// The sshd's port on 127.0.0.1.
    int port() const { return m_port; }
    /// The account the tests sign in as.
    static QString userName()
    {
        const passwd *user = ::getpwuid(::geteuid());
        return QString::fromUtf8(user ? user->pw_name : "root");
    }
    /// The private client key in authorized_keys, without a passphrase.
    QString clientKeyPath() const { return m_keys + QStringLiteral("/client"); }
    QString hostPrivateKeyPath() const { return m_keys + QStringLiteral("/host"); }
    QString hostPublicKeyPath() const { return m_keys + QStringLiteral("/host.pub"); }
    QString authorizedKeysPath() const { return m_keys + QStringLiteral("/authorized_keys"); }

    /// Adds a public key file's line to authorized_keys.
    void authorize(const QString &publicKeyPath) const
    {
        QFile from(publicKeyPath);
        QFile to(authorizedKeysPath());
        if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::Append))
            to.write(from.readAll());
    }

    /// What sshd has logged so far.
    QString log() const
    {
        QFile file(m_tree(QStringLiteral("sshd.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    /// The process ids of the sshd's session children.
    QList<qint64> sessionPids() const
    {
        QList<qint64> pids;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("PPid:") && line.mid(5).trimmed().toLongLong() == serverPid())
                    pids.append(pid);
        }
        return pids;
    }

    /// The sshd's session children and every process below them (the SFTP server of a
    /// connection runs a level down).
    QList<qint64> sessionProcessTree() const
    {
        QHash<qint64, QList<qint64>> children;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!number || !status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("PPid:"))
                    children[line.mid(5).trimmed().toLongLong()].append(pid);
        }
        QList<qint64> tree;
        QList<qint64> next = children.value(serverPid());
        while (!next.isEmpty()) {
            const qint64 pid = next.takeFirst();
            tree.append(pid);
            next.append(children.value(pid));
        }
        return tree;
    }

private:
    bool makeKey(const QString &name, const QString &type) const
    {
        return run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"), QString(),
                                                  QStringLiteral("-f"), m_keys + u'/' + name})
                   .exitCode
               == 0;
    }

    TempTree m_tree;
    QString m_keys;
    QProcess m_sshd;
    int m_port = 0;
};

} // namespace wf::test

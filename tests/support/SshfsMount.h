#pragma once

#include "platform/Paths.h"
#include "support/LoopbackPorts.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <pwd.h>
#include <unistd.h>

namespace wf::test {

// A loopback sshd on a free port and a folder of it mounted with sshfs; both go away with
// the fixture.
class SshfsMount
{
public:
    QString skipReason;
    QString exportDir;
    QString mountDir;

    SshfsMount()
    {
        const QString sshd = QStringLiteral("/usr/sbin/sshd");
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")) || !hasProgram(QStringLiteral("sshfs"))
            || !QFileInfo::exists(sshd) || !hasProgram(QStringLiteral("ssh-keygen"))) {
            skipReason = QStringLiteral("needs /dev/fuse, sshfs, sshd and ssh-keygen");
            return;
        }
        if (::geteuid() == 0)
            QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege-separation folder
        const QString keys = m_tree.dir(QStringLiteral("keys"));
        exportDir = platform::canonicalPath(m_tree.dir(QStringLiteral("export")));
        mountDir = platform::canonicalPath(m_tree.dir(QStringLiteral("mnt")));
        for (const char *key : {"host", "client"}) {
            if (run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                                                   QString(), QStringLiteral("-f"), keys + u'/' + QLatin1String(key)}).exitCode != 0) {
                skipReason = QStringLiteral("ssh-keygen failed");
                return;
            }
        }
        QFile::copy(keys + QStringLiteral("/client.pub"), keys + QStringLiteral("/authorized_keys"));

        const int port = freeLoopbackPort();
        m_port = port;
        m_tree.file(QStringLiteral("sshd_config"),
                    QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\nAuthorizedKeysFile %2/authorized_keys\n"
                                   "PidFile none\nStrictModes no\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                                   "KbdInteractiveAuthentication no\nUsePAM no\nSubsystem sftp internal-sftp\n")
                        .arg(port).arg(keys).toUtf8());
        m_sshd.start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), m_tree(QStringLiteral("sshd_config"))});
        if (!m_sshd.waitForStarted() || !waitUntil([&] { return acceptsOnLoopback(port); }, 10000)) {
            skipReason = QStringLiteral("sshd did not start: ") + QString::fromUtf8(m_sshd.readAllStandardError());
            return;
        }
        const passwd *user = ::getpwuid(::geteuid());
        m_sshfsArguments = {QStringLiteral("-p"), QString::number(port), QStringLiteral("-o"),
                            QStringLiteral("IdentityFile=%1/client,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes").arg(keys),
                            QStringLiteral("%1@127.0.0.1:%2").arg(QString::fromUtf8(user ? user->pw_name : "root"), exportDir), mountDir};
        const ProcessResult mounted = run(QStringLiteral("sshfs"), m_sshfsArguments);
        if (mounted.exitCode != 0) {
            skipReason = QStringLiteral("sshfs could not mount: ") + QString::fromUtf8(mounted.err);
            return;
        }
        m_mounted = true;
    }

    /// Unmounts (a dead mount too) and mounts the folder again over a new SSH connection.
    bool remount()
    {
        if (m_mounted && run(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), mountDir}).exitCode != 0)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), mountDir});
        m_mounted = run(QStringLiteral("sshfs"), m_sshfsArguments).exitCode == 0;
        return m_mounted;
    }

    ~SshfsMount()
    {
        if (m_mounted && run(QStringLiteral("fusermount"), {QStringLiteral("-u"), mountDir}).exitCode != 0)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), mountDir});
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            if (!m_sshd.waitForFinished(5000))
                m_sshd.kill();
        }
    }

    /// The loopback sshd's own process id (its sessions are its children).
    qint64 serverPid() const { return m_sshd.processId(); }
    /// The loopback sshd's port on 127.0.0.1.
    int port() const { return m_port; }

private:
    TempTree m_tree;
    QProcess m_sshd;
    int m_port = 0;
    bool m_mounted = false;
    QStringList m_sshfsArguments;
};

} // namespace wf::test

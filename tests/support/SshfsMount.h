#pragma once

#include "platform/Paths.h"
#include "support/LoopbackSshd.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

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
        if (!m_sshd.skipReason.isEmpty()) {
            skipReason = m_sshd.skipReason;
            return;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")) || !hasProgram(QStringLiteral("sshfs"))) {
            skipReason = QStringLiteral("needs /dev/fuse and sshfs");
            return;
        }
        exportDir = platform::canonicalPath(m_tree.dir(QStringLiteral("export")));
        mountDir = platform::canonicalPath(m_tree.dir(QStringLiteral("mnt")));
        const int port = m_sshd.port();
        m_sshfsArguments = {QStringLiteral("-p"), QString::number(port), QStringLiteral("-o"),
                            QStringLiteral("IdentityFile=%1,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes").arg(m_sshd.clientKeyPath()),
                            QStringLiteral("%1@127.0.0.1:%2").arg(LoopbackSshd::userName(), exportDir), mountDir};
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
    }

    /// The loopback sshd's own process id (its sessions are its children).
    qint64 serverPid() const { return m_sshd.serverPid(); }
    /// The loopback sshd's port on 127.0.0.1.
    int port() const { return m_sshd.port(); }
    const LoopbackSshd &sshd() const { return m_sshd; }

private:
    LoopbackSshd m_sshd;
    TempTree m_tree;
    bool m_mounted = false;
    QStringList m_sshfsArguments;
};

} // namespace wf::test

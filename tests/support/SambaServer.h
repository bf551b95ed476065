#pragma once

#include "platform/Paths.h"
#include "support/LoopbackPorts.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace wf::test {

/// smbd on 127.0.0.1 and a free port, with every folder it keeps in its temporary tree: a guest
/// share "public" (two files and a folder), a share "team" for the test's own user, whose
/// password is password(), and two more listed ones on team's folder, "Team Files" and the
/// hidden "hidden$". Everything it started goes away with it.
class SambaServer
{
public:
    QString skipReason;

    SambaServer()
    {
        const QString smbd = QStringLiteral("/usr/sbin/smbd");
        if (!QFileInfo::exists(smbd) || !hasProgram(QStringLiteral("smbpasswd"))) {
            skipReason = QStringLiteral("needs smbd and smbpasswd (samba)");
            return;
        }
        // The guest is served as "nobody", who must reach the shares' folders: the tree lies
        // outside the sandbox (whose folder only its owner enters) and may be entered by all.
        if (!m_tree.isValid()) {
            skipReason = QStringLiteral("cannot make a folder for smbd");
            return;
        }
        QFile::setPermissions(m_tree.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                 | QFileDevice::ExeOther);
        for (const char *folder : {"private", "lock", "state", "cache", "pid", "ncalrpc", "logs"})
            m_tree.dir(QString::fromLatin1(folder));
        m_public = platform::canonicalPath(m_tree.dir(QStringLiteral("public")));
        m_tree.file(QStringLiteral("public/a.txt"), "one\n");
        m_tree.file(QStringLiteral("public/b.txt"), "two\n");
        m_tree.dir(QStringLiteral("public/folder"));
        m_team = platform::canonicalPath(m_tree.dir(QStringLiteral("team")));
        const passwd *account = ::getpwuid(::geteuid());
        m_user = QString::fromUtf8(account ? account->pw_name : "root");

        m_port = freeLoopbackPort();
        const QString root = platform::canonicalPath(m_tree.path());
        m_config = m_tree.file(QStringLiteral("smb.conf"),
            QStringLiteral("[global]\n"
                           "  smb ports = %1\n  interfaces = lo\n  bind interfaces only = yes\n"
                           "  private dir = %2/private\n  lock directory = %2/lock\n  state directory = %2/state\n"
                           "  cache directory = %2/cache\n  pid directory = %2/pid\n  ncalrpc dir = %2/ncalrpc\n"
                           "  log file = %2/logs/log.%m\n  passdb backend = tdbsam:%2/private/passdb.tdb\n"
                           "  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n  disable spoolss = yes\n"
                           "  disable netbios = yes\n  server role = standalone server\n  map to guest = Bad User\n"
                           "[public]\n  path = %3\n  guest ok = yes\n  read only = yes\n"
                           "[team]\n  path = %4\n  valid users = %5\n  read only = no\n"
                           "[Team Files]\n  path = %4\n  guest ok = yes\n  read only = yes\n"
                           "[hidden$]\n  path = %4\n  guest ok = yes\n  read only = yes\n")
                .arg(m_port).arg(root, m_public, m_team, m_user).toUtf8());
        const ProcessResult added = run(QStringLiteral("smbpasswd"), {QStringLiteral("-c"), m_config, QStringLiteral("-s"),
                                                                     QStringLiteral("-a"), m_user},
                                        30000, (password() + u'\n' + password() + u'\n').toUtf8());
        if (added.exitCode != 0) {
            skipReason = QStringLiteral("smbpasswd could not add the user (it needs root here): ") + QString::fromUtf8(added.err);
            return;
        }
        // smbd starts a session and a process group of its own. Its output goes to a file: nobody
        // reads a pipe while the test waits for a child.
        m_smbd.setProcessChannelMode(QProcess::MergedChannels);
        m_smbd.setStandardOutputFile(m_tree(QStringLiteral("logs/smbd.out")));
        m_smbd.start(smbd, {QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"), QStringLiteral("-s"), m_config});
        if (!m_smbd.waitForStarted() || !waitUntil([&] { return acceptsOnLoopback(m_port) || m_smbd.state() == QProcess::NotRunning; }, 20000)
            || !acceptsOnLoopback(m_port)) {
            QFile log(m_tree(QStringLiteral("logs/smbd.out")));
            log.open(QIODevice::ReadOnly);
            skipReason = QStringLiteral("smbd did not start (it needs root here): ") + QString::fromUtf8(log.readAll().right(2000));
            return;
        }
    }

    ~SambaServer() { stop(); }
    SambaServer(const SambaServer &) = delete;
    SambaServer &operator=(const SambaServer &) = delete;

    int port() const { return m_port; }
    /// The smb.conf smbd runs with.
    QString configPath() const { return m_config; }
    QString publicFolder() const { return m_public; }
    QString user() const { return m_user; }
    static QString password() { return QStringLiteral("wren-test-pass"); }
    /// Gives the test's user `newPassword` (smbpasswd); whether that worked.
    bool setPassword(const QString &newPassword) const
    {
        return run(QStringLiteral("smbpasswd"), {QStringLiteral("-c"), m_config, QStringLiteral("-s"), m_user}, 30000,
                   (newPassword + u'\n' + newPassword + u'\n').toUtf8())
                   .exitCode
            == 0;
    }
    /// smbd's process group: every smbd that serves a connection is in it.
    qint64 processGroup() const { return m_smbd.processId(); }

    /// Stops or continues every smbd of the server (SIGSTOP, SIGCONT).
    void signalAll(int signal) const
    {
        if (m_smbd.processId() > 0)
            ::kill(-pid_t(m_smbd.processId()), signal);
    }

    /// Ends smbd's process group and the samba-dcerpcd it started in a session of its own.
    void stop()
    {
        if (m_smbd.state() != QProcess::NotRunning) {
            signalAll(SIGCONT);
            signalAll(SIGTERM);
            if (!m_smbd.waitForFinished(10000)) {
                signalAll(SIGKILL);
                m_smbd.waitForFinished(5000);
            }
        }
        if (m_config.isEmpty())
            return;
        // samba-dcerpcd outlives smbd; it is ours when its command line names our config.
        const QByteArray config = QFile::encodeName(m_config);
        for (const QFileInfo &process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isNumber = false;
            const pid_t pid = pid_t(process.fileName().toInt(&isNumber));
            if (!isNumber)
                continue;
            QFile commandLine(process.filePath() + QStringLiteral("/cmdline"));
            if (!commandLine.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> arguments = commandLine.readAll().split('\0');
            if (arguments.contains(config) || arguments.contains("--configfile=" + config) || arguments.contains("-s" + config))
                ::kill(pid, SIGKILL);
        }
    }

private:
    // A temporary folder under TMPDIR (or /tmp), with TempTree's few calls.
    class Tree
    {
    public:
        Tree() : m_dir((qEnvironmentVariableIsEmpty("TMPDIR") ? QStringLiteral("/tmp") : qEnvironmentVariable("TMPDIR"))
                       + QStringLiteral("/wf-samba-XXXXXX")) {}
        bool isValid() const { return m_dir.isValid(); }
        QString path() const { return m_dir.path(); }
        QString operator()(const QString &relative) const { return path() + u'/' + relative; }
        QString dir(const QString &relative) const
        {
            QDir().mkpath((*this)(relative));
            return (*this)(relative);
        }
        QString file(const QString &relative, const QByteArray &contents) const
        {
            QFile file((*this)(relative));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(contents);
            return file.fileName();
        }

    private:
        QTemporaryDir m_dir;
    };

    Tree m_tree;
    QProcess m_smbd;
    QString m_config;
    QString m_public;
    QString m_team;
    QString m_user;
    int m_port = 0;
};

} // namespace wf::test

#pragma once

// A loopback smbd with one guest share and gvfsd on a private session bus, for the benchmarks
// that compare our share work with gio's in the same run. Made before the QCoreApplication
// (start()), so that every GIO user of the process, ours and `gio`, talks to that gvfsd.

#include "model/MountTable.h"
#include "platform/GvfsMounts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <cstdio>
#include <functional>
#include <memory>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace wf::bench {

inline bool spinUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// Runs gio with its arguments; whether it succeeded.
inline bool gio(const QStringList &arguments, int timeoutMs = 600000)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("gio"), arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class SmbGvfs
{
public:
    /// The share's own folder on this machine, as smbd serves it ("public").
    QString served() const { return m_root + QStringLiteral("/public"); }
    QString root() const { return m_root; }
    int port() const { return m_port; }

    /// smbd (a share "public", `writable` or not, for guests) and the bus; before the
    /// application object. False, with a line on stderr, when something is missing.
    bool startServer(bool writable)
    {
        qunsetenv("GIO_USE_VFS");
        m_tree.emplace(QStringLiteral("/tmp/wf-bench-share-XXXXXX"));
        QFile::setPermissions(m_tree->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                  | QFileDevice::ExeGroup);
        m_root = m_tree->path();
        for (const char *folder : {"private", "lock", "state", "cache", "pid", "ncalrpc", "logs", "public", "run"})
            QDir().mkpath(m_root + u'/' + QLatin1String(folder));
        QFile::setPermissions(m_root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (int i = 0; i < 10; ++i) {
            QFile file(m_root + QStringLiteral("/public/file-%1.txt").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write("bench\n");
        }
        {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            m_port = server.serverPort();
        }
        m_config = m_root + QStringLiteral("/smb.conf");
        const passwd *account = ::getpwuid(::geteuid());
        const QString share = writable ? QStringLiteral("  read only = no\n  force user = %1\n").arg(QString::fromUtf8(account ? account->pw_name : "root"))
                                       : QStringLiteral("  read only = yes\n");
        {
            QFile file(m_config);
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("[global]\n  smb ports = %1\n  interfaces = lo\n  bind interfaces only = yes\n"
                                      "  private dir = %2/private\n  lock directory = %2/lock\n  state directory = %2/state\n"
                                      "  cache directory = %2/cache\n  pid directory = %2/pid\n  ncalrpc dir = %2/ncalrpc\n"
                                      "  log file = %2/logs/log.%m\n  passdb backend = tdbsam:%2/private/passdb.tdb\n"
                                      "  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n  disable spoolss = yes\n"
                                      "  disable netbios = yes\n  server role = standalone server\n  map to guest = Bad User\n"
                                      "[public]\n  path = %2/public\n  guest ok = yes\n")
                           .arg(m_port)
                           .arg(m_root)
                           .toUtf8()
                       + share.toUtf8());
        }
        m_smbd.setStandardOutputFile(m_root + QStringLiteral("/logs/smbd.out"));
        m_smbd.start(QStringLiteral("/usr/sbin/smbd"), {QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"), QStringLiteral("-s"), m_config});
        if (!m_smbd.waitForStarted() || !spinUntil([&] { return listens(); }, 20000)) {
            std::fprintf(stderr, "smbd did not start (samba, and root here)\n");
            return false;
        }
        {
            QFile file(m_root + QStringLiteral("/bus.conf"));
            file.open(QIODevice::WriteOnly);
            file.write("<busconfig><type>session</type><listen>unix:path=" + QFile::encodeName(m_root) + "/bus</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>");
        }
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + m_root + QStringLiteral("/bus.conf"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(10000)) {
            std::fprintf(stderr, "no dbus-daemon\n");
            return false;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root + QStringLiteral("/run")));
        return true;
    }

    /// The server, then the application object, then gvfsd; nothing (all stopped) when one
    /// of them did not start.
    std::unique_ptr<QCoreApplication> start(int &argc, char **argv, bool writable)
    {
        if (!startServer(writable)) {
            stop();
            return nullptr;
        }
        auto app = std::make_unique<QCoreApplication>(argc, argv);
        if (!startGvfs()) {
            stop();
            return nullptr;
        }
        return app;
    }

    /// gvfsd, once the application object exists, and the wait for its FUSE root.
    bool startGvfs()
    {
        m_gvfsd.setProcessChannelMode(QProcess::MergedChannels);
        // gvfsd signals its process group as it stops: a group of its own, then.
        m_gvfsd.setChildProcessModifier([] { ::setsid(); });
        m_gvfsd.start(QStringLiteral("/usr/libexec/gvfsd"), {});
        platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
        if (!m_gvfsd.waitForStarted() || !spinUntil([&] { return !fuseRoot().isEmpty() && gvfs->hasDaemon(); }, 30000)) {
            std::fprintf(stderr, "gvfsd did not start (gvfs-backends, gvfs-fuse, /dev/fuse): root %s, daemon %d\n",
                         qPrintable(fuseRoot()), int(gvfs->hasDaemon()));
            return false;
        }
        return true;
    }

    /// The gvfsd-fuse mount point below our runtime folder, or "".
    QString fuseRoot() const
    {
        QFile file(QStringLiteral("/proc/self/mountinfo"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        for (const MountEntry &entry : MountTable::parseMountInfo(file.readAll())) {
            if (MountTable::isGvfsRoot(entry) && entry.mountPoint.startsWith(m_root))
                return entry.mountPoint;
        }
        return QString();
    }

    void stop()
    {
        if (m_gvfsd.state() != QProcess::NotRunning) {
            m_gvfsd.terminate();
            m_gvfsd.waitForFinished(15000);
        }
        // GDBus ends a process whose session bus goes away (SIGTERM): this one is done anyway.
        ::signal(SIGTERM, SIG_IGN);
        m_bus.kill();
        m_bus.waitForFinished(5000);
        // smbd answers SIGTERM by signalling its process group, which may be ours: every smbd,
        // and the samba-dcerpcd that outlives them, is killed instead. Ours name our config.
        for (const QFileInfo &process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isNumber = false;
            const pid_t pid = pid_t(process.fileName().toInt(&isNumber));
            QFile commandLine(process.filePath() + QStringLiteral("/cmdline"));
            if (isNumber && pid != ::getpid() && commandLine.open(QIODevice::ReadOnly)
                && commandLine.readAll().split('\0').contains(QFile::encodeName(m_config)))
                ::kill(pid, SIGKILL);
        }
        m_smbd.waitForFinished(10000);
    }

private:
    bool listens() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        return socket.waitForConnected(500);
    }

    std::optional<QTemporaryDir> m_tree;
    QString m_root;
    QString m_config;
    int m_port = 0;
    QProcess m_smbd;
    QProcess m_bus;
    QProcess m_gvfsd;
};

} // namespace wf::bench

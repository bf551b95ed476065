// Mount and eject a guest SMB share 20 times through mountNetworkShare() and
// FileOperations::eject(), and 20 times with `gio mount -a` / `gio mount -u`, against the same
// loopback smbd and the same gvfsd on a private session bus, in the same run.
// Target: no slower than gio mount.
//
//   bench_share_mount

#include "BenchTiming.h"

#include "model/MountTable.h"
#include "model/locations/RemoteConnection.h"
#include "network/InFlightMounts.h"
#include "operations/FileOperations.h"
#include "platform/GvfsMounts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <functional>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace {

using wf::bench::msSince;

constexpr int kRounds = 20;

bool spinUntil(const std::function<bool()> &condition, int timeoutMs)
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

int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool listens(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(500);
}

QString gvfsRoot(const QString &runtime)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const wf::MountEntry &entry : wf::MountTable::parseMountInfo(file.readAll())) {
        if (wf::MountTable::isGvfsRoot(entry) && entry.mountPoint.startsWith(runtime))
            return entry.mountPoint;
    }
    return QString();
}

bool gio(const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("gio"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qunsetenv("GIO_USE_VFS");
    QTemporaryDir tree(QStringLiteral("/tmp/wf-bench-share-XXXXXX"));
    QFile::setPermissions(tree.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    const QString root = tree.path();
    for (const char *folder : {"private", "lock", "state", "cache", "pid", "ncalrpc", "logs", "public", "run"})
        QDir().mkpath(root + u'/' + QLatin1String(folder));
    QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (int i = 0; i < 10; ++i) {
        QFile file(root + QStringLiteral("/public/file-%1.txt").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("bench\n");
    }
    const int port = freePort();
    const QString config = root + QStringLiteral("/smb.conf");
    {
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[global]\n  smb ports = %1\n  interfaces = lo\n  bind interfaces only = yes\n"
                                  "  private dir = %2/private\n  lock directory = %2/lock\n  state directory = %2/state\n"
                                  "  cache directory = %2/cache\n  pid directory = %2/pid\n  ncalrpc dir = %2/ncalrpc\n"
                                  "  log file = %2/logs/log.%m\n  passdb backend = tdbsam:%2/private/passdb.tdb\n"
                                  "  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n  disable spoolss = yes\n"
                                  "  disable netbios = yes\n  server role = standalone server\n  map to guest = Bad User\n"
                                  "[public]\n  path = %2/public\n  guest ok = yes\n  read only = yes\n")
                       .arg(port).arg(root).toUtf8());
    }
    QProcess smbd;
    smbd.setStandardOutputFile(root + QStringLiteral("/logs/smbd.out"));
    smbd.start(QStringLiteral("/usr/sbin/smbd"), {QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"), QStringLiteral("-s"), config});
    QProcess bus;
    QProcess gvfsd;
    const auto stopAll = [&] {
        if (gvfsd.state() != QProcess::NotRunning) {
            gvfsd.terminate();
            gvfsd.waitForFinished(15000);
        }
        // GDBus ends a process whose session bus goes away (SIGTERM): this one is done anyway.
        ::signal(SIGTERM, SIG_IGN);
        bus.kill();
        bus.waitForFinished(5000);
        // smbd answers SIGTERM by signalling its process group, which may be ours: every smbd,
        // and the samba-dcerpcd that outlives them, is killed instead. Ours name our config.
        for (const QFileInfo &process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isNumber = false;
            const pid_t pid = pid_t(process.fileName().toInt(&isNumber));
            QFile commandLine(process.filePath() + QStringLiteral("/cmdline"));
            if (isNumber && pid != ::getpid() && commandLine.open(QIODevice::ReadOnly)
                && commandLine.readAll().split('\0').contains(QFile::encodeName(config)))
                ::kill(pid, SIGKILL);
        }
        smbd.waitForFinished(10000);
    };
    if (!smbd.waitForStarted() || !spinUntil([&] { return listens(port); }, 20000)) {
        std::fprintf(stderr, "smbd did not start (samba, and root here)\n");
        stopAll();
        return 1;
    }
    {
        QFile file(root + QStringLiteral("/bus.conf"));
        file.open(QIODevice::WriteOnly);
        file.write("<busconfig><type>session</type><listen>unix:path=" + QFile::encodeName(root) + "/bus</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>");
    }
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + root + QStringLiteral("/bus.conf"), QStringLiteral("--nofork"),
                                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(10000)) {
        std::fprintf(stderr, "no dbus-daemon\n");
        stopAll();
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
    QCoreApplication app(argc, argv);
    gvfsd.setProcessChannelMode(QProcess::MergedChannels);
    // gvfsd signals its process group as it stops: a group of its own, then.
    gvfsd.setChildProcessModifier([] { ::setsid(); });
    gvfsd.start(QStringLiteral("/usr/libexec/gvfsd"), {});
    wf::platform::GvfsMounts *gvfs = wf::platform::GvfsMounts::shared();
    if (!gvfsd.waitForStarted() || !spinUntil([&] { return !gvfsRoot(root).isEmpty() && gvfs->hasDaemon(); }, 30000)) {
        std::fprintf(stderr, "gvfsd did not start (gvfs-backends, gvfs-fuse, /dev/fuse): root %s, daemon %d: %s\n",
                     qPrintable(gvfsRoot(root)), int(gvfs->hasDaemon()), (QByteArray::number(int(gvfsd.state())) + " " + gvfsd.readAll()).constData());
        stopAll();
        return 1;
    }

    wf::RemoteConnection share;
    share.scheme = wf::RemoteScheme::smb;
    share.host = QStringLiteral("127.0.0.1");
    share.port = port;
    share.path = QStringLiteral("/public");
    const QUrl url(*share.mountURLString());

    // Ours: a round ends once the tracker's list, which the next round's lookup reads, is empty again.
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kRounds; ++round) {
        QFuture<wf::InFlightMounts::Mounted> mounting = wf::mountNetworkShare(url, share, std::nullopt, std::nullopt);
        if (!spinUntil([&] { return mounting.isFinished(); }, 120000) || mounting.resultCount() == 0 || !mounting.result()) {
            std::fprintf(stderr, "mount %d failed\n", round);
            stopAll();
            return 1;
        }
        std::optional<std::expected<void, QString>> ejected;
        auto eject = [&]() -> QCoro::Task<> { ejected = co_await wf::FileOperations::eject(*mounting.result()); };
        QCoro::Task<> ejecting = eject();
        if (!spinUntil([&] { return ejected.has_value() && gvfs->mounts().isEmpty(); }, 60000) || !*ejected) {
            std::fprintf(stderr, "eject %d failed\n", round);
            stopAll();
            return 1;
        }
    }
    const double ours = msSince(clock);

    clock.restart();
    const QString uri = QStringLiteral("smb://127.0.0.1:%1/public").arg(port);
    for (int round = 0; round < kRounds; ++round) {
        if (!gio({QStringLiteral("mount"), QStringLiteral("-a"), uri}) || !gio({QStringLiteral("mount"), QStringLiteral("-u"), uri})) {
            std::fprintf(stderr, "gio mount round %d failed\n", round);
            stopAll();
            return 1;
        }
    }
    const double peer = msSince(clock);

    std::printf("share_mount: %d mount and eject rounds of a guest share on loopback smbd\n", kRounds);
    std::printf("  mountNetworkShare + eject: %.1f ms (%.1f ms a round)\n", ours, ours / kRounds);
    std::printf("  gio mount -a / -u:         %.1f ms (%.1f ms a round)\n", peer, peer / kRounds);
    std::printf("  ratio: %.2f\n", ours / peer);
    wf::bench::verdict("no slower than gio mount", ours <= peer);
    std::fflush(stdout);
    stopAll();
    return 0;
}

// Server copies through the transfer queue (RemoteOperations::transfer) over a loopback sshd,
// through an sshfs mount of it, against `cp` over the same mount, in the same run. Median of 3,
// each run ending with `sync`. Targets:
//   - one big file down and up: at most 1.15 x cp each way;
//   - 2,000 files of 4 KiB up at one lane: at most 2 x `cp -r` (each file goes to a temporary
//     name first, then one rename); the time at 4 lanes is printed;
//   - during the big file's runs no turn of the GUI thread over 50 ms, and the peak memory no
//     more than 64 MiB above what it was before them (the file is never held in memory).
//
//   bench_remote_transfer [MiB]     (1024 unless given)

#include "BenchHome.h"
#include "BenchTiming.h"
#include "CopyTrees.h"
#include "QueueTransfers.h"

#include "browser/BrowserState.h"
#include "model/locations/RemoteConnection.h"
#include "operations/FileTransferService.h"
#include "operations/RemoteOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/SshfsMount.h"
#include "support/SshfsSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace wf;
using namespace wf::bench;

constexpr int kSmallFolders = 8;
constexpr int kSmallFilesEach = 250;

// The peak resident size of the process so far, in KiB.
qint64 peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double shellMs(const QString &command)
{
    return timeShell(command + QStringLiteral(" && sync"));
}

void clear(const QString &path)
{
    QFileInfo(path).isDir() ? (void)QDir(path).removeRecursively() : (void)QFile::remove(path);
    ::sync();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir homeDir;
    const std::optional<QString> home = useTemporaryHome(homeDir);
    if (!home)
        return 1;
    qputenv("XDG_CACHE_HOME", (*home + QStringLiteral("/.cache")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;

    test::SshfsMount mount;
    if (!mount.skipReason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(mount.skipReason));
        return 1;
    }
    const QString base = QStringLiteral("sftp://127.0.0.1:%1").arg(mount.port());
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    FileTransferService service(platform::TimeSource::system());
    FileTransferService::setShared(&service);
    const RemoteConnection connection = RemoteConnection::fromURLString(base + QStringLiteral("/")).value().connection;
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    // Every lane is one more SFTP client of the same mount.
    registry.setOpenSessionForTesting([&](RemoteConnection, std::optional<QString>) -> QCoro::Task<SessionResult> {
        co_return SessionBox{std::make_shared<test::SshfsSession>(mount.mountDir, base)};
    });
    registry.adopt(std::make_shared<test::SshfsSession>(mount.mountDir, base), connection.sessionKey(),
                   RemoteSessionRegistry::Opened{connection, std::nullopt});

    const QString local = *home + QStringLiteral("/local");
    const QString fetched = *home + QStringLiteral("/fetched");
    QDir().mkpath(local);
    QDir().mkpath(fetched);
    const QString big = local + QStringLiteral("/big.bin");
    if (!writeBigFile(big, mebibytes << 20) || !QFile::copy(big, mount.exportDir + QStringLiteral("/big.bin"))) {
        std::fprintf(stderr, "cannot write %lld MiB under %s\n", qlonglong(mebibytes), qPrintable(*home));
        return 1;
    }
    QDir().mkpath(mount.exportDir + QStringLiteral("/up"));
    ::sync();

    bool allMet = true;
    GuiStalls stalls;
    const qint64 startPeak = peakKiB();
    for (const bool downloading : {true, false}) {
        std::vector<double> ours;
        std::vector<double> cp;
        const QString target = downloading ? fetched + QStringLiteral("/big.bin") : mount.exportDir + QStringLiteral("/up/big.bin");
        for (int round = 0; round < 3; ++round) {
            clear(target);
            const Timed run = downloading ? transferred({QUrl(base + QStringLiteral("/big.bin"))}, QUrl::fromLocalFile(fetched), &stalls)
                                          : transferred({QUrl::fromLocalFile(big)}, QUrl(base + QStringLiteral("/up")), &stalls);
            if (!run.completed) {
                std::fprintf(stderr, "the transfer did not complete\n");
                return 1;
            }
            ours.push_back(run.ms);
            clear(target);
            cp.push_back(shellMs(downloading ? QStringLiteral("cp %1 %2").arg(shellQuoted(mount.mountDir + QStringLiteral("/big.bin")), shellQuoted(fetched))
                                             : QStringLiteral("cp %1 %2").arg(shellQuoted(big), shellQuoted(mount.mountDir + QStringLiteral("/up")))));
        }
        const double mine = median(ours);
        const double byCp = median(cp);
        const char *way = downloading ? "download" : "upload";
        std::printf("%s rounds: queue %.0f, %.0f, %.0f ms; cp %.0f, %.0f, %.0f ms\n", way, ours[0], ours[1], ours[2], cp[0], cp[1], cp[2]);
        std::printf("%s of %lld MiB: queue %.0f ms (%.0f MiB/s), cp %.0f ms; ratio %.2f (target: at most 1.15)\n", way, qlonglong(mebibytes),
                    mine, double(mebibytes) * 1000.0 / mine, byCp, mine / byCp);
        verdict(way, mine <= 1.15 * byCp);
        allMet = allMet && mine <= 1.15 * byCp;
    }
    const qint64 grown = peakKiB() - startPeak;
    std::printf("during the big file: longest GUI turn %.1f ms (%.1f ms CPU), %d over 50 ms; peak memory grew by %.1f MiB "
                "(targets: none over 50 ms, at most 64 MiB)\n",
                stalls.longestMs, stalls.longestCpuMs, stalls.over50, double(grown) / 1024.0);
    verdict("GUI turns", stalls.over50 == 0);
    verdict("memory", grown <= 64 * 1024);
    allMet = allMet && stalls.over50 == 0 && grown <= 64 * 1024;
    clear(fetched + QStringLiteral("/big.bin"));
    clear(mount.exportDir + QStringLiteral("/up/big.bin"));

    // Small files: eight folders of 250, 4 KiB each.
    const QString small = *home + QStringLiteral("/small");
    QList<QUrl> folders;
    QStringList quoted;
    for (int k = 0; k < kSmallFolders; ++k) {
        const QString folder = small + QStringLiteral("/p%1").arg(k);
        QDir().mkpath(folder);
        if (!writeSmallFiles(folder, kSmallFilesEach)) {
            std::fprintf(stderr, "cannot write the small files\n");
            return 1;
        }
        folders << QUrl::fromLocalFile(folder);
        quoted << shellQuoted(folder);
    }
    ::sync();
    // Every round copies into a folder of its own, made over the mount, so that nothing sshfs
    // remembers of an earlier round stands in the way.
    const int smallFiles = kSmallFolders * kSmallFilesEach;
    int round = 0;
    const auto freshFolder = [&] {
        const QString name = QStringLiteral("/small%1").arg(round++);
        QDir().mkpath(mount.mountDir + name);
        ::sync();
        return name;
    };
    double atOneLane = 0;
    for (const int lanes : {1, 4}) {
        store.set(QStringLiteral("Wrenfold.settings.parallelTransfers"), lanes);
        std::vector<double> ours;
        std::vector<double> cp;
        for (int again = 0; again < 3; ++again) {
            const QString into = freshFolder();
            const Timed run = transferred(folders, QUrl(base + into), nullptr);
            if (!run.completed || filesUnder(mount.exportDir + into) != smallFiles) {
                std::fprintf(stderr, "the small files did not all go up\n");
                return 1;
            }
            ours.push_back(run.ms);
            if (lanes == 1) {
                const QString peer = freshFolder();
                cp.push_back(shellMs(QStringLiteral("cp -r %1 %2").arg(quoted.join(u' '), shellQuoted(mount.mountDir + peer))));
                if (filesUnder(mount.exportDir + peer) != smallFiles) {
                    std::fprintf(stderr, "cp -r did not copy every small file\n");
                    return 1;
                }
            }
        }
        const double mine = median(ours);
        if (lanes == 1) {
            atOneLane = mine;
            const double byCp = median(cp);
            std::printf("%d files of 4 KiB up at 1 lane: queue %.0f ms, cp -r %.0f ms; ratio %.2f (target: at most 2)\n", smallFiles, mine,
                        byCp, mine / byCp);
            verdict("small files", mine <= 2 * byCp);
            allMet = allMet && mine <= 2 * byCp;
        } else {
            std::printf("%d files of 4 KiB up at 4 lanes: queue %.0f ms (%.2f x one lane)\n", smallFiles, mine, mine / atOneLane);
        }
    }
    registry.setOpenSessionForTesting({});
    registry.closeSessionsForTesting();
    FileTransferService::setShared(nullptr);
    platform::DefaultsStore::setShared(nullptr);
    return allMet ? 0 : 2;
}

// Mount and eject a guest SMB share 20 times through mountNetworkShare() and
// FileOperations::eject(), and 20 times with `gio mount -a` / `gio mount -u`, against the same
// loopback smbd and the same gvfsd on a private session bus, in the same run.
// Target: no slower than gio mount.
//
//   bench_share_mount

#include "BenchSmbGvfs.h"
#include "BenchTiming.h"

#include "model/locations/RemoteConnection.h"
#include "network/InFlightMounts.h"
#include "operations/FileOperations.h"
#include "platform/GvfsMounts.h"

#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>

namespace {

using wf::bench::gio;
using wf::bench::msSince;
using wf::bench::spinUntil;

constexpr int kRounds = 20;

} // namespace

int main(int argc, char **argv)
{
    wf::bench::SmbGvfs server;
    const std::unique_ptr<QCoreApplication> app = server.start(argc, argv, false);
    if (!app)
        return 1;
    const auto stopAll = [&] { server.stop(); };
    wf::platform::GvfsMounts *gvfs = wf::platform::GvfsMounts::shared();
    const int port = server.port();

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

// Unfolding a server folder of 20,000 subfolders in a server split's folder tree: the time from
// the unfold to its rows being in the tree's row model, over an open SFTP session to a loopback
// sshd; and in the same run `sftp -b` listing the folder with "ls -1" over the same server, as
// the same user with the same key. 7 rounds each, the tree's and sftp's in turn; min/median/max
// of each and of the rounds' ratios.
// Target: the tree's median ratio to sftp is at most 1.2. Also prints sftp's time for "pwd"
// alone (its connection and sign-in), which its listing's time includes and the tree's does not.
//
//   bench_server_side_tree

#include "BenchHome.h"
#include "BenchSshd.h"
#include "BenchTiming.h"

#include "model/locations/ServerStore.h"
#include "remote/RemoteSession.h"
#include "remote/RemoteSessionRegistry.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/TreeStore.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using wf::bench::median;
using wf::bench::msSince;
using wf::bench::shellQuoted;

constexpr int kFolders = 20'000;
constexpr int kRounds = 7;
constexpr double kTarget = 1.2;

/// Runs the event loop until `done` holds or a minute passes; false on the time-out.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    while (!done()) {
        if (timer.elapsed() > 60'000)
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

/// One unfold in a fresh tree over the open session; none when the rows never came.
std::optional<double> treeRound(const QUrl &root, const QUrl &big)
{
    wf::TreeStore store;
    wf::FolderTreeModel model(store, {root});
    model.setShowsLoadingRow(false);
    store.toggleExpanded(root);
    store.loadChildrenIfNeeded(root);
    if (!spinUntil([&] { return model.indexOf(big).isValid(); }))
        return std::nullopt;
    QElapsedTimer timer;
    timer.start();
    store.toggleExpanded(big);
    store.loadChildrenIfNeeded(big);
    if (!spinUntil([&] { return model.rowCount(model.indexOf(big)) == kFolders; }))
        return std::nullopt;
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir homeDir;
    const std::optional<QString> home = wf::bench::useTemporaryHome(homeDir);
    if (!home)
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qunsetenv("SSH_AUTH_SOCK");

    wf::bench::BenchSshd sshd;
    if (!sshd.start(*home))
        return 1;
    const QString served = *home + QStringLiteral("/served");
    const QString bigPath = served + QStringLiteral("/big");
    for (int i = 0; i < kFolders; ++i) {
        if (!QDir().mkpath(bigPath + QStringLiteral("/folder-%1").arg(i, 5, 10, QLatin1Char('0')))) {
            std::fprintf(stderr, "cannot make the folders\n");
            return 1;
        }
    }

    wf::RemoteConnection connection;
    connection.name = QStringLiteral("Bench");
    connection.scheme = wf::RemoteScheme::sftp;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = sshd.port();
    connection.user = wf::bench::BenchSshd::user();
    connection.authMethod = wf::RemoteAuthMethod::key;
    connection.privateKeyPath = sshd.clientKey();
    wf::ServerStore::shared().setConnections({connection});
    QUrl root = connection.url();
    root.setPath(served);
    root = wf::TreeStore::canonicalURL(root);
    QUrl big = root;
    big.setPath(bigPath);
    big = wf::TreeStore::canonicalURL(big);

    // The session opens once, as it would before the split shows its tree.
    QFuture<wf::RemoteSessionRegistry::Listing> opening = wf::RemoteSessionRegistry::shared().list(root);
    if (!spinUntil([&] { return opening.isFinished(); }) || !opening.result()) {
        std::fprintf(stderr, "the session did not open\n");
        return 1;
    }

    const QString sftp = QStringLiteral("sftp -b - -P %1 -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes "
                                        "-F /dev/null -o IdentitiesOnly=yes -i %2 %3@127.0.0.1 > /dev/null")
                             .arg(sshd.port())
                             .arg(shellQuoted(sshd.clientKey()), wf::bench::BenchSshd::user());
    const auto ours = [&]() -> std::optional<double> {
        const std::optional<double> taken = treeRound(root, big);
        if (!taken)
            std::fprintf(stderr, "the tree did not show the folder's rows\n");
        return taken;
    };
    const QString listing = QStringLiteral("echo 'ls -1 %1' | ").arg(shellQuoted(bigPath)) + sftp;
    const std::optional<wf::bench::PairedRuns> runs =
        wf::bench::pairedRuns(kRounds, ours, [&] { return wf::bench::timeShell(listing); });
    if (!runs)
        return 1;
    std::vector<double> signIns;
    for (int round = 0; round < kRounds; ++round)
        signIns.push_back(wf::bench::timeShell(QStringLiteral("echo pwd | ") + sftp));
    std::printf("unfold %d subfolders\n", kFolders);
    const bool met = wf::bench::reportAgainstPeer("tree", "sftp ls -1", *runs, kTarget);
    std::printf("  sftp pwd alone (connecting and signing in): median %.1f ms\n", median(signIns));
    std::fflush(stdout);

    // The session ends before the process does: its thread still talks to the crypto library.
    const std::shared_ptr<wf::RemoteSession> session = wf::RemoteSessionRegistry::shared().sessionForKey(connection.sessionKey());
    wf::RemoteSessionRegistry::shared().disconnect(connection.sessionKey());
    if (session) {
        QFuture<void> closed = session->close();
        spinUntil([&] { return closed.isFinished(); });
    }
    return met ? 0 : 2;
}

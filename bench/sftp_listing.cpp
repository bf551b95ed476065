// A folder of 10,000 files on a loopback sshd, listed by the app (connect, sign in, list, close
// through SFTPProvider) and by `sftp -b -` running "ls -l" of the same folder in the same run, as
// the same user with the same Ed25519 key. 7 rounds each, the app's and sftp's in turn;
// min/median/max of each and of the rounds' ratios.
// Target: the provider's median ratio to sftp is at most 1.2. Also prints sftp's time for "pwd"
// alone (its connection and sign-in).
//
//   bench_sftp_listing

#include "BenchFolders.h"
#include "BenchHome.h"
#include "BenchSshd.h"
#include "BenchTiming.h"
#include "RemoteListing.h"

#include "remote/SFTPProvider.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <optional>

using namespace wf::bench;

int main(int argc, char **argv)
{
    QTemporaryDir homeDir;
    const std::optional<QString> home = useTemporaryHome(homeDir);
    if (!home)
        return 1;
    QCoreApplication app(argc, argv);
    qunsetenv("SSH_AUTH_SOCK");

    BenchSshd sshd;
    if (!sshd.start(*home))
        return 1;
    const QString folder = *home + QStringLiteral("/served/big");
    if (!fillWithDocuments(folder, listingFileCount)) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }

    const QString sftp = QStringLiteral("sftp -b - -P %1 -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes "
                                        "-F /dev/null -o IdentitiesOnly=yes -i %2 %3@127.0.0.1 > /dev/null")
                             .arg(sshd.port())
                             .arg(shellQuoted(sshd.clientKey()), BenchSshd::user());
    const QString listing = QStringLiteral("echo 'ls -l %1' | ").arg(shellQuoted(folder)) + sftp;
    const wf::RemoteConnection connection = sshd.connection();
    const auto ours = [&] { return connectListClose([&] { return signedInSFTPProvider(connection); }, folder); };
    const std::optional<PairedRuns> runs = pairedRuns(listingRounds, ours, [&] { return timeShell(listing); });
    if (!runs)
        return 1;
    std::printf("sshd, %d files\n", listingFileCount);
    const bool met = reportAgainstPeer("provider (connect, list, close)", "sftp ls -l", *runs, listingTarget);
    std::vector<double> signIns;
    for (int round = 0; round < listingRounds; ++round)
        signIns.push_back(timeShell(QStringLiteral("echo pwd | ") + sftp));
    std::printf("  sftp pwd alone (connect, sign in, close): median %.1f ms\n", median(signIns));
    return met ? 0 : 2;
}

// A folder of 10,000 files on loopback servers, listed by the app (connect, list, close through
// FTPProvider) and by curl in the same run: vsftpd through LIST (`curl -s ftp://…/big/`) and
// pyftpdlib through MLSD (`curl -s -X MLSD`). 7 rounds each, the app's and curl's in turn;
// min/median/max of each and of the rounds' ratios.
// Target: the provider's median ratio to curl is at most 1.2 in each case. Also prints the time
// that parsing the listing's bytes takes alone.
//
//   bench_ftp_listing

#include "BenchFolders.h"
#include "BenchHome.h"
#include "BenchTiming.h"
#include "FTPBenchServers.h"
#include "RemoteListing.h"

#include "remote/ftp/FTPListingParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>

namespace {

using namespace wf::bench;

QString curlCommand(quint16 port, const QString &extra)
{
    return QStringLiteral("curl -s %1 ftp://127.0.0.1:%2/big/").arg(extra).arg(port);
}

QByteArray curlOutput(const QString &command)
{
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    shell.waitForFinished(-1);
    return shell.readAllStandardOutput();
}

// The median ms of parsing `bytes` as the app does after fetching them.
double parseMs(const QByteArray &bytes, bool isMLSD)
{
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        const wf::FTPDecodedListing text = wf::decodeListing(bytes);
        wf::FTPListingParser parser(loopbackServer(wf::RemoteScheme::ftp, 21), QStringLiteral("/big"));
        const QList<wf::FileItem> items = parser.parseAcrossThreads(text.utf8, isMLSD);
        times.push_back(msSince(timer));
        if (items.size() != listingFileCount)
            std::fprintf(stderr, "parsing gave %lld items\n", static_cast<long long>(items.size()));
    }
    return median(times);
}

// Whether the target was met; none when a round failed.
std::optional<bool> compare(const char *name, const wf::RemoteConnection &connection, const QString &password, const QString &curl, bool isMLSD)
{
    const auto ours = [&] { return connectListClose([&] { return signedInProvider(connection, password); }, QStringLiteral("/big")); };
    const std::optional<PairedRuns> runs = pairedRuns(listingRounds, ours, [&] { return timeShell(curl + QStringLiteral(" >/dev/null")); });
    if (!runs)
        return std::nullopt;
    std::printf("%s, %d files\n", name, listingFileCount);
    const bool met = reportAgainstPeer("provider (connect, list, close)", "curl", *runs, listingTarget);
    std::printf("  parsing alone: %.1f ms\n", parseMs(curlOutput(curl), isMLSD));
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!useTemporaryHome(home))
        return 1;
    QCoreApplication app(argc, argv);

    BenchVsftpd vsftpd;
    if (!vsftpd.start(false) || !fillWithDocuments(vsftpd.root() + QStringLiteral("/big"), listingFileCount))
        return 1;
    const std::optional<bool> list =
        compare("vsftpd, LIST", loopbackServer(wf::RemoteScheme::ftp, vsftpd.port), QString(), curlCommand(vsftpd.port, {}), false);
    if (!list)
        return 1;

    BenchPyftpd pyftpd;
    if (!pyftpd.start() || !fillWithDocuments(pyftpd.root() + QStringLiteral("/big"), listingFileCount))
        return 1;
    const std::optional<bool> mlsd = compare("pyftpdlib, MLSD", loopbackServer(wf::RemoteScheme::ftp, pyftpd.port, QStringLiteral("ann")),
                                             QStringLiteral("s3cret-pw"), curlCommand(pyftpd.port, QStringLiteral("-u ann:s3cret-pw -X MLSD")), true);
    if (!mlsd)
        return 1;
    return *list && *mlsd ? 0 : 2;
}

// A folder of 10,000 files on loopback servers, listed by the app (connect, list, close through
// FTPProvider) and by curl in the same run: vsftpd through LIST (`curl -s ftp://…/big/`) and
// pyftpdlib through MLSD (`curl -s -X MLSD`). Median of 3 each.
// Target: the provider takes at most 1.5 x curl's time in each case. Also prints the time that
// parsing the listing's bytes takes alone.
//
//   bench_ftp_listing

#include "BenchHome.h"
#include "BenchTiming.h"
#include "FTPBenchServers.h"

#include "remote/ftp/FTPListingParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>

namespace {

using namespace wf::bench;

constexpr int fileCount = 10000;

bool fillBigFolder(const QString &root)
{
    const QString folder = root + QStringLiteral("/big");
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < fileCount; ++i) {
        QFile file(folder + QStringLiteral("/document-%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(i % 97, 'x'));
    }
    return true;
}

// connect, list and close; none when a step failed or the listing came back short.
std::optional<double> providerRound(const wf::RemoteConnection &connection, const QString &password)
{
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<wf::FTPProvider> provider = signedInProvider(connection, password);
    if (!provider)
        return std::nullopt;
    const auto listed = awaited(provider->list(QStringLiteral("/big")));
    awaited(provider->close().then([] { return true; }));
    provider.reset();
    const double took = msSince(timer);
    if (!listed || listed->size() != fileCount) {
        std::fprintf(stderr, "the listing failed or came back short\n");
        return std::nullopt;
    }
    return took;
}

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
        const QList<wf::FileItem> items = isMLSD ? parser.parseMLSD(text.utf8) : parser.parseLIST(text.utf8);
        times.push_back(msSince(timer));
        if (items.size() != fileCount)
            std::fprintf(stderr, "parsing gave %lld items\n", static_cast<long long>(items.size()));
    }
    return median(times);
}

bool compare(const char *name, const wf::RemoteConnection &connection, const QString &password, const QString &curl, bool isMLSD)
{
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < 3; ++round) {
        const std::optional<double> took = providerRound(connection, password);
        if (!took)
            return false;
        ours.push_back(*took);
        theirs.push_back(timeShell(curl + QStringLiteral(" >/dev/null")));
    }
    const double provider = median(ours);
    const double peer = median(theirs);
    std::printf("%s, %d files\n  provider (connect, list, close): %.1f ms\n  curl: %.1f ms\n  ratio: %.2f\n", name, fileCount,
                provider, peer, provider / peer);
    std::printf("  parsing alone: %.1f ms\n", parseMs(curlOutput(curl), isMLSD));
    verdict("at most 1.5 x curl", provider <= 1.5 * peer);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!useTemporaryHome(home))
        return 1;
    QCoreApplication app(argc, argv);

    BenchVsftpd vsftpd;
    if (!vsftpd.start(false) || !fillBigFolder(vsftpd.root()))
        return 1;
    if (!compare("vsftpd, LIST", loopbackServer(wf::RemoteScheme::ftp, vsftpd.port), QString(), curlCommand(vsftpd.port, {}), false))
        return 1;

    BenchPyftpd pyftpd;
    if (!pyftpd.start() || !fillBigFolder(pyftpd.root()))
        return 1;
    if (!compare("pyftpdlib, MLSD", loopbackServer(wf::RemoteScheme::ftp, pyftpd.port, QStringLiteral("ann")),
                 QStringLiteral("s3cret-pw"), curlCommand(pyftpd.port, QStringLiteral("-u ann:s3cret-pw -X MLSD")), true))
        return 1;
    return 0;
}

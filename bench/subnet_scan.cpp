// The local subnet scan against nmap: both look for one open port on 127.0.0.1–254, where
// five loopback addresses listen, in the same run. Everything stays on loopback.

#include "BenchTiming.h"

#include "network/ReachabilityProbes.h"
#include "network/SmbTools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace wf;

namespace {

QStringList ourScan(int port, double &ms)
{
    ReachabilityProbes::ScanOptions options;
    options.prefix = QStringLiteral("127.0.0");
    options.port = port;
    QStringList found;
    bool done = false;
    auto scanning = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<ReachabilityProbes::ScannedHost>> running = ReachabilityProbes::scanLocalSubnet(platform::CancelToken(), options);
        const QList<ReachabilityProbes::ScannedHost> hosts = co_await std::move(running);
        for (const ReachabilityProbes::ScannedHost &host : hosts)
            found.append(host.address);
        done = true;
    };
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<> task = scanning();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ms = bench::msSince(timer);
    found.sort();
    return found;
}

QStringList nmapScan(int port, double &ms)
{
    QProcess nmap;
    QElapsedTimer timer;
    timer.start();
    nmap.start(QStringLiteral("nmap"), {QStringLiteral("-n"), QStringLiteral("-Pn"), QStringLiteral("-p"), QString::number(port),
                                        QStringLiteral("--open"), QStringLiteral("127.0.0.1-254")});
    nmap.waitForFinished(-1);
    ms = bench::msSince(timer);
    QStringList found;
    const QRegularExpression report(QStringLiteral("^Nmap scan report for (\\S+)"), QRegularExpression::MultilineOption);
    for (auto match = report.globalMatch(QString::fromUtf8(nmap.readAllStandardOutput())); match.hasNext();)
        found.append(match.next().captured(1));
    found.sort();
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("nmap")).isEmpty()) {
        std::printf("subnet_scan: needs nmap\n");
        return 0;
    }
    std::vector<std::unique_ptr<QTcpServer>> servers;
    int port = 0;
    for (const char *address : {"127.0.0.11", "127.0.0.42", "127.0.0.97", "127.0.0.150", "127.0.0.254"}) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress(QString::fromLatin1(address)), quint16(port))) {
            std::printf("subnet_scan: cannot listen on %s\n", address);
            return 1;
        }
        port = server->serverPort();
        servers.push_back(std::move(server));
    }
    // The NetBIOS step names every host by its last number, as a quiet lookup tool would.
    QTemporaryDir dir;
    const QString lookup = dir.filePath(QStringLiteral("nmblookup"));
    QFile script(lookup);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nprintf '\\tHOST-%s <20> - B <ACTIVE>\\n' \"${2##*.}\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SmbTools::setProgramPathForTesting(QStringLiteral("nmblookup"), lookup);

    std::vector<double> ours;
    std::vector<double> theirs;
    QStringList ourHosts;
    QStringList theirHosts;
    for (int round = 0; round < 5; ++round) {
        double ms = 0;
        ourHosts = ourScan(port, ms);
        ours.push_back(ms);
        theirHosts = nmapScan(port, ms);
        theirs.push_back(ms);
    }
    const double ourMedian = bench::median(ours);
    const double theirMedian = bench::median(theirs);
    std::printf("subnet_scan: 254 addresses, 5 listening, port %d\n", port);
    std::printf("  Wrenfold scan: %.1f ms (median of 5), %lld hosts\n", ourMedian, static_cast<long long>(ourHosts.size()));
    std::printf("  nmap:          %.1f ms (median of 5), %lld hosts\n", theirMedian, static_cast<long long>(theirHosts.size()));
    std::printf("  ratio: %.2f\n", ourMedian / theirMedian);
    bench::verdict("at most twice nmap's time", ourMedian <= 2 * theirMedian);
    bench::verdict("the same five hosts", ourHosts == theirHosts && ourHosts.size() == 5);
    return 0;
}

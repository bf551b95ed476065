// Setting up the watches of a volume: a tree of 20,000 folders (made once in the build tree),
// warm, median of 5. The change watcher's walk from its start to its set-up's end, against
// `inotifywait -r -m ROOT` from its start until it prints "Watches established." in the same
// run. Goal: no slower than inotifywait.

#include "BenchServices.h"
#include "BenchTiming.h"

#include "network/VolumeChangeWatcher.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <cstdio>
#include <vector>

using namespace wf;

namespace {

constexpr int kRuns = 5;
constexpr int kFolders = 20'000;

QString madeTree()
{
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/volume_watch_tree");
    const QString done = root + QStringLiteral(".complete");
    if (QFile::exists(done))
        return root;
    std::printf("making %s …\n", qPrintable(root));
    QDir(root).removeRecursively();
    // 20 top folders of 20 of 50: a card's DCIM folders and a backup disk's nesting alike.
    for (int i = 0; i < kFolders; ++i)
        QDir().mkpath(root + QStringLiteral("/t%1/m%2/f%3").arg(i / 1000).arg(i / 50 % 20).arg(i % 50));
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
    return root;
}

double timeInotifywait(const QString &root)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("inotifywait"), {QStringLiteral("-r"), QStringLiteral("-m"), root});
    QByteArray said;
    while (!said.contains("Watches established.") && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        said += process.readAllStandardError();
    }
    const double ms = bench::msSince(timer);
    process.kill();
    process.waitForFinished();
    return ms;
}

double timeWatcher(const QString &root, int *folders)
{
    QElapsedTimer timer;
    timer.start();
    VolumeChangeWatcher watcher(platform::fileUrl(root), [] {});
    QEventLoop loop;
    QObject::connect(&watcher, &VolumeChangeWatcher::setUpFinished, &loop, &QEventLoop::quit);
    if (watcher.state() == VolumeChangeWatcher::State::settingUp)
        loop.exec();
    const double ms = bench::msSince(timer);
    *folders = watcher.watchedFolderCount();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::BenchServices services;
    const QString root = platform::resolvingSymlinks(madeTree());

    int folders = 0;
    timeInotifywait(root);
    timeWatcher(root, &folders);
    std::vector<double> peers;
    std::vector<double> ours;
    for (int i = 0; i < kRuns; ++i) {
        peers.push_back(timeInotifywait(root));
        ours.push_back(timeWatcher(root, &folders));
    }
    const double peer = bench::median(peers);
    const double own = bench::median(ours);
    std::printf("volume watch set-up, %d folders watched (median of %d)\n", folders, kRuns);
    std::printf("  inotifywait -r -m:     %8.1f ms\n", peer);
    std::printf("  VolumeChangeWatcher:   %8.1f ms\n", own);
    std::printf("  ratio: %.2f\n", own / peer);
    bench::verdict("no slower than inotifywait", own <= peer);
    return 0;
}

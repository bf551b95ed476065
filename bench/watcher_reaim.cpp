// A pane with 1,000 unfolded folders unfolds one more: times the watcher's re-aim from the
// watch() call until the new folder's kernel watch is in place, and beside it the set-up of all
// 1,001 folders from nothing (what every re-aim cost when a re-aim rebuilt the watch) and
// `inotifywait` establishing watches on the same 1,001 folders in the same run. Target: the
// re-aim under 5 ms.
//
//   bench/bench_watcher_reaim [folder for the temp tree]   (default: the current folder)

#include "BenchTiming.h"

#include "model/DirectoryWatcher.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using wf::bench::median;
using wf::bench::msSince;

constexpr int kFolders = 1000;
constexpr int kRuns = 21;

void waitWhile(const std::function<bool()> &busy)
{
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// inotifywait watching every folder of a list until it says the watches stand; the wall time.
double timeInotifywait(const QString &listFile)
{
    QProcess oracle;
    QElapsedTimer timer;
    timer.start();
    oracle.start(QStringLiteral("inotifywait"), {QStringLiteral("-e"), QStringLiteral("create,delete,moved_from,moved_to"),
                                                 QStringLiteral("--fromfile"), listFile});
    QByteArray err;
    while (!err.contains("Watches established") && oracle.state() != QProcess::NotRunning) {
        oracle.waitForReadyRead(5);
        err += oracle.readAllStandardError();
    }
    const double ms = msSince(timer);
    oracle.kill();
    oracle.waitForFinished();
    return err.contains("Watches established") ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir temp(base + QStringLiteral("/reaim-bench-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a temp folder in %s\n", qPrintable(base));
        return 1;
    }
    QList<QUrl> folders;
    QByteArray list;
    for (int i = 0; i <= kFolders; ++i) {
        const QString path = temp.filePath(QStringLiteral("d%1/s%2").arg(i / 40).arg(i));
        QDir().mkpath(path);
        folders.append(QUrl::fromLocalFile(path));
        list += path.toUtf8() + '\n';
    }
    QFile listFile(temp.filePath(QStringLiteral("folders.txt")));
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size()) {
        std::fprintf(stderr, "cannot write the folder list\n");
        return 1;
    }
    listFile.close();
    const QList<QUrl> before = folders.mid(0, kFolders);

    wf::DirectoryWatcher watcher;
    std::vector<double> reaims, reaimCalls, fromNothing, oracle;
    for (int run = 0; run < kRuns; ++run) {
        watcher.stop();
        QElapsedTimer timer;
        timer.start();
        watcher.watch(folders);
        waitWhile([&] { return watcher.isSettingUp(); });
        fromNothing.push_back(msSince(timer));

        watcher.watch(before); // fold
        waitWhile([&] { return watcher.isSettingUp(); });
        timer.restart();
        watcher.watch(folders); // unfold
        reaimCalls.push_back(msSince(timer));
        waitWhile([&] { return watcher.isSettingUp(); });
        reaims.push_back(msSince(timer));
        if (watcher.sourceCount() != kFolders + 1) {
            std::fprintf(stderr, "the watch holds %d folders, not %d\n", watcher.sourceCount(), kFolders + 1);
            return 1;
        }
        oracle.push_back(timeInotifywait(listFile.fileName()));
    }

    const double reaim = median(reaims), call = median(reaimCalls), full = median(fromNothing), peer = median(oracle);
    std::printf("folders watched before the unfold:      %d\n", kFolders);
    std::printf("re-aim, one folder more (median of %d): %8.2f ms (target under 5)%s\n", kRuns, reaim, reaim < 5 ? "" : "  ✗");
    std::printf("  of which the watch() call itself:     %8.2f ms\n", call);
    std::printf("set-up of all %d folders from nothing: %8.2f ms\n", kFolders + 1, full);
    if (peer < 0)
        std::printf("inotifywait: not available (install inotify-tools)\n");
    else
        std::printf("inotifywait watching the same %d:     %8.2f ms\n", kFolders + 1, peer);
    return 0;
}

// From exec to the first listing shown: the real app, started offscreen on a fresh home with a
// folder of 1,000 files as its argument, until its pane applies that folder's listing (the
// loading category's line), against a bare Qt program that shows a QFileSystemModel of the
// same folder in a tree view until directoryLoaded. Target: at most 2× the bare program.
//
//   bench/bench_launch_listing [runs]      (the folder is made once, under the build tree)
//
// The bare program is this executable, started again with "--peer FOLDER".

#include "BenchFolders.h"
#include "BenchHome.h"
#include "BenchTiming.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QTreeView>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using wf::bench::median;
using wf::bench::msSince;

/// The bare program: a file-system model of the folder in a tree view.
int runPeer(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QFileSystemModel model;
    QTreeView view;
    view.setModel(&model);
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &app, [&](const QString &path) {
        if (path != folder)
            return;
        std::fprintf(stderr, "peer: loaded %d rows\n", model.rowCount(model.index(folder)));
        std::fflush(stderr);
        QCoreApplication::exit(0);
    });
    view.setRootIndex(model.setRootPath(folder));
    view.show();
    return QApplication::exec();
}

/// Starts `program` with `arguments` on a fresh home and times until its error output holds
/// `line`; -1 when it never does.
double timeUntilLine(const QString &program, const QStringList &arguments, const QByteArray &line)
{
    QTemporaryDir home;
    QProcessEnvironment env = wf::bench::freshHomeEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.fenwickery.wrenfold.loading.debug=true"));
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForStarted(10000);
    QByteArray err;
    double elapsed = -1;
    // The program may write its line and end at once: what it wrote is read after it ended too.
    while (timer.elapsed() < 30000) {
        const bool running = process.state() == QProcess::Running && process.waitForReadyRead(100);
        err += process.readAllStandardError();
        if (err.contains(line)) {
            elapsed = msSince(timer);
            break;
        }
        if (!running && process.state() != QProcess::Running)
            break;
    }
    if (elapsed < 0)
        std::fprintf(stderr, "%s never wrote \"%s\":\n%s\n", qPrintable(program), line.constData(), err.constData());
    process.kill();
    process.waitForFinished(5000);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString folder = wf::bench::makeFolder(QStringLiteral("launch-listing-1000"), 1000, false);
    const QString appPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/wrenfold");

    std::vector<double> wrenfold;
    std::vector<double> peer;
    for (int i = 0; i < runs; ++i) {
        const double ours = timeUntilLine(appPath, {folder}, "applied the listing of " + folder.toUtf8() + " with");
        const double theirs = timeUntilLine(QCoreApplication::applicationFilePath(), {QStringLiteral("--peer"), folder},
                                            "peer: loaded");
        if (ours < 0 || theirs < 0)
            return 1;
        wrenfold.push_back(ours);
        peer.push_back(theirs);
    }
    const double ours = median(wrenfold);
    const double theirs = median(peer);
    std::printf("exec to the first listing of 1,000 files (median of %d runs)\n", runs);
    std::printf("  wrenfold            %8.1f ms\n", ours);
    std::printf("  QFileSystemModel    %8.1f ms\n", theirs);
    std::printf("  ratio               %8.2f×   (target: at most 2×)\n", ours / theirs);
    return 0;
}

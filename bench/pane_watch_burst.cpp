// Creates 10,000 files in a 50,000-entry folder that a pane shows and watches, in batches
// whose pauses are shorter than the watcher's quiet time, so that the burst lasts several
// seconds. Counts the pane's reloads (expect about one per second of the burst, each a full
// listing of the folder) and the CPU time the process spends meanwhile; then runs `ls -f` and
// `ls -l --sort=none` on the folder once per reload and measures their CPU time. Prints the
// ratios (target: the pane's CPU at most 2× that of `ls -l --sort=none` run as many times as
// the pane reloaded).
//
//   bench/bench_pane_watch_burst [entries] [created]   (the folder is made once, under the build tree)

#include "browser/BrowserState.h"
#include "model/DirectoryWatcher.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kBatches = 50;
constexpr int kBatchPauseMs = 100;

/// A pane that counts its loads and the wall time they take until the listing is shown.
class CountingPane : public wf::BrowserState
{
public:
    using BrowserState::BrowserState;
    int loads = 0;

protected:
    void performLoad(const wf::PaneTask &task, const QUrl &url) override
    {
        ++loads;
        BrowserState::performLoad(task, url);
    }
};

double cpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

QString makeFolder(int entries)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/pane-watch-%1").arg(entries);
    const QString done = dir + QStringLiteral("/.made");
    if (!QFile::exists(done)) {
        std::printf("making %d entries in %s …\n", entries, qPrintable(dir));
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (int i = 0; i < entries; ++i) {
            const QByteArray path = (dir + QStringLiteral("/entry %1.txt").arg(i)).toUtf8();
            if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0)
                ::close(fd);
        }
        QFile(done).open(QIODevice::WriteOnly);
    }
    return dir;
}

void removeBurst(const QString &dir)
{
    QProcess::execute(QStringLiteral("find"), {dir, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-name"),
                                               QStringLiteral("burst-*"), QStringLiteral("-delete")});
}

/// The CPU time of `runs` runs of a shell command, its output thrown away.
double childCpuMs(const QString &command, int runs)
{
    const double before = cpuMs(RUSAGE_CHILDREN);
    for (int i = 0; i < runs; ++i) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        shell.waitForFinished(-1);
    }
    return cpuMs(RUSAGE_CHILDREN) - before;
}

/// Runs the event loop, sleeping between events, until `done` holds; looks every 20 ms.
template<typename Done>
void runEventsUntil(Done done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(20);
    if (!done())
        loop.exec();
}

void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    runEventsUntil([&] { return timer.elapsed() >= ms; });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const int created = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
    const QString dir = makeFolder(entries);
    removeBurst(dir);

    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    CountingPane pane(wf::platform::fileUrl(dir));
    pane.load();
    runEventsUntil([&] { return !pane.isLoading() && !pane.directoryWatcher().isSettingUp() && pane.directoryWatcher().sourceCount() == 1; });
    const int loadsBefore = pane.loads;

    // The burst: batches of files, a pause after each.
    const int perBatch = (created + kBatches - 1) / kBatches;
    const QString script = QStringLiteral("cd \"$1\" && b=0; while [ $b -lt %1 ]; do "
                                          "seq $((b * %2 + 1)) $(((b + 1) * %2)) | sed 's/^/burst-/' | xargs touch; "
                                          "sleep %3; b=$((b + 1)); done")
                               .arg(kBatches)
                               .arg(perBatch)
                               .arg(double(kBatchPauseMs) / 1000.0);
    QProcess burst;
    const double cpuBefore = cpuMs(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    burst.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), dir});
    runEventsUntil([&] { return burst.state() == QProcess::NotRunning; });
    const double burstMs = double(wall.elapsed());
    // The last report and its load.
    runEventsFor(int(wf::DirectoryWatcher::kBurstLimit.count()) * 1000 + 500);
    runEventsUntil([&] { return !pane.isLoading(); });
    const double paneCpu = cpuMs(RUSAGE_SELF) - cpuBefore;
    const int reloads = pane.loads - loadsBefore;
    const qsizetype shown = pane.items().size();

    const QString quoted = QLatin1Char('\'') + dir + QLatin1Char('\'');
    childCpuMs(QStringLiteral("ls -l --sort=none ") + quoted, 1); // warm
    const double lsLong = childCpuMs(QStringLiteral("ls -l --sort=none ") + quoted, std::max(reloads, 1));
    const double lsF = childCpuMs(QStringLiteral("ls -f ") + quoted, std::max(reloads, 1));
    removeBurst(dir);

    std::printf("entries shown after the burst:          %lld (of %d + %d)\n", qlonglong(shown), entries, created);
    std::printf("burst:                                  %8.1f s\n", burstMs / 1000.0);
    std::printf("reloads:                                %8d (%.2f per second of the burst)\n", reloads, reloads / (burstMs / 1000.0));
    std::printf("pane CPU during the burst:              %8.1f ms (%.1f ms per reload)\n", paneCpu, paneCpu / std::max(reloads, 1));
    std::printf("ls -l --sort=none × %d, CPU:            %8.1f ms\n", reloads, lsLong);
    std::printf("ls -f × %d, CPU:                        %8.1f ms\n", reloads, lsF);
    const double ratio = paneCpu / lsLong;
    std::printf("pane / (ls -l --sort=none × reloads):   %8.2f (target at most 2)%s\n", ratio, ratio <= 2 ? "" : "  ✗");
    std::printf("pane / (ls -f × reloads):               %8.2f\n", paneCpu / lsF);

    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}

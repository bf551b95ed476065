// Copies 10,000 small files (`cp -r`) into a watched folder while `inotifywait -m -q` watches
// the same folder for the same events, and prints the copy time, the watcher's report count
// (about one per second of copying is expected), the CPU time of the watcher's threads (the
// event reader and the GUI thread that debounces), that of inotifywait, and their ratio.
// Target: a ratio of at most 1.0.
//
//   bench_watcher_copy [folder for the temp tree]   (default: the current folder)

#include "model/DirectoryWatcher.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <cstdio>
#include <optional>

#include <pthread.h>
#include <time.h>

namespace {

constexpr int kFiles = 10000;

double cpuSeconds(clockid_t clock)
{
    timespec ts {};
    if (::clock_gettime(clock, &ts) != 0)
        return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The CPU clock of a thread of this process, by its kernel thread id.
clockid_t threadClock(pid_t tid)
{
    return clockid_t((~unsigned(tid) << 3) | 6);
}

// The id of this process's thread with the given name.
std::optional<pid_t> threadNamed(const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return pid_t(tid.toInt());
    }
    return std::nullopt;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir temp(base + QStringLiteral("/watcher-bench-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a temp folder in %s\n", qPrintable(base));
        return 1;
    }
    const QString source = temp.filePath(QStringLiteral("source"));
    const QString target = temp.filePath(QStringLiteral("target"));
    QDir().mkpath(source);
    QDir().mkpath(target);
    for (int i = 0; i < kFiles; ++i) {
        QFile f(QStringLiteral("%1/file-%2.txt").arg(source).arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write("a small file of a copy benchmark\n");
    }

    QProcess oracle;
    oracle.start(QStringLiteral("inotifywait"),
                 {QStringLiteral("-m"), QStringLiteral("-q"), QStringLiteral("-e"),
                  QStringLiteral("create,delete,moved_from,moved_to,delete_self,move_self"),
                  QStringLiteral("-o"), temp.filePath(QStringLiteral("events.txt")), target});
    if (!oracle.waitForStarted()) {
        std::fprintf(stderr, "cannot start inotifywait (install inotify-tools)\n");
        return 1;
    }
    wait(500); // -q hides "Watches established"

    int reports = 0;
    QElapsedTimer sinceStart;
    std::vector<double> reportTimes;
    wf::DirectoryWatcher watcher;
    watcher.setOnChange([&] {
        ++reports;
        reportTimes.push_back(sinceStart.elapsed() / 1000.0);
    });
    watcher.watch({QUrl::fromLocalFile(target)});
    while (watcher.isSettingUp())
        wait(10);

    const std::optional<pid_t> reader = threadNamed("wf-folderevents");
    clockid_t oracleClock {};
    const bool haveOracleClock = ::clock_getcpuclockid(pid_t(oracle.processId()), &oracleClock) == 0;
    if (!reader || !haveOracleClock) {
        std::fprintf(stderr, "cannot find the CPU clocks (reader %s, inotifywait %s)\n", reader ? "ok" : "missing",
                     haveOracleClock ? "ok" : "missing");
        return 1;
    }
    clockid_t guiClock {};
    ::pthread_getcpuclockid(::pthread_self(), &guiClock);
    const double readerBefore = cpuSeconds(threadClock(*reader));
    const double guiBefore = cpuSeconds(guiClock);
    const double oracleBefore = cpuSeconds(oracleClock);

    sinceStart.start();
    QProcess copy;
    QEventLoop copied;
    QObject::connect(&copy, &QProcess::finished, &copied, &QEventLoop::quit);
    copy.start(QStringLiteral("cp"), {QStringLiteral("-r"), source + QStringLiteral("/."), target});
    copied.exec();
    const double copySeconds = sinceStart.elapsed() / 1000.0;
    wait(1500); // the last report comes 0.2 s after the last event

    const double readerCpu = cpuSeconds(threadClock(*reader)) - readerBefore;
    const double guiCpu = cpuSeconds(guiClock) - guiBefore;
    const double oracleCpu = cpuSeconds(oracleClock) - oracleBefore;
    oracle.terminate();
    oracle.waitForFinished();
    QFile events(temp.filePath(QStringLiteral("events.txt")));
    const qsizetype rawEvents = events.open(QIODevice::ReadOnly) ? events.readAll().count('\n') : -1;

    const double ours = readerCpu + guiCpu;
    std::printf("copied %d files in %.3f s; inotifywait saw %lld events\n", kFiles, copySeconds, (long long)rawEvents);
    std::printf("watcher reports: %d (about one per second of copying expected) at", reports);
    for (double t : reportTimes)
        std::printf(" %.2f", t);
    std::printf(" s\n");
    std::printf("CPU: event reader %.4f s + GUI thread %.4f s = %.4f s; inotifywait %.4f s\n", readerCpu, guiCpu, ours, oracleCpu);
    std::printf("ratio: %.2f (target <= 1.00) %s\n", ours / oracleCpu, ours <= oracleCpu ? "ok" : "SLOW");
    return 0;
}

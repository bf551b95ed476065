// A flood of output through the whole terminal: `cat` of a 100 MiB text file as the shell of a
// session (the shell look-up replaced by a script that runs it), through the pseudo-terminal,
// its reading thread and the emulator at 120 × 40 with its scrollback, timed until the shell
// has exited. Peers in the same run, on the same file:
//   script -qc 'cat FILE' /dev/null    the kernel's pseudo-terminal with nothing drawn;
//   xterm -geometry 120x40 -e cat FILE  on a private Xvfb;
//   st -g 120x40 -e cat FILE            on the same display, when installed; printed, no goal.
// Goals: at most 2× script's time and at most 0.15× xterm's. The peak growth of the resident
// memory while ours runs is printed.
//
//   bench/bench_terminal_cat [MiB]      (100 unless given; the file is made in a temporary folder)

#include "BenchHome.h"
#include "BenchTiming.h"

#include "terminal/PTYProcess.h"
#include "terminal/TerminalSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <cstdio>
#include <optional>

namespace {

using wf::bench::median;
using wf::bench::msSince;
using wf::bench::shellQuoted;

constexpr int kRuns = 3;
constexpr double kScriptRatioGoal = 2.0;
constexpr double kXtermRatioGoal = 0.15;

/// Lines of ordinary width with some variety, LF-ended, as a log or a source file would be.
bool writeTextFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += "line " + QByteArray::number(i) + ": the quick brown fox jumps over the lazy dog, "
                 + QByteArray(i % 37, 'x') + '\n';
    for (qint64 written = 0; written < size; written += block.size())
        if (file.write(block) != block.size())
            return false;
    return true;
}

/// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

/// Starts the peak resident size over from the present one.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct OurRun {
    double ms = 0;
    qint64 peakGrowthKiB = 0;
    bool exited = false;
};

OurRun runOurs(const QString &folder)
{
    OurRun run;
    wf::TerminalSession session(120, 40);
    QEventLoop loop;
    QObject::connect(&session, &wf::TerminalSession::didExitChanged, &loop, &QEventLoop::quit);
    resetPeakResident();
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    session.start(QUrl::fromLocalFile(folder));
    if (!session.didExit())
        loop.exec();
    run.ms = msSince(timer);
    run.exited = session.didExit();
    run.peakGrowthKiB = statusKiB("VmHWM") - before;
    return run;
}

/// A private X server for the drawing peers; stops it when done.
class PrivateDisplay
{
public:
    bool start()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(10000))
            return false;
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.contains('\n') && waited.elapsed() < 20000) {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return false;
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }
    ~PrivateDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

/// Runs a terminal program on `display` until it exits; the wall time in ms, none when it
/// could not run.
std::optional<double> timeOnDisplay(const QString &display, const QString &program, const QStringList &arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    if (!child.waitForStarted(10000) || !child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir home;
    if (!wf::bench::useTemporaryHome(home))
        return 1;
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCoreApplication app(argc, argv);

    const QString file = home.path() + QStringLiteral("/flood.txt");
    if (!writeTextFile(file, mib << 20)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    // The session runs the person's login shell: here a script that is nothing but the cat.
    const QString script = home.path() + QStringLiteral("/cat-shell");
    {
        QFile out(script);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write("#!/bin/sh\nexec cat " + shellQuoted(file).toLocal8Bit() + "\n");
    }
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    wf::PTYProcess::setLoginShellLookup([script] { return script; });

    std::printf("terminal_cat: cat of %lld MiB at 120x40, median of %d runs\n", mib, kRuns);

    std::vector<double> ours, scripts;
    qint64 peakGrowth = 0;
    for (int i = 0; i < kRuns; ++i) {
        const OurRun run = runOurs(home.path());
        if (!run.exited) {
            std::fprintf(stderr, "the session's shell did not end\n");
            return 1;
        }
        ours.push_back(run.ms);
        peakGrowth = std::max(peakGrowth, run.peakGrowthKiB);
        scripts.push_back(wf::bench::timeShell(QStringLiteral("script -qc %1 /dev/null")
                                                   .arg(shellQuoted(QStringLiteral("cat ") + shellQuoted(file)))));
    }
    const double ourMs = median(ours);
    const double scriptMs = median(scripts);
    std::printf("  wrenfold (pty + session + emulator): %8.0f ms   peak resident growth %lld KiB\n", ourMs,
                peakGrowth);
    std::printf("  script -qc cat:                      %8.0f ms   (%.2fx)\n", scriptMs, ourMs / scriptMs);
    wf::bench::verdict("at most 2x script", ourMs <= kScriptRatioGoal * scriptMs);

    PrivateDisplay display;
    const bool haveXterm = !QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty();
    const QString st = QStandardPaths::findExecutable(QStringLiteral("stterm")).isEmpty()
                           ? QStandardPaths::findExecutable(QStringLiteral("st"))
                           : QStandardPaths::findExecutable(QStringLiteral("stterm"));
    if ((!haveXterm && st.isEmpty()) || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("  xterm and st: skipped (not installed, or no Xvfb)\n");
        return 0;
    }
    if (!display.start()) {
        std::printf("  xterm and st: skipped (Xvfb did not start)\n");
        return 0;
    }
    if (haveXterm) {
        const auto xtermMs = timeOnDisplay(display.display(), QStringLiteral("xterm"),
                                           {QStringLiteral("-geometry"), QStringLiteral("120x40"), QStringLiteral("-e"),
                                            QStringLiteral("cat"), file});
        if (xtermMs) {
            std::printf("  xterm -e cat:                        %8.0f ms   (%.3fx)\n", *xtermMs, ourMs / *xtermMs);
            wf::bench::verdict("at most 0.15x xterm", ourMs <= kXtermRatioGoal * *xtermMs);
        } else {
            std::printf("  xterm -e cat: did not run\n");
        }
    } else {
        std::printf("  xterm: skipped (not installed)\n");
    }
    if (!st.isEmpty()) {
        const auto stMs = timeOnDisplay(display.display(), st,
                                        {QStringLiteral("-g"), QStringLiteral("120x40"), QStringLiteral("-e"),
                                         QStringLiteral("cat"), file});
        if (stMs)
            std::printf("  st -e cat:                           %8.0f ms   (%.3fx, no goal)\n", *stMs, ourMs / *stMs);
        else
            std::printf("  st -e cat: did not run\n");
    } else {
        std::printf("  st: skipped (not installed; Debian's stterm)\n");
    }
    return 0;
}

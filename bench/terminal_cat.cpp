// A flood of output through the whole terminal: `cat` of a 100 MiB text file as the shell of a
// session (the shell look-up replaced by a script that runs it), through the pseudo-terminal,
// its reading thread and the emulator at 120 × 40 with its scrollback, timed until the shell
// has exited. Peers in the same run, on the same file:
//   script -qc 'cat FILE' /dev/null    the kernel's pseudo-terminal with nothing drawn;
//   xterm -geometry 120x40 -e cat FILE  on a private Xvfb;
//   st -g 120x40 -e cat FILE            on the same display, when installed; printed, no goal.
// Goals: at most 2× script's time and at most 0.15× xterm's. The peak growth of the resident
// memory while ours runs is printed. bench/bench_terminal_view runs the same with the view drawn.
//
//   bench/bench_terminal_cat [MiB]      (100 unless given; the file is made in a temporary folder)

#include "TerminalBench.h"

#include "terminal/PTYProcess.h"
#include "terminal/TerminalSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

namespace {

using namespace wf::bench;

constexpr int kRuns = 3;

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
    resetPeakMemory();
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

} // namespace

int main(int argc, char **argv)
{
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const std::optional<QString> file = prepareCatHome(home.path(), mib);
    const QString script = home.path() + QStringLiteral("/cat-shell");
    if (!file || !writeShellScript(script, "cat " + shellQuoted(*file).toLocal8Bit()))
        return 1;
    QCoreApplication app(argc, argv);
    // The session runs the person's login shell: here a script that is nothing but the cat.
    wf::PTYProcess::setLoginShellLookup([script] { return script; });

    std::printf("terminal_cat: cat of %lld MiB at 120x40, median of %d runs\n", mib, kRuns);
    std::vector<double> ours;
    qint64 peakGrowth = 0;
    for (int i = 0; i < kRuns; ++i) {
        const OurRun run = runOurs(home.path());
        if (!run.exited) {
            std::fprintf(stderr, "the session's shell did not end\n");
            return 1;
        }
        ours.push_back(run.ms);
        peakGrowth = std::max(peakGrowth, run.peakGrowthKiB);
    }
    const double ourMs = median(ours);
    std::printf("  wrenfold (pty + session + emulator): %8.0f ms   peak resident growth %lld KiB\n", ourMs, peakGrowth);
    comparePeers(*file, ourMs, 2.0, 0.15);
    return 0;
}

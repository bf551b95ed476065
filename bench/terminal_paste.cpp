// A large paste into the terminal: 50 MB of text pasted into a session whose shell (a script
// in place of the login shell) asks for bracketed paste, turns the terminal raw and reads
// exactly the pasted bytes, timed until it has them all and exits. While it runs, every turn
// of the GUI thread is timed (the paste call itself counting as one). Peer in the same run, on
// the same text: `script -qc 'stty raw -echo; head -c N' /dev/null < FILE`, the kernel's
// pseudo-terminal fed by a program that only copies. Goals: the longest GUI turn at most
// 50 ms. The time against the peer and the peak growth of the resident memory beyond the
// pasted text are printed.
//
//   bench/bench_terminal_paste [MB]      (50 unless given; the text is made in a temporary folder)

#include "TerminalBench.h"

#include "terminal/PTYProcess.h"
#include "terminal/TerminalSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

namespace {

using namespace wf::bench;

constexpr int kRuns = 3;
constexpr double kStallGoalMs = 50;

struct OurRun {
    double ms = 0;
    GuiStalls stalls;
    qint64 peakGrowthKiB = 0;
    bool whole = false;
};

OurRun runOurs(const QString &folder, const QString &text)
{
    OurRun run;
    wf::TerminalSession session(120, 40);
    session.start(QUrl::fromLocalFile(folder));
    QByteArray shown;
    const auto feed = session.pty().onData;
    session.pty().onData = [&shown, feed](const QByteArray &bytes) {
        shown += bytes;
        feed(bytes);
    };
    GuiStalls waiting;
    runEventsUntil([&] { return shown.contains("READY") || session.didExit(); }, waiting);
    if (session.didExit())
        return run;
    resetPeakMemory();
    const qint64 before = currentMemoryKiB();
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    QElapsedTimer call;
    call.start();
    session.paste(text);
    run.stalls.note(msSince(call), threadCpuMs() - cpu);
    // Ten minutes at the most: a paste that lost bytes would leave head waiting for ever.
    runEventsUntil([&] { return session.didExit() || timer.elapsed() > 600'000; }, run.stalls);
    run.ms = msSince(timer);
    run.peakGrowthKiB = peakMemoryKiB() - before;
    // head ends the shell once it has read every byte it was told of.
    run.whole = session.didExit();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const std::optional<QString> file = prepareCatHome(home.path(), 0);
    if (!file)
        return 1;
    // The text as the clipboard hands it over: LF-ended lines of some variety.
    const QString textFile = home.path() + QStringLiteral("/paste.txt");
    if (!writeTextFile(textFile, megabytes * 1000 * 1000))
        return 1;
    QFile reading(textFile);
    if (!reading.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = reading.readAll();
    const QString text = QString::fromUtf8(bytes);
    // The pasted bytes and the two bracket markers.
    const qint64 expected = bytes.size() + 12;
    const QString script = home.path() + QStringLiteral("/paste-shell");
    const QByteArray reader = "stty raw -echo; printf '\\033[?2004hREADY'; exec head -c " + QByteArray::number(expected) + " > /dev/null";
    if (!writeShellScript(script, "sh -c " + shellQuoted(QString::fromLatin1(reader)).toLocal8Bit()))
        return 1;
    QCoreApplication app(argc, argv);
    wf::PTYProcess::setLoginShellLookup([script] { return script; });

    std::printf("terminal_paste: a paste of %.1f MB, bracketed, median of %d runs\n", double(bytes.size()) / 1e6, kRuns);
    std::vector<double> ours;
    GuiStalls worst;
    qint64 peakGrowth = 0;
    for (int i = 0; i < kRuns; ++i) {
        const OurRun run = runOurs(home.path(), text);
        if (!run.whole) {
            std::fprintf(stderr, "the shell did not read the whole paste\n");
            return 1;
        }
        ours.push_back(run.ms);
        worst.note(run.stalls.longestMs, run.stalls.longestCpuMs);
        worst.over16 += run.stalls.over16;
        worst.over50 += run.stalls.over50;
        peakGrowth = std::max(peakGrowth, run.peakGrowthKiB);
    }
    const double ourMs = median(ours);
    std::printf("  wrenfold (session + pty):            %8.0f ms   longest GUI turn %.1f ms (%.1f ms CPU), %d over 16 ms, "
                "%d over 50 ms\n",
                ourMs, worst.longestMs, worst.longestCpuMs, worst.over16, worst.over50);
    std::printf("  peak resident growth beyond the pasted text: %lld KiB\n", peakGrowth);

    std::vector<double> peers;
    const QString peer = QStringLiteral("stty raw -echo; exec head -c %1 > /dev/null").arg(bytes.size());
    for (int i = 0; i < kRuns; ++i)
        peers.push_back(timeShell(QStringLiteral("script -qc %1 /dev/null < %2").arg(shellQuoted(peer), shellQuoted(textFile))));
    const double peerMs = median(peers);
    std::printf("  script -qc 'head -c N' < FILE:       %8.0f ms   (%.2fx)\n", peerMs, ourMs / peerMs);
    char goal[64];
    std::snprintf(goal, sizeof goal, "longest GUI turn at most %.0f ms", kStallGoalMs);
    verdict(goal, worst.longestMs <= kStallGoalMs);
    return 0;
}

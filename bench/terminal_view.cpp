// The terminal view's own costs, offscreen:
//   paint   a 250 × 80 screen of SGR-heavy text (256 colours, bold, inverse, one wide
//           character a line) painted 200 times; the peer is one plain drawText a line of the
//           same text in the same font. Goal: at most 3× the peer; medians printed.
//   cat     bench_terminal_cat's flood with the view shown at 120 × 40, repainting at its 60 Hz
//           cap. Goals: at most 2.5× script -qc cat and at most 0.2× xterm (same peers).
//   key     200 presses of "a" into the view on a shell that is `cat` (the terminal echoes),
//           each from the key event to the end of the first paint showing it; the peer writes
//           the same byte to a bare pseudo-terminal running cat and reads the echo back.
//           Goals: median at most the peer + 17 ms, 95th percentile at most the peer + 34 ms.
//
//   bench/bench_terminal_view [MiB]     (the cat's file size, 100 unless given)

#include "TerminalBench.h"

#include "terminal/PTYProcess.h"
#include "terminal/TerminalSession.h"
#include "terminal/widgets/TerminalRenderView.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QFontDatabase>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace wf::bench;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size()))) - 1)];
}

/// Times a paint of `view` when it happens: the widget's own paint runs inside the filter.
class PaintClock : public QObject
{
public:
    std::function<void()> afterPaint;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !afterPaint)
            return false;
        watched->event(event);
        afterPaint();
        return true;
    }
};

QByteArray sgrScreen(int cols, int rows)
{
    QByteArray out = "\x1b[H";
    for (int row = 0; row < rows; ++row) {
        int col = 0;
        for (int item = 0; col < cols - 2; ++item) {
            const int colour = (row * 17 + item * 31) % 256;
            out += "\x1b[0;38;5;" + QByteArray::number(colour);
            if (item % 3 == 0)
                out += ";1";
            if (item % 5 == 0)
                out += ";7";
            out += 'm';
            const QByteArray word = item == 2 ? QByteArray("\xe4\xb8\xad") : "word" + QByteArray::number(item % 10) + ' ';
            out += word;
            col += item == 2 ? 2 : int(word.size());
        }
        out += "\x1b[0m";
        if (row < rows - 1)
            out += "\r\n";
    }
    return out;
}

void paintBenchmark()
{
    constexpr int kCols = 250;
    constexpr int kRows = 80;
    constexpr int kPaints = 200;
    wf::TerminalSession session(kCols, kRows);
    session.emulator().feed(sgrScreen(kCols, kRows));
    wf::TerminalRenderView view(&session, 13);
    view.resize(int(std::ceil(24 + kCols * view.cellWidth())) + 1, int(std::ceil(16 + kRows * view.cellHeight())) + 1);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ours;
    for (int i = 0; i < kPaints; ++i) {
        QElapsedTimer timer;
        timer.start();
        view.render(&target);
        ours.push_back(msSince(timer));
    }
    // The peer: the same lines' text, one drawText each, in the same font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    QStringList lines;
    const wf::TerminalBuffer &screen = session.emulator().screen();
    for (int row = 0; row < kRows; ++row) {
        QString text;
        for (const wf::TerminalCell &cell : screen.line(row).cells)
            if (!cell.isWideTrailer)
                text += screen.text(cell);
        lines << text;
    }
    std::vector<double> peer;
    for (int i = 0; i < kPaints; ++i) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::black);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (int row = 0; row < kRows; ++row)
            painter.drawText(QPointF(12, 8 + row * view.cellHeight() + 14), lines[row]);
        painter.end();
        peer.push_back(msSince(timer));
    }
    const double ourMs = median(ours);
    const double peerMs = median(peer);
    std::printf("paint: 250x80 SGR-heavy screen, median of %d\n", kPaints);
    std::printf("  terminal view:          %7.2f ms\n", ourMs);
    std::printf("  drawText a line (peer): %7.2f ms   (%.2fx)\n", peerMs, ourMs / peerMs);
    verdict("at most 3x the peer", ourMs <= 3 * peerMs);
}

void catBenchmark(const QString &home, const QString &file)
{
    const QString script = home + QStringLiteral("/cat-shell");
    if (!writeShellScript(script, "cat " + shellQuoted(file).toLocal8Bit()))
        return;
    wf::PTYProcess::setLoginShellLookup([script] { return script; });
    std::vector<double> runs;
    int paints = 0;
    for (int i = 0; i < 3; ++i) {
        wf::TerminalSession session(120, 40);
        wf::TerminalRenderView view(&session, 13);
        view.resize(int(std::ceil(24 + 120 * view.cellWidth())) + 1, int(std::ceil(16 + 40 * view.cellHeight())) + 1);
        PaintClock clock;
        clock.afterPaint = [&] { ++paints; };
        view.installEventFilter(&clock);
        view.show();
        QEventLoop loop;
        QObject::connect(&session, &wf::TerminalSession::didExitChanged, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        session.start(QUrl::fromLocalFile(home));
        if (!session.didExit())
            loop.exec();
        runs.push_back(msSince(timer));
    }
    const double ourMs = median(runs);
    std::printf("cat: %s through the view shown at 120x40, median of 3\n", qPrintable(file.section(QLatin1Char('/'), -1)));
    std::printf("  wrenfold with the view:              %8.0f ms   (%d paints in all)\n", ourMs, paints);
    comparePeers(file, ourMs, 2.5, 0.2);
}

/// The peer of a key: one byte to a bare pseudo-terminal running cat, until its echo is read.
std::vector<double> bareEchoTimes(int presses)
{
    std::vector<double> times;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execlp("cat", "cat", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        return times;
    char buffer[256];
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (::write(master, "a", 1) != 1)
            break;
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 5000) <= 0 || ::read(master, buffer, sizeof buffer) <= 0)
            break;
        times.push_back(msSince(timer));
    }
    ::close(master);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return times;
}

void keyBenchmark(const QString &home)
{
    constexpr int kPresses = 200;
    const QString script = home + QStringLiteral("/echo-shell");
    if (!writeShellScript(script, "cat"))
        return;
    wf::PTYProcess::setLoginShellLookup([script] { return script; });
    wf::TerminalSession session(80, 24);
    wf::TerminalRenderView view(&session, 13);
    view.resize(800, 500);
    view.show();
    session.start(QUrl::fromLocalFile(home));
    const auto echoed = [&] {
        int count = 0;
        const wf::TerminalBuffer &screen = session.emulator().screen();
        for (int row = 0; row < screen.rows(); ++row)
            for (const wf::TerminalCell &cell : screen.line(row).cells)
                count += cell.scalar == U'a' ? 1 : 0;
        return count;
    };
    PaintClock clock;
    view.installEventFilter(&clock);
    std::vector<double> times;
    for (int i = 0; i < kPresses; ++i) {
        // Every 70 presses a line end, so that the echo stays on the screen.
        if (i % 70 == 69) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(&view, &enter);
        }
        const int before = echoed();
        bool shown = false;
        QElapsedTimer timer;
        clock.afterPaint = [&] {
            if (!shown && echoed() > before) {
                shown = true;
                times.push_back(msSince(timer));
            }
        };
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &press);
        QElapsedTimer limit;
        limit.start();
        while (!shown && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    clock.afterPaint = nullptr;
    session.stop();
    const std::vector<double> peer = bareEchoTimes(kPresses);
    if (times.size() < kPresses / 2 || peer.empty()) {
        std::printf("key: too few echoes seen (%zu of %d)\n", times.size(), kPresses);
        return;
    }
    const double ourMedian = median(times);
    const double our95 = percentile(times, 0.95);
    const double peerMedian = median(peer);
    const double peer95 = percentile(peer, 0.95);
    std::printf("key: %d presses of \"a\" into cat, event to the first paint showing it\n", kPresses);
    std::printf("  terminal view:         median %6.2f ms   95th %6.2f ms\n", ourMedian, our95);
    std::printf("  bare pty echo (peer):  median %6.2f ms   95th %6.2f ms\n", peerMedian, peer95);
    verdict("median at most the peer + 17 ms", ourMedian <= peerMedian + 17);
    verdict("95th percentile at most the peer + 34 ms", our95 <= peer95 + 34);
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const std::optional<QString> file = prepareCatHome(home.path(), mib);
    if (!file)
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    paintBenchmark();
    keyBenchmark(home.path());
    catBenchmark(home.path(), *file);
    return 0;
}

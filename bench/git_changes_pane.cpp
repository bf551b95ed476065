// The changes pane against the git command whose output it shows, in the same run, on a
// repository of 100,000 files of which 500 text files carry 20,000 changed lines:
//   first frame: from the model's `changes` arriving to the first painted frame of the pane,
//     offscreen at 1000 × 600, against the time of `git diff HEAD`. Goal: at most 1×.
//   scrolling from the first card to the last in 50 steps: the longest frame. Goal: 16 ms.
//   a 5 ms heartbeat on the GUI thread during the model's refresh: the longest gap. Goal: 50 ms.
// With "--shots DIR", the pane is saved as PNGs there (first frame, middle, end).

#include "BenchHome.h"
#include "BenchTiming.h"
#include "GitBench.h"

#include "terminal/TerminalGitModel.h"
#include "terminal/widgets/TerminalChangesPane.h"
#include "terminal/widgets/TerminalDiffCard.h"

#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <cstdio>

using namespace wf;

namespace {

using wf::bench::git;
using wf::bench::spinUntil;
using wf::bench::writeFile;

double offThread(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    QFuture<void> running = platform::ThreadPools::run(platform::ThreadPools::utility(), work);
    spinUntil([&] { return running.isFinished(); });
    return bench::msSince(timer);
}

QByteArray textOf(int file, bool changed)
{
    QByteArray text;
    for (int line = 1; line <= 60; ++line) {
        // 20 of the 60 lines change: 20 removed and 20 added lines a file.
        const bool edited = changed && line % 3 == 0;
        text += (edited ? "edited line " : "line ") + QByteArray::number(line) + " of file " + QByteArray::number(file)
                + (line % 9 == 0 ? " with some more words so that a few lines run long enough to want a second row when the pane is narrow"
                                 : "")
                + '\n';
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!bench::useTemporaryHome(home))
        return 1;
    bench::useFixtureGitIdentity();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString shots;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--shots")
            shots = QString::fromLocal8Bit(argv[i + 1]);
    }

    const QString root = home.path() + QStringLiteral("/repo");
    std::printf("building a repository of 100,000 files, 500 of them changed…\n");
    QList<QString> textFiles;
    for (int folder = 0; folder < 1000; ++folder) {
        const QString dir = QStringLiteral("%1/d%2/e%3").arg(root).arg(folder / 10).arg(folder % 10);
        QDir().mkpath(dir);
        for (int f = 0; f < 100; ++f) {
            const QString path = QStringLiteral("%1/f%2.txt").arg(dir).arg(f);
            if (f == 0 && folder % 2 == 0) {
                textFiles.append(path);
                writeFile(path, textOf(folder, false));
            } else {
                writeFile(path, QByteArray("small\n"));
            }
        }
    }
    if (!git(root, {QStringLiteral("init"), QStringLiteral("-q")}) || !git(root, {QStringLiteral("add"), QStringLiteral("-A")})
        || !git(root, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("all")})) {
        std::fprintf(stderr, "git could not build the repository\n");
        return 1;
    }
    for (int i = 0; i < textFiles.size(); ++i)
        writeFile(textFiles[i], textOf(i * 2, true));
    git(root, {QStringLiteral("status"), QStringLiteral("--porcelain")});

    std::vector<double> peer;
    for (int run = 0; run < 5; ++run)
        offThread([&] { peer.push_back(bench::timeShell(QStringLiteral("cd %1 && git diff HEAD").arg(bench::shellQuoted(root)))); });
    const double diffMs = bench::median(peer);

    TerminalGitModel model;
    QElapsedTimer sinceArrival;
    bool arrived = false;
    // Connected before the pane is made, so that the clock starts before the pane hears it.
    QObject::connect(&model, &TerminalGitModel::changesChanged, [&] {
        sinceArrival.start();
        arrived = true;
    });
    TerminalChangesPane pane(&model);
    double builtMs = 0;
    // Connected after the pane: the cards are made by then.
    QObject::connect(&model, &TerminalGitModel::changesChanged, [&] { builtMs = bench::msSince(sinceArrival); });
    pane.resize(1000, 600);
    pane.show();
    spinUntil([&] { return pane.isVisible(); });

    // The heartbeat runs while the model refreshes.
    QTimer heartbeat;
    heartbeat.setInterval(5);
    heartbeat.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceBeat;
    double longestGap = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, bench::msSince(sinceBeat));
        sinceBeat.restart();
    });
    sinceBeat.start();
    heartbeat.start();
    model.setFolder(platform::fileUrl(root));
    model.toggleChanges();
    spinUntil([&] { return arrived; });
    heartbeat.stop();
    const double refreshGap = longestGap;

    // The first frame: the cards near the view laid out, then painted.
    spinUntil([&] {
        const QList<TerminalDiffCard *> cards = pane.cards();
        return !cards.isEmpty() && cards.first()->isLaidOut();
    });
    pane.repaint();
    const double firstFrame = bench::msSince(sinceArrival);
    if (!shots.isEmpty())
        pane.grab().save(shots + QStringLiteral("/changes-first.png"));
    std::printf("%lld cards (made in %.1f ms); first frame %.1f ms after the changes arrived, git diff HEAD %.1f ms (%.2f×)\n",
                static_cast<long long>(pane.cards().size()), builtMs, firstFrame, diffMs, firstFrame / diffMs);
    bench::verdict("at most 1× git diff", firstFrame <= diffMs);

    QScrollBar *bar = pane.scrollArea()->verticalScrollBar();
    double longestFrame = 0;
    std::vector<double> frames;
    for (int step = 1; step <= 50; ++step) {
        QElapsedTimer frame;
        frame.start();
        // One frame: the scroll, the cards it brings near laid out, and the paint, all of which
        // the events posted by the scroll do.
        bar->setValue(bar->maximum() * step / 50);
        QCoreApplication::processEvents();
        // What the first round posted (layout requests, the repaint) belongs to the frame too.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        frames.push_back(bench::msSince(frame));
        longestFrame = std::max(longestFrame, frames.back());
        if (!shots.isEmpty() && step == 25)
            pane.grab().save(shots + QStringLiteral("/changes-middle.png"));
    }
    if (!shots.isEmpty())
        pane.grab().save(shots + QStringLiteral("/changes-end.png"));
    std::printf("scrolling to the last card in 50 steps: longest frame %.1f ms (median %.1f ms)\n", longestFrame,
                bench::median(frames));
    bench::verdict("at most 16 ms a frame", longestFrame <= 16);
    std::printf("longest gap of the 5 ms heartbeat during the refresh: %.1f ms\n", refreshGap);
    bench::verdict("no gap above 50 ms", refreshGap <= 50);
    return firstFrame <= diffMs && longestFrame <= 16 && refreshGap <= 50 ? 0 : 2;
}

// Loads a 100,000-entry folder into a pane until it has stopped loading, and times
// `ls -l --sort=none` and `ls -f | wc -l` on the same folder in the same run. Prints the
// medians, the ratios (target: the pane at most 2× `ls -l --sort=none`) and the time the GUI
// thread spends applying the listing in its one turn, from the folder's view to the end of the
// rules pass (target: under 50 ms). Every load after the first is a reload of the unchanged
// folder, the case that compares the fresh listing with the shown one.
//
//   bench/bench_pane_load [entries]      (the folder is made once, under the build tree)

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using wf::bench::median;
using wf::bench::msSince;
using wf::bench::timeShell;

constexpr int kRuns = 7;

/// A pane that notes when the listing starts being applied (the folder's view, asked for on
/// every load here) and when the last step of that turn (the git badges, switched on for
/// this) is reached.
class TimedPane : public wf::BrowserState
{
public:
    using BrowserState::BrowserState;
    QElapsedTimer clock;
    qint64 appliedFrom = 0;
    qint64 appliedTo = 0;

protected:
    void applyFolderView() override
    {
        appliedFrom = clock.nsecsElapsed();
        BrowserState::applyFolderView();
    }
    void startGitBadgeRefresh(const QUrl &) override { appliedTo = clock.nsecsElapsed(); }
};

QString makeFolder(int entries)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/pane-load-%1").arg(entries);
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    std::printf("making %d entries in %s …\n", entries, qPrintable(dir));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // A mix of kinds, so that the kind chips have work to do; every 40th entry is a folder.
    static const char *const suffixes[] = {".jpg", ".txt", ".mov", ".h", ".flac", "", ".7z", ".pdf", ".md"};
    for (int i = 0; i < entries; ++i) {
        const QByteArray path = (dir + QStringLiteral("/item %1").arg(i) + QLatin1String(suffixes[i % 9])).toUtf8();
        if (i % 40 == 0)
            ::mkdir(path.constData(), 0755);
        else if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0)
            ::close(fd);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

struct PaneRun {
    double total = 0;   ///< from load() until the pane stopped loading
    double applied = 0; ///< the GUI thread's share: applying the listing
    qsizetype items = 0;
};

PaneRun timePane(TimedPane &pane)
{
    pane.clock.start();
    pane.setAwaitsFolderView(true);
    pane.load();
    while (pane.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {msSince(pane.clock), double(pane.appliedTo - pane.appliedFrom) / 1e6, pane.items().size()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const QString dir = makeFolder(entries);

    // The run's own settings: hidden entries left out as ls leaves them out, and the git badge
    // step switched on so that its start marks the end of the applied turn.
    wf::platform::MemoryDefaultsStore defaults;
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.gitBadges"), true);
    wf::platform::DefaultsStore::setShared(&defaults);

    TimedPane pane(wf::platform::fileUrl(dir));
    const QString quoted = QLatin1Char('\'') + dir + QLatin1Char('\'');
    const QString lsLong = QStringLiteral("ls -l --sort=none ") + quoted;
    const QString lsCount = QStringLiteral("ls -f ") + quoted + QStringLiteral(" | wc -l");

    // Warm the caches for every side.
    timePane(pane);
    timeShell(lsLong);
    timeShell(lsCount);

    std::vector<double> totals, applied, longs, counts;
    qsizetype items = 0;
    for (int i = 0; i < kRuns; ++i) {
        const PaneRun run = timePane(pane);
        totals.push_back(run.total);
        applied.push_back(run.applied);
        items = run.items;
        longs.push_back(timeShell(lsLong));
        counts.push_back(timeShell(lsCount));
    }
    const double ours = median(totals), lsL = median(longs), lsF = median(counts), turn = median(applied);
    std::printf("entries in the pane:              %lld\n", qlonglong(items));
    std::printf("pane load     (median of %d): %8.1f ms\n", kRuns, ours);
    std::printf("ls -l --sort=none (median):   %8.1f ms\n", lsL);
    std::printf("ls -f | wc -l     (median):   %8.1f ms\n", lsF);
    std::printf("pane / ls -l --sort=none:     %8.2f (target at most 2)%s\n", ours / lsL, ours / lsL <= 2 ? "" : "  ✗");
    std::printf("pane / ls -f | wc -l:         %8.2f\n", ours / lsF);
    std::printf("applying the listing (GUI):   %8.1f ms (target under 50)%s\n", turn, turn < 50 ? "" : "  ✗");

    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}

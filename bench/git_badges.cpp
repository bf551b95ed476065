// Git badges and working-tree queries against plain git commands, in the same run, on a
// repository of 100,000 files (1,000 folders of 100 small files, one commit) with 200 files
// modified and 50 untracked:
//   badges: a refresh of the top folder and of a folder three levels down, against
//     `git status --porcelain=v2 -z --ignored -- .` in the same folder. Goal: at most 1.1×.
//   coalescing: 20 refreshes of one folder asked for at once run git at most twice.
//   no stall: a 5 ms heartbeat on the GUI thread while all of this runs; goal: no gap > 50 ms.
//   summary: summary(for:) against `git status --porcelain` at the root. Goal: at most 2×.
//   changes: changes(for:) with 5,000 more untracked files, against `git diff HEAD` plus
//     `git ls-files --others -z | xargs -0 cat > /dev/null`. Goal: at most 1.5×.

#include "BenchHome.h"
#include "BenchTiming.h"
#include "GitBench.h"

#include "terminal/GitStatusService.h"
#include "terminal/GitWorkingTree.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <cstdio>

using namespace wf;

namespace {

using wf::bench::git;
using wf::bench::spinUntil;
using wf::bench::writeFile;

constexpr int kRuns = 5;

/// The longest gap between two ticks of a 5 ms timer on the GUI thread.
struct Heartbeat {
    QTimer timer;
    QElapsedTimer since;
    double longest = 0;
    Heartbeat()
    {
        timer.setInterval(5);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, bench::msSince(since));
            since.restart();
        });
        since.start();
        timer.start();
    }
};

/// Spins the GUI thread's events until `done`.
/// Runs `work` on the utility pool while the GUI thread keeps beating; its wall time in ms.
double offThread(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    QFuture<void> running = platform::ThreadPools::run(platform::ThreadPools::utility(), work);
    spinUntil([&] { return running.isFinished(); });
    return bench::msSince(timer);
}

/// A shell command's wall time, run off the GUI thread so that the heartbeat measures only
/// the app's own work.
double peerMs(const QString &command)
{
    double ms = 0;
    offThread([&] { ms = bench::timeShell(command); });
    return ms;
}

double refreshMs(const QString &folder)
{
    GitStatusService &service = GitStatusService::shared();
    const int before = service.version();
    QElapsedTimer timer;
    timer.start();
    service.refresh(platform::fileUrl(folder));
    spinUntil([&] { return service.version() > before; });
    return bench::msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!bench::useTemporaryHome(home))
        return 1;
    bench::useFixtureGitIdentity();
    QCoreApplication app(argc, argv);
    platform::MemoryDefaultsStore defaults;
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.gitBadges"), true);
    platform::DefaultsStore::setShared(&defaults);
    if (!GitStatusService::gitExecutable()) {
        std::fprintf(stderr, "git is not installed\n");
        return 1;
    }

    // 10 × 10 × 10 folders of 100 files each.
    const QString root = home.path() + QStringLiteral("/repo");
    std::printf("building a repository of 100,000 files…\n");
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c) {
                const QString folder = QStringLiteral("%1/a%2/b%3/c%4").arg(root).arg(a).arg(b).arg(c);
                QDir().mkpath(folder);
                for (int f = 0; f < 100; ++f)
                    writeFile(QStringLiteral("%1/f%2.txt").arg(folder).arg(f), QByteArray("line one\nline two\n"));
            }
    if (!git(root, {QStringLiteral("init"), QStringLiteral("-q")}) || !git(root, {QStringLiteral("add"), QStringLiteral("-A")})
        || !git(root, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("all")})) {
        std::fprintf(stderr, "git could not build the repository\n");
        return 1;
    }
    for (int i = 0; i < 200; ++i)
        writeFile(QStringLiteral("%1/a%2/b%3/c%4/f%5.txt").arg(root).arg(i % 10).arg(i / 10 % 10).arg(i / 100).arg(i % 7),
                  QByteArray("line one\nchanged\nadded\n"));
    for (int i = 0; i < 50; ++i)
        writeFile(QStringLiteral("%1/a%2/new%3.txt").arg(root).arg(i % 10).arg(i), QByteArray("new\n"));
    // Warm the caches the way a person's repository is warm.
    git(root, {QStringLiteral("status"), QStringLiteral("--porcelain")});

    Heartbeat heartbeat;
    bool allMet = true;

    for (const QString &folder : {root, root + QStringLiteral("/a0/b0/c0")}) {
        std::vector<double> ours;
        std::vector<double> peer;
        for (int run = 0; run < kRuns; ++run) {
            ours.push_back(refreshMs(folder));
            peer.push_back(peerMs(QStringLiteral("cd %1 && git status --porcelain=v2 -z --ignored -- .")
                                                .arg(bench::shellQuoted(folder))));
        }
        const double ratio = bench::median(ours) / bench::median(peer);
        std::printf("badges of %s: %.1f ms, git status %.1f ms (%.2f×)\n",
                    folder == root ? "the top folder" : "a folder three levels down", bench::median(ours),
                    bench::median(peer), ratio);
        bench::verdict("at most 1.1× git status", ratio <= 1.1);
        allMet &= ratio <= 1.1;
    }

    {
        GitStatusService &service = GitStatusService::shared();
        const int before = service.version();
        for (int i = 0; i < 20; ++i)
            service.refresh(platform::fileUrl(root));
        spinUntil([&] { return service.version() > before; });
        // The queued run, if any, follows at once; wait for it to end too.
        const int afterFirst = service.version();
        QElapsedTimer settle;
        settle.start();
        spinUntil([&] { return service.version() > afterFirst || settle.elapsed() > 5000; });
        const int runs = service.version() - before;
        std::printf("20 refreshes asked for at once: %d runs of git status\n", runs);
        bench::verdict("at most two runs", runs <= 2);
        allMet &= runs <= 2;
    }

    {
        std::vector<double> ours;
        std::vector<double> peer;
        for (int run = 0; run < kRuns; ++run) {
            ours.push_back(offThread([&] { GitWorkingTree::summary(platform::fileUrl(root)); }));
            peer.push_back(peerMs(QStringLiteral("cd %1 && git status --porcelain").arg(bench::shellQuoted(root))));
        }
        const double ratio = bench::median(ours) / bench::median(peer);
        std::printf("summary: %.1f ms, git status --porcelain %.1f ms (%.2f×)\n", bench::median(ours), bench::median(peer), ratio);
        bench::verdict("at most 2× git status", ratio <= 2.0);
        allMet &= ratio <= 2.0;
    }

    {
        // Set up off the GUI thread too: only the app's work is what the heartbeat should see.
        std::optional<GitWorkingTree::Summary> summary;
        offThread([&] {
            QDir().mkpath(root + QStringLiteral("/many"));
            for (int i = 0; i < 5000; ++i)
                writeFile(QStringLiteral("%1/many/u%2.txt").arg(root).arg(i), QByteArray("one\ntwo\nthree\n"));
            summary = GitWorkingTree::summary(platform::fileUrl(root));
        });
        if (!summary) {
            std::fprintf(stderr, "no summary\n");
            return 1;
        }
        std::vector<double> ours;
        std::vector<double> peer;
        qsizetype listed = 0;
        for (int run = 0; run < kRuns; ++run) {
            ours.push_back(offThread([&] { listed = GitWorkingTree::changes(*summary).size(); }));
            peer.push_back(peerMs(
                QStringLiteral("cd %1 && git diff HEAD > /dev/null && git ls-files --others -z | xargs -0 cat > /dev/null")
                    .arg(bench::shellQuoted(root))));
        }
        const double ratio = bench::median(ours) / bench::median(peer);
        std::printf("changes (%lld files): %.1f ms, git diff + reading the untracked files %.1f ms (%.2f×)\n",
                    static_cast<long long>(listed), bench::median(ours), bench::median(peer), ratio);
        bench::verdict("at most 1.5× git", ratio <= 1.5);
        allMet &= ratio <= 1.5;
    }

    std::printf("longest gap of the 5 ms heartbeat: %.1f ms\n", heartbeat.longest);
    bench::verdict("no gap above 50 ms", heartbeat.longest <= 50);
    allMet &= heartbeat.longest <= 50;
    platform::DefaultsStore::setShared(nullptr);
    return allMet ? 0 : 2;
}

// The disk scanner with 4 workers against du, gdu and ncdu on the same trees: /usr and a
// generated tree of a million files (made once under the build folder). Every tool runs twice and
// the warm second run is timed, in a child process, so that each peak memory is its own (wait4).
// Goals: time at most 1.0 x du -sxB1 on both trees; totals equal to du's; at most 200 bytes per
// node; at most 32 MiB added per million files on the generated tree; peak memory at most a
// quarter of gdu's.
//
//   bench_disk_scan [--files N] [--clean]
//   bench_disk_scan --scan ROOT      (a child: scans and prints its totals)
//   bench_disk_scan --nodes          (a child: the memory of a million nodes)

#include "BenchTiming.h"
#include "diskspace/DiskScanner.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QUrl>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    std::string out;
};

// Runs a program with its output in a pipe; wall time and peak resident memory of the child. A
// spawned child's peak starts at its parent's resident pages, so the parent keeps small: the
// heavy work of this benchmark runs in children of its own.
Run runChild(const std::vector<std::string> &arguments)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    Run run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, std::size_t(got));
    ::close(pipeFds[0]);
    if (failed)
        return run;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// Twice; the second, warm run counts.
Run warm(const std::vector<std::string> &arguments)
{
    runChild(arguments);
    return runChild(arguments);
}

long long firstNumber(const std::string &text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

long residentKiB()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    long kib = 0;
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    }
    if (status)
        std::fclose(status);
    return kib;
}

void writeFile(const std::string &path, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (size >= 1024 * 1024)
        (void)::posix_fallocate(fd, 0, off_t(size));
    else if (size > 0) {
        const std::string bytes(size, 'w');
        (void)!::write(fd, bytes.data(), bytes.size());
    }
    ::close(fd);
}

// 20,000 folders three levels deep (20 x 20 x 50), `files` files spread over them: 90 % empty,
// 10 % of 1-8 KiB, 500 of about 1 MiB, 1 % extra hard links, 1 % symbolic links.
void generate(const std::string &root, long files)
{
    std::mt19937 random(29101);
    std::vector<std::string> folders;
    ::mkdir(root.c_str(), 0755);
    for (int a = 0; a < 20; ++a) {
        const std::string first = root + "/a" + std::to_string(a);
        ::mkdir(first.c_str(), 0755);
        for (int b = 0; b < 20; ++b) {
            const std::string second = first + "/b" + std::to_string(b);
            ::mkdir(second.c_str(), 0755);
            for (int c = 0; c < 50; ++c) {
                folders.push_back(second + "/c" + std::to_string(c));
                ::mkdir(folders.back().c_str(), 0755);
            }
        }
    }
    std::vector<std::string> made;
    made.reserve(std::size_t(files));
    for (long i = 0; i < files; ++i) {
        const std::string &folder = folders[std::size_t(i) % folders.size()];
        const std::string path = folder + "/f" + std::to_string(i);
        const long kind = i % 100;
        if (kind == 98 && !made.empty()) {
            (void)::link(made[random() % made.size()].c_str(), path.c_str());
            continue;
        }
        if (kind == 99 && !made.empty()) {
            (void)::symlink(made[random() % made.size()].c_str(), path.c_str());
            continue;
        }
        std::size_t size = 0;
        if (i % (files / 500 + 1) == 1)
            size = 1024 * 1024 + random() % 65536;
        else if (kind < 10)
            size = 1024 + random() % (7 * 1024);
        writeFile(path, size);
        made.push_back(path);
    }
    const std::string done = root + "/.complete";
    writeFile(done, 0);
}

// The memory of a node, through the scanner's own allocation and no disk, in a child of its own
// so that the parent stays small: a spawned child starts out counting its parent's pages.
int nodesChild()
{
    const long before = residentKiB();
    wf::DiskTreeBuilder builder(QStringLiteral("/bench"));
    std::vector<wf::DiskNode *> folders{builder.root()};
    for (int i = 0; i < 1000000; ++i) {
        wf::DiskNode *parent = folders[std::size_t(i) / 50];
        folders.push_back(builder.folder(parent, QStringLiteral("n%1").arg(i)));
    }
    const auto tree = builder.finish();
    std::printf("%.0f\n", double(residentKiB() - before) * 1024.0 / 1e6);
    return 0;
}

int scanChild(const char *root)
{
    int argc = 1;
    char name[] = "bench_disk_scan";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const std::unique_ptr<wf::DiskScan> scan = wf::DiskScanner::scan(QUrl::fromLocalFile(QString::fromLocal8Bit(root)), {}, 4);
    std::shared_ptr<wf::DiskScanResult> kept;
    QObject::connect(scan.get(), &wf::DiskScan::finished, &app, [&](const std::shared_ptr<wf::DiskScanResult> &result) {
        kept = result;
        std::size_t nodes = 0;
        for (const auto &arena : result->arenas)
            nodes += arena->count();
        std::printf("%lld %lld %lld %zu\n", static_cast<long long>(result->root->size),
                    static_cast<long long>(result->root->apparentSize), static_cast<long long>(result->root->fileCount), nodes);
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}

struct Totals {
    long long size = 0;
    long long apparent = 0;
    long long files = 0;
    long long nodes = 0;
};

Totals parseTotals(const std::string &out)
{
    Totals totals;
    std::sscanf(out.c_str(), "%lld %lld %lld %lld", &totals.size, &totals.apparent, &totals.files, &totals.nodes);
    return totals;
}

bool measure(const std::string &self, const std::string &root, bool mayChange, long baselineKiB)
{
    std::printf("\n== %s\n", root.c_str());
    Run ours;
    Totals totals;
    long long du = 0;
    long long duApparent = 0;
    Run duRun;
    bool matched = false;
    for (int attempt = 0; attempt < (mayChange ? 2 : 1) && !matched; ++attempt) {
        ours = warm({self, "--scan", root});
        totals = parseTotals(ours.out);
        duRun = warm({"du", "-sxB1", root});
        du = firstNumber(duRun.out);
        duApparent = firstNumber(warm({"du", "-sxB1", "--apparent-size", root}).out);
        matched = totals.size == du && totals.apparent == duApparent;
        if (!matched && mayChange && attempt == 0)
            std::printf("  totals differ (something may have written there); once more\n");
    }
    std::printf("  ours  %lld bytes, %lld apparent, %lld files, %lld nodes\n", totals.size, totals.apparent, totals.files, totals.nodes);
    std::printf("  du    %lld bytes, %lld apparent %s\n", du, duApparent, matched ? "" : "MISMATCH");
    const Run gdu = warm({"gdu", "-x", "-p", "-o", "/dev/null", root});
    const Run ncdu = warm({"ncdu", "-0", "-x", "-o", "/dev/null", root});
    std::printf("  %-8s %7.3f s  %8ld KiB peak\n", "ours", ours.seconds, ours.peakKiB);
    std::printf("  %-8s %7.3f s  %8ld KiB peak  ours/du %.2f\n", "du", duRun.seconds, duRun.peakKiB, ours.seconds / duRun.seconds);
    std::printf("  %-8s %7.3f s  %8ld KiB peak  ours/gdu %.2f\n", "gdu", gdu.seconds, gdu.peakKiB, ours.seconds / gdu.seconds);
    std::printf("  %-8s %7.3f s  %8ld KiB peak  ours/ncdu %.2f\n", "ncdu", ncdu.seconds, ncdu.peakKiB, ours.seconds / ncdu.seconds);
    const double addedMiB = double(ours.peakKiB - baselineKiB) / 1024.0;
    const double perMillion = totals.files > 0 ? addedMiB * 1e6 / double(totals.files) : 0;
    std::printf("  memory added by the scan: %.1f MiB, %.1f MiB per million files\n", addedMiB, perMillion);
    wf::bench::verdict("time at most 1.0 x du -sxB1", ours.seconds <= duRun.seconds);
    wf::bench::verdict("totals equal to du", matched);
    wf::bench::verdict("peak memory at most a quarter of gdu's", ours.peakKiB * 4 <= gdu.peakKiB);
    if (!mayChange)
        wf::bench::verdict("at most 32 MiB added per million files", perMillion <= 32.0);
    return matched;
}

std::string ownPath()
{
    char buffer[4096];
    const ssize_t got = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0)
        return scanChild(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--nodes") == 0)
        return nodesChild();
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        generate(argv[2], std::strtol(argv[3], nullptr, 10));
        return 0;
    }
    long files = 1000000;
    bool clean = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            files = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--clean") == 0)
            clean = true;
    }
    const std::string self = ownPath();
    // Beside the benchmark, in the build folder.
    const std::string folder = self.substr(0, self.find_last_of('/'));
    const std::string generated = folder + "/disk-scan-tree-" + std::to_string(files);
    if (clean) {
        QDir(QString::fromStdString(generated)).removeRecursively();
        std::printf("removed %s\n", generated.c_str());
        return 0;
    }
    if (!QFile::exists(QString::fromStdString(generated + "/.complete"))) {
        std::printf("making %ld files under %s (once)\n", files, generated.c_str());
        QDir(QString::fromStdString(generated)).removeRecursively();
        // In a child, so that this process stays small (see runChild()).
        runChild({self, "--generate", generated, std::to_string(files)});
    }

    const std::string empty = folder + "/disk-scan-empty";
    ::mkdir(empty.c_str(), 0755);
    const long baseline = runChild({self, "--scan", empty}).peakKiB;
    // A spawned child's peak starts at its parent's resident pages: the floor under every figure.
    std::printf("floor of every peak (a spawned true): %ld KiB; our scan of an empty folder: %ld KiB\n",
                runChild({"true"}).peakKiB, baseline);
    const bool usr = measure(self, "/usr", true, baseline);
    const bool tree = measure(self, generated, false, baseline);

    const double perNode = double(firstNumber(runChild({self, "--nodes"}).out));
    std::printf("\nmemory per node: %.0f bytes (1,000,000 nodes)\n", perNode);
    wf::bench::verdict("at most 200 bytes per node", perNode <= 200);
    return usr && tree ? 0 : 1;
}

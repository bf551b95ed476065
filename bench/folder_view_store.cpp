// How fast a pane gets a folder's saved view while the writer is busy.
//
// Fills a store with 20,000 rows, then times 10,000 entry() calls on random saved folders,
// each right after an update() of another folder so that the writer thread keeps writing
// throughout. The same 10,000 lookups then run as one script through the sqlite3 tool on
// the same file. Targets: p99 under 100 µs, and the store's total at most the tool's.
//
// The lookups of one event-loop turn share a read transaction, so the loop above pays the
// file locks once. A second pass lets the event loop run after every lookup (as a pane that
// looks up one folder per turn would), so each lookup begins its own transaction and reads
// pages again after the writer's last commit; it is reported beside the first, same target.

#include "model/FolderViewStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <vector>

using wf::FolderViewStore;

namespace {

constexpr int kRows = 20000;
constexpr int kLookups = 10000;

QString savedFolder(int i) { return QStringLiteral("/bench/saved/folder-%1").arg(i, 5, 10, QLatin1Char('0')); }

void drain(FolderViewStore &store)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    store.runOnWriter([&done] { done.set_value(); });
    finished.wait();
    QCoreApplication::processEvents();
}

double percentile(std::vector<double> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString file = dir.filePath(QStringLiteral("FolderViews.sqlite"));
    FolderViewStore store{QUrl::fromLocalFile(file)};

    QElapsedTimer fill;
    fill.start();
    for (int i = 0; i < kRows; ++i) {
        store.update(QUrl::fromLocalFile(savedFolder(i)), [i](FolderViewStore::Entry &e) {
            e.view = QStringLiteral("list");
            e.sort = i % 2 ? QStringLiteral("name") : QStringLiteral("modified");
            e.ascending = i % 3 != 0;
            e.widths = QMap<QString, double>{{QStringLiteral("size"), 80}, {QStringLiteral("modified"), 140}};
        });
    }
    drain(store);
    std::printf("filled %d rows through the store in %lld ms\n", kRows, fill.elapsed());

    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> pick(0, kRows - 1);
    std::vector<QString> paths;
    paths.reserve(kLookups);
    for (int i = 0; i < kLookups; ++i)
        paths.push_back(savedFolder(pick(random)));

    // Times entry() on every path, each right after an update() of another folder.
    const auto timeLookups = [&](const QString &busy, bool turnAfterEach, int &found) {
        std::vector<double> micros;
        micros.reserve(kLookups);
        found = 0;
        for (int i = 0; i < kLookups; ++i) {
            store.update(QUrl::fromLocalFile(busy.arg(i)), [](FolderViewStore::Entry &e) { e.view = QStringLiteral("grid"); });
            const QUrl url = QUrl::fromLocalFile(paths[size_t(i)]);
            const auto start = std::chrono::steady_clock::now();
            const auto entry = store.entry(url);
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            found += entry.has_value();
            if (turnAfterEach)
                QCoreApplication::processEvents();
        }
        drain(store);
        return micros;
    };
    int found = 0;
    const std::vector<double> micros = timeLookups(QStringLiteral("/bench/busy/folder-%1"), false, found);
    double storeTotal = 0;
    for (double m : micros)
        storeTotal += m;
    int foundPerTurn = 0;
    const std::vector<double> perTurn = timeLookups(QStringLiteral("/bench/busy-turns/folder-%1"), true, foundPerTurn);

    QByteArray script;
    for (const QString &path : paths)
        script += "SELECT data FROM views WHERE path = '" + path.toUtf8() + "';\n";
    QProcess tool;
    QElapsedTimer cli;
    cli.start();
    tool.start(QStringLiteral("sqlite3"), {file});
    if (!tool.waitForStarted()) {
        std::fprintf(stderr, "sqlite3 is needed for the comparison\n");
        return 1;
    }
    tool.write(script);
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    const double cliTotal = double(cli.nsecsElapsed()) / 1000.0;
    const int cliRows = int(tool.readAllStandardOutput().count('\n'));

    const double p50 = percentile(micros, 0.50);
    const double p99 = percentile(micros, 0.99);
    const double ratio = storeTotal / cliTotal;
    std::printf("entry(for:) while writing: %d of %d found, p50 %.2f us, p99 %.2f us, total %.1f ms\n", found,
                kLookups, p50, p99, storeTotal / 1000.0);
    std::printf("sqlite3 tool, same %d lookups as one script: %d rows, total %.1f ms\n", kLookups, cliRows,
                cliTotal / 1000.0);
    std::printf("ratio store/tool: %.3f\n", ratio);
    const double perTurnP99 = percentile(perTurn, 0.99);
    std::printf("entry(for:) one per event-loop turn: %d of %d found, p50 %.2f us, p99 %.2f us\n", foundPerTurn,
                kLookups, percentile(perTurn, 0.50), perTurnP99);
    std::printf("targets: p99 < 100 us %s, ratio <= 1.0 %s, p99 one per turn < 100 us %s\n", p99 < 100.0 ? "met" : "MISSED",
                ratio <= 1.0 ? "met" : "MISSED", perTurnP99 < 100.0 ? "met" : "MISSED");
    return found == kLookups && foundPerTurn == kLookups ? 0 : 1;
}

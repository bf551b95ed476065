// What the window feels of an undone rules pass: a background pass moves 10,000 files of a
// folder into a subfolder, and the history's Undo puts every one back, leaving them alone from
// then on (each item's identity read and stored before the first one moves). Every turn of the
// GUI thread from the Undo to the record marked undone is timed, against python3 doing the same
// work in the same run: stat each of 10,000 files, store the same marks in an SQLite file in
// one transaction, and rename each file back.
//
// Printed: min/median/max over 5 runs (after one warm-up) of the longest GUI turn, of the
// undo's wall time and of the peer's. Target: no GUI turn over 50 ms.
//
//   bench/bench_rules_undo

#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "rules/RulesLeftAlone.h"

#include "BenchHome.h"
#include "BenchServices.h"
#include "BenchTiming.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;

namespace {

constexpr int kFiles = 10'000;

void makeFiles(const QString &dir)
{
    QDir().mkpath(dir);
    const QByteArray folder = platform::nativePath(dir).value();
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = folder + "/scan-" + QByteArray::number(i) + ".pdf";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

qsizetype filesIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
}

/// The same work as the undo, in python3: the marks of every item, then every item back.
constexpr char kPeer[] = R"PY(
import os, sqlite3, sys, time
folder, sub, db = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(sub, exist_ok=True)
for i in range(10000):
    open(os.path.join(sub, "scan-%d.pdf" % i), "w").close()
start = time.monotonic()
names = os.listdir(sub)
marks = []
for name in names:
    st = os.lstat(os.path.join(sub, name))
    marks.append(("record", '["rule"]', st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, int(time.time() * 1000)))
connection = sqlite3.connect(db)
connection.execute("PRAGMA journal_mode=WAL")
connection.execute("CREATE TABLE IF NOT EXISTS marks(record TEXT, rules TEXT, device INTEGER, inode INTEGER, size INTEGER,"
                   " modified INTEGER, since INTEGER, UNIQUE(record, rules, device, inode, size, modified))")
with connection:
    connection.executemany("INSERT OR REPLACE INTO marks VALUES(?, ?, ?, ?, ?, ?, ?)", marks)
connection.close()
for name in names:
    os.rename(os.path.join(sub, name), os.path.join(folder, name))
print("%.3f" % ((time.monotonic() - start) * 1000))
)PY";

std::optional<double> peerUndo(const QString &scratch)
{
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPeer), scratch, scratch + QStringLiteral("/Sorted"),
                                             scratch + QStringLiteral("/marks.sqlite")});
    if (!python.waitForFinished(-1) || python.exitCode() != 0 || filesIn(scratch) != kFiles) {
        std::fprintf(stderr, "FAILED: python3: %s\n", python.readAllStandardError().constData());
        return std::nullopt;
    }
    return python.readAllStandardOutput().trimmed().toDouble();
}

struct Spread {
    std::vector<double> values;
    void print(const char *what) const
    {
        const bench::RunTimes times = bench::spreadOf(values);
        std::printf("  %-28s min %8.1f  median %8.1f  max %8.1f ms\n", what, times.minMs, times.medianMs, times.maxMs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The rules, their history and the marks go to a home of this run's own.
    QTemporaryDir temporary;
    const std::optional<QString> home = bench::useTemporaryHome(temporary);
    if (!home)
        return 1;
    QApplication app(argc, argv);
    bench::BenchServices services;
    const QString folder = *home + QStringLiteral("/Inbox");
    const QString sorted = folder + QStringLiteral("/PDFs");
    makeFiles(folder);
    FolderRule rule(platform::fileUrl(folder), {Condition::ofText(Condition::Type::nameContains, QStringLiteral(".pdf"))},
                    Action::moveToSubfolder(QStringLiteral("PDFs")));
    rule.askBeforeRunning = false;
    rule.hasRunWithPreview = true;
    FolderRulesService::shared().add(rule);

    Spread longest, wall, peer;
    for (int run = 0; run < 6; ++run) { // the first run warms the caches and is not counted
        FolderRulesService &rules = FolderRulesService::shared();
        bool passed = false;
        [](FolderRulesService *service, QUrl url, bool *done) -> QCoro::Task<> {
            co_await service->runBackgroundPass(url);
            *done = true;
        }(&rules, platform::fileUrl(folder), &passed);
        bench::GuiStalls passing;
        bench::runEventsUntil([&] { return passed; }, passing);
        if (filesIn(sorted) != kFiles) {
            std::fprintf(stderr, "FAILED: the pass moved %lld of %d files\n", qlonglong(filesIn(sorted)), kFiles);
            return 1;
        }
        rules.history().reload();
        const FolderRulesHistory::Record record = rules.history().records(platform::fileUrl(folder)).value(0);
        std::optional<QFuture<void>> undone;
        QElapsedTimer timer;
        timer.start();
        // Asked from the event loop, so that what the Undo does at once is timed as a turn.
        QTimer::singleShot(0, &app, [&] { undone = rules.history().undo(record); });
        bench::GuiStalls stalls;
        bench::runEventsUntil([&] { return undone && undone->isFinished(); }, stalls);
        const double wallMs = bench::msSince(timer);
        if (filesIn(folder) != kFiles || !rulesLeftAlone::hasRecord(record.id, QDateTime::currentDateTimeUtc())) {
            std::fprintf(stderr, "FAILED: the undo put back %lld of %d files\n", qlonglong(filesIn(folder)), kFiles);
            return 1;
        }
        // The next round's pass may take them again.
        rulesLeftAlone::forgetRecord(record.id).waitForFinished();
        FolderRulesService::resetSharedForTesting();
        const std::optional<double> peerMs = peerUndo(*home + QStringLiteral("/peer"));
        if (!peerMs)
            return 1;
        if (run == 0)
            continue;
        longest.values.push_back(stalls.longestMs);
        wall.values.push_back(wallMs);
        peer.values.push_back(*peerMs);
    }
    std::printf("undo of a rules pass that moved %d files\n", kFiles);
    longest.print("longest GUI turn");
    wall.print("undo to the record undone");
    peer.print("python3 stat+sqlite3+rename");
    bench::verdict("no GUI turn over 50 ms", *std::max_element(longest.values.begin(), longest.values.end()) <= 50);
    FolderRulesService::resetSharedForTesting();
    return 0;
}

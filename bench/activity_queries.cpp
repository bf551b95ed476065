// What reading the activity history costs: a 100,000-entry history with about 1,000,000
// `files` rows, the first page of 200 and the counts of a folder query (folders within) with a
// search text, through the store's reader and through the sqlite3 tool running the same
// statements with the same parameters (.timer on) in the same run. Target: at most 1.3×.

#include "activity/ActivityStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <cstdio>

using namespace wf;

namespace {

constexpr int kEntries = 100000;
constexpr int kItems = 10;
constexpr int kRepeats = 5;
constexpr qint64 kBase = 1717171717000000;

ActivityEntry entryWith(qint64 n)
{
    ActivityEntry entry;
    entry.id = kBase + n;
    entry.date = QDateTime::fromMSecsSinceEpoch(entry.id / 1000, Qt::UTC);
    entry.kind = n % 3 == 0 ? ActivityKind::copy : ActivityKind::move;
    entry.place = QStringLiteral("/home/ann/Projects/p%1/sub%2").arg(n % 100).arg(n % 7);
    for (int i = 0; i < kItems; ++i) {
        ActivityItem item;
        item.name = QStringLiteral("report-%1-%2.txt").arg(n % 1000).arg(i);
        item.from = QStringLiteral("/home/ann/Downloads/") + item.name;
        item.to = *entry.place + QLatin1Char('/') + item.name;
        entry.items.append(item);
    }
    return entry;
}

QString literal(const QVariant &value)
{
    // In single quotes the tool takes a text as written; a text that is no SQL is stored as text.
    return value.typeId() == QMetaType::QString ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'') : value.toString();
}

/// The tool's own time for the statement, best of kRepeats runs in one session, in ms.
double toolTime(const QString &db, const ActivityStatement &statement)
{
    QString script = QStringLiteral(".parameter init\n");
    for (const auto &[number, value] : statement.parameters)
        script += QStringLiteral(".parameter set ?%1 %2\n").arg(number).arg(literal(value));
    script += QStringLiteral(".output /dev/null\n.timer on\n");
    for (int i = 0; i < kRepeats; ++i)
        script += QString::fromUtf8(statement.sql) + QStringLiteral(";\n");
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {db});
    tool.write(script.toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    double best = -1;
    const QString out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    static const QRegularExpression realTime(QStringLiteral("Run Time: real ([0-9.]+)"));
    for (auto match = realTime.globalMatch(out); match.hasNext();) {
        const double ms = match.next().captured(1).toDouble() * 1000.0;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

template<typename F>
double bestOf(F body)
{
    double best = -1;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

void report(const char *what, double store, double tool)
{
    std::printf("%s: reader %.2f ms, sqlite3 tool %.2f ms, ratio %.2f (target at most 1.3: %s)\n", what, store, tool,
                store / tool, store / tool <= 1.3 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Activity.sqlite"));
    {
        ActivityStore store(platform::fileUrl(db));
        QElapsedTimer filling;
        filling.start();
        for (int n = 0; n < kEntries; ++n)
            store.save(entryWith(n));
        store.waitForWrites();
        std::printf("history of %d entries with %d items each written in %.1f s\n", kEntries, kItems,
                    double(filling.elapsed()) / 1000.0);
    }
    ActivityStore store(platform::fileUrl(db));
    store.waitForWrites(); // opened on the writer thread
    ActivityStore::Reader &reader = store.reader();

    ActivityStore::Query query;
    query.folders = {QStringLiteral("/home/ann/Projects/p42")};
    query.withinFolders = true;
    query.search = QStringLiteral("Report-42");
    query.limit = 200;

    int rows = 0;
    const double page = bestOf([&] { rows = store.entriesPage(query).rows; });
    const ActivityStatement pageStatement = ActivityStore::Reader::statement(
        ActivityStore::Reader::kPageHead, query, ActivityStore::Reader::newestFirstSuffix(query.limit), reader.hasManyPlaces(query));
    std::printf("first page: %d rows\n", rows);
    report("first page of 200", page, toolTime(db, pageStatement));

    ActivityStore::Counts counts;
    const double counting = bestOf([&] { counts = store.counts(query); });
    const ActivityStatement countStatement =
        ActivityStore::Reader::statement(ActivityStore::Reader::kCountsHead, query, {}, reader.hasManyPlaces(query));
    std::printf("counts: %lld matching, %lld problems\n", counts.matching, counts.problems);
    report("counts", counting, toolTime(db, countStatement));
    return 0;
}

// What the Activity page costs on a large history: 100,000 entries of 1 to 20 items over two
// years in 50 folders, 3 % of them failed, built through the store before timing.
//
// - Opening: the longest stall of the GUI thread until sections, menu and first pages are in.
//   Target: under 50 ms.
// - Filtering: Copied on and "report" typed, until the page has loaded again; against the
//   sqlite3 tool running the statements that reload ran (the same builders, the same
//   parameters) with .timer on, in the same run. Targets: under 100 ms, at most 1.5× the tool.
// - Facts: the facts of a page of 200 entries whose files are in place, against `xargs stat`
//   of the same files in the same run. Target: at most 3×.

#include "BenchHome.h"
#include "BenchTiming.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "window/ActivityPageModel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>

using namespace wf;

namespace {

constexpr int kEntries = 100000;
constexpr int kFolders = 50;
constexpr qint64 kTwoYearsSeconds = 2LL * 365 * 24 * 3600;

ActivityEntry entryWith(qint64 n, const QDateTime &now)
{
    ActivityEntry entry;
    // Oldest first, evenly over two years up to now.
    const qint64 secondsAgo = kTwoYearsSeconds - (kTwoYearsSeconds * n) / kEntries;
    entry.date = now.addSecs(-secondsAgo);
    entry.id = entry.date.toMSecsSinceEpoch() * 1000 + n % 1000;
    entry.kind = n % 3 == 0 ? ActivityKind::copy : ActivityKind::move;
    const bool failed = n % 33 == 0;
    entry.status = failed ? ActivityStatus::failed : ActivityStatus::done;
    entry.place = QStringLiteral("/home/ann/Work/folder%1").arg(n % kFolders);
    const int items = 1 + int(n % 20);
    for (int i = 0; i < items; ++i) {
        ActivityItem item;
        item.name = QStringLiteral("%1-%2-%3.txt").arg(n % 5 == 0 ? QStringLiteral("report") : QStringLiteral("notes")).arg(n % 1000).arg(i);
        item.from = QStringLiteral("/home/ann/Downloads/") + item.name;
        item.to = *entry.place + QLatin1Char('/') + item.name;
        if (failed && i == 0)
            item.failed = QStringLiteral("No room");
        entry.items.append(item);
    }
    return entry;
}

QString literal(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'') : value.toString();
}

/// The tool's own total time for the statements, in ms.
double toolTime(const QString &db, const QList<ActivityStatement> &statements)
{
    QString script = QStringLiteral(".output /dev/null\n.timer on\n");
    for (const ActivityStatement &statement : statements) {
        script += QStringLiteral(".parameter init\n.parameter clear\n");
        for (const auto &[number, value] : statement.parameters)
            script += QStringLiteral(".parameter set ?%1 %2\n").arg(number).arg(literal(value));
        script += QString::fromUtf8(statement.sql) + QStringLiteral(";\n");
    }
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {db});
    tool.write(script.toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    double total = 0;
    const QString out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    static const QRegularExpression realTime(QStringLiteral("Run Time: real ([0-9.]+)"));
    for (auto match = realTime.globalMatch(out); match.hasNext();)
        total += match.next().captured(1).toDouble() * 1000.0;
    return total;
}

/// The statements of one reload of `page` as it stands (whole history, no date chosen).
QList<ActivityStatement> reloadStatements(const ActivityPageModel &page, ActivityStore::Reader &reader)
{
    using R = ActivityStore::Reader;
    QList<ActivityStatement> statements;
    const ActivityQuery query = page.query(std::nullopt, std::nullopt);
    statements.append(R::statement(R::kOldestHead, query, {}, reader.hasManyPlaces(query)));
    const std::optional<QDateTime> oldest = reader.oldestDate(query);
    const QList<ActivitySpan> spans = ActivitySpan::listSections(page.now(), oldest, page.zone());
    QList<R::Range> ranges;
    for (const ActivitySpan &span : spans)
        ranges.append({span.since, span.until});
    for (const ActivitySpan &choice : ActivitySpan::dateMenuChoices(page.now(), oldest, page.zone()))
        ranges.append({choice.since, choice.until});
    statements.append(R::rangeCountsStatement(query, ranges, reader.hasManyPlaces(query)));
    ActivityQuery attention;
    attention.attention = true;
    statements.append(R::statement(R::kCountsHead, attention, {}, false));
    for (const auto &section : page.sections()) {
        if (!page.isOpen(section))
            continue;
        const ActivityQuery first = page.query(section.span, std::nullopt);
        statements.append(R::statement(R::kPageHead, first, R::newestFirstSuffix(first.limit), reader.hasManyPlaces(first)));
    }
    return statements;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!bench::useTemporaryHome(home))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QDateTime now = QDateTime::currentDateTime();
    ActivityStore &store = ActivityLog::shared().store();
    {
        QElapsedTimer filling;
        filling.start();
        for (int n = 0; n < kEntries; ++n)
            store.save(entryWith(n, now));
        store.waitForWrites();
        std::printf("history of %d entries (1 to 20 items) written in %.1f s\n", kEntries, double(filling.elapsed()) / 1000.0);
    }

    BrowserState pane(ActivityLog::activityURL());
    ActivityPageModel page(&pane);
    int reloads = 0;
    QObject::connect(&page, &ActivityPageModel::reloaded, &page, [&] { ++reloads; });

    // Opening.
    bench::GuiStalls opening;
    QElapsedTimer openTimer;
    openTimer.start();
    page.appeared();
    bench::runEventsUntil([&] { return reloads >= 1; }, opening);
    std::printf("opening: loaded in %.1f ms, %lld actions in %lld sections; longest GUI stall %.1f ms (CPU %.1f ms)\n",
                bench::msSince(openTimer), page.total(), qint64(page.sections().size()), opening.longestMs, opening.longestCpuMs);
    bench::verdict("longest stall under 50 ms", opening.longestMs < 50);

    // Filtering: Copied, then "report" typed (the reload after the 200 ms wait is what is timed).
    ActivityFilters filters;
    filters.kinds = {ActivityQuery::Kind::copied};
    pane.setActivityFilters(filters);
    bench::GuiStalls ignored;
    bench::runEventsUntil([&] { return reloads >= 2; }, ignored);
    pane.setSearchQuery(QStringLiteral("report"));
    bench::runEventsUntil([&] { return reloads >= 3; }, ignored);
    // The 200 ms pause after typing is the page waiting for more keys, not its work: the same
    // key is loaded again without it (shown anew, nothing to wait for) and that load is timed.
    const int before = reloads;
    QElapsedTimer filterTimer;
    filterTimer.start();
    page.disappeared();
    page.appeared();
    bench::GuiStalls filtering;
    bench::runEventsUntil([&] { return reloads > before; }, filtering);
    const double filterMs = bench::msSince(filterTimer);
    ActivityStore::Reader reader(store.path());
    const double tool = toolTime(store.path(), reloadStatements(page, reader));
    std::printf("filtering: Copied and \"report\" loaded in %.1f ms (%lld actions); sqlite3 tool %.1f ms, ratio %.2f\n",
                filterMs, page.total(), tool, filterMs / tool);
    bench::verdict("under 100 ms", filterMs < 100);
    bench::verdict("at most 1.5x the tool", filterMs <= 1.5 * tool);

    // Facts of a page of 200 entries whose files are in place.
    QTemporaryDir files;
    QList<ActivityEntry> entries;
    QStringList paths;
    for (int n = 0; n < 200; ++n) {
        ActivityEntry entry;
        entry.id = n + 1;
        entry.date = now;
        entry.kind = ActivityKind::move;
        const QString folder = files.filePath(QStringLiteral("f%1").arg(n % kFolders));
        QDir().mkpath(folder);
        entry.place = folder;
        for (int i = 0; i < 1 + n % 20; ++i) {
            ActivityItem item;
            item.name = QStringLiteral("%1-%2.txt").arg(n).arg(i);
            item.from = files.filePath(QStringLiteral("gone/") + item.name);
            item.to = folder + QLatin1Char('/') + item.name;
            QFile file(*item.to);
            file.open(QIODevice::WriteOnly);
            file.write("x");
            paths.append(*item.to);
            entry.items.append(item);
        }
        entries.append(entry);
    }
    std::vector<double> factsRuns;
    std::vector<double> statRuns;
    QFile list(files.filePath(QStringLiteral("paths.txt")));
    list.open(QIODevice::WriteOnly);
    list.write(paths.join(QLatin1Char('\n')).toUtf8() + '\n');
    list.close();
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        ActivityPageModel::computeFacts(entries);
        factsRuns.push_back(bench::msSince(timer));
        statRuns.push_back(bench::timeShell(QStringLiteral("xargs -d '\\n' stat < ") + bench::shellQuoted(list.fileName())));
    }
    const double factsMs = bench::median(factsRuns);
    const double statMs = bench::median(statRuns);
    std::printf("facts: 200 entries (%lld files) in %.1f ms; xargs stat %.1f ms, ratio %.2f\n", qint64(paths.size()), factsMs,
                statMs, factsMs / statMs);
    bench::verdict("at most 3x stat", factsMs <= 3 * statMs);
    return 0;
}

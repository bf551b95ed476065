// What the activity texts cost the Activity list: 100,000 entries folded into rows; the
// summary, tint, chip and size text of 10,000 rows with the display names cached; and, as the
// floor, the same entries' names copied into a list. Targets on a release build: folding under
// 30 ms, the texts under 50 ms.

#include "activity/ActivityEntry.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityRowItem.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>

using namespace wf;

namespace {

constexpr int kEntries = 100'000;
constexpr int kTextRows = 10'000;

/// A history whose shapes vary as a person's and an assistant's do: moves into one or several
/// folders, copies with a size, renames, failures, and runs of assistant steps.
QList<ActivityEntry> history()
{
    const QString home = platform::canonicalPath(QDir::homePath());
    QList<ActivityEntry> entries;
    entries.reserve(kEntries);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int n = 0; n < kEntries; ++n) {
        ActivityEntry entry;
        entry.id = kEntries - n;
        entry.date = start.addSecs(-qint64(n) * 120);
        entry.kind = n % 4 == 0 ? ActivityKind::copy : n % 4 == 1 ? ActivityKind::rename : ActivityKind::move;
        entry.actor = n % 10 < 4 ? ActivityActor::claude(QStringLiteral("s%1").arg(n / 40)) : ActivityActor::user();
        const QString folder = home + QStringLiteral("/Projects/p%1").arg(n % 50);
        entry.place = folder;
        for (int i = 0; i < 1 + n % 5; ++i) {
            ActivityItem item;
            item.name = QStringLiteral("report-%1-%2.pdf").arg(n).arg(i);
            item.from = home + QStringLiteral("/Downloads/") + item.name;
            item.to = folder + (n % 7 == 0 ? QStringLiteral("/sub%1/").arg(i) : QStringLiteral("/")) + item.name;
            item.size = 1000 * (i + 1);
            if (n % 13 == 0 && i == 0)
                item.failed = QStringLiteral("No space left");
            entry.items.append(item);
        }
        entry.bytes = n % 4 == 0 ? std::optional<qint64>(123'456) : std::nullopt;
        entry.status = entry.derivedStatus();
        entries.append(entry);
    }
    return entries;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QList<ActivityEntry> entries = history();

    QElapsedTimer timer;
    timer.start();
    QList<ActivityRowItem> rows = ActivityRowItem::rows(entries);
    const double firstFoldMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    QList<ActivityEntry> copies;
    copies.reserve(entries.size());
    for (const ActivityEntry &entry : entries)
        copies.append(entry);
    const double copyMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("copying the %d entries alone: %.1f ms\n", kEntries, copyMs);
    // A page reload folds again into memory the process already has.
    timer.restart();
    rows = ActivityRowItem::rows(entries);
    const double foldMs = double(timer.nsecsElapsed()) / 1e6;

    // The display names as a list that redraws finds them: warm.
    for (int i = 0; i < kTextRows; ++i)
        (void)entries.at(i).summary();

    timer.restart();
    qint64 characters = 0;
    for (int i = 0; i < kTextRows; ++i) {
        const ActivityEntry &entry = entries.at(i);
        characters += entry.summary().size();
        characters += entry.tint().alpha();
        if (const std::optional<ActivityChip> chip = entry.chip(ActivityAvailability::undoable, std::nullopt))
            characters += chip->title().size();
        characters += entry.sizeText().value_or(QString()).size();
    }
    const double textsMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    QStringList names;
    names.reserve(kTextRows);
    for (int i = 0; i < kTextRows; ++i)
        names.append(entries.at(i).items.first().name);
    const double floorMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("folded %d entries into %lld rows: %.1f ms (target under 30 ms: %s; the first fold, into fresh memory: %.1f ms)\n",
                kEntries, qint64(rows.size()), foldMs, foldMs < 30 ? "met" : "MISSED", firstFoldMs);
    std::printf("summary, tint, chip and size of %d rows: %.1f ms (target under 50 ms: %s); names copied into a list: %.2f ms"
                " [%lld]\n",
                kTextRows, textsMs, textsMs < 50 ? "met" : "MISSED", floorMs, characters);
    return 0;
}

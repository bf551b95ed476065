/*
 * Turns an item's record and the facts gathered about it into plain values for display: lists of
 * open and edit dates, a seven-day strip and a sorted timeline. Two private helpers settle which
 * last-opened and which modification date count; the date lists and the timeline both go through
 * them, so they agree on the source. Nothing is stored between calls, and the current time and
 * zone come in as arguments where they are needed.
 */
#include "inspect/ActivityTimeline.h"

#include "platform/Paths.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>

#include <algorithm>
#include <cstdlib>

namespace wf {

namespace {

std::optional<QDateTime> lastOpened(const FileItem &item, const ActivityFacts &facts)
{
    if (facts.lastUsed)
        return facts.lastUsed;
    if (item.lastOpenedDate)
        return *item.lastOpenedDate;
    return std::nullopt;
}

std::optional<QDateTime> modification(const FileItem &item, const ActivityFacts &facts)
{
    return facts.modified ? facts.modified : item.modifiedDate;
}

} // namespace

QDateTime ActivityTimeline::countStart(const QDateTime &now, const QTimeZone &zone)
{
    // The days are calendar days in the zone, so the clock time stays the same across a
    // daylight-saving change, even though 167 or 169 hours may then lie between.
    return now.toTimeZone(zone).addDays(-7);
}

QDateTime ActivityTimeline::usageStart(const QDateTime &now, const QTimeZone &zone)
{
    // With `now` at 15:30 on the 20th this is the start of the 13th, where countStart() gives
    // 15:30 on the 13th. startOfDay() also copes with zones whose clocks skip midnight.
    return now.toTimeZone(zone).date().addDays(-7).startOfDay(zone);
}

QList<QDateTime> ActivityTimeline::openDates(const FileItem &item, const ActivityFacts &facts)
{
    QList<QDateTime> dates = facts.usedDates;
    if (const std::optional<QDateTime> last = lastOpened(item, facts))
        dates.append(*last);
    if (facts.inside)
        dates.append(facts.inside->openDates);
    return dates;
}

QList<QDateTime> ActivityTimeline::editDates(const FileItem &item, const ActivityFacts &facts)
{
    QList<QDateTime> dates;
    if (const std::optional<QDateTime> modified = modification(item, facts))
        dates.append(*modified);
    if (facts.inside)
        dates.append(facts.inside->editDates);
    return dates;
}

QList<PropertiesFacts::WeekDay> ActivityTimeline::week(const QList<QDateTime> &openDates,
                                                        const QList<QDateTime> &editDates, const QDateTime &now,
                                                        const QTimeZone &zone)
{
    auto daysOf = [&](const QList<QDateTime> &dates) {
        QSet<QDate> days;
        for (const QDateTime &date : dates) {
            // Each instant is placed on a day of the zone: 23:30 UTC belongs to the next day at
            // UTC+2. Invalid dates mark nothing, and the set folds duplicates.
            if (date.isValid())
                days.insert(date.toTimeZone(zone).date());
        }
        return days;
    };
    const QSet<QDate> opened = daysOf(openDates);
    const QSet<QDate> edited = daysOf(editDates);
    const QDate today = now.toTimeZone(zone).date();
    const QLocale locale;
    QList<PropertiesFacts::WeekDay> week;
    for (int offset = -6; offset <= 0; ++offset) {
        const QDate day = today.addDays(offset);
        week.append({day.startOfDay(zone), locale.standaloneDayName(day.dayOfWeek(), QLocale::NarrowFormat),
                     opened.contains(day), edited.contains(day), offset == 0});
    }
    return week;
}

QList<TimelineRow> ActivityTimeline::build(const FileItem &item, const ActivityFacts &facts, ColorScheme scheme)
{
    // The order of appending is a ranking: when two candidates share an instant, the one appended
    // first survives below.
    QList<TimelineRow> candidates;
    const std::optional<QDateTime> opened = lastOpened(item, facts);
    const FolderUsage *inside = facts.inside ? &*facts.inside : nullptr;
    const QColor blue = SystemColors::blue.in(scheme);
    // An opening inside the folder replaces the item's own row only when it has a name and is
    // strictly later; on a tie the item's own stays.
    if (inside && inside->lastOpened && inside->lastOpenedName && (!opened || *inside->lastOpened > *opened))
        candidates.append({QStringLiteral("eye"), blue, tr("Opened \u201C%1\u201D").arg(*inside->lastOpenedName),
                           *inside->lastOpened, {}});
    else if (opened)
        candidates.append({QStringLiteral("eye"), blue, tr("Last opened"), *opened, {}});

    std::optional<QDateTime> changed = modification(item, facts);
    if (inside && inside->lastChanged && (!changed || *inside->lastChanged > *changed))
        changed = inside->lastChanged;
    if (changed)
        candidates.append({QStringLiteral("pencil"), SystemColors::orange.in(scheme), tr("Modified"), *changed, {}});

    if (item.dateAdded) {
        const QString parent = platform::lastPathComponent(platform::deletingLastPathComponent(platform::urlPath(item.url)));
        candidates.append({QStringLiteral("arrow.down.to.line"), SystemColors::green.in(scheme),
                           parent.isEmpty() || parent == u"/" ? tr("Added to folder") : tr("Added to %1").arg(parent),
                           *item.dateAdded, {}});
    }
    if (item.createdDate) {
        // Every directory is a real folder here: there are no packages.
        candidates.append({item.isDirectory ? QStringLiteral("folder.badge.plus") : QStringLiteral("doc.badge.plus"),
                           SystemColors::teal.in(scheme), tr("Created"), *item.createdDate, {}});
    }

    QList<TimelineRow> rows;
    for (const ActivityFileEvent &event : facts.history)
        rows.append({event.symbol, event.tint, event.title, event.date, event.who});
    QList<TimelineRow> kept;
    for (const TimelineRow &candidate : std::as_const(candidates)) {
        // A file created and modified in the same millisecond keeps its Modified row and loses
        // Created.
        const bool sameInstant = std::any_of(kept.cbegin(), kept.cend(), [&](const TimelineRow &earlier) {
            return earlier.date.toMSecsSinceEpoch() == candidate.date.toMSecsSinceEpoch();
        });
        if (!sameInstant)
            kept.append(candidate);
    }
    for (const TimelineRow &candidate : std::as_const(kept)) {
        // The whole history counts here, even an event that the row limit cuts later. A distance
        // of 4999 ms drops the candidate, 5000 ms keeps it. Two candidates this close to each
        // other both stay.
        const bool overlaps = std::any_of(facts.history.cbegin(), facts.history.cend(), [&](const ActivityFileEvent &event) {
            return std::llabs(event.date.toMSecsSinceEpoch() - candidate.date.toMSecsSinceEpoch()) < kOverlapMs;
        });
        if (!overlaps)
            rows.append(candidate);
    }
    // No candidate left shares an instant with another or with an event, so ties arise only
    // between events, which keep their order in the history.
    std::stable_sort(rows.begin(), rows.end(), [](const TimelineRow &a, const TimelineRow &b) { return a.date > b.date; });
    // Cut after sorting, so it is the oldest rows that go.
    if (rows.size() > kMostRows)
        rows.resize(kMostRows);
    return rows;
}

} // namespace wf

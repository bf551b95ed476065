#include "activity/ActivityRowItem.h"

namespace wf {

ActivityRowItem ActivityRowItem::entry(ActivityEntry entry)
{
    // Not a braced list: its element would be copied once more.
    QList<ActivityEntry> one;
    one.reserve(1);
    one.append(std::move(entry));
    return ActivityRowItem(std::move(one), false);
}

ActivityRowItem ActivityRowItem::session(QList<ActivityEntry> steps)
{
    return ActivityRowItem(std::move(steps), true);
}

qint64 ActivityRowItem::id() const
{
    if (m_entries.isEmpty())
        return 0;
    return m_session ? -m_entries.first().id : m_entries.first().id;
}

namespace {

/// One calendar day of a zone as a span of ms since 1970; the zone is asked once per day the
/// list crosses, not once per entry.
struct Day {
    qint64 start = 0;
    qint64 end = 0; ///< excluded

    static Day of(const QDateTime &date, const QTimeZone &zone)
    {
        const QDate day = date.toTimeZone(zone).date();
        return {day.startOfDay(zone).toMSecsSinceEpoch(), day.addDays(1).startOfDay(zone).toMSecsSinceEpoch()};
    }
    bool contains(qint64 msecs) const { return msecs >= start && msecs < end; }
};

} // namespace

QList<ActivityRowItem> ActivityRowItem::rows(const QList<ActivityEntry> &entries, const QTimeZone &zone)
{
    QList<ActivityRowItem> rows;
    rows.reserve(entries.size());
    QList<ActivityEntry> run;
    Day lastDay; // the day of the run's last step, kept across runs: the list crosses few days
    const auto flush = [&rows, &run] {
        if (run.size() >= 2) {
            rows.append(session(std::move(run)));
        } else {
            for (ActivityEntry &step : run)
                rows.append(entry(std::move(step)));
        }
        run = {};
    };
    for (const ActivityEntry &current : entries) {
        if (current.actor.which() != ActivityActor::Case::claude || current.undoes) {
            flush();
            rows.append(entry(current));
            continue;
        }
        const qint64 at = current.date.toMSecsSinceEpoch();
        if (!run.isEmpty()) {
            const ActivityEntry &last = run.last();
            // Neighbours, not the session's start: a long session folds as long as no gap of
            // kSessionGapSeconds and no midnight falls between two of its steps.
            const bool joins = last.actor.session() == current.actor.session()
                && last.date.toMSecsSinceEpoch() - at < kSessionGapSeconds * 1000 && lastDay.contains(at);
            // lastDay holds the last step's day here: it changes only below, after the test.
            if (!joins)
                flush();
        }
        if (!lastDay.contains(at))
            lastDay = Day::of(current.date, zone);
        run.append(current);
    }
    flush();
    return rows;
}

} // namespace wf

#include "activity/ActivitySpan.h"

#include "platform/MonthTitle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

namespace wf {

namespace {

class SpanTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivitySpan)

public:
    static QString fixedTitle(ActivitySpan::Kind::Case which)
    {
        using Case = ActivitySpan::Kind::Case;
        switch (which) {
        case Case::today: return tr("Today", "activity date section and menu choice");
        case Case::yesterday: return tr("Yesterday", "activity date section and menu choice");
        case Case::previous7: return tr("Previous 7 Days", "activity date section: the six days before yesterday");
        case Case::previous30: return tr("Previous 30 Days", "activity date section: the 23 days before the previous 7");
        case Case::last7: return tr("Last 7 Days", "activity date menu: today and the six days before");
        case Case::last30: return tr("Last 30 Days", "activity date menu: today and the 29 days before");
        case Case::thisWeek: return tr("This Week", "activity date menu");
        case Case::thisMonth: return tr("This Month", "activity date menu");
        case Case::month:
        case Case::year: break;
        }
        return {};
    }
};

// Days are counted on the calendar, not in 24-hour steps, so a daylight-saving change in
// between never moves a boundary off midnight.
struct Calendar {
    QTimeZone zone;
    QDate today;

    QDateTime startOf(QDate day) const { return day.startOfDay(zone); }
    QDateTime daysBack(int days) const { return startOf(today.addDays(-days)); }
    QDate dayOf(const QDateTime &moment) const { return moment.toTimeZone(zone).date(); }
};

ActivitySpan span(ActivitySpan::Kind kind, QDateTime since, std::optional<QDateTime> until = std::nullopt)
{
    return ActivitySpan{kind, std::move(since), std::move(until)};
}

ActivitySpan fixedSpan(ActivitySpan::Kind::Case which, const Calendar &calendar)
{
    using Case = ActivitySpan::Kind::Case;
    const ActivitySpan::Kind kind = ActivitySpan::Kind::of(which);
    switch (which) {
    case Case::today: return span(kind, calendar.daysBack(0));
    case Case::yesterday: return span(kind, calendar.daysBack(1), calendar.daysBack(0));
    case Case::previous7: return span(kind, calendar.daysBack(7), calendar.daysBack(1));
    case Case::previous30: return span(kind, calendar.daysBack(30), calendar.daysBack(7));
    case Case::last7: return span(kind, calendar.daysBack(6));
    case Case::last30: return span(kind, calendar.daysBack(29));
    case Case::thisWeek: {
        const int back = (calendar.today.dayOfWeek() - int(QLocale().firstDayOfWeek()) + 7) % 7;
        return span(kind, calendar.daysBack(back));
    }
    case Case::thisMonth: return span(kind, calendar.startOf(QDate(calendar.today.year(), calendar.today.month(), 1)));
    case Case::month:
    case Case::year: break;
    }
    Q_UNREACHABLE();
    return {};
}

Calendar calendarAt(const QDateTime &now, const QTimeZone &zone)
{
    return Calendar{zone, now.toTimeZone(zone).date()};
}

} // namespace

QString ActivitySpan::title(bool includingYear) const
{
    switch (kind.which) {
    case Kind::Case::month: return platform::monthTitle(QDate(kind.year, kind.month, 1), includingYear);
    case Kind::Case::year: return QString::number(kind.year); // never grouped: "2025"
    default: return SpanTexts::fixedTitle(kind.which);
    }
}

QList<ActivitySpan> ActivitySpan::listSections(const QDateTime &now, const std::optional<QDateTime> &oldest, const QTimeZone &zone)
{
    using Case = Kind::Case;
    const Calendar calendar = calendarAt(now, zone);
    QList<ActivitySpan> sections;
    for (Case which : {Case::today, Case::yesterday, Case::previous7, Case::previous30})
        sections.append(fixedSpan(which, calendar));

    QDateTime cursor = calendar.daysBack(30);
    if (!oldest || !(*oldest < cursor))
        return sections;

    // Months of this year, going back: the first one normally ends where Previous 30 Days
    // starts, the others are whole.
    const int year = calendar.today.year();
    while (cursor > *oldest) {
        const QDate day = calendar.dayOf(cursor.addSecs(-1));
        if (day.year() != year)
            break;
        const QDateTime monthStart = calendar.startOf(QDate(day.year(), day.month(), 1));
        sections.append(span(Kind::monthOf(year, day.month()), monthStart, cursor));
        cursor = monthStart;
    }
    // Then whole years (the first one may end early, where the months or Previous 30 Days
    // begin).
    while (cursor > *oldest) {
        const QDate day = calendar.dayOf(cursor.addSecs(-1));
        const QDateTime yearStart = calendar.startOf(QDate(day.year(), 1, 1));
        sections.append(span(Kind::yearOf(day.year()), yearStart, cursor));
        cursor = yearStart;
    }
    return sections;
}

QList<ActivitySpan> ActivitySpan::dateMenuChoices(const QDateTime &now, const std::optional<QDateTime> &oldest, const QTimeZone &zone)
{
    using Case = Kind::Case;
    const Calendar calendar = calendarAt(now, zone);
    QList<ActivitySpan> choices;
    for (Case which : {Case::today, Case::yesterday, Case::last7, Case::last30, Case::thisWeek, Case::thisMonth})
        choices.append(fixedSpan(which, calendar));
    if (!oldest)
        return choices;

    // Earlier whole months of this year (This Month covers the current one), then whole years.
    QDateTime cursor = choices.last().since;
    const int year = calendar.today.year();
    while (cursor > *oldest) {
        if (calendar.dayOf(cursor.addSecs(-1)).year() != year)
            break;
        const QDate previous = calendar.dayOf(cursor).addMonths(-1);
        const QDateTime start = calendar.startOf(previous);
        choices.append(span(Kind::monthOf(year, previous.month()), start, cursor));
        cursor = start;
    }
    while (cursor > *oldest) {
        const QDate previous = calendar.dayOf(cursor).addYears(-1);
        const QDateTime start = calendar.startOf(previous);
        choices.append(span(Kind::yearOf(previous.year()), start, cursor));
        cursor = start;
    }
    return choices;
}

size_t qHash(const ActivitySpan::Kind &kind, size_t seed)
{
    return qHashMulti(seed, int(kind.which), kind.year, kind.month);
}

size_t qHash(const ActivitySpan &span, size_t seed)
{
    seed = qHashMulti(seed, span.kind, span.since);
    return span.until ? qHashMulti(seed, 1, *span.until) : qHashMulti(seed, 0);
}

} // namespace wf

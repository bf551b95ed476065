#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <optional>

namespace wf {

/// A named, half-open range of time over the activity history: its start belongs to it, its
/// end does not, and a span without an end runs on past now. The Activity page cuts its list
/// into such spans (Today, Yesterday, Previous 7 Days, Previous 30 Days, months of this year,
/// then years) and offers others in its date menu. Values, made afresh from "now" each time;
/// nothing here reads a clock or a setting but the locale's first day of the week.
struct ActivitySpan {
    struct Kind {
        enum class Case { month, year, today, yesterday, previous7, previous30, last7, last30, thisWeek, thisMonth };

        Case which = Case::today;
        int year = 0;  ///< month and year kinds only
        int month = 0; ///< month kinds only, 1 = January

        static Kind monthOf(int year, int month) { return {Case::month, year, month}; }
        static Kind yearOf(int year) { return {Case::year, year, 0}; }
        static Kind of(Case which) { return {which, 0, 0}; }

        friend bool operator==(const Kind &, const Kind &) = default;
    };

    Kind kind;
    QDateTime since;               ///< the first instant covered
    std::optional<QDateTime> until; ///< the first instant no longer covered; none: open-ended

    /// What a list keys the span by: its kind alone, so the same kind computed on another
    /// day is the same section.
    Kind id() const { return kind; }

    /// "Today", "Previous 7 Days", …; a month's full name in the locale's words, with its
    /// year when asked; a year as plain digits ("2025"). GUI thread (translated texts).
    QString title(bool includingYear = false) const;

    /// The list's date sections, newest first: Today, Yesterday, Previous 7 Days and
    /// Previous 30 Days always; then, back to the section holding `oldest`, the months of
    /// this year and whole years before it. Days and months are `zone`'s.
    static QList<ActivitySpan> listSections(const QDateTime &now, const std::optional<QDateTime> &oldest, const QTimeZone &zone);
    /// The date menu's choices: Today, Yesterday, Last 7 Days, Last 30 Days, This Week and
    /// This Month always; then earlier months of this year and earlier years, back to the one
    /// holding `oldest`.
    static QList<ActivitySpan> dateMenuChoices(const QDateTime &now, const std::optional<QDateTime> &oldest, const QTimeZone &zone);

    friend bool operator==(const ActivitySpan &, const ActivitySpan &) = default;
};

size_t qHash(const ActivitySpan::Kind &kind, size_t seed = 0);
size_t qHash(const ActivitySpan &span, size_t seed = 0);

} // namespace wf

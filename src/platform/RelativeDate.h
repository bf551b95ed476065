#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace wf::platform {

/// How a relative date is worded.
enum class RelativeDateStyle {
    /// Terse units for narrow rows: "5 min. ago", "2 wk. ago".
    abbreviated,
    /// Whole words and named days, for a menu's header: "5 minutes ago", "yesterday",
    /// "last week", "in 2 hours".
    full,
    /// The abbreviated style's units and cut-offs in whole words: "5 minutes ago", "1 hour ago",
    /// "yesterday", "4 days ago", "2 weeks ago", "3 months ago", "2 years ago".
    words,
};

/// How long ago `date` was, seen from `now`, in the largest whole unit. Counts are truncated.
///
/// Abbreviated: "now" under a minute, "5 min. ago", "3 hr. ago", "yesterday" (24 to 48 hours),
/// "4 days ago", "2 wk. ago", "3 mo. ago" (months of 30 days), "2 yr. ago"; a date after `now`
/// reads "now".
///
/// Words: as abbreviated, each unit written out, its singular and plural two texts of their own.
///
/// Full: "now" under a minute either way; "%n minute(s) ago" and "%n hour(s) ago" under a
/// day; then by calendar days in `now`'s time zone: "yesterday", "%n days ago" up to 6, "last
/// week" and "%n weeks ago" under 30 days, "last month" and "%n months ago" (30 days each)
/// under 365, then "last year" and "%n years ago". A date after `now` reads the same way
/// forwards: "in 5 minutes", "tomorrow", "in 3 days", "next week", "next month", "next year".
/// Pure; GUI thread (translated texts).
QString relativeDateText(const QDateTime &date, const QDateTime &now,
                         RelativeDateStyle style = RelativeDateStyle::abbreviated);

/// How long until `date`, seen from `now`, in its largest whole unit, truncated, in words:
/// "in 45 seconds", "in 5 minutes", "in 23 hours", "in 6 days", "in 2 weeks" ("in 1 day" for
/// one). A date at or before `now` reads "in 0 seconds". Pure; GUI thread (translated texts).
QString relativeFutureText(const QDateTime &date, const QDateTime &now);

} // namespace wf::platform

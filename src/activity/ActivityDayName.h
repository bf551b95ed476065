#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace wf {

/// The day of `date` as the activity lists name it, relative to `now` in local time: "Today",
/// "Yesterday", the weekday within the last week, else day and month, with the year when it
/// is not this year's. Pure; GUI thread (localized texts).
QString activityDayName(const QDateTime &date, const QDateTime &now);

} // namespace wf

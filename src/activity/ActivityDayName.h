#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace wf {

/// The day of `date` as the activity lists name it, with the day boundaries of `zone`:
/// "Today" on the day of `now`, "Yesterday" on the day before, else the weekday, month and day
/// in the current locale ("Monday, March 3"; "Montag, 3. März"), never with a year, however
/// old the date. GUI thread (translated texts).
QString activityDayName(const QDateTime &date, const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace wf

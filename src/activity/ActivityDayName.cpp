#include "activity/ActivityDayName.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

namespace wf {

QString activityDayName(const QDateTime &date, const QDateTime &now)
{
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const qint64 daysAgo = day.daysTo(today);
    if (daysAgo == 0)
        //: Activity day name
        return QCoreApplication::translate("ActivityDayName", "Today");
    if (daysAgo == 1)
        //: Activity day name
        return QCoreApplication::translate("ActivityDayName", "Yesterday");
    const QLocale locale;
    if (daysAgo > 1 && daysAgo < 7)
        return locale.standaloneDayName(day.dayOfWeek(), QLocale::LongFormat);
    const QString month = locale.monthName(day.month(), QLocale::LongFormat);
    if (day.year() == today.year())
        return QStringLiteral("%1 %2").arg(day.day()).arg(month);
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(month).arg(day.year());
}

} // namespace wf

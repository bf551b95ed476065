#include "activity/ActivityDayName.h"

#include "platform/LocalizedDate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

namespace wf {

QString activityDayName(const QDateTime &date, const QDateTime &now, const QTimeZone &zone)
{
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QCoreApplication::translate("ActivityDayName", "Today");
    if (day == today.addDays(-1))
        return QCoreApplication::translate("ActivityDayName", "Yesterday");
    if (const std::optional<QString> named = platform::localizedDate(date.toMSecsSinceEpoch(), u"EEEEMMMMd", zone.id()))
        return *named;
    return QLocale().toString(day, QStringLiteral("dddd, MMMM d"));
}

} // namespace wf

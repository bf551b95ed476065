#include "MonthTitle.h"

#include "LocalizedDate.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

namespace wf::platform {

QString monthTitle(QDate date, bool withYear)
{
    const QLocale locale;
    const QString fallback = withYear ? locale.standaloneMonthName(date.month()) + QLatin1Char(' ') + QString::number(date.year())
                                      : locale.standaloneMonthName(date.month());
    // The day is formatted in UTC at noon, so no zone can move it into another month.
    const qint64 moment = QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    return localizedDate(moment, withYear ? u"yMMMM" : u"LLLL", QByteArrayLiteral("UTC")).value_or(fallback);
}

} // namespace wf::platform

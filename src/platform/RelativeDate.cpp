#include "platform/RelativeDate.h"

#include <QtCore/QCoreApplication>

namespace wf::platform {

QString relativeDateText(const QDateTime &date, const QDateTime &now)
{
    constexpr qint64 kMinute = 60;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    const qint64 elapsed = date.secsTo(now);
    const auto text = [](const char *key, qint64 count) {
        return QCoreApplication::translate("RelativeDate", key, nullptr, int(count));
    };
    if (elapsed < kMinute)
        //: Relative date under a minute ago
        return QCoreApplication::translate("RelativeDate", "now");
    if (elapsed < kHour)
        //: Relative date in minutes, abbreviated; plural-aware
        return text("%n min. ago", elapsed / kMinute);
    if (elapsed < kDay)
        //: Relative date in hours, abbreviated; plural-aware
        return text("%n hr. ago", elapsed / kHour);
    if (elapsed < 2 * kDay)
        //: Relative date 24 to 48 hours ago
        return QCoreApplication::translate("RelativeDate", "yesterday");
    if (elapsed < 7 * kDay)
        //: Relative date in days; plural-aware
        return text("%n days ago", elapsed / kDay);
    if (elapsed < 30 * kDay)
        //: Relative date in weeks, abbreviated; plural-aware
        return text("%n wk. ago", elapsed / (7 * kDay));
    if (elapsed < 365 * kDay)
        //: Relative date in months of 30 days, abbreviated; plural-aware
        return text("%n mo. ago", elapsed / (30 * kDay));
    //: Relative date in years, abbreviated; plural-aware
    return text("%n yr. ago", elapsed / (365 * kDay));
}

} // namespace wf::platform

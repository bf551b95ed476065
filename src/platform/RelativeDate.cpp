#include "platform/RelativeDate.h"

#include "platform/CountedText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimeZone>

namespace wf::platform {

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

QString abbreviatedText(const QDateTime &date, const QDateTime &now)
{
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

QString wordsText(const QDateTime &date, const QDateTime &now)
{
    const qint64 elapsed = date.secsTo(now);
    // Two texts per unit: without a translation, "%n" alone would print "1 minutes ago".
    const auto text = [](const char *one, const char *many, qint64 count) {
        return count == 1 ? QCoreApplication::translate("RelativeDate", one)
                          : QCoreApplication::translate("RelativeDate", many).arg(localNumber(count));
    };
    if (elapsed < kMinute)
        //: Relative date under a minute ago
        return QCoreApplication::translate("RelativeDate", "now");
    if (elapsed < kHour)
        //: Relative date in minutes, written out; singular, then plural with the number
        return text(QT_TRANSLATE_NOOP("RelativeDate", "1 minute ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 minutes ago"),
                    elapsed / kMinute);
    if (elapsed < kDay)
        //: Relative date in hours, written out; singular, then plural with the number
        return text(QT_TRANSLATE_NOOP("RelativeDate", "1 hour ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 hours ago"),
                    elapsed / kHour);
    if (elapsed < 2 * kDay)
        //: Relative date 24 to 48 hours ago
        return QCoreApplication::translate("RelativeDate", "yesterday");
    if (elapsed < 7 * kDay)
        //: Relative date in days, written out; plural with the number
        return QCoreApplication::translate("RelativeDate", "%1 days ago").arg(elapsed / kDay);
    if (elapsed < 30 * kDay)
        //: Relative date in weeks, written out; singular, then plural with the number
        return text(QT_TRANSLATE_NOOP("RelativeDate", "1 week ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 weeks ago"),
                    elapsed / (7 * kDay));
    if (elapsed < 365 * kDay)
        //: Relative date in months of 30 days, written out; singular, then plural with the number
        return text(QT_TRANSLATE_NOOP("RelativeDate", "1 month ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 months ago"),
                    elapsed / (30 * kDay));
    //: Relative date in years, written out; singular, then plural with the number
    return text(QT_TRANSLATE_NOOP("RelativeDate", "1 year ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 years ago"),
                elapsed / (365 * kDay));
}

/// One unit's wordings, past and future: the count's text, and the named one for a count of 1
/// where the language has one ("yesterday", "last week").
struct FullUnit {
    const char *past;
    const char *pastOne;
    const char *future;
    const char *futureOne;
    bool named; ///< the one-texts are names ("last week"), not the count in words
};

QString fullText(const QDateTime &date, const QDateTime &now)
{
    const qint64 elapsed = date.secsTo(now);
    const bool future = elapsed < 0;
    const qint64 seconds = future ? -elapsed : elapsed;
    const auto counted = [future](const FullUnit &unit, qint64 count) {
        if (count == 1 && unit.named)
            return QCoreApplication::translate("RelativeDate", future ? unit.futureOne : unit.pastOne);
        return countedText("RelativeDate", future ? unit.future : unit.past, future ? unit.futureOne : unit.pastOne,
                           count);
    };
    if (seconds < kMinute)
        //: Relative date under a minute away, either way
        return QCoreApplication::translate("RelativeDate", "now");
    //: Relative date in minutes; plural-aware
    static constexpr FullUnit minutes{QT_TRANSLATE_NOOP("RelativeDate", "%n minutes ago"), "1 minute ago",
                                      QT_TRANSLATE_NOOP("RelativeDate", "in %n minutes"), "in 1 minute", false};
    //: Relative date in hours; plural-aware
    static constexpr FullUnit hours{QT_TRANSLATE_NOOP("RelativeDate", "%n hours ago"), "1 hour ago",
                                    QT_TRANSLATE_NOOP("RelativeDate", "in %n hours"), "in 1 hour", false};
    if (seconds < kHour)
        return counted(minutes, seconds / kMinute);
    if (seconds < kDay)
        return counted(hours, seconds / kHour);

    // Past a day, whole calendar days count, so that last evening is "yesterday" in the morning.
    const qint64 calendarDays = date.toTimeZone(now.timeZone()).date().daysTo(now.date());
    const qint64 days = std::max<qint64>(1, future ? -calendarDays : calendarDays);
    static constexpr FullUnit dayUnit{QT_TRANSLATE_NOOP("RelativeDate", "%n days ago"),
                                      QT_TRANSLATE_NOOP("RelativeDate", "yesterday"),
                                      QT_TRANSLATE_NOOP("RelativeDate", "in %n days"),
                                      QT_TRANSLATE_NOOP("RelativeDate", "tomorrow"), true};
    static constexpr FullUnit weeks{QT_TRANSLATE_NOOP("RelativeDate", "%n weeks ago"),
                                    QT_TRANSLATE_NOOP("RelativeDate", "last week"),
                                    QT_TRANSLATE_NOOP("RelativeDate", "in %n weeks"),
                                    QT_TRANSLATE_NOOP("RelativeDate", "next week"), true};
    static constexpr FullUnit months{QT_TRANSLATE_NOOP("RelativeDate", "%n months ago"),
                                     QT_TRANSLATE_NOOP("RelativeDate", "last month"),
                                     QT_TRANSLATE_NOOP("RelativeDate", "in %n months"),
                                     QT_TRANSLATE_NOOP("RelativeDate", "next month"), true};
    static constexpr FullUnit years{QT_TRANSLATE_NOOP("RelativeDate", "%n years ago"),
                                    QT_TRANSLATE_NOOP("RelativeDate", "last year"),
                                    QT_TRANSLATE_NOOP("RelativeDate", "in %n years"),
                                    QT_TRANSLATE_NOOP("RelativeDate", "next year"), true};
    if (days < 7)
        return counted(dayUnit, days);
    if (days < 30)
        return counted(weeks, days / 7);
    if (days < 365)
        return counted(months, days / 30);
    return counted(years, days / 365);
}

} // namespace

QString relativeDateText(const QDateTime &date, const QDateTime &now, RelativeDateStyle style)
{
    switch (style) {
    case RelativeDateStyle::full: return fullText(date, now);
    case RelativeDateStyle::words: return wordsText(date, now);
    case RelativeDateStyle::abbreviated: break;
    }
    return abbreviatedText(date, now);
}

QString relativeFutureText(const QDateTime &date, const QDateTime &now)
{
    const qint64 left = qMax<qint64>(0, now.secsTo(date));
    if (left < kMinute)
        //: Time left in seconds; plural-aware
        return countedText("RelativeDate", QT_TRANSLATE_NOOP("RelativeDate", "in %n seconds"), "in 1 second", left);
    if (left < kHour)
        //: Time left in minutes; plural-aware
        return countedText("RelativeDate", QT_TRANSLATE_NOOP("RelativeDate", "in %n minutes"), "in 1 minute",
                           left / kMinute);
    if (left < kDay)
        //: Time left in hours; plural-aware
        return countedText("RelativeDate", QT_TRANSLATE_NOOP("RelativeDate", "in %n hours"), "in 1 hour", left / kHour);
    if (left < 7 * kDay)
        //: Time left in days; plural-aware
        return countedText("RelativeDate", QT_TRANSLATE_NOOP("RelativeDate", "in %n days"), "in 1 day", left / kDay);
    //: Time left in weeks; plural-aware
    return countedText("RelativeDate", QT_TRANSLATE_NOOP("RelativeDate", "in %n weeks"), "in 1 week", left / (7 * kDay));
}

} // namespace wf::platform

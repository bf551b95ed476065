#include "MonthTitle.h"

#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <memory>

namespace wf::platform {

namespace {

struct PatternGeneratorClose {
    void operator()(UDateTimePatternGenerator *generator) const { udatpg_close(generator); }
};

struct DateFormatClose {
    void operator()(UDateFormat *format) const { udat_close(format); }
};

QString fromUChars(const UChar *text, int32_t length)
{
    return QString(reinterpret_cast<const QChar *>(text), length);
}

} // namespace

QString monthTitle(QDate date, bool withYear)
{
    const QLocale locale;
    const QByteArray id = locale.language() == QLocale::C ? QByteArray("en") : locale.name().toLatin1();
    const std::u16string skeleton = withYear ? u"yMMMM" : u"LLLL";
    const QString fallback = withYear ? locale.standaloneMonthName(date.month()) + QLatin1Char(' ') + QString::number(date.year())
                                      : locale.standaloneMonthName(date.month());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorClose> generator(udatpg_open(id.constData(), &status));
    if (U_FAILURE(status))
        return fallback;
    UChar pattern[64];
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(skeleton.data()),
                                                        int32_t(skeleton.size()), pattern, 64, &status);
    if (U_FAILURE(status))
        return fallback;

    // The day is formatted in UTC at noon, so no zone can move it into another month.
    static const UChar utc[] = u"UTC";
    std::unique_ptr<UDateFormat, DateFormatClose> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, id.constData(), utc, -1, pattern, patternLength, &status));
    if (U_FAILURE(status))
        return fallback;
    const UDate moment = UDate(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    UChar text[128];
    const int32_t textLength = udat_format(format.get(), moment, text, 128, nullptr, &status);
    if (U_FAILURE(status))
        return fallback;
    return fromUChars(text, textLength);
}

} // namespace wf::platform

/*
 * Formats dates through ICU's C interface in two steps: a skeleton becomes the locale's pattern,
 * then the pattern is applied to a moment in a time zone. The overloads without a locale fill in
 * the current one and forward. Each ICU call reports through a status that is checked before its
 * result is used, and a failure becomes an empty optional. For example 0 ms with "yMMMM", "UTC"
 * and "en_US" gives the pattern "MMMM y" and the text "January 1970".
 */
#include "LocalizedDate.h"

#include <QtCore/QLocale>

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <memory>

namespace wf::platform {

namespace {

// Lets unique_ptr close the ICU handle on each return path.
struct PatternGeneratorClose {
    void operator()(UDateTimePatternGenerator *generator) const { udatpg_close(generator); }
};

struct DateFormatClose {
    void operator()(UDateFormat *format) const { udat_close(format); }
};

// Reads Qt's default locale at each call, so a changed default takes effect at once. QLocale::C
// would be named "C", hence the fixed "en".
QByteArray currentLocaleID()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QByteArray("en") : locale.name().toLatin1();
}

} // namespace

std::optional<QString> bestDatePattern(QStringView skeleton)
{
    return bestDatePattern(skeleton, currentLocaleID());
}

std::optional<QString> bestDatePattern(QStringView skeleton, const QByteArray &id)
{
    // Must start as U_ZERO_ERROR: ICU functions return at once when handed a status that already
    // holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorClose> generator(udatpg_open(id.constData(), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    // A pattern longer than 64 units sets a buffer overflow status, which counts as a failure, so
    // the result is none and not a cut pattern.
    UChar pattern[64];
    // The skeleton goes in with its length, since a QStringView need not end in a null.
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(skeleton.utf16()),
                                                        int32_t(skeleton.size()), pattern, 64, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(pattern), patternLength);
}

std::optional<QString> localizedDate(qint64 msecsSinceEpoch, QStringView skeleton, const QByteArray &zoneID)
{
    return localizedDate(msecsSinceEpoch, skeleton, zoneID, currentLocaleID());
}

std::optional<QString> localizedDate(qint64 msecsSinceEpoch, QStringView skeleton, const QByteArray &zoneID,
                                     const QByteArray &id)
{
    const std::optional<QString> best = bestDatePattern(skeleton, id);
    if (!best)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const QString &pattern = *best;
    const int32_t patternLength = int32_t(pattern.size());

    const QString zone = QString::fromLatin1(zoneID);
    // UDAT_PATTERN in both style places tells ICU to use the pattern given here instead of a
    // built-in style.
    std::unique_ptr<UDateFormat, DateFormatClose> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, id.constData(), reinterpret_cast<const UChar *>(zone.utf16()),
                  int32_t(zone.size()), reinterpret_cast<const UChar *>(pattern.utf16()), patternLength, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    UChar text[128];
    // UDate is a double counting milliseconds since the epoch, the same unit as the argument, so a
    // plain conversion is enough.
    const int32_t textLength = udat_format(format.get(), UDate(msecsSinceEpoch), text, 128, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(text), textLength);
}

} // namespace wf::platform

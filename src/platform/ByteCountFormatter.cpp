/*
 * Walks a count of bytes up a table of decimal units, rounds it to that unit's decimals and writes
 * it with the default locale; the one-argument overload forwards with all units allowed. Zero, and
 * anything below 1000 when the units are unrestricted, returns before the unit loop.
 */
#include "ByteCountFormatter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

#include <array>
#include <cmath>

namespace wf::platform {

namespace {

struct Unit {
    const char *name;
    int decimals;
};

// The order carries meaning: index i stands for 1000 to the power i + 1, and the first and last
// units are picked by position.
constexpr std::array<Unit, 6> kUnits = {{
    {QT_TRANSLATE_NOOP("ByteCount", "KB"), 0},
    {QT_TRANSLATE_NOOP("ByteCount", "MB"), 1},
    {QT_TRANSLATE_NOOP("ByteCount", "GB"), 2},
    {QT_TRANSLATE_NOOP("ByteCount", "TB"), 2},
    {QT_TRANSLATE_NOOP("ByteCount", "PB"), 2},
    {QT_TRANSLATE_NOOP("ByteCount", "EB"), 2},
}};

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("ByteCount", text, comment);
}

} // namespace

QString formattedByteCount(qint64 bytes)
{
    return formattedByteCount(bytes, ByteCountUnits::all);
}

QString formattedByteCount(qint64 bytes, ByteCountUnits units)
{
    const QLocale locale;
    if (bytes == 0)
        return tr("Zero bytes", "A file size of nothing");
    const double magnitude = std::abs(double(bytes));
    const bool restricted = units == ByteCountUnits::megabytesToTera;
    if (magnitude < 1000 && !restricted) {
        const QString count = locale.toString(bytes);
        return magnitude == 1 ? tr("%1 byte", "A file size of one byte").arg(count)
                              : tr("%1 bytes", "A file size below one kilobyte").arg(count);
    }

    // Kilobytes (0) to exabytes, or megabytes (1) to terabytes (3).
    const std::size_t first = restricted ? 1 : 0;
    // The last unit never carries over, so a restricted 5 PB stays in terabytes as 5000 of them.
    const std::size_t last = restricted ? 3 : kUnits.size() - 1;
    // One step short on purpose, as the loop divides before it rounds: with first = 1, 500,000
    // bytes are 500 here and 0.5 at MB.
    double scaled = double(bytes) / std::pow(1000.0, double(first));
    for (std::size_t i = first; i <= last; ++i) {
        scaled /= 1000.0;
        const double factor = std::pow(10.0, kUnits[i].decimals);
        const double rounded = std::round(scaled * factor) / factor;
        // 999,999 bytes is "1 MB", not "1000 KB".
        if (std::abs(rounded) >= 1000.0 && i < last)
            continue;
        QString number = locale.toString(rounded, 'f', kUnits[i].decimals);
        // Whole units skip this, so 500 KB keeps its zeros; 2.00 loses both zeros and then the
        // separator.
        if (kUnits[i].decimals > 0) {
            const QString point = locale.decimalPoint();
            while (number.endsWith(locale.zeroDigit()))
                number.chop(1);
            if (number.endsWith(point))
                number.chop(point.size());
        }
        return tr("%1 %2", "A file size: the number, then its unit").arg(number, tr(kUnits[i].name));
    }
    return {};
}

} // namespace wf::platform

/*
 * Turns ISO-8601 text into a UTC instant and supplies the shared JSON decoder for such dates. The
 * parser moves one cursor from left to right: small helpers consume a fixed run of digits or one
 * expected character, and the first mismatch ends the parse with nothing. Field ranges are mostly
 * checked at the end, once the whole text has matched the pattern.
 */
#include "ISO8601.h"

namespace wf {

const JsonDecoder &sharedISO8601Decoder()
{
    static const JsonDecoder decoder(DateDecoding::iso8601);
    return decoder;
}

namespace {

/// Reads exactly `count` ASCII digits at `pos`, advancing it.
std::optional<int> digits(QStringView text, qsizetype &pos, int count)
{
    // Checking the length first keeps the loop inside the text. The cursor moves only after every
    // digit has passed, so a failed read leaves it in place.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    pos += count;
    return value;
}

// Consumes the character only on a match, so a failed call can also serve as a test for an
// optional part.
bool expect(QStringView text, qsizetype &pos, char16_t c)
{
    if (pos >= text.size() || text[pos].unicode() != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::optional<QDateTime> parseISO8601(QStringView text)
{
    qsizetype pos = 0;
    const auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, u'-'))
        return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, u'-'))
        return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day || !expect(text, pos, u'T'))
        return std::nullopt;
    const auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, u':'))
        return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute || !expect(text, pos, u':'))
        return std::nullopt;
    const auto second = digits(text, pos, 2);
    if (!second)
        return std::nullopt;

    int msec = 0;
    if (expect(text, pos, u'.')) {
        int count = 0;
        while (pos < text.size() && text[pos].unicode() >= u'0' && text[pos].unicode() <= u'9') {
            // Later digits are consumed but not added, so a long fraction cannot overflow the
            // value: ".1239" gives 123.
            if (count < 3)
                msec = msec * 10 + (text[pos].unicode() - u'0');
            ++count;
            ++pos;
        }
        if (count == 0)
            return std::nullopt;
        // Scales short fractions to milliseconds: ".5" goes from 5 through 50 to 500.
        for (int i = count; i < 3; ++i)
            msec *= 10;
    }

    int offsetSeconds = 0;
    if (expect(text, pos, u'Z')) {
        // UTC
    } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        const int sign = text[pos] == u'-' ? -1 : 1;
        ++pos;
        const auto offsetHours = digits(text, pos, 2);
        if (!offsetHours || !expect(text, pos, u':'))
            return std::nullopt;
        const auto offsetMinutes = digits(text, pos, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together, so "-00:30" gives -1800 and "+05:30" gives
        // 19800.
        offsetSeconds = sign * (*offsetHours * 3600 + *offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    const QDate date(*year, *month, *day);
    // The date check catches days such as 30 February; a leap second written as 60 is refused.
    if (*year == 0 || !date.isValid() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const QDateTime local(date, QTime(*hour, *minute, *second, msec), Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

} // namespace wf

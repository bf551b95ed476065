#include "remote/ftp/FTPReplies.h"

#include "platform/TextSplit.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <ctime>

namespace wf {

std::optional<QString> takeControlLine(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n");
    if (end < 0)
        return std::nullopt;
    // QString::fromUtf8 puts U+FFFD where the bytes are no UTF-8.
    QString line = QString::fromUtf8(buffer.constData(), end);
    buffer.remove(0, end + 2);
    return line;
}

std::optional<int> finalReplyCode(const QString &line, std::optional<int> expected)
{
    if (line.size() < 3)
        return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (line.at(i) < QLatin1Char('0') || line.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    const int code = line.left(3).toInt();
    if (code < 100 || code > 599)
        return std::nullopt;
    if (line.size() > 3 && line.at(3) != QLatin1Char(' '))
        return std::nullopt;
    if (expected && *expected != code)
        return std::nullopt;
    return code;
}

std::optional<qint64> sizeFromReply(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return std::nullopt;
    const QString word = words.at(1).trimmed();
    if (word.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = word.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<qint64> announcedTransferSize(const QString &text)
{
    static const QRegularExpression count(QStringLiteral("\\((\\d{1,18}) bytes?\\)"), QRegularExpression::CaseInsensitiveOption);
    std::optional<qint64> last;
    for (QRegularExpressionMatchIterator it = count.globalMatch(text); it.hasNext();)
        last = it.next().captured(1).toLongLong();
    return last;
}

std::optional<QString> parsePWDReply(const QString &text)
{
    const qsizetype open = text.indexOf(u'"');
    if (open < 0)
        return std::nullopt;
    QString path;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                path += c;
                ++i;
                continue;
            }
            if (!path.startsWith(u'/'))
                return std::nullopt;
            return path;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        path += c;
    }
    return std::nullopt;
}

// The latest year a server's date may name.
constexpr int kLatestYear = 2999;

std::optional<QDateTime> parseMDTMTimestamp(QStringView text)
{
    if (text.size() < 14)
        return std::nullopt;
    for (int i = 0; i < 14; ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    const auto field = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + (text.at(i).unicode() - u'0');
        return value;
    };
    std::tm broken{};
    broken.tm_year = field(0, 4) - 1900;
    broken.tm_mon = field(4, 2) - 1;
    broken.tm_mday = field(6, 2);
    broken.tm_hour = field(8, 2);
    broken.tm_min = field(10, 2);
    broken.tm_sec = field(12, 2);
    const time_t seconds = ::timegm(&broken);
    if (seconds == time_t(-1))
        return std::nullopt;
    // A field past its range moves the date on ("20240132" is 1 February), but no file was
    // written after the year 2999: such a date ("99999999999999") is no date at all.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
    if (date.date().year() > kLatestYear)
        return std::nullopt;
    return date;
}

QString mfmtTimestamp(const QDateTime &date)
{
    // Milliseconds divided in C++ are cut toward zero, also before 1970.
    const time_t seconds = time_t(date.toMSecsSinceEpoch() / 1000);
    std::tm broken{};
    ::gmtime_r(&seconds, &broken);
    char digits[64];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", broken.tm_year + 1900, broken.tm_mon + 1,
                  broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec);
    return QString::fromLatin1(digits);
}

std::optional<qint64> unixModeFact(QStringView value)
{
    // Some servers write the octal number with a "0o" before it.
    if (value.startsWith(QLatin1String("0o"), Qt::CaseInsensitive))
        value = value.mid(2);
    bool ok = false;
    const qint64 mode = value.toLongLong(&ok, 8);
    return ok ? std::optional(mode) : std::nullopt;
}

std::optional<int> unixModeFromMLST(const QString &text)
{
    // The entry line is the one that begins with a space; its facts come before the next space.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            continue;
        const QString facts = line.mid(1).section(QLatin1Char(' '), 0, 0);
        for (const QString &fact : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype equals = fact.indexOf(QLatin1Char('='));
            if (equals < 0 || fact.left(equals).compare(QLatin1String("unix.mode"), Qt::CaseInsensitive) != 0)
                continue;
            const std::optional<qint64> mode = unixModeFact(QStringView(fact).mid(equals + 1));
            return mode ? std::optional(int(*mode & 07777)) : std::nullopt;
        }
    }
    return std::nullopt;
}

namespace {

// A decimal integer with an optional sign and nothing else.
std::optional<qint64> decimal(QStringView text)
{
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    const qint64 value = digits.toLongLong();
    return text.front() == QLatin1Char('-') ? -value : value;
}

} // namespace

std::optional<PassiveAddress> parsePASVReply(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return std::nullopt;
    QList<qint64> numbers;
    const QStringView inside = QStringView(text).mid(open + 1, close - open - 1);
    for (QStringView piece : inside.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> number = decimal(platform::trimmedOfBlanks(piece)))
            numbers.append(*number);
    }
    if (numbers.size() != 6 || std::any_of(numbers.cbegin(), numbers.cend(), [](qint64 n) { return n < 0 || n > 255; }))
        return std::nullopt;
    const qint64 port = numbers.at(4) * 256 + numbers.at(5);
    if (port == 0)
        return std::nullopt;
    const QString host = QStringLiteral("%1.%2.%3.%4").arg(numbers.at(0)).arg(numbers.at(1)).arg(numbers.at(2)).arg(numbers.at(3));
    return PassiveAddress{host, quint16(port)};
}

std::optional<quint16> parseEPSVReply(const QString &text)
{
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || close <= open + 1)
        return std::nullopt;
    const QStringView inside = QStringView(text).mid(open + 1, close - open - 1);
    const QList<QStringView> fields = inside.split(inside.front());
    if (fields.size() != 5)
        return std::nullopt;
    const QStringView port = fields.at(3);
    if (port.isEmpty() || !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    const qint64 value = port.size() > 5 ? 0 : port.toLongLong();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace wf

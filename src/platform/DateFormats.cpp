#include "platform/DateFormats.h"

#include <QtCore/QList>

namespace wf::platform {

namespace {

// One piece of a date format: a run of one field letter, or literal text (quoted or not).
struct FormatPiece {
    QString text;
    bool isField = false;
};

QList<FormatPiece> formatPieces(const QString &format)
{
    QList<FormatPiece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c.isLetter() && c.unicode() < 128) {
            qsizetype end = i;
            while (end < format.size() && format[end] == c)
                ++end;
            pieces.append({format.mid(i, end - i), true});
            i = end;
            continue;
        }
        qsizetype end = i;
        while (end < format.size() && !(format[end].isLetter() && format[end].unicode() < 128)) {
            if (format[end] == QLatin1Char('\'')) {
                // A quoted literal runs to the next quote ("''" is a quote itself).
                const qsizetype close = format.indexOf(QLatin1Char('\''), end + 1);
                end = close < 0 ? format.size() : close + 1;
            } else {
                ++end;
            }
        }
        if (!pieces.isEmpty() && !pieces.last().isField)
            pieces.last().text += format.mid(i, end - i);
        else
            pieces.append({format.mid(i, end - i), false});
        i = end;
    }
    return pieces;
}

// Commas and blanks only: what separates a weekday from the rest of a date.
bool isSeparator(const FormatPiece &piece)
{
    if (piece.isField)
        return false;
    for (const QChar c : piece.text) {
        if (!c.isSpace() && c != QLatin1Char(',') && c != QChar(0x3001) && c != QChar(0xFF0C))
            return false;
    }
    return true;
}

// The two halves of a full date's format for a locale.
struct DateFormat {
    QString date;
    QString time;
};

DateFormat dateFormatOf(const QLocale &locale)
{
    QList<FormatPiece> pieces = formatPieces(locale.dateFormat(QLocale::LongFormat));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const FormatPiece &piece = pieces[i];
        if (!piece.isField || piece.text[0] != QLatin1Char('d') || piece.text.size() < 3)
            continue;
        // The weekday goes with the separator that follows it, or, at the end, the one before.
        qsizetype first = i;
        qsizetype last = i;
        if (i + 1 < pieces.size() && isSeparator(pieces[i + 1]))
            last = i + 1;
        else if (i + 1 == pieces.size() && i > 0 && isSeparator(pieces[i - 1]))
            first = i - 1;
        pieces.remove(first, last - first + 1);
        break;
    }
    QString date;
    for (const FormatPiece &piece : std::as_const(pieces))
        date += piece.isField && piece.text == u"MMMM" ? QStringLiteral("MMM") : piece.text;
    return {date.trimmed(), locale.timeFormat(QLocale::ShortFormat)};
}

} // namespace

QString dayFormat(const QLocale &locale)
{
    return dateFormatOf(locale).date;
}

QString dateTimeFormat(const QLocale &locale)
{
    const DateFormat format = dateFormatOf(locale);
    return format.date + QLatin1Char(' ') + format.time;
}

QString dateTimeText(const QDateTime &date)
{
    const QLocale locale;
    return locale.toString(date.toLocalTime(), dateTimeFormat(locale));
}

} // namespace wf::platform

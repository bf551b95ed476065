#include "views/ComparisonRowText.h"

#include "platform/ByteCountFormatter.h"
#include "views/ListCellValues.h"

namespace wf::ComparisonRowText {

namespace {

/// `format` without its time-zone fields ("t" runs) and the blanks they leave; quoted
/// literals are kept as they are.
QString withoutZone(const QString &format)
{
    QString kept;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            kept += format.mid(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == QLatin1Char('t'))
            continue;
        kept += c;
    }
    return kept.simplified();
}

} // namespace

QString dateFormat(const QLocale &locale)
{
    // The list's date column writes the same day and month, followed by its short time.
    const QString listFormat = listDateFormat(locale);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    QString date = listFormat;
    if (date.endsWith(shortTime))
        date.chop(shortTime.size());
    return date.trimmed() + QLatin1Char(' ') + withoutZone(locale.timeFormat(QLocale::LongFormat));
}

QString dateText(const FileItem &item)
{
    if (!item.modifiedDate || !item.modifiedDate->isValid())
        return {};
    static const QString format = dateFormat(QLocale());
    return QLocale().toString(item.modifiedDate->toLocalTime(), format);
}

QString sizeText(const FileItem &item)
{
    if (item.isDirectory || !item.size)
        return kMissingCellValue.toString();
    return platform::formattedByteCount(*item.size);
}

} // namespace wf::ComparisonRowText

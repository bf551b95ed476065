/*
 * Builds the short texts and measurements that describe an item: header, item count, pixel size,
 * usage and day lines. The functions are static and keep no state between calls. isCloudOnly()
 * also consults a shared service and pixelSize() reads the image; the rest work from their
 * arguments, with the default locale and translations for the wording.
 */
#include "inspect/PropertiesFacts.h"

#include "inspect/ImageMetadata.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/DateFormats.h"
#include "platform/Paths.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>

namespace wf {

QString PropertiesFacts::headerLine(const QString &kind, std::optional<qint64> size, const std::optional<QDateTime> &modified)
{
    QStringList parts{kind};
    // Presence decides, not the value, so an empty file still shows its size of zero.
    if (size)
        parts.append(platform::formattedByteCount(*size));
    if (modified && modified->isValid()) {
        //: Get Info header: %1 is the abbreviated date the item was last changed
        parts.append(tr("modified %1").arg(QLocale().toString(modified->toLocalTime().date(), platform::dayFormat(QLocale()))));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool PropertiesFacts::isCloudOnly(const FileItem &item)
{
    // A set flag settles it without building a path or asking the service.
    if (item.isCloudEvicted.value_or(false))
        return true;
    const std::optional<QString> path = platform::localPath(item.url);
    // Membership is an exact match, so the path is made canonical first; an item without a local
    // path counts as not evicted.
    return path && ICloudStatusService::shared().evictedPaths().contains(platform::canonicalPath(*path));
}

QString PropertiesFacts::itemCount(qint64 count, qint64 hidden)
{
    QString text = platform::countedText("PropertiesFacts", "%n items", "1 item", count);
    if (hidden >= 1) {
        //: Get Info: how many of a folder's items are hidden; the same word for one as for many
        text += QStringLiteral(" \u00B7 ") + tr("%1 hidden").arg(hidden);
    }
    return text;
}

std::optional<QSizeF> PropertiesFacts::pixelSize(const QUrl &url)
{
    const std::optional<ImageMetadata> metadata = ImageMetadata::read(url);
    // isEmpty() is true as soon as either side is zero or less.
    if (!metadata || metadata->shownSize().isEmpty())
        return std::nullopt;
    return QSizeF(metadata->shownSize());
}

QString PropertiesFacts::pixelSizeText(double width, double height)
{
    // The casts cut fractions off rather than rounding: 99.9 becomes 99.
    return QStringLiteral("%1 \u00D7 %2").arg(qint64(width)).arg(qint64(height));
}

int PropertiesFacts::activeDays(const QList<QDateTime> &dates, const QDateTime &since, const QTimeZone &zone)
{
    QSet<QDate> days;
    for (const QDateTime &date : dates) {
        // The cut-off compares instants; the zone only decides the day. 23:30 and 00:30 UTC are
        // two days in UTC but one in UTC+1.
        if (date.isValid() && date >= since)
            days.insert(date.toTimeZone(zone).date());
    }
    return int(days.size());
}

QString PropertiesFacts::usageSummary(int opens, int edits)
{
    return platform::countedText("PropertiesFacts", "%n opens", "1 open", opens) + QStringLiteral(", ")
           + platform::countedText("PropertiesFacts", "%n edits", "1 edit", edits);
}

QString PropertiesFacts::daySummary(const WeekDay &day)
{
    const QLocale locale;
    const QString date = locale.toString(day.date.date(), QStringLiteral("dddd, MMM d"));
    QString state;
    if (day.opened && day.edited)
        state = tr("opened and changed");
    else if (day.opened)
        state = tr("opened");
    else if (day.edited)
        state = tr("changed");
    else
        state = tr("not opened or changed");
    return date + QStringLiteral(": ") + state;
}

} // namespace wf

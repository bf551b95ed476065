#include "views/ListCellValues.h"

#include "diskspace/FolderSizeCache.h"
#include "inspect/FileSystemAttributes.h"
#include "model/FileItem.h"
#include "model/locations/LocationNames.h"
#include "model/MountTable.h"
#include "platform/AnswerCache.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "model/TagsService.h"
#include "views/FileTableView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>

namespace wf {

namespace {

class ListCellValues
{
    Q_DECLARE_TR_FUNCTIONS(ListCellValues)
};


QString folderKind()
{
    //: Kind column value for a folder
    return ListCellValues::tr("Folder");
}

QString missing()
{
    return kMissingCellValue.toString();
}

// Formats list dates with the format made once per process. A listing holds many dates of
// few days, so each day's and each time of day's text is formatted once and kept (a bounded
// number of days). Asking the time zone costs a status read of its file per call, so the
// offset from UTC is asked once per quarter hour of UTC time (and exactly, per date, in a
// quarter hour where it changes), and asked again after a minute, when the zone may have been
// changed. GUI thread.
class DateTexts
{
public:
    QString text(const QDateTime &date)
    {
        const auto [day, second] = localDayAndSecond(date);
        auto dayText = m_days.constFind(day.toJulianDay());
        if (dayText == m_days.cend()) {
            if (m_days.size() >= kMaxDays)
                m_days.clear();
            dayText = m_days.insert(day.toJulianDay(), m_locale.toString(day, m_dayFormat));
        }
        auto timeText = m_times.constFind(second);
        if (timeText == m_times.cend())
            timeText = m_times.insert(second, m_locale.toString(QTime::fromMSecsSinceStartOfDay(second * 1000), m_timeFormat));
        return *dayText + QLatin1Char(' ') + *timeText;
    }

    void clearOffsets() { m_offsets.clear(); }

private:
    static constexpr qsizetype kMaxDays = 4096;
    static constexpr qsizetype kMaxQuarters = 16384;
    static constexpr qint64 kQuarter = 15 * 60;
    static constexpr qint64 kOffsetLifetimeMs = 60 * 1000;

    static int offsetAt(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime().offsetFromUtc(); }

    std::pair<QDate, int> localDayAndSecond(const QDateTime &date)
    {
        if (!m_offsetsAge.isValid() || m_offsetsAge.hasExpired(kOffsetLifetimeMs) || m_offsets.size() >= kMaxQuarters) {
            m_offsets.clear();
            m_offsetsAge.start();
        }
        const qint64 msecs = date.toMSecsSinceEpoch();
        const qint64 secs = msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0);
        const qint64 quarter = secs / kQuarter - (secs % kQuarter < 0 ? 1 : 0);
        auto found = m_offsets.constFind(quarter);
        if (found == m_offsets.cend()) {
            const int first = offsetAt(quarter * kQuarter);
            const int last = offsetAt(quarter * kQuarter + kQuarter - 1);
            found = m_offsets.insert(quarter, first == last ? std::optional<int>(first) : std::nullopt);
        }
        const int offset = found->has_value() ? **found : offsetAt(secs);
        const QDateTime local = QDateTime::fromSecsSinceEpoch(secs + offset, Qt::UTC);
        return {local.date(), local.time().msecsSinceStartOfDay() / 1000};
    }

    const QLocale m_locale;
    const QString m_dayFormat = platform::dayFormat(m_locale);
    const QString m_timeFormat = m_locale.timeFormat(QLocale::ShortFormat);
    QHash<qint64, QString> m_days;
    QHash<int, QString> m_times; // at most one per second of a day
    QHash<qint64, std::optional<int>> m_offsets;
    QElapsedTimer m_offsetsAge;
};

DateTexts &dateTexts()
{
    static DateTexts texts;
    return texts;
}

QString dateText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return missing();
    return dateTexts().text(*date);
}

QString sizeText(const FileItem &item)
{
    // Linux has no application bundles, so no directory is measured as a package here.
    if (item.isDirectory) {
        if (!FolderSizeCache::calculatesFolderSizes() || !FolderSizeCache::canMeasure(item.url))
            return missing();
        const std::optional<qint64> size = FolderSizeCache::shared().cachedSize(item.url, item.modifiedDate);
        return size ? platform::formattedByteCount(*size) : kPendingFolderSize.toString();
    }
    return item.size ? platform::formattedByteCount(*item.size) : missing();
}

QString kindCellText(const FileItem &item)
{
    if (item.isDirectory)
        return folderKind();
    if (!item.utType)
        return unknownKindText();
    return kindText(*item.utType);
}

QString locationText(const QUrl &url)
{
    if (const std::optional<QString> local = url.isLocalFile() ? platform::localPath(url) : std::nullopt)
        return platform::displayText(abbreviatingWithTilde(platform::deletingLastPathComponent(*local)));
    // A server's home is not ours: its paths keep their own spelling.
    return platform::displayText(platform::deletingLastPathComponent(platform::urlPath(url)));
}

QString permissionsText(const FileItem &item, PermissionModes &modes)
{
    if (item.posixMode)
        return permissionsString(quint32(*item.posixMode), item.isDirectory);
    const std::optional<quint32> mode = modes.mode(item.url);
    return mode ? permissionsString(*mode, item.isDirectory) : missing();
}

QString textOrMissing(const std::optional<QString> &text)
{
    return text ? *text : missing();
}

} // namespace

std::optional<quint32> PermissionModes::mode(const QUrl &url)
{
    if (const auto known = m_modes.constFind(url); known != m_modes.cend())
        return *known;
    std::optional<quint32> mode;
    const std::optional<QString> path = url.isLocalFile() ? platform::localPath(url) : std::nullopt;
    if (path && !MountTable::shared().networkMountPointOfPath(*path)) {
        if (const std::expected<FileSystemAttributes, int> attributes = fileSystemAttributesAtPath(*path))
            mode = attributes->permissionBits;
    }
    m_modes.insert(url, mode);
    return mode;
}

QString cellText(const FileItem &item, QStringView column, PermissionModes &modes)
{
    using Column = FileTableView::Column;
    const MailRecord &mail = item.mail;
    switch (FileTableView::column(column).value_or(Column::name)) {
    case Column::name: return platform::displayText(item.name);
    case Column::tags: return TagsService::displayTagNames(item.tagNames).join(QStringLiteral(", "));
    case Column::modified: return dateText(item.modifiedDate);
    case Column::dateAdded: return dateText(item.dateAdded);
    case Column::lastOpened: return dateText(item.lastOpenedDate);
    case Column::size: return sizeText(item);
    case Column::kind: return kindCellText(item);
    case Column::location: return locationText(item.url);
    case Column::permissions: return permissionsText(item, modes);
    case Column::owner: return textOrMissing(item.owner);
    case Column::group: return textOrMissing(item.group);
    case Column::from: return mail ? mail->senderName : missing();
    case Column::subject: return mail ? mail->subject : missing();
    case Column::received: return mail ? dateText(mail->received) : missing();
    case Column::account: return mail ? mail->accountName : missing();
    case Column::mailbox: return mail ? mail->mailbox : missing();
    }
    Q_UNREACHABLE();
    return QString();
}

QString kindText(const QString &type)
{
    // The database names about a thousand types, well within the cache, so each keeps its one
    // text for the life of the process.
    static platform::AnswerCache<QString> kinds;
    return kinds.value(type, [&] {
        const QMimeType mimeType = QMimeDatabase().mimeTypeForName(type);
        // Bytes of no known kind: the database's own word for them is "unknown".
        if (!mimeType.isValid() || mimeType.isDefault())
            return unknownKindText();
        const QString comment = mimeType.comment();
        if (comment.isEmpty())
            return unknownKindText();
        // The database writes some kinds in lower case ("plain text document") and others not
        // ("PNG image"): a kind standing alone starts with a capital, as Get Info writes it.
        return QLocale().toUpper(comment.left(1)) + comment.mid(1);
    });
}

QString unknownKindText()
{
    //: Kind of a file whose type is not known (no type, or plain bytes)
    return ListCellValues::tr("Unknown");
}

void forgetListTimeZoneOffsetsForTesting()
{
    dateTexts().clearOffsets();
}

QString listDateFormat(const QLocale &locale)
{
    return platform::dateTimeFormat(locale);
}

QString listDayFormat(const QLocale &locale)
{
    return platform::dayFormat(locale);
}

} // namespace wf

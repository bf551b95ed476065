#include "sidebar/StartPageRules.h"

#include "model/locations/LocationNames.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace wf {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("StartPage", text);
}

/// `date` in the time zone (or spec) `now` is given in, so both are read on one calendar.
QDateTime inZoneOf(const QDateTime &date, const QDateTime &now)
{
    if (now.timeSpec() == Qt::TimeZone)
        return date.toTimeZone(now.timeZone());
    return date.toTimeSpec(now.timeSpec());
}

int dateGroup(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid())
        return 4;
    const QDateTime local = inZoneOf(*date, now);
    const QDate today = now.date();
    if (local.date() == today)
        return 0;
    if (local.date() == today.addDays(-1))
        return 1;
    // A boundary the calendar cannot form skips its test.
    if (const QDateTime week = now.addDays(-7); week.isValid() && local >= week)
        return 2;
    if (const QDateTime month = now.addMonths(-1); month.isValid() && local >= month)
        return 3;
    return 4;
}

} // namespace

int startCardColumnCount(double width)
{
    return startCardColumnCount(width, 150);
}

int startCardColumnCount(double width, double cardWidth)
{
    if (!std::isfinite(width))
        return 1;
    const double card = std::isfinite(cardWidth) ? std::clamp(cardWidth, 150.0, double(kStartCardMaxColumn)) : 150.0;
    return std::max(1, int(std::floor((width + kStartCardSpacing) / (card + kStartCardSpacing))));
}

int startCardColumns(int columnCount, int entries)
{
    return std::max(1, std::min(columnCount, entries));
}

int startCardIconSize(IconSize size)
{
    switch (size) {
    case IconSize::small: return 24;
    case IconSize::medium: break;
    case IconSize::large: return 44;
    }
    return 32;
}

int recentRowIconSize(IconSize size)
{
    switch (size) {
    case IconSize::small: return 14;
    case IconSize::medium: break;
    case IconSize::large: return 26;
    }
    return 18;
}

IconSize storedIconSize()
{
    const std::optional<double> scale =
        platform::DefaultsStore::shared().doubleValue(QStringLiteral("Wrenfold.settings.iconScale"));
    return IconSize(scale.value_or(IconSize::kDefaultScale));
}

QRectF floatingPanelFrame(const QPointF &near, const QSizeF &size, const QRectF &bounds)
{
    const double x = std::max(bounds.left() + 8, std::min(bounds.right() - size.width() - 12, near.x() + 60));
    const double y = std::max(bounds.top(), std::min(bounds.bottom() - size.height(), near.y() - size.height() / 2));
    return QRectF(QPointF(x, y), size);
}

QString recentFolderText(const QUrl &url, const QString &home, const std::vector<MountEntry> &mounts)
{
    const QString parent = platform::deletingLastPathComponent(platform::urlPath(url));
    // A share's folder reads as the share's name ("team/docs"), never as GVfs's own folder.
    const QString named = withShareNames(parent, mounts);
    return platform::displayText(named != parent ? named : abbreviatingWithTilde(parent, home));
}

std::optional<QDateTime> recentItemDate(const FileItem &item)
{
    if (item.lastOpenedDate && item.lastOpenedDate->isValid())
        return *item.lastOpenedDate;
    if (item.modifiedDate && item.modifiedDate->isValid())
        return item.modifiedDate;
    return std::nullopt;
}

QList<RecentDateGroup> recentDateGroups(const QList<FileItem> &items, const QDateTime &now)
{
    static const std::array<const char *, 5> titles{
        QT_TRANSLATE_NOOP("StartPage", "Today"),
        QT_TRANSLATE_NOOP("StartPage", "Yesterday"),
        QT_TRANSLATE_NOOP("StartPage", "Earlier this Week"),
        QT_TRANSLATE_NOOP("StartPage", "Earlier this Month"),
        QT_TRANSLATE_NOOP("StartPage", "Earlier"),
    };
    std::array<QList<FileItem>, 5> grouped;
    for (const FileItem &item : items)
        grouped[size_t(dateGroup(recentItemDate(item), now))].append(item);
    QList<RecentDateGroup> groups;
    for (int id = 0; id < int(grouped.size()); ++id) {
        if (!grouped[size_t(id)].isEmpty())
            groups.append(RecentDateGroup{id, tr(titles[size_t(id)]), grouped[size_t(id)]});
    }
    return groups;
}

QList<QuickAccessEntry> quickAccessEntries()
{
    struct Kind {
        const char *key;
        const char *englishName;
    };
    static constexpr Kind kinds[] = {
        {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"}, {"PICTURES", "Pictures"},
        {"MUSIC", "Music"},         {"VIDEOS", "Videos"},      {"DESKTOP", "Desktop"},
    };
    const QString home = platform::homeFolderPath();
    const QList<platform::UserFolder> folders = platform::userFolders();
    QList<QuickAccessEntry> entries;
    for (const Kind &kind : kinds) {
        const auto found = std::find_if(folders.cbegin(), folders.cend(), [&kind](const platform::UserFolder &folder) {
            return folder.key == QLatin1String(kind.key);
        });
        const QString path = found != folders.cend()
                                 ? found->path
                                 : platform::appendingPathComponent(home, QLatin1String(kind.englishName));
        entries.append(QuickAccessEntry{platform::displayText(platform::lastPathComponent(path)), platform::fileUrl(path)});
    }
    return entries;
}

} // namespace wf

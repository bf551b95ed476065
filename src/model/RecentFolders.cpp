#include "model/RecentFolders.h"

#include "model/locations/VirtualLocations.h"
#include "model/FileItemReader.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QDir>

#include <algorithm>
#include <vector>

namespace wf {

namespace {

// Keeps the `limit` newest visits. Equal dates keep the record's own order, so which of them
// goes first is the order of their paths.
void keepNewest(QVariantMap &visits, int limit)
{
    if (visits.size() <= limit)
        return;
    std::vector<std::pair<QDateTime, QString>> byDate;
    byDate.reserve(size_t(visits.size()));
    for (auto it = visits.cbegin(); it != visits.cend(); ++it)
        byDate.emplace_back(it.value().toDateTime(), it.key());
    std::stable_sort(byDate.begin(), byDate.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const qsizetype excess = visits.size() - limit;
    for (qsizetype i = 0; i < excess; ++i)
        visits.remove(byDate[size_t(i)].second);
}

// The stored visits whose values are dates; anything else is left out.
QVariantMap storedVisits(const platform::DefaultsStore &defaults)
{
    QVariantMap visits;
    const QVariantMap stored = defaults.dictionaryValue(QLatin1String(kRecentFoldersKey)).value_or(QVariantMap());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().typeId() == QMetaType::QDateTime)
            visits.insert(it.key(), it.value());
    }
    return visits;
}

} // namespace

namespace {
std::optional<QStringList> &temporaryFolderPathsForTesting()
{
    static std::optional<QStringList> paths;
    return paths;
}
} // namespace

bool isTemporaryFolderPath(const QString &path)
{
    const QStringList prefixes = temporaryFolderPathsForTesting().value_or(
        QStringList{QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm"),
                    platform::canonicalPath(QDir::tempPath())});
    for (const QString &prefix : prefixes) {
        if (platform::isSameOrInside(path, prefix))
            return true;
    }
    return false;
}

void setTemporaryFolderPathsForTesting(std::optional<QStringList> paths)
{
    temporaryFolderPathsForTesting() = std::move(paths);
}

const QSet<QString> &recentFoldersExcludedPaths()
{
    static const QSet<QString> paths = [] {
        const QString home = platform::homeFolderPath();
        QSet<QString> set{home, QStringLiteral("/home"), QStringLiteral("/usr/share/applications"),
                          home + QStringLiteral("/.local/share/applications"),
                          home + QStringLiteral("/.local/share")};
        for (const char *name : {"Desktop", "Documents", "Downloads", "Pictures", "Music", "Videos", "Public"})
            set.insert(home + QLatin1Char('/') + QLatin1String(name));
        for (const QString &folder : protectedHomeFolderPaths())
            set.insert(folder);
        return set;
    }();
    return paths;
}

void recordRecentFolderVisit(const QUrl &url, const QDateTime &date)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || isVirtualLocation(url))
        return;
    // A share or a stick comes and goes; its folders are not places to offer again. The path
    // as written counts too: one that merely passes through a volume was reached from there.
    if (isRemoteOrNetworkMount(url) || volumeRoot(*path) || volumeRoot(platform::urlPath(url)))
        return;
    if (*path == u"/" || recentFoldersExcludedPaths().contains(*path) || isTemporaryFolderPath(*path))
        return;
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QLatin1String(kRecentFoldersKey);
    // Entries that are not dates are dropped on the way; the whole cleaned record is written.
    QVariantMap visits = storedVisits(defaults);
    visits.insert(*path, date);
    keepNewest(visits, kRecentFoldersLimit);
    defaults.set(key, visits);
}

void forgetRecentFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return;
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QLatin1String(kRecentFoldersKey);
    QVariantMap visits = defaults.dictionaryValue(key).value_or(QVariantMap());
    visits.remove(*path);
    defaults.set(key, visits);
}

QList<RecentFolderVisit> recentFolderVisits(int days)
{
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-qint64(days) * 86400);
    const QVariantMap visits = storedVisits(platform::DefaultsStore::shared());
    QList<RecentFolderVisit> found;
    for (auto it = visits.cbegin(); it != visits.cend(); ++it) {
        const QDateTime date = it.value().toDateTime();
        if (date >= since && !isTemporaryFolderPath(it.key()))
            found.append({platform::fileUrl(it.key()), date});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const RecentFolderVisit &a, const RecentFolderVisit &b) { return a.date > b.date; });
    return found;
}

QList<FileItem> recentFolderItems(const QList<RecentFolderVisit> &visits)
{
    QList<FileItem> items;
    for (const RecentFolderVisit &visit : visits) {
        std::optional<FileItem> item = FileItemReader::fromUrl(visit.url);
        if (!item || !item->isDirectory)
            continue;
        item->lastOpenedDate = visit.date;
        items.append(std::move(*item));
    }
    return items;
}

QList<FileItem> recentFolderItems(int days) { return recentFolderItems(recentFolderVisits(days)); }

} // namespace wf

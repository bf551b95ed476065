/*
 * Keeps a dated record of visited folders in the settings store, as a map from path to last visit.
 * Recording filters the URL first, then reads the whole map, changes it, trims it and writes it
 * back; forgetting does the same read and write for a single removal. Nothing is held in memory
 * between calls, so the store is the only state, and both functions depend on the same path form
 * for their keys.
 */
#include "sidebar/RecentFolders.h"

#include "browser/VirtualLocations.h"
#include "model/locations/LocationPredicates.h"
#include "network/VolumeRoot.h"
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
    // Oldest first, and stable over a map walked in path order: of two equally old visits, the one
    // whose path sorts first is removed first.
    std::stable_sort(byDate.begin(), byDate.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // With 61 visits and a limit of 60 the excess is 1, so just the front entry goes.
    const qsizetype excess = visits.size() - limit;
    for (qsizetype i = 0; i < excess; ++i)
        visits.remove(byDate[size_t(i)].second);
}

} // namespace

bool isTemporaryFolderPath(const QString &path)
{
    // The process's temporary folder can be set to somewhere outside the two fixed paths, so it is
    // looked up on each call, and made canonical because the path it is compared with is
    // canonical.
    const QString prefixes[] = {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                platform::canonicalPath(QDir::tempPath())};
    for (const QString &prefix : prefixes) {
        if (platform::isSameOrInside(path, prefix))
            return true;
    }
    return false;
}

const QSet<QString> &recentFoldersExcludedPaths()
{
    // The initialiser runs on the first call, and the language makes concurrent first callers wait
    // for it; afterwards the set is only read.
    static const QSet<QString> paths = [] {
        const QString home = platform::homeFolderPath();
        QSet<QString> set{home, QStringLiteral("/home"), QStringLiteral("/usr/share/applications"),
                          home + QStringLiteral("/.local/share/applications")};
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
    // A share or a stick comes and goes; its folders are not places to offer again.
    if (isRemoteOrNetworkMount(url) || volumeRoot(*path))
        return;
    // The excluded set matches exact paths, so a subfolder of Documents is still recorded, while
    // the temporary check also covers everything below its folders.
    if (*path == u"/" || recentFoldersExcludedPaths().contains(*path) || isTemporaryFolderPath(*path))
        return;
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QLatin1String(kRecentFoldersKey);
    QVariantMap visits;
    // Entries that are not dates are dropped on the way; the whole cleaned record is written.
    const QVariantMap stored = defaults.dictionaryValue(key).value_or(QVariantMap());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().typeId() == QMetaType::QDateTime)
            visits.insert(it.key(), it.value());
    }
    // A repeated visit overwrites the folder's date instead of adding an entry. Trimming comes
    // after the insert, so a visit dated earlier than 60 others is itself the one dropped.
    visits.insert(*path, date);
    keepNewest(visits, kRecentFoldersLimit);
    defaults.set(key, visits);
}

void forgetRecentFolderVisit(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return;
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QLatin1String(kRecentFoldersKey);
    QVariantMap visits = defaults.dictionaryValue(key).value_or(QVariantMap());
    // Nothing was removed, so the store is left unwritten.
    if (visits.remove(*path) == 0)
        return;
    defaults.set(key, visits);
}

} // namespace wf

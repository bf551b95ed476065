#include "sidebar/RecentFolders.h"

#include "browser/VirtualLocations.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QDir>

namespace wf {

bool isTemporaryFolderPath(const QString &path)
{
    const QString prefixes[] = {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                platform::canonicalPath(QDir::tempPath())};
    for (const QString &prefix : prefixes) {
        if (platform::isSameOrInside(path, prefix))
            return true;
    }
    return false;
}

void recordRecentFolderVisit(const QUrl &url, const QDateTime &date)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || isVirtualLocation(url) || isTemporaryFolderPath(*path))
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
    visits.insert(*path, date);
    defaults.set(key, visits);
}

} // namespace wf

#include "window/TabGroupStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

namespace wf {

namespace {

const QString kKeyString = QLatin1String(TabGroupStore::kKey);

} // namespace

TabGroupStore::TabGroupStore(platform::DefaultsStore *defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    if (m_defaults)
        m_groups = storedRecord::load<QList<TabGroup>>(*m_defaults, kKeyString).value_or(QList<TabGroup>());
    rebuildOwners();
}

TabGroupStore &TabGroupStore::shared()
{
    return storeOverSharedDefaults<TabGroupStore>(&platform::DefaultsStore::shared);
}

QString TabGroupStore::folderKey(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return *path;
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

void TabGroupStore::setGroups(const QList<TabGroup> &groups)
{
    if (groups == m_groups)
        return;
    m_groups = groups;
    rebuildOwners();
    save();
    Q_EMIT groupsChanged();
}

void TabGroupStore::rebuildOwners()
{
    m_owners.clear();
    // When two groups list one key, the earlier group owns it.
    for (int i = 0; i < m_groups.size(); ++i) {
        for (const QString &key : std::as_const(m_groups.at(i).folders)) {
            if (!m_owners.contains(key))
                m_owners.insert(key, i);
        }
    }
}

std::optional<TabGroup> TabGroupStore::group(const QUrl &url) const
{
    const auto at = m_owners.constFind(folderKey(url));
    if (at == m_owners.constEnd() || *at >= m_groups.size())
        return std::nullopt;
    return m_groups.at(*at);
}

void TabGroupStore::assign(const QUrl &url, const QUuid &id)
{
    moveFolder(url, id);
}

void TabGroupStore::unassign(const QUrl &url)
{
    moveFolder(url, std::nullopt);
}

void TabGroupStore::moveFolder(const QUrl &url, const std::optional<QUuid> &to)
{
    const QString key = folderKey(url);
    QList<TabGroup> kept;
    for (TabGroup group : std::as_const(m_groups)) {
        group.folders.removeAll(key);
        if (to && group.id == *to)
            group.folders << key;
        if (!group.folders.isEmpty())
            kept << group;
    }
    setGroups(kept);
}

void TabGroupStore::save()
{
    if (m_defaults)
        storedRecord::save(*m_defaults, kKeyString, m_groups);
}

} // namespace wf

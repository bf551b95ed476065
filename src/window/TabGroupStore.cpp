#include "window/TabGroupStore.h"

#include "platform/Paths.h"

namespace wf {

TabGroupStore::TabGroupStore(QObject *parent)
    : QObject(parent)
{
}

TabGroupStore &TabGroupStore::shared()
{
    static TabGroupStore *store = new TabGroupStore; // lives as long as the process
    return *store;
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
    m_owners.clear();
    // When two groups list one key, the earlier group owns it.
    for (int i = 0; i < m_groups.size(); ++i) {
        for (const QString &key : std::as_const(m_groups.at(i).folders)) {
            if (!m_owners.contains(key))
                m_owners.insert(key, i);
        }
    }
    Q_EMIT groupsChanged();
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

} // namespace wf

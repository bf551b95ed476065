#include "model/locations/ServerStore.h"

#include <algorithm>

namespace wf {

ServerStore &ServerStore::shared()
{
    static ServerStore *store = new ServerStore;
    return *store;
}

void ServerStore::setConnections(const QList<RemoteConnection> &connections)
{
    if (connections == m_connections)
        return;
    m_connections = connections;
    Q_EMIT connectionsChanged();
}

QHash<QString, QString> ServerStore::namesByID() const
{
    QHash<QString, QString> names;
    for (const RemoteConnection &connection : m_connections) {
        if (!connection.name.isEmpty())
            names.insert(connection.id(), connection.name);
    }
    return names;
}

void ServerStore::save(const RemoteConnection &connection, const QString &password,
                       const std::optional<QString> &onlyInWorkspace)
{
    m_saveCalls.append({connection, password, onlyInWorkspace});
    QList<RemoteConnection> connections = m_connections;
    const auto same = std::find_if(connections.begin(), connections.end(),
                                   [&](const RemoteConnection &saved) { return saved.id() == connection.id(); });
    if (same != connections.end())
        *same = connection;
    else
        connections.append(connection);
    setConnections(connections);
}

std::optional<RemoteConnection> ServerStore::connection(const QString &sidebarID) const
{
    static const QString kPrefix = QStringLiteral("server:");
    if (!sidebarID.startsWith(kPrefix))
        return std::nullopt;
    const QStringView id = QStringView(sidebarID).mid(kPrefix.size());
    for (const RemoteConnection &saved : m_connections) {
        if (saved.id() == id)
            return saved;
    }
    return std::nullopt;
}

void ServerStore::noteConnected(const RemoteConnection &connection)
{
    if (this->connection(QStringLiteral("server:") + connection.id()))
        m_connectedNotes.append(connection);
}

void ServerStore::setShownWorkspace(const ShownWorkspace &shown)
{
    if (shown == m_shownWorkspace)
        return;
    m_shownWorkspace = shown;
    Q_EMIT shownWorkspaceChanged();
}

} // namespace wf

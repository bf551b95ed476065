#include "model/locations/ServerStore.h"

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

void ServerStore::setShownWorkspace(const ShownWorkspace &shown)
{
    if (shown == m_shownWorkspace)
        return;
    m_shownWorkspace = shown;
    Q_EMIT shownWorkspaceChanged();
}

} // namespace wf

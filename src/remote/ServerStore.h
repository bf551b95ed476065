#pragma once

#include "remote/RemoteConnection.h"

#include <QtCore/QList>
#include <QtCore/QObject>

namespace wf {

/// The saved servers. GUI thread only; connectionsChanged() is emitted when the list changes,
/// so whoever reads connections() redraws on it.
// TODO(stand-in): saved servers; until the store keeps them it holds none, and tests set the
// list with setConnections().
class ServerStore : public QObject
{
    Q_OBJECT
public:
    static ServerStore &shared();

    /// The saved servers in their stored order.
    QList<RemoteConnection> connections() const { return m_connections; }
    void setConnections(const QList<RemoteConnection> &connections);

Q_SIGNALS:
    void connectionsChanged();

private:
    ServerStore() = default;

    QList<RemoteConnection> m_connections;
};

} // namespace wf

#pragma once

#include "remote/widgets/ServerCard.h"
#include "sidebar/widgets/StartCardRow.h"

#include <optional>

namespace wf {

/// The start page's row of saved servers, 10 px apart, scrolling sideways without bars; a card
/// is selected when its connection's id() is the selected id. GUI thread.
// TODO(stand-in): the servers bar of the servers interface; one plain card per server.
class ServersBar : public StartCardRow
{
    Q_OBJECT
public:
    ServersBar(ServerCard::ServerAction onSelect, ServerCard::ConnectAction onConnect,
               ServerCard::ServerAction onDisconnect, QWidget *parent = nullptr);

    /// One card per server, in order, the one with `selectedID` selected.
    void setServers(const QList<RemoteConnection> &servers, const std::optional<QString> &selectedID);
    void setSelectedID(const std::optional<QString> &selectedID);
    /// Asks each card's server again whether it is connected.
    void refreshConnections();
    const QList<ServerCard *> &cards() const { return m_cards; }

private:
    ServerCard::ServerAction m_onSelect;
    ServerCard::ConnectAction m_onConnect;
    ServerCard::ServerAction m_onDisconnect;
    QList<ServerCard *> m_cards;
    QList<RemoteConnection> m_servers;
};

} // namespace wf

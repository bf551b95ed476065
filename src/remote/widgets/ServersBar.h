#pragma once

#include "remote/widgets/ServerCard.h"
#include "sidebar/widgets/StartCardRow.h"

#include <optional>

namespace wf {

/// The start page's row of saved servers, 10 px apart, scrolling sideways without bars; a card
/// is selected when its connection's id() is the selected id. The bar decides nothing: what
/// selecting, connecting, disconnecting and the menu do is its caller's. Left and Right move
/// the focus between its cards. GUI thread.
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
    /// What a card's menu request does (right click, Menu key, Shift+F10); nothing unless set.
    using MenuAction = std::function<void(const RemoteConnection &, const QPoint &globalPos)>;
    void setMenuAction(MenuAction onMenu) { m_onMenu = std::move(onMenu); }

private:
    void focusNeighbour(ServerCard *card, int step);

    ServerCard::ServerAction m_onSelect;
    ServerCard::ConnectAction m_onConnect;
    ServerCard::ServerAction m_onDisconnect;
    MenuAction m_onMenu;
    QList<ServerCard *> m_cards;
    QList<RemoteConnection> m_servers;
};

} // namespace wf

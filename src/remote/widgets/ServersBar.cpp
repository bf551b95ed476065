/*
 * Keeps one card per saved server and rebuilds the row only when the server list differs from the
 * one last shown. When the list is unchanged, the existing cards just get their selection and
 * connection state updated. The cards' signals come back here, for moving the focus or for the
 * menu action.
 */
#include "remote/widgets/ServersBar.h"


namespace wf {

ServersBar::ServersBar(ServerCard::ServerAction onSelect, ServerCard::ConnectAction onConnect,
                       ServerCard::ServerAction onDisconnect, QWidget *parent)
    : StartCardRow(parent)
    , m_onSelect(std::move(onSelect))
    , m_onConnect(std::move(onConnect))
    , m_onDisconnect(std::move(onDisconnect))
{
    setObjectName(QStringLiteral("serversBar"));
}

void ServersBar::setServers(const QList<RemoteConnection> &servers, const std::optional<QString> &selectedID)
{
    if (servers == m_servers && m_cards.size() == servers.size()) {
        setSelectedID(selectedID);
        refreshConnections();
        return;
    }
    m_servers = servers;
    // A card still waiting for its connection stops caring once it is deleted.
    clearCards();
    // Drops the pointers to the deleted cards, which the loops over m_cards would otherwise still
    // follow.
    m_cards.clear();
    for (const RemoteConnection &server : servers) {
        auto *card = new ServerCard(server, selectedID == server.id(), m_onSelect, m_onConnect, m_onDisconnect);
        connect(card, &ServerCard::stepRequested, this, [this, card](int step) { focusNeighbour(card, step); });
        connect(card, &ServerCard::menuRequested, this, [this, card](const QPoint &at) {
            // Looked up at each request, so an action set after the cards were built still
            // applies.
            if (m_onMenu)
                m_onMenu(card->connection(), at);
        });
        addCard(card);
        m_cards.append(card);
    }
    finishCards();
}

void ServersBar::setSelectedID(const std::optional<QString> &selectedID)
{
    for (ServerCard *card : std::as_const(m_cards))
        card->setSelected(selectedID == card->connection().id());
}

void ServersBar::refreshConnections()
{
    for (ServerCard *card : std::as_const(m_cards))
        card->refreshConnected();
}

void ServersBar::focusNeighbour(ServerCard *card, int step)
{
    const qsizetype at = m_cards.indexOf(card) + step;
    // The focus stops at the ends: with three cards, a step of 1 from index 2 gives 3 and does
    // nothing.
    if (at < 0 || at >= m_cards.size())
        return;
    ServerCard *next = m_cards.at(at);
    next->setFocus(Qt::TabFocusReason);
    ensureWidgetVisible(next, 0, 0);
}

} // namespace wf

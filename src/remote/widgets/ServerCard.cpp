#include "remote/widgets/ServerCard.h"

#include "model/locations/RemoteConnectionSidebar.h"
#include "operations/widgets/TransferGauges.h"
#include "remote/ServerConnection.h"
#include "ui/ControlColors.h"
#include "ui/widgets/SymbolButton.h"

#include <QtCore/QPointer>

namespace wf {

ServerCard::ServerCard(const RemoteConnection &connection, bool selected, ServerAction onSelect, ConnectAction onConnect,
                       ServerAction onDisconnect, QWidget *parent)
    : StartCard(Symbol{QStringLiteral("network"), ControlColors::accent()}, 32, sidebarTitle(connection),
                sidebarSubtitle(connection).value_or(connection.host), selected, {}, {}, parent)
    , m_connection(connection)
    , m_onConnect(std::move(onConnect))
    , m_spinner(new SmallSpinner(this))
    , m_disconnect(new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, 22, this,
                                    [] { return ControlColors::secondary(); }))
{
    setObjectName(QStringLiteral("serverCard"));
    setFixedWidth(kWidth);
    const QString title = sidebarTitle(connection);
    //: Start page: the tooltip of a saved server's card; the server's name follows
    setToolTip(tr("Double-click to connect to ") + title);
    setSelectAction([this, onSelect = std::move(onSelect)] {
        if (onSelect)
            onSelect(m_connection);
    });
    setAction([this] { connectAndWait(); });
    m_spinner->hide();
    //: Start page: the tooltip of a connected server's disconnect button; the server's name follows
    m_disconnect->setToolTip(tr("Disconnect ") + title);
    m_disconnect->setAccessibleName(tr("Disconnect ") + title);
    m_disconnect->setObjectName(QStringLiteral("serverCard.disconnect"));
    connect(m_disconnect, &QAbstractButton::clicked, this, [this, onDisconnect = std::move(onDisconnect)] {
        if (onDisconnect)
            onDisconnect(m_connection);
    });
    setConnected(isServerConnected(connection));
}

void ServerCard::setConnected(bool connected)
{
    m_connected = connected;
    m_disconnect->setVisible(connected);
}

void ServerCard::resizeEvent(QResizeEvent *event)
{
    StartCard::resizeEvent(event);
    const QRectF icon = iconRect();
    m_spinner->move(int(icon.center().x() - SmallSpinner::kSize / 2.0), int(icon.center().y() - SmallSpinner::kSize / 2.0));
    m_disconnect->move(width() - m_disconnect->width() - 6, (height() - m_disconnect->height()) / 2);
}

QCoro::Task<> ServerCard::connectAndWait()
{
    if (m_connecting || !m_onConnect)
        co_return;
    m_connecting = true;
    m_spinner->show();
    m_spinner->raise();
    const QPointer<ServerCard> self(this);
    const ConnectAction connectServer = m_onConnect;
    const RemoteConnection connection = m_connection;
    co_await connectServer(connection);
    // The card may have gone with a rebuilt bar or a page left meanwhile.
    if (!self)
        co_return;
    self->m_connecting = false;
    self->m_spinner->hide();
    self->setConnected(isServerConnected(self->m_connection));
    Q_EMIT self->connectFinished();
}

} // namespace wf

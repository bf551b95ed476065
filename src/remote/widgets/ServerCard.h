#pragma once

#include "model/locations/RemoteConnection.h"
#include "sidebar/widgets/StartCard.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace wf {

class SmallSpinner;
class SymbolButton;

/// A saved server on the start page: its title and its user and host (its host alone when that
/// is the title) on a start card. A click selects it; a
/// double click connects, with a spinner over the icon until the connection is settled; while
/// the server is connected a button disconnects it. GUI thread.
// TODO(stand-in): the server card of the servers interface; a plain start card until it exists.
class ServerCard : public StartCard
{
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    using ConnectAction = std::function<QCoro::Task<>(const RemoteConnection &)>;
    using ServerAction = std::function<void(const RemoteConnection &)>;

    ServerCard(const RemoteConnection &connection, bool selected, ServerAction onSelect, ConnectAction onConnect,
               ServerAction onDisconnect, QWidget *parent = nullptr);

    const RemoteConnection &connection() const { return m_connection; }
    bool isConnecting() const { return m_connecting; }
    /// Shows or hides the disconnect button.
    void setConnected(bool connected);
    bool isConnected() const { return m_connected; }
    SymbolButton *disconnectButton() const { return m_disconnect; }

Q_SIGNALS:
    /// A connection the card waited for was settled, whatever its outcome.
    void connectFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> connectAndWait();

    RemoteConnection m_connection;
    ConnectAction m_onConnect;
    SmallSpinner *m_spinner;
    SymbolButton *m_disconnect;
    bool m_connecting = false;
    bool m_connected = false;
};

} // namespace wf

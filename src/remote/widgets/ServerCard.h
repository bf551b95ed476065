#pragma once

#include "model/locations/RemoteConnection.h"
#include "sidebar/widgets/StartCard.h"

#include <QCoro/QCoroTask>

#include <functional>

class QAbstractButton;
class QVariantAnimation;

namespace wf {

class SmallSpinner;

/// A saved server on the start page's servers bar, 260 px wide: the protocol's symbol, the
/// name with the protocol's badge, the address ("me@host:2222"); a green dot with a pulsing
/// halo over the symbol while the server is connected. A click selects; a double click (or
/// Return) selects and connects: the card dims to 0.7 with a spinner in its corner and ignores
/// further double clicks until the connect returns, then asks again whether the server is
/// connected. While connected and hovered, an eject button disconnects it. It asks when
/// shown, after its own connect or disconnect, and on every volume mount and unmount. Screen
/// readers hear one button named by the server, the address and the state its description.
/// GUI thread.
class ServerCard : public StartCard
{
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kPaddingX = 14;
    static constexpr int kPaddingY = 11;
    static constexpr int kIconBox = 32;
    static constexpr int kIconPoints = 24;
    static constexpr int kDot = 9;
    static constexpr double kHaloScale = 2.4;
    static constexpr int kPulseMilliseconds = 1800;
    static constexpr double kConnectingOpacity = 0.7;

    using ConnectAction = std::function<QCoro::Task<>(const RemoteConnection &)>;
    using ServerAction = std::function<void(const RemoteConnection &)>;

    ServerCard(const RemoteConnection &connection, bool selected, ServerAction onSelect, ConnectAction onConnect,
               ServerAction onDisconnect, QWidget *parent = nullptr);

    const RemoteConnection &connection() const { return m_connection; }
    bool isConnecting() const { return m_connecting; }
    bool isConnected() const { return m_connected; }
    /// Asks isServerConnected() again and shows the answer.
    void refreshConnected();
    /// The eject button; shown only while connected and hovered, never while connecting.
    QAbstractButton *disconnectButton() const { return m_disconnect; }
    SmallSpinner *spinner() const { return m_spinner; }
    /// The opacity the card draws at now.
    double drawnOpacity() const { return m_connecting ? kConnectingOpacity : 1.0; }
    /// The halo's present share of its pulse, 0 to 1 (0 while not connected).
    double pulseProgress() const { return m_pulse; }
    /// Whether the halo is pulsing now: only while connected and shown.
    bool isPulsing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    /// A connection the card waited for was settled, whatever its outcome.
    void connectFinished();
    /// Left or Right was pressed on the card: -1 or 1.
    void stepRequested(int step);
    /// The person asked for the card's menu (right click, Menu key, Shift+F10), at this point
    /// of the screen.
    void menuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QCoro::Task<> connectAndWait();
    void setConnected(bool connected);
    void updateOverlay();
    void placeOverlay();
    QRectF iconBox() const;

    RemoteConnection m_connection;
    ConnectAction m_onConnect;
    ServerAction m_onDisconnect;
    SmallSpinner *m_spinner;
    QAbstractButton *m_disconnect;
    QVariantAnimation *m_pulseAnimation;
    double m_pulse = 0;
    bool m_connecting = false;
    bool m_connected = false;
};

} // namespace wf

#include "remote/widgets/ServerCard.h"

#include "network/MountWatcher.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/NotificationCenter.h"
#include "remote/ServerBadge.h"
#include "remote/ServerConnection.h"
#include "remote/ServerRowText.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

#include <cmath>

namespace wf {

namespace {

QFont nameFont() { return controlFont(13, QFont::DemiBold); }
QFont badgeFont() { return controlFont(9, QFont::DemiBold); }
QFont addressFont() { return controlFont(10.5); }

constexpr int kTextGap = 3;
constexpr int kTitleGap = 6;
constexpr int kBadgePadX = 5;
constexpr int kBadgePadY = 1;

/// The eject button of a connected card: "eject.fill" on a faint rounded square, 20 × 18.
class ServerCardEject : public QAbstractButton
{
public:
    explicit ServerCardEject(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(20, 18);
        setCursor(Qt::ArrowCursor);
        // The card's menu holds Disconnect for keyboard users; Tab stays on the cards.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = ControlColors::secondary();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(secondary, isDown() ? 0.28 : 0.16));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        constexpr int points = 11;
        painter.drawPixmap(QPointF((width() - points) / 2.0, (height() - points) / 2.0),
                           symbolPixmap(QStringLiteral("eject.fill"), points, secondary, devicePixelRatioF(), true));
    }
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace

ServerCard::ServerCard(const RemoteConnection &connection, bool selected, ServerAction onSelect, ConnectAction onConnect,
                       ServerAction onDisconnect, QWidget *parent)
    : StartCard(Symbol{ServerBadge::symbol(connection.scheme), ControlColors::secondary()}, kIconBox, connection.displayName(),
                serverCardAddress(connection), selected, {}, {}, parent)
    , m_connection(connection)
    , m_onConnect(std::move(onConnect))
    , m_onDisconnect(std::move(onDisconnect))
    , m_spinner(new SmallSpinner(this))
    , m_disconnect(new ServerCardEject(this))
    , m_pulseAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("serverCard"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    const QString name = connection.displayName();
    setAccessibleName(name);
    //: Start page: the tooltip of a saved server's card; the placeholder is the server's name
    setToolTip(tr("Double-click to connect to %1").arg(name));
    setSelectAction([this, onSelect = std::move(onSelect)] {
        if (onSelect)
            onSelect(m_connection);
    });
    setAction([this] { connectAndWait(); });
    m_spinner->hide();
    //: Start page: the tooltip of a connected server's eject button; the placeholder is its name
    const QString disconnectText = tr("Disconnect %1").arg(name);
    m_disconnect->setToolTip(disconnectText);
    m_disconnect->setAccessibleName(disconnectText);
    m_disconnect->setObjectName(QStringLiteral("serverCard.disconnect"));
    m_disconnect->hide();
    connect(m_disconnect, &QAbstractButton::clicked, this, [this] {
        if (m_onDisconnect)
            m_onDisconnect(m_connection);
        refreshConnected();
    });
    // Every 1.8 s the halo grows from the dot to 2.4 times its size while it fades.
    m_pulseAnimation->setStartValue(0.0);
    m_pulseAnimation->setEndValue(1.0);
    m_pulseAnimation->setDuration(kPulseMilliseconds);
    m_pulseAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_pulseAnimation->setLoopCount(-1);
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pulse = value.toDouble();
        update(iconBox().adjusted(-kDot * 2, -kDot * 2, kDot * 2, kDot * 2).toAlignedRect());
    });
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
        platform::NotificationCenter::shared().addObserver(QLatin1String(name), this,
                                                           [this](const platform::Notification &) { refreshConnected(); });
    }
    refreshConnected();
}

QRectF ServerCard::iconBox() const
{
    return QRectF(kPaddingX, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
}

QSize ServerCard::sizeHint() const
{
    const double text = QFontMetricsF(nameFont()).height() + kTextGap + QFontMetricsF(addressFont()).height();
    return QSize(kWidth, int(std::ceil(std::max<double>(kIconBox, text) + 2 * kPaddingY)));
}

bool ServerCard::isPulsing() const
{
    return m_pulseAnimation->state() == QAbstractAnimation::Running;
}

void ServerCard::refreshConnected()
{
    setConnected(isServerConnected(m_connection));
}

void ServerCard::setConnected(bool connected)
{
    if (connected != m_connected) {
        m_connected = connected;
        update();
    }
    setAccessibleDescription(serverCardAddress(m_connection) + QStringLiteral(", ")
                             + serverStatusText(m_connection.scheme, connected));
    if (connected && isVisible()) {
        if (m_pulseAnimation->state() != QAbstractAnimation::Running)
            m_pulseAnimation->start();
    } else {
        m_pulseAnimation->stop();
        m_pulse = 0;
    }
    updateOverlay();
}

void ServerCard::updateOverlay()
{
    m_spinner->setVisible(m_connecting);
    m_disconnect->setVisible(!m_connecting && m_connected && isHovered());
    placeOverlay();
}

void ServerCard::placeOverlay()
{
    m_spinner->move(width() - 8 - SmallSpinner::kSize, 8);
    m_disconnect->move(width() - 6 - m_disconnect->width(), 6);
    m_spinner->raise();
    m_disconnect->raise();
}

void ServerCard::resizeEvent(QResizeEvent *event)
{
    StartCard::resizeEvent(event);
    placeOverlay();
}

void ServerCard::showEvent(QShowEvent *event)
{
    StartCard::showEvent(event);
    refreshConnected();
}

void ServerCard::hideEvent(QHideEvent *event)
{
    StartCard::hideEvent(event);
    // No halo to draw: the page left, or its section folded. Showing again asks afresh.
    m_pulseAnimation->stop();
    m_pulse = 0;
}

void ServerCard::enterEvent(QEnterEvent *event)
{
    StartCard::enterEvent(event);
    updateOverlay();
}

void ServerCard::leaveEvent(QEvent *event)
{
    StartCard::leaveEvent(event);
    updateOverlay();
}

void ServerCard::focusInEvent(QFocusEvent *event)
{
    StartCard::focusInEvent(event);
    update();
}

void ServerCard::focusOutEvent(QFocusEvent *event)
{
    StartCard::focusOutEvent(event);
    update();
}

void ServerCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        Q_EMIT stepRequested(event->key() == Qt::Key_Left ? -1 : 1);
        return;
    case Qt::Key_Space:
        if (event->modifiers() != Qt::NoModifier)
            break;
        performSelect();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        performSelect();
        performAction();
        return;
    case Qt::Key_Menu:
        // Taken here, so that the window makes no second menu of the same press.
        Q_EMIT menuRequested(mapToGlobal(QPoint(kPaddingX, height())));
        return;
    default:
        break;
    }
    StartCard::keyPressEvent(event);
}

void ServerCard::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(kPaddingX, height()));
    Q_EMIT menuRequested(at);
}

void ServerCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(drawnOpacity());
    paintCard(painter);
    if (hasFocus()) {
        painter.save();
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        painter.restore();
    }

    const double ratio = devicePixelRatioF();
    const QRectF box = iconBox();
    const QColor secondary = ControlColors::secondary();
    painter.drawPixmap(QPointF(box.center().x() - kIconPoints / 2.0, box.center().y() - kIconPoints / 2.0),
                       symbolPixmap(ServerBadge::symbol(m_connection.scheme), kIconPoints, secondary, ratio));

    const double textLeft = box.right() + 12;
    const double textWidth = std::max(0.0, width() - textLeft - kPaddingX);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF badgeMetrics(badgeFont());
    const QFontMetricsF addressMetrics(addressFont());
    const double textHeight = nameMetrics.height() + kTextGap + addressMetrics.height();
    double y = (height() - textHeight) / 2;

    const QString badge = ServerBadge::label(m_connection.scheme);
    const QSizeF capsule(badgeMetrics.horizontalAdvance(badge) + 2 * kBadgePadX, badgeMetrics.height() + 2 * kBadgePadY);
    const double nameWidth = std::max(0.0, textWidth - kTitleGap - capsule.width());
    const QString name = nameMetrics.elidedText(m_connection.displayName(), Qt::ElideRight, nameWidth);
    painter.setFont(nameFont());
    painter.setPen(ControlColors::primary());
    painter.drawText(QRectF(textLeft, y, nameWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    const QRectF pill(textLeft + nameMetrics.horizontalAdvance(name) + kTitleGap, y + (nameMetrics.height() - capsule.height()) / 2,
                      capsule.width(), capsule.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::controlHoverStyle());
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(badgeFont());
    painter.setPen(secondary);
    painter.drawText(pill, Qt::AlignCenter, badge);

    y += nameMetrics.height() + kTextGap;
    painter.setFont(addressFont());
    painter.drawText(QRectF(textLeft, y, textWidth, addressMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     addressMetrics.elidedText(serverCardAddress(m_connection), Qt::ElideMiddle, textWidth));

    if (m_connected) {
        // Over the icon's bottom-right corner, 2 px out: the halo, then the ringed dot.
        const QPointF centre = box.bottomRight() + QPointF(2 - kDot / 2.0, 2 - kDot / 2.0);
        const double haloRadius = kDot / 2.0 * (1 + (kHaloScale - 1) * m_pulse);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::systemGreen(), 0.5 * (1 - m_pulse)));
        painter.drawEllipse(centre, haloRadius, haloRadius);
        painter.setBrush(ControlColors::systemGreen());
        painter.setPen(QPen(ThemeService::windowStyle(), 1.5));
        painter.drawEllipse(centre, kDot / 2.0, kDot / 2.0);
    }
}

QCoro::Task<> ServerCard::connectAndWait()
{
    if (m_connecting || !m_onConnect)
        co_return;
    m_connecting = true;
    updateOverlay();
    update();
    const QPointer<ServerCard> self(this);
    const ConnectAction connectServer = m_onConnect;
    const RemoteConnection connection = m_connection;
    co_await connectServer(connection);
    // The card may have gone with a rebuilt bar or a page left meanwhile.
    if (!self)
        co_return;
    self->m_connecting = false;
    self->update();
    self->refreshConnected();
    Q_EMIT self->connectFinished();
}

} // namespace wf

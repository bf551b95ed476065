#include "remote/widgets/ServerBadge.h"

#include "remote/ServerBadge.h"
#include "ui/widgets/ControlFont.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

namespace wf {

ProtocolBadge::ProtocolBadge(RemoteScheme scheme, QWidget *parent)
    : QWidget(parent)
    , m_scheme(scheme)
{
    setObjectName(QStringLiteral("protocolBadge"));
    setFixedSize(kSide, kSide);
}

QColor ProtocolBadge::color(RemoteScheme scheme)
{
    return ServerBadge::color(scheme);
}

void ProtocolBadge::paint(QPainter &painter, const QRectF &square, RemoteScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = color(scheme);
    // Lit from above: a little lighter at the top, a little deeper at the bottom.
    QLinearGradient fill(square.topLeft(), square.bottomLeft());
    fill.setColorAt(0, base.lighter(112));
    fill.setColorAt(1, base.darker(112));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(square, kRadius, kRadius);
    painter.setFont(controlFont(9, QFont::Black));
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, ServerBadge::label(scheme));
    painter.restore();
}

void ProtocolBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, kSide, kSide), m_scheme);
}

} // namespace wf

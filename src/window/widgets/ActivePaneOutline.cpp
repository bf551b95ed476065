/*
 * Paints two concentric rounded strokes over a pane, using colours kept between theme changes. The
 * constructor sets the colours once and hands recolor() to the theme callback; paintEvent() reads
 * the stored colours and takes both rectangles from the widget's size at that moment.
 */
#include "window/widgets/ActivePaneOutline.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

namespace {

/// Strokes a rounded rectangle inside `rect`, its outer edge following `radius`.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, qreal lineWidth, const QColor &color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A pen straddles its path, so the path moves in by half the line width and the radius shrinks
    // by as much: the halo, 3.5 wide with radius 9, runs 1.75 inside its rectangle with radius
    // 7.25.
    const qreal half = lineWidth / 2;
    const QRectF centre = rect.adjusted(half, half, -half, -half);
    const qreal r = std::max<qreal>(0, radius - half);
    painter.setPen(QPen(color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(centre, r, r);
}

} // namespace

ActivePaneOutline::ActivePaneOutline(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activePaneOutline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    recolor();
    followTheme(this, [this] { recolor(); });
}

QRectF ActivePaneOutline::haloRect(QSizeF size)
{
    // A widget 1 px wide gives 1 - 2 = -1, raised to 0 here, and strokeInside() then draws no
    // halo.
    return QRectF(haloInset, haloInset, std::max<qreal>(0, size.width() - 2 * haloInset),
                  std::max<qreal>(0, size.height() - 2 * haloInset));
}

void ActivePaneOutline::recolor()
{
    const Strength strength = ControlColors::scheme() == ColorScheme::dark ? darkStrength : lightStrength;
    const QColor base = ControlColors::accent();
    m_ringColor = ControlColors::withOpacity(base, strength.ring);
    m_haloColor = ControlColors::withOpacity(base, strength.halo);
}

void ActivePaneOutline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, rect(), ringRadius, ringWidth, m_ringColor);
    strokeInside(painter, haloRect(), haloRadius, haloWidth, m_haloColor);
}

} // namespace wf

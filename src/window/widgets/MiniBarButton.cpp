/*
 * Paints and sets up the small controls of the mini bars. Both button classes hand their drawing
 * to MiniBarGlyph, which picks the circle and symbol colour from the active and hovered flags, so
 * they look alike. The buttons add only the fading when disabled, and the divider paints its line
 * on its own.
 */
#include "window/widgets/MiniBarButton.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

namespace wf {

namespace {
constexpr int kSymbolSize = 13;
}

double MiniBarGlyph::circleOpacity() const
{
    if (active)
        return 0.12;
    return hovered ? 0.07 : 0;
}

void MiniBarGlyph::paint(QPainter &painter, const QRectF &frame, double ratio) const
{
    // Saved and restored so that the pen, brush and render hint set here do not leak into the
    // caller's painting. An opacity the caller has set still applies.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const double opacity = circleOpacity(); opacity > 0) {
        // The shorter side gives the diameter, so a 30 × 28 frame gets a centred circle of 28 px.
        const double d = std::min(frame.width(), frame.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), opacity));
        painter.drawEllipse(QRectF(frame.center().x() - d / 2, frame.center().y() - d / 2, d, d));
    }
    const QColor color = active ? ControlColors::primary() : ControlColors::secondary();
    const QPixmap pixmap = symbolPixmap(symbol, kSymbolSize, color, ratio);
    // Centres the symbol: in a 30 × 28 frame at the origin it starts at (8.5, 7.5).
    painter.drawPixmap(QPointF(frame.center().x() - kSymbolSize / 2.0, frame.center().y() - kSymbolSize / 2.0), pixmap);
    painter.restore();
}

// ---- MiniBarButton -----------------------------------------------------------------------------

MiniBarButton::MiniBarButton(const QString &symbol, const QString &help, QWidget *parent)
    : RoundButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(MiniBarGlyph::size);
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
}

void MiniBarButton::setActive(bool active)
{
    // MiniActionBar::sync() calls this for each mode at every change, so an unchanged button skips
    // the repaint.
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void MiniBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Set before the glyph is painted, so it fades circle and symbol together: an active circle of
    // 0.12 ends up at 0.054.
    if (!isEnabled())
        painter.setOpacity(0.45);
    glyph().paint(painter, QRectF(rect()), devicePixelRatioF());
}

// ---- MiniBarDivider ----------------------------------------------------------------------------

MiniBarDivider::MiniBarDivider(QWidget *parent)
    : QWidget(parent)
{
    // The 1 px line plus 3 px on either side, 7 px in all; paintEvent() draws the line at x = 3 to
    // match.
    setFixedSize(1 + 2 * 3, 16);
}

void MiniBarDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(3, 0, 1, height()), ControlColors::separator());
}

// ---- MiniBarMenuButton -------------------------------------------------------------------------

MiniBarMenuButton::MiniBarMenuButton(const QString &symbol, const QString &help, QWidget *parent)
    : QToolButton(parent)
    , m_symbol(symbol)
{
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setFixedSize(MiniBarGlyph::size);
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
    // Created empty and owned by the button. Whoever makes the button fills it, as MiniActionBar
    // does on aboutToShow.
    setMenu(new QMenu(this));
}

void MiniBarMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.45);
    MiniBarGlyph{m_symbol, false, false}.paint(painter, QRectF(rect()), devicePixelRatioF());
}

} // namespace wf

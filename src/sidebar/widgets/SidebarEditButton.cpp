/*
 * Paints a gear button of fixed size. The enter and leave handlers keep the hover state in one
 * flag and ask for a repaint; paintEvent() draws from that flag, the circle first and the glyph on
 * top. Clicks are reported by QAbstractButton's own clicked().
 */
#include "sidebar/widgets/SidebarEditButton.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

namespace {
constexpr int kGlyph = 12;
} // namespace

SidebarEditButton::SidebarEditButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("sidebar.edit"));
    setFixedSize(kSize, kSize);
    setFocusPolicy(Qt::NoFocus);
    // Same name, size and pixel ratio as paintEvent() asks for: keep the two calls in step.
    prepareSymbol(QStringLiteral("gearshape"), kGlyph, devicePixelRatioF());
    //: Sidebar gear tooltip: opens the sidebar edit mode
    setToolTip(tr("Choose what the sidebar shows"));
    //: Sidebar gear: opens the sidebar edit mode
    setAccessibleName(tr("Edit Sidebar"));
}

void SidebarEditButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.1));
        painter.drawEllipse(QRectF(rect()));
    }
    // Centres the glyph: (26 - 12) / 2 = 7 px from each side.
    painter.drawPixmap(QPointF((width() - kGlyph) / 2.0, (height() - kGlyph) / 2.0),
                       symbolPixmap(QStringLiteral("gearshape"), kGlyph, ControlColors::secondary(), devicePixelRatioF()));
}

void SidebarEditButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void SidebarEditButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

} // namespace wf

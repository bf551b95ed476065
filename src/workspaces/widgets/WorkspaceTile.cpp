/*
 * Draws a tile in one static paint(), which paintEvent() calls with the stored look, so a tile
 * drawn by another view comes out the same. The setters store the new values and ask for a
 * repaint; the size stays as constructed.
 */
#include "workspaces/widgets/WorkspaceTile.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace wf {

WorkspaceTile::WorkspaceTile(WorkspaceColor color, WorkspaceSymbol symbol, double size, bool onAccent, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_symbol(symbol)
    , m_size(size)
    , m_onAccent(onAccent)
{
    installWorkspaceAccessibility();
    // Rounded up so that the square, drawn at its exact size, isn't clipped: 22.5 gives a widget
    // 23 wide.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    followTheme(this);
}

double WorkspaceTile::cornerRadius(double size)
{
    // The floor wins below about 14.8: a size of 12 gets 4 instead of 3.24.
    return std::max(0.27 * size, 4.0);
}

void WorkspaceTile::setLook(WorkspaceColor color, WorkspaceSymbol symbol)
{
    m_color = color;
    m_symbol = symbol;
    update();
}

void WorkspaceTile::setOnAccent(bool onAccent)
{
    m_onAccent = onAccent;
    update();
}

void WorkspaceTile::paint(QPainter &painter, const QRectF &box, WorkspaceColor color, WorkspaceSymbol symbol, bool onAccent,
                          double ratio)
{
    // The painter may belong to another view, so its state is put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = workspaceTint(color);
    const QColor white(Qt::white);
    const double size = box.width();
    const double radius = cornerRadius(size);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, onAccent ? ControlColors::withOpacity(white, 0.25) : ControlColors::withOpacity(tint, 0.2));
    // At size 16 the symbol is 7 (7.36 rounded), which leaves 4.5 on each side.
    const int glyph = std::max(1, int(std::lround(0.46 * size)));
    painter.drawPixmap(box.topLeft() + QPointF((size - glyph) / 2.0, (size - glyph) / 2.0),
                       symbolPixmap(workspaceSymbolImage(symbol), glyph, onAccent ? white : tint, ratio));
    painter.restore();
}

void WorkspaceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_color, m_symbol, m_onAccent, devicePixelRatioF());
}

} // namespace wf

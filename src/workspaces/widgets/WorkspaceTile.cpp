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
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    followTheme(this);
}

double WorkspaceTile::cornerRadius(double size)
{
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

void WorkspaceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = workspaceTint(m_color);
    const QColor white(Qt::white);
    const double radius = cornerRadius(m_size);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, m_size, m_size), radius, radius);
    painter.fillPath(shape, m_onAccent ? ControlColors::withOpacity(white, 0.25) : ControlColors::withOpacity(tint, 0.2));
    const int glyph = std::max(1, int(std::lround(0.46 * m_size)));
    const QPixmap pixmap = symbolPixmap(workspaceSymbolImage(m_symbol), glyph, m_onAccent ? white : tint,
                                        devicePixelRatioF());
    painter.drawPixmap(QPointF((m_size - glyph) / 2.0, (m_size - glyph) / 2.0), pixmap);
}

} // namespace wf

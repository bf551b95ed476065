/*
 * Paints one symbol centred in a box of fixed width. The setters store the new value and schedule
 * a repaint; the pixmap is asked for while painting, with the colour and pixel ratio of that
 * moment.
 */
#include "workspaces/widgets/WorkspaceSymbolView.h"

#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"

#include <QtGui/QPainter>

namespace wf {

WorkspaceSymbolView::WorkspaceSymbolView(const QString &symbol, int points, int width, std::function<QColor()> color,
                                         QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_color(std::move(color))
{
    installWorkspaceAccessibility();
    setFixedWidth(width);
    setMinimumHeight(points);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    followTheme(this);
}

void WorkspaceSymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void WorkspaceSymbolView::setColor(std::function<QColor()> color)
{
    m_color = std::move(color);
    update();
}

// m_color is called without a check, so it must hold a function. A 13 point symbol in a box 16
// wide starts at x = (16 - 13) / 2 = 1.5.
void WorkspaceSymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap pixmap = symbolPixmap(m_symbol, m_points, m_color(), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - m_points) / 2.0, (height() - m_points) / 2.0), pixmap);
}

} // namespace wf

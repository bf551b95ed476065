#pragma once

#include "browser/PaneLayout.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class QPainter;

namespace wf {

/// The small drawings of the pane layouts that menus and the layout picker show, drawn from
/// each layout's split tree so that they always match the real split. GUI thread, except
/// paneRects(), which is pure.
class PaneLayoutGlyph
{
public:
    static constexpr double gap = 2;
    static constexpr double cornerRadius = 2.5;
    static constexpr QSizeF menuImageSize{22, 16};

    /// Where the panes of `layout` are drawn in a box of `box` at (0, 0) whose outlines are
    /// `lineWidth` wide: the box inset by half the line width, split by the layout's weights
    /// with `gap` between neighbours. Depth first, children in order.
    static QList<QRectF> paneRects(PaneLayout layout, QSizeF box, double lineWidth);

    /// Draws the glyph into `box` (its top left is the glyph's origin) in `color`: each pane
    /// a rounded rectangle filled at 0.35 (selected) or 0.12 and outlined at 1.0 or 0.85.
    static void paint(QPainter &painter, PaneLayout layout, const QRectF &box, bool selected, double lineWidth,
                      const QColor &color);

    /// The menu item image of `layout`: the glyph at 22 × 16 in the application palette's text
    /// colour (its disabled text colour when disabled), made once per layout.
    static QIcon menuImage(PaneLayout layout);
};

} // namespace wf

#pragma once

#include "views/NameCellOutline.h"

#include <QtGui/QPainterPath>

namespace wf {

/// The tree lines of one Name cell as filled shapes: the normal ones and the lit ones. Pure;
/// any thread.
struct GuidePaths {
    QPainterPath normal;
    QPainterPath lit;

    /// Lines of an outline in a cell of height h whose row runs from `top` to `bottom` (the
    /// lines pass through the row's full height) at a device pixel ratio. Lit lines are 1.5
    /// wide from a ratio of 2, else 1; normal lines are always 1.
    static GuidePaths build(const NameCellOutline &outline, double h, double top, double bottom,
                            double devicePixelRatio);

    /// How many times build() ran in this process (the cell caches its results).
    static int buildCount();

    /// The corner of an elbow: 25 points of the outer quarter circle, then 25 of the inner one
    /// back, wound the same way for every elbow. Exposed for tests.
    static QPolygonF elbowPolygon(QPointF corner, double radius, double lineWidth);
};

} // namespace wf

#include "window/TabStripSprings.h"

#include "ui/SpringCurve.h"

namespace wf::TabStripSprings {

namespace {

template<double Response, double Damping>
qreal easing(qreal t)
{
    if (t >= 1)
        return 1;
    return SpringCurve::progress(t * kMilliseconds / 1000.0, Response, Damping);
}

} // namespace

QEasingCurve collapse()
{
    QEasingCurve curve;
    curve.setCustomType(easing<0.32, 0.86>);
    return curve;
}

QEasingCurve reorder()
{
    QEasingCurve curve;
    curve.setCustomType(easing<0.25, 0.85>);
    return curve;
}

} // namespace wf::TabStripSprings

#pragma once

#include <QtCore/QEasingCurve>

namespace wf {

/// The damped springs of the tab strip, as easing curves over a fixed duration: the same
/// spring as the shared segmented control's, with each motion's own response and damping.
namespace TabStripSprings {

/// Collapsing or expanding a group: response 0.32 s, damping 0.86.
QEasingCurve collapse();
/// Pills sliding aside and springing back: response 0.25 s, damping 0.85.
QEasingCurve reorder();
/// How long either runs.
inline constexpr int kMilliseconds = 400;

} // namespace TabStripSprings
} // namespace wf

#pragma once

#include "drawer/DrawerScreens.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QSize>

#include <optional>

namespace wf::drawerPlacement {

// Where the Drawer's windows go. Geometry is Qt's: device-independent pixels, y downward.
// Every function is pure.

enum class Side { right, left };

/// The panel's width: the content's width and 20 on each side for the handles and shadow.
int panelWidth(double contentWidth);

/// The panel against the `side` of `visibleFrame`, as tall as it.
QRect dockedFrame(const QRect &visibleFrame, double contentWidth, Side side);

/// The button window's size: `buttonSize` + 40 square for the round button, 190 × 92 for the tab.
QSize buttonWindowSize(bool slim, double buttonSize);

/// The button window at the `side` of `visibleFrame`. Its centre is the frame's middle without
/// a `position`; else `position` (a fraction of the height from the bottom) kept half a button
/// inside the frame.
QRect buttonFrame(const QRect &visibleFrame, Side side, bool slim, double buttonSize, std::optional<double> position);

/// From the top of `visibleFrame` down to 20 above the middle of `button`.
double railAnchor(const QRect &visibleFrame, const QRect &button);

/// Whether `frame` meets some screen's visible frame by at least 120 × 120.
bool showsEnough(const QRectF &frame, const QList<DrawerScreen> &screens);

/// The button's position for a centre at `centreY`: the fraction of the height from the bottom
/// of `visibleFrame`, clamped to 0…1; 0.5 when the frame has no height.
double buttonPositionFor(double centreY, const QRect &visibleFrame);

/// The centre a dragged button takes when the pointer is at `pointerY`, keeping the offset from
/// the pointer that the grab began with.
double draggedCentre(double pointerY, double grabPointerY, double grabCentreY);

/// The hint's top left beside `button`, overlapping it by 22 towards the screen, vertically
/// centred on it.
QPoint hintOrigin(const QRect &button, const QSize &hint, Side side);

} // namespace wf::drawerPlacement

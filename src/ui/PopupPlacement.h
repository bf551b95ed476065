#pragma once

#include <QtCore/QRect>

class QScreen;

namespace wf {

/// Where a popup's left edge goes under the control that opens it.
enum class PopupAlignment {
    leading, ///< on the control's left edge
    centred, ///< centred under the control, where a popover's arrow would point
};

/// `frame` moved into `available` (a screen's area less its panels and docks): left and up as
/// far as it reaches past the right and bottom edges, then right and down as far as it starts
/// before the left and top edges, so that a frame larger than the area starts at its top-left
/// corner and is never shrunk. An empty area leaves the frame as it is. Pure.
QRect keptWithin(const QRect &frame, const QRect &available);

/// Where a popup of `size` opens from `anchor`, the control's frame (both in screen
/// coordinates): `gap` below it, aligned as asked; above it, `gap` away, when it would end
/// below the available area and starts inside it up there; then keptWithin() the area. Pure.
QRect popupFrame(const QRect &anchor, const QSize &size, int gap, PopupAlignment alignment, const QRect &available);

/// The available area (less panels and docks) of the screen a popup opened from `anchor`
/// belongs on: the screen under the anchor's centre, else `fallback` (the anchor's window's),
/// else the primary screen; empty when there is none. GUI thread.
QRect availableScreenArea(const QRect &anchor, const QScreen *fallback);

} // namespace wf

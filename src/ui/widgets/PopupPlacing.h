#pragma once

#include "ui/PopupPlacement.h"

class QWidget;

namespace wf {

/// Moves `popup`, a top-level window sized already, to popupFrame() under `anchor` on the
/// screen the anchor is on, and makes the anchor's window its transient parent (on Wayland that
/// makes it a popup of that window). GUI thread.
void placePopupUnder(QWidget *popup, const QWidget *anchor, int gap, PopupAlignment alignment);

} // namespace wf

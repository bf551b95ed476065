#pragma once

#include <QtCore/QRectF>

namespace wf {

/// Where the icon grid's floating selection pill goes, in the grid's coordinates (y grows
/// downwards): centred on the selection and kept 8 inside both edges of `bounds` (the left
/// edge wins when the bounds are narrower than the pill and 16), 6 below the selection, or 6
/// above it when the pill would not fit below. Pure.
QRectF gridPillFrame(const QRectF &selection, const QRectF &bounds, const QSizeF &size);

} // namespace wf

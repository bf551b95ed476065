#pragma once

#include <QtCore/QRectF>

namespace wf {

/// A view's frame kept where an event filter can read it outside the layout pass: the view
/// writes `rect` whenever it is laid out, the filter reads it on a click. Writing notifies
/// no one. Shared by reference (std::shared_ptr) between the writer and the readers; GUI
/// thread.
struct CapsuleFrameRef {
    QRectF rect; ///< in the window's coordinates, origin at its top left
};

} // namespace wf

#pragma once

#include "model/ViewMode.h"

#include <QtCore/QPointF>

namespace wf {

/// Remembered scroll positions of a pane's folders.
// TODO(stand-in): the origin range and revealing a rectangle come with scroll memory; only the
// remembered record that a pane keeps per folder exists so far.
namespace ScrollMemory {

/// How far a folder's view was scrolled, and by which view mode.
struct Offset {
    QPointF fromTop; ///< distance from the smallest allowed scroll origin
    ViewMode mode = ViewMode::grid;

    friend bool operator==(const Offset &, const Offset &) = default;
};

} // namespace ScrollMemory

} // namespace wf

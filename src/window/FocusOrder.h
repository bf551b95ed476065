#pragma once

#include <QtCore/QList>
#include <QtCore/QRect>

namespace wf {

/// The order in which Tab walks the stops of a window: part by part, and inside a part as a
/// person reads it. Pure; any thread.
namespace FocusOrder {

struct Stop {
    int part = 0; ///< the rank of the part the stop lies in
    QRect frame;  ///< in the window's coordinates
};

/// Indices into `stops` in walking order: by part; inside a part row by row from the top,
/// where stops whose heights overlap (a stop joining a row stretches it) share a row; left to
/// right inside a row. Stops that tie keep their order in `stops`.
QList<int> walkOrder(const QList<Stop> &stops);

} // namespace FocusOrder
} // namespace wf

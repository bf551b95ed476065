#pragma once

#include "model/ViewMode.h"

#include <QtCore/QMarginsF>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class BrowserState;

/// Remembered scroll positions of a pane's folders, and the scroll arithmetic of the list and
/// grid views. Positions respect the viewport's insets (the parts covered by overlays): with a
/// top inset t, scrolled to the top means an origin of -t.
///
/// A view maps its QAbstractScrollArea onto ScrollGeometry: the scrollbar values for the
/// origin, the viewport's size for the bounds, the document's size, and the heights of the
/// overlays covering the viewport as insets (zero when nothing covers it).
namespace ScrollMemory {

/// How far a folder's view was scrolled, and by which view mode.
struct Offset {
    QPointF fromTop; ///< distance from the smallest allowed scroll origin
    ViewMode mode = ViewMode::grid;

    friend bool operator==(const Offset &, const Offset &) = default;
};

/// A scroll view as the arithmetic sees it, in the document's coordinates.
struct ScrollGeometry {
    QPointF origin;                     ///< the scroll position: where the viewport's top left lies
    QSizeF boundsSize;                  ///< the viewport's size
    std::optional<QSizeF> documentSize; ///< none while the view has no document
    QMarginsF insets;                   ///< left, top, right, bottom

    friend bool operator==(const ScrollGeometry &, const ScrollGeometry &) = default;
};

/// The range in which the scroll origin may lie.
struct OriginRange {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    friend bool operator==(const OriginRange &, const OriginRange &) = default;
};

/// The pane keeps at most this many folders; a full memory is emptied before the next entry.
inline constexpr int kMaxFolders = 256;

/// min is minus the left and top insets; max is the document's extent plus the right and
/// bottom insets less the viewport's size, never below min (a document shorter than the view,
/// or a size that is not a number, gives min). A view without a document counts as (0, 0).
/// Pure.
OriginRange originRange(const ScrollGeometry &geometry);

/// The origin that brings `rect` (document coordinates) into the visible part of the viewport
/// (inside the insets) by the least vertical move: a rectangle reaching above is aligned by
/// its upper edge (also when it is taller than the visible part), one reaching below by its
/// lower edge, and the result is clamped to the scrollable range. The horizontal position
/// never changes. Nothing when no scroll is needed or the view has no document. Pure.
std::optional<QPointF> reveal(const QRectF &rect, const ScrollGeometry &geometry);

/// Records how far `folder` was scrolled in a view of `mode`, in `pane`'s memory: emptied
/// first when it holds kMaxFolders folders. Negative distances count as 0. A view calls it
/// before it shows another folder and when it is torn down.
void record(BrowserState &pane, const QUrl &folder, ViewMode mode, const ScrollGeometry &geometry);

/// Where a view of `mode` scrolls once the pane's current folder has its rows: the recorded
/// position of that folder when that mode recorded it, clamped to the range; otherwise the
/// top. Nothing when the view has no document.
std::optional<QPointF> restoredOrigin(const BrowserState &pane, ViewMode mode, const ScrollGeometry &geometry);

} // namespace ScrollMemory

} // namespace wf

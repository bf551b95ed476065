#pragma once

#include "views/NameCellOutline.h"

#include <QtCore/QList>

#include <optional>

namespace wf {

/// For every row of the outline: its parent row (−1 at the top level), its 1-based place among
/// its siblings and how many children it has.
struct OutlineIndex {
    QList<int> parent;
    QList<int> place;
    QList<int> children;

    friend bool operator==(const OutlineIndex &, const OutlineIndex &) = default;
};

/// The outline index of rows given by their depths, in row order. A row deeper than its
/// predecessor allows takes the nearest open row as its parent. Pure; linear.
OutlineIndex buildOutlineIndex(const QList<int> &depths);

/// One guide list per row (a row of depth d gets d guides), with the path from the top level
/// down to `selectedRow` lit when that row lies inside and is not at the top level. Pure;
/// linear in the rows.
QList<QList<NameCellGuide>> buildOutlineGuides(const QList<int> &depths, std::optional<int> selectedRow);

} // namespace wf

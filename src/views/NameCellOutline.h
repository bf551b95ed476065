#pragma once

#include <QtCore/QList>

#include <optional>

namespace wf {

// The outline values of a list row, known in the Name cell as FileTableNameCell::Guide and
// FileTableNameCell::Outline.

/// One column of tree lines to the left of a row of the unfolded outline, outermost first.
struct NameCellGuide {
    enum class Shape {
        none,    ///< nothing in this column
        through, ///< a vertical line across the row
        branch,  ///< a vertical line across the row with an elbow into it
        last,    ///< a vertical line that ends in an elbow into the row
    };
    Shape shape = Shape::none;
    bool litAbove = false; ///< the upper part of the vertical line is drawn lit
    bool litBelow = false; ///< its lower part
    bool litStub = false;  ///< the elbow into the row

    friend bool operator==(const NameCellGuide &, const NameCellGuide &) = default;
};

/// A row's place in the unfolded outline: its depth, its disclosure (none for a row without
/// a triangle, else whether it is unfolded) and one guide per level above it.
struct NameCellOutline {
    int depth = 0;
    std::optional<bool> isExpanded;
    QList<NameCellGuide> guides;

    friend bool operator==(const NameCellOutline &, const NameCellOutline &) = default;
};

} // namespace wf

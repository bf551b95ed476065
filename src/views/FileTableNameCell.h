#pragma once

#include <QtCore/QList>

#include <optional>

namespace wf {

/// The Name cell of the list: what one row shows, kept per visible row and filled by
/// configure(); the list's delegate paints from it.
struct FileTableNameCell {
    /// One column of tree lines to the left of a row of the unfolded outline, outermost first.
    struct Guide {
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

        friend bool operator==(const Guide &, const Guide &) = default;
    };

    /// A row's place in the unfolded outline: its depth, its disclosure (none for a row without a
    /// triangle, else whether it is unfolded) and one guide per level above it.
    struct Outline {
        int depth = 0;
        std::optional<bool> isExpanded;
        QList<Guide> guides;

        friend bool operator==(const Outline &, const Outline &) = default;
    };
};

} // namespace wf

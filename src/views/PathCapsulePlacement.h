#pragma once

#include "views/OutlineGuides.h"

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace wf {

/// Where the list's outline path capsule goes and what it says: the folders around a nested
/// reference row (the selected row, else the first visible one), its place among its siblings,
/// the row its up control goes to, and its frame just below the header, indented like the
/// row's level. Pure; any thread.
struct PathCapsulePlacement {
    /// Everything the placement reads, with geometry in the scroll area's coordinates.
    struct Input {
        bool hasTree = false;
        int rowCount = 0;
        /// Parent, place among siblings and number of children of each row.
        const OutlineIndex *index = nullptr;
        /// Depth of each row; a row beyond the list is at the top level.
        const QList<int> *depths = nullptr;
        /// A row's name; empty for a row that shows no item.
        std::function<QString(int row)> nameOf;
        std::optional<int> firstVisibleRow;
        std::optional<int> selectedRow;
        bool afterScroll = false;
        /// The header's frame; none without a header.
        std::optional<QRectF> header;
        /// The visible part of the rows (the viewport's frame).
        QRectF visible;
        /// The Name column's left edge (the rows' left edge without a Name column).
        double nameColumnX = 0;
        /// The capsule's natural size for the values it will show.
        std::function<QSizeF(const QStringList &path, int position, int total)> fittingSize;
    };

    QStringList path; ///< outermost folder first, ending with the reference row's parent
    int position = 0; ///< 1-based
    int total = 0;
    int folderRow = -1; ///< the reference row's parent
    int upTarget = -1;  ///< the nearest ancestor above the first visible row, else the top-level one
    /// The top-level folder lies above the first visible row: the capsule stays without a fade.
    bool contextOutOfSight = false;
    QRect frame;

    static constexpr double kHeaderGap = 6;
    static constexpr double kIndent = 16;
    static constexpr double kMargin = 8;

    /// The placement, or none when the capsule is to hide.
    static std::optional<PathCapsulePlacement> compute(const Input &input);
};

} // namespace wf

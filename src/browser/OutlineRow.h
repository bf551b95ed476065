#pragma once

#include "model/FileItem.h"

#include <optional>

namespace wf {

/// One row of the list view while folders are unfolded in place. Data only.
struct OutlineRow {
    FileItem item;
    int depth = 0; ///< 0 for an entry of the listed folder, one more per unfolded level
    /// None for a row that cannot unfold (a file, or any row while unfolding is not allowed);
    /// false for a folded folder, true for an unfolded one.
    std::optional<bool> isExpanded;

    friend bool operator==(const OutlineRow &, const OutlineRow &) = default;
};

} // namespace wf

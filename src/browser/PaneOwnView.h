#pragma once

#include "model/SortKey.h"
#include "model/ViewMode.h"

#include <optional>

namespace wf {

/// A pane's own view as one value: what a pane keeps while a folder's stored view is in force,
/// and what a workspace restores. Pure.
struct PaneOwnView {
    ViewMode view = ViewMode::grid;
    SortKey sort = SortKey::name;
    bool ascending = true;
    std::optional<SortKey> then;
    bool thenAscending = true;
    friend bool operator==(const PaneOwnView &, const PaneOwnView &) = default;
};

} // namespace wf

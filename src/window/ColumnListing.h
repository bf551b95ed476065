#pragma once

#include <QtCore/QDateTime>

#include <optional>

namespace wf {

/// The listing a columns view shows for the pane's current folder: how many items it shows and
/// the newest modification date among them. Handed to the pane header and the chips bar, which
/// then count it instead of the pane's own items.
struct ColumnListing {
    int count = 0;
    std::optional<QDateTime> latest;
    friend bool operator==(const ColumnListing &, const ColumnListing &) = default;
};

} // namespace wf

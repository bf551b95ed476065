#pragma once

#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The slow second click on a selected name that starts an in-place rename, shared by the list
/// and the column lists. GUI thread.
// TODO(stand-in): the rule itself (the click's timing and the rename it starts) comes with the
// header sorting and slow-click rename work; only the pending click is kept so far.
struct SlowClickRename {
    /// A first click that may become a slow-click rename: the item clicked and when
    /// (seconds of monotonic time).
    struct Click {
        QUrl url;
        double time = 0;
        friend bool operator==(const Click &, const Click &) = default;
    };

    /// The pending click; none when no rename may follow.
    std::optional<Click> last;
};

} // namespace wf

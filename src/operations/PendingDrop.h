#pragma once

#include <QtCore/QStringList>

namespace wf {

/// Files dropped on a pane, on their way to the drop's operation.
// TODO(stand-in): the dropped URLs, received promises and their staging folder come with drag
// and drop in the list; only the types a drop target registers exist so far.
struct PendingDrop {
    /// The app's private type for items dragged between its own views.
    static constexpr char kInAppItemsType[] = "application/x-wrenfold-items";
    /// The app's private type for entries dragged out of an archive.
    static constexpr char kArchiveEntriesType[] = "application/x-wrenfold-archive-entries";

    /// The MIME types a drop target accepts: "text/uri-list" and the app's private types.
    static QStringList readableTypes();
};

} // namespace wf

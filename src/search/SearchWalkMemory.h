#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// A pane's memory of its last local and server search walks, so that refining the text of a
/// search answers from the walk already made. One per pane for its whole life, shared by
/// reference with the pane's search runs; GUI thread.
// TODO(stand-in): the walked indexes (and the listed items of a server walk) come with the
// search walks; only what tells the walks apart is here.
class SearchWalkMemory
{
public:
    /// The last complete walk of a local folder.
    struct Local {
        QString root;           ///< the walked folder, links resolved
        bool everything = false; ///< hidden and normally skipped folders included
    };
    /// The last finished walk of a server or device location.
    struct Server {
        std::optional<QUrl> scope;
        bool includesHidden = false;
        bool directOnly = false;
        bool isPartial = false; ///< the walk stopped at a limit with folders left unread
    };

    std::optional<Local> local;
    std::optional<Server> server;
};

} // namespace wf

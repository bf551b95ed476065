#pragma once

#include "model/FileItem.h"
#include "search/FileIndex.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// A pane's memory of its last local and server search walks, so that refining the text of a
/// search answers from the walk already made, without reading the disk or the server again.
/// One per pane for its whole life, shared by reference with the pane's search runs; emptied
/// when the pane resets its search. GUI thread (the indexes are O(1) snapshots, so a walk's job
/// may take a copy).
class SearchWalkMemory
{
public:
    /// The last complete walk of a local folder.
    struct Local {
        QString root;            ///< the walked folder, links resolved
        bool everything = false; ///< hidden and normally skipped folders included
        FileIndex index{};         ///< its first root row is the walked folder
    };
    /// The last finished walk of a server or device location.
    struct Server {
        std::optional<QUrl> scope;
        bool includesHidden = false;
        bool directOnly = false;
        FileIndex index;                     ///< every name listed; its root row is the scope
        QList<std::optional<FileItem>> listed; ///< the listed item of each row; none for the root
        bool isPartial = false; ///< the walk stopped at a limit with folders left unread
    };

    std::optional<Local> local;
    std::optional<Server> server;
};

} // namespace wf

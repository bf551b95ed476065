#pragma once

#include "operations/FileDropOperation.h"

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtCore/qnamespace.h>

#include <optional>

namespace wf {

class DropSelfCheck;

/// What a drag over a file view (the list, the grid) brings and where it is: read on every
/// move (the keys and the row or tile) and once per drag (the URLs).
struct FileViewDropInput {
    QUrl paneURL;                    ///< the folder the pane lists
    int row = -1;                    ///< the row (or tile) under the pointer; -1 for empty space
    std::optional<QUrl> rowFolder;   ///< its folder, none for a file, package or header
    QList<QUrl> urls;                ///< the dragged URLs under "text/uri-list"
    QList<QUrl> entries;             ///< archive entries under their private type
    Qt::KeyboardModifiers keys;
    Qt::DropActions allowed;         ///< what the drag's source allows here
};

/// Where a drop over a file view goes and what it does.
struct FileViewDropDecision {
    /// The highlighted row or tile; -1 when the whole view is the target.
    int row = -1;
    QUrl destination;
    /// None: the drop is refused.
    std::optional<FileDropOperation> operation;
    /// The URLs the drop hands on (the entries for archive entries).
    QList<QUrl> urls;

    friend bool operator==(const FileViewDropDecision &, const FileViewDropDecision &) = default;
};

/// Decides a drop over a file view, the same way while dragging and at the drop, so that the
/// cursor shows what will happen:
/// - nothing lands inside an archive;
/// - a folder row that is not one of the dragged items, nor inside one (links resolved by
///   `selfCheck`), takes the drop; anywhere else the whole view does, into the pane's folder,
///   which must be a real folder (no virtual page) and not a dragged item or inside one;
/// - archive entries are copied, into local folders only;
/// - a drag that carries no file is refused;
/// - otherwise FileDropOperation::resolve() with the keys and the allowed actions decides, and
///   a move of items into the folder they already lie in is refused (a copy there is not).
/// GUI thread.
FileViewDropDecision decideFileViewDrop(const FileViewDropInput &input, DropSelfCheck &selfCheck);

} // namespace wf

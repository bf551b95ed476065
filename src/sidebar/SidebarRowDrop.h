#pragma once

#include "sidebar/SidebarSections.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QMimeData;

namespace wf {

/// The drops a sidebar row takes, decided without the widget: files into the row's folder (or
/// pinned beside a Favorites row), a favourite moved before a pinned row, a section moved
/// beside the section the row belongs to. Drags are read at once from their QMimeData, which
/// lives only as long as the drag event. GUI thread.
namespace SidebarRowDrop {

/// What a drag carries: `files` when any URL is a local file or archive entries travel with it;
/// else `reorder` when it has URLs (a "wrenfold-favorite:" URL, or any other); else `section`
/// (a section id as plain text).
enum class DragKind { files, reorder, section };
/// The side of a row (or section) a drop lands on.
enum class Edge { top, bottom };

DragKind dragKind(const QMimeData &data);

/// Where files dropped at `y` in a row `height` tall would be pinned: nowhere outside
/// Favorites or for a row not measured yet; a row that is no folder splits in halves (the
/// middle counts as bottom); a folder has bands of a quarter of its height, at least 5 px, at
/// top and bottom, and its middle takes the files in. Pure.
std::optional<Edge> pinEdge(double y, double height, bool isFolder, bool inFavorites);

/// The valid URLs of the drop, in order; an unreadable one is skipped. For a drag of archive
/// entries, its entries (its files are never asked for: that would extract them).
QList<QUrl> urls(const QMimeData &data);
/// The plain text the drop carries, or none.
std::optional<QString> sectionID(const QMimeData &data);

/// The hooks of the section a row belongs to, when that section takes section drops.
struct SectionDrop {
    Edge edge = Edge::top; ///< the side of the section a section dropped on this row lands on
    std::function<void(std::optional<Edge>)> hover;         ///< shows the section's line there, none hides it
    std::function<void(const QString &id, bool after)> perform; ///< moves section `id` beside it
};

/// What a row shows of a drag over it.
struct Targets {
    bool dropTargeted = false;    ///< files would go into the row's folder
    bool reorderTargeted = false; ///< a favourite would be moved before the row
    std::optional<Edge> pinEdge;  ///< files would be pinned on this side
    friend bool operator==(const Targets &, const Targets &) = default;
};

/// A row's drop handling, made from the row's state of the moment. The event handlers change
/// `targets` only; the perform callbacks act.
struct Delegate {
    SidebarItem item;
    bool canReorder = false; ///< the row takes a moved favourite (a pinned row)
    std::optional<SectionDrop> sectionDrop;
    bool inFavorites = false;
    double rowHeight = 0;
    bool isFolder = false; ///< the row's location is a folder that takes files
    Targets *targets = nullptr;
    std::function<void(const QList<QUrl> &)> performFiles;
    std::function<void(const QList<QUrl> &, Edge)> performPin;
    std::function<void(const QUrl &)> performReorder;

    /// Files: in Favorites always, elsewhere when the row is a folder; a reorder: on a pinned
    /// row; a section: where the section takes section drops.
    bool validate(const QMimeData &data) const;
    void entered(const QMimeData &data, double y);
    /// The proposal (copy for files, move otherwise); files re-evaluate their target first.
    Qt::DropAction updated(const QMimeData &data, double y);
    /// Clears every target and the section's line.
    void exited();
    /// Clears the targets and acts; whether the drop was taken. Archive entries go only into a
    /// folder's middle: over a pin band or a row that is no folder they are refused with one
    /// beep. A favourite's URL moves that pin; other file URLs go into the folder or are pinned
    /// at the edge; a web link over a favourite does nothing.
    bool perform(const QMimeData &data, double y);

private:
    void updateTargets(double y);
};

} // namespace SidebarRowDrop

/// Whether a folder is one of the desktop's application-entry folders
/// (MimeApplications::applicationFolders()), standardized paths compared. Any thread.
bool isApplicationsFolder(const QUrl &url);

/// Whether files dropped on a row for `url` may go in: a file URL that is not the Network or
/// Recents page, no applications folder, not inside a Trash nor a Trash's own folder (a plain
/// move there would leave items without their restore information), an existing folder
/// (links followed) and writable by this user. Blocks on disk: call off the GUI thread.
bool isDroppableFolder(const QUrl &url);

} // namespace wf

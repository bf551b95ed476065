#pragma once

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace wf {

class PinnedItemsService;
class SidebarOrderStore;
class SidebarVisibilityStore;

/// The sidebar's order, visibility and pins as the editor sees them.
struct SidebarLayoutSnapshot {
    QStringList sectionOrder;
    QSet<QString> hiddenSections;
    QSet<QString> hiddenItems;
    QStringList placesOrder;
    QStringList tagsOrder;
    QList<QUrl> pins;
    friend bool operator==(const SidebarLayoutSnapshot &, const SidebarLayoutSnapshot &) = default;
};

/// The sidebar's order, visibility and pins while the sidebar is being edited: a copy of the
/// three stores that the editor changes, written back only by commit(). GUI thread only.
// TODO(stand-in): the sections whose visibility is a setting of their own ("servers",
// "shared") and the editor's operations on the draft (show, hide, move, reset)
struct SidebarLayoutDraft : SidebarLayoutSnapshot {
    using Snapshot = SidebarLayoutSnapshot;

    SidebarLayoutDraft() = default;
    /// Copies the stores' current values; they are also the original.
    SidebarLayoutDraft(const SidebarVisibilityStore &visibility, const SidebarOrderStore &order,
                       const PinnedItemsService &pins);

    Snapshot original; ///< never changed after the draft is made

    /// The values being edited.
    Snapshot snapshot() const { return *this; }
    /// Writes what differs from the original, and nothing when nothing does: changed pins
    /// replace the pinned items, a changed section order replaces the order, and the
    /// visibility part goes to the visibility store as a whole. The stores' values at this
    /// moment are not consulted, so another window's commit in between is overwritten.
    void commit(SidebarVisibilityStore &visibility, SidebarOrderStore &order, PinnedItemsService &pinned) const;

    friend bool operator==(const SidebarLayoutDraft &, const SidebarLayoutDraft &) = default;
};

} // namespace wf

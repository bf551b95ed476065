#pragma once

namespace wf {

/// The sidebar's order, visibility and pins while the sidebar is being edited.
// TODO(stand-in): the draft's copies of the stores and committing it
struct SidebarLayoutDraft {
    friend bool operator==(const SidebarLayoutDraft &, const SidebarLayoutDraft &) = default;
};

} // namespace wf

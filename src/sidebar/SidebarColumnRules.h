#pragma once

#include "sidebar/SidebarSections.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

// The rules behind the sidebar column and its icon rail, pure so that tests call them.

/// The ids of the sections the column draws: the visible sections that have rows, then
/// "browse" (the folder tree) when it is visible, ordered against the stored section order.
QStringList sidebarSectionIDs(const QList<SidebarSection> &visibleSections, bool browseVisible, const QStringList &storedOrder);

/// Whether a row shows as the window's active row: with a selected row id only that row;
/// without one a row that is no placeholder whose URL is the location, or the Network row
/// while the location is the Network page or a place inside it.
bool isActiveSidebarItem(const SidebarItem &item, const std::optional<QString> &selectedID, const QUrl &location);

/// Whether a selected row id is stale once the location moved to `location`: the first shown
/// row with that id has another URL. An id that no shown row has stays.
bool isStaleSidebarSelection(const std::optional<QString> &selectedID, const QList<SidebarItem> &shownItems,
                             const QUrl &location);

/// The five bands of the column's fade, top to bottom, in px: hidden under the title band,
/// fading in, (the opaque rest), fading out, hidden under the gear.
struct SidebarFadeBands {
    double topHidden = 0;
    double topFade = 0;
    double bottomFade = 0;
    double bottomHidden = 0;
    friend bool operator==(const SidebarFadeBands &, const SidebarFadeBands &) = default;
};
SidebarFadeBands sidebarFadeBands(double topBar, double foot);
/// `bands` with the bottom's hidden band reaching over a control that stands `covered` px
/// above the bottom, so that no row is read through it, and the fade above it ending no higher
/// than `clear` px above the bottom, where the content's own margin ends, so that the last row
/// stands whole once scrolled to the end. Pure.
SidebarFadeBands clearedUnderFootControl(SidebarFadeBands bands, double covered, double clear);

} // namespace wf

#pragma once

#include "sidebar/SidebarSections.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class SidebarLayoutDraft;

/// What the sidebar editor shows of a draft and the built sections, decided without widgets.
/// GUI thread (it reads the draft).
namespace SidebarEditorModel {

/// The sections the editor offers: the ten known ids, "smart" and "projects" only while the
/// built sections have them, arranged against the draft's section order.
QStringList sectionIDs(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached);
/// A section's title in the editor; an id outside the table shows as itself.
QString sectionTitle(const QString &id);
/// The offered ids the draft shows (cards), and the others (chips), each in order.
QStringList visibleSectionIDs(const QStringList &ids, const SidebarLayoutDraft &draft);
QStringList hiddenSectionIDs(const QStringList &ids, const SidebarLayoutDraft &draft);

/// The rows of the cached "favorites" section that are no pins.
QList<SidebarItem> fixedFavorites(const QList<SidebarSection> &cached);
/// A pinned folder's row: "pin:" + path, the folder's name (the login name for the home folder),
/// its own icon.
SidebarItem pinRow(const QUrl &url);
/// The Favorites card's rows: "recents", a row per pin of the draft, "pinned" only without pins.
QList<SidebarItem> favoritesRows(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached);
/// The Places and Tags cards' rows: the cached rows in the draft's order.
QList<SidebarItem> placesRows(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached);
QList<SidebarItem> tagsRows(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached);

/// A card's count of the rows it lists: Favorites (favoritesRows()) and Places the total when
/// all show ("7"), else "5 of 7"; Tags "1 tag" or "%n tags". Numbers in the locale's digits and
/// grouping. None for other sections.
std::optional<QString> countText(const QString &sectionID, const SidebarLayoutDraft &draft,
                                 const QList<SidebarSection> &cached);

} // namespace SidebarEditorModel
} // namespace wf

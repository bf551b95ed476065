#pragma once

#include "model/TagColor.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <optional>
#include <variant>

namespace wf {

class AppState;

/// Posted (no object) after the sidebar's content or order changed; sidebar views and
/// caches rebuild when it arrives.
inline constexpr char kSidebarLayoutDidChange[] = "Wrenfold.sidebarLayoutDidChange";

/// The setting that shows the Servers section: absent or not a boolean means shown.
inline constexpr char kShowServersInSidebarKey[] = "Wrenfold.settings.showServersInSidebar";

/// A colour role of a sidebar icon, resolved to a colour by the views at paint time (light or
/// dark).
struct SidebarTint {
    enum class Role { primary, secondary, purple, tag, palette };
    Role role = Role::primary;
    TagColor tag = TagColor::red; ///< for Role::tag
    int paletteIndex = 0;         ///< for Role::palette: an index into Palette::tintPalette()

    static SidebarTint tagColor(TagColor color) { return {Role::tag, color, 0}; }
    static SidebarTint palette(int index) { return {Role::palette, TagColor::red, index}; }
    friend bool operator==(const SidebarTint &, const SidebarTint &) = default;
};

/// How a sidebar row's icon is drawn.
namespace SidebarIcon {
/// A symbol (SymbolNames) drawn in a tint.
struct Symbol {
    QString name;
    SidebarTint tint;
    friend bool operator==(const Symbol &, const Symbol &) = default;
};
/// The icon of the row's own url.
struct System {
    friend bool operator==(const System &, const System &) = default;
};
/// The icon of the file at `path`.
struct File {
    QString path;
    friend bool operator==(const File &, const File &) = default;
};
/// A ready monochrome image, tinted like text. Images compare as objects (cacheKey()).
struct TemplateImage {
    QImage image;
    friend bool operator==(const TemplateImage &a, const TemplateImage &b) { return a.image.cacheKey() == b.image.cacheKey(); }
};
} // namespace SidebarIcon

/// One row of the sidebar. Rows are the same row when their ids are: equality and hashing
/// use `id` alone, so a row whose badge or name changed keeps its place and selection.
struct SidebarItem {
    using Tint = SidebarTint;
    using Symbol = SidebarIcon::Symbol;
    using System = SidebarIcon::System;
    using File = SidebarIcon::File;
    using TemplateImage = SidebarIcon::TemplateImage;
    using Icon = std::variant<Symbol, System, File, TemplateImage>;

    QString id;   ///< stable; its prefix tells the kind; the key hidden rows and the Places order use
    QString name; ///< shown
    QUrl url;     ///< what the row opens
    Icon icon = System{};
    bool canEject = false; ///< offers eject or unmount
    std::optional<QString> badge;    ///< a count or a protocol label
    std::optional<QString> subtitle; ///< secondary text

    /// Activates the row in a window: the row becomes the window's selected sidebar row, then
    /// a device opens newest first, a saved server is connected (a failure opens the server
    /// sheet to reconnect), a saved search runs, a pinned folder (a link followed) opens, a
    /// pinned file goes to its application, and anything else that is no placeholder opens
    /// in the pane. Panes are the active one, or the server pane a local companion belongs
    /// to. GUI thread; returns once its synchronous part is done.
    void open(AppState &app) const;

    /// Where a file or system icon comes from: the file of a `File` icon, the row's own url for
    /// `System`; none for symbols and template images. Pure.
    std::optional<QUrl> iconLocation() const;

    friend bool operator==(const SidebarItem &a, const SidebarItem &b) { return a.id == b.id; }
};

inline size_t qHash(const SidebarItem &item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

/// One section of the sidebar with its rows in order.
struct SidebarSection {
    QString id;
    QString title;
    QList<SidebarItem> items;

    bool operator==(const SidebarSection &) const = default;
};

/// Every section of the sidebar, unfiltered, from the live state: Favorites, Places, Saved
/// Searches, Projects, Sharing, Cloud, Drives & Devices, Servers and Tags, in that order;
/// Favorites, Places and Tags always, the others when they have rows (Sharing and Servers also
/// only while their settings show them). A fresh list on every call.
///
/// GUI thread. Never blocks on a remote path: what may be remote is decided from the mount
/// table; a Projects folder on a network mount is listed on the utility pool, and the list
/// uses the last listing until the new one arrives (then SidebarSectionsCache rebuilds).
QList<SidebarSection> buildSidebarSections();

/// The volume rows of "Drives & Devices": VolumesCache's local volumes but "/", in its order.
/// GUI thread.
QList<SidebarItem> volumeItems();

/// The rows of Places in order: "home" (the login name), "desktop", "documents",
/// "downloads", then "music", "pictures" and "videos" while their folders exist and are not
/// the home folder, "mailAttachments" while the feature is on and a mail store exists,
/// "network" and "trash". The user folders are found where user-dirs.dirs puts them (else
/// home + the English name) and named as the system names them. GUI thread.
QList<SidebarItem> placeItems();

/// The names of placeItems() but Home's, in order: what the window measures to size its
/// sidebar. GUI thread.
QStringList placeNamesExceptHome();
/// The names of every row the sidebar shows of its own, not the person's (pins, servers and
/// drives are theirs): placeNamesExceptHome(), the favourites' pages as shown, Links You Sent and the
/// tags' rows, in the person's language. What the window's default width is measured by.
QStringList builtInRowNamesExceptHome();
/// The names of the standard folders (the XDG user folders) that lie directly in the home
/// folder, as the folder tree shows them: the folders' own names, which the system gives in the
/// person's language. Reads the user folders' settings file, not the folders.
QStringList standardFolderNamesInHome();

/// Where the Drives & Devices rows read sysfs ("/sys"); tests install a fake tree. An empty
/// root goes back to "/sys".
void setSidebarSysRootForTesting(const QString &root);

} // namespace wf

Q_DECLARE_METATYPE(wf::SidebarSection)

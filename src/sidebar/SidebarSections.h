#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace wf {

/// Posted (no object) after the sidebar's content or order changed; sidebar views and
/// caches rebuild when it arrives.
inline constexpr char kSidebarLayoutDidChange[] = "Wrenfold.sidebarLayoutDidChange";

// TODO(stand-in): the sidebar's own items (kinds, symbols, pinned and recent entries).
/// One row of the sidebar.
struct SidebarItem {
    QString id;   ///< stable; the key hidden rows and the Places order are stored under
    QString name; ///< shown
    QUrl url;

    bool operator==(const SidebarItem &) const = default;
};

// TODO(stand-in): the other sections (cloud, locations, tags, servers) and their order.
/// One section of the sidebar with its rows in order.
struct SidebarSection {
    QString id;
    QString title;
    QList<SidebarItem> items;

    bool operator==(const SidebarSection &) const = default;
};

/// The sidebar's sections in their fixed order, built from the current settings. The
/// places hold the Mail Attachments row while the feature is switched on and this computer
/// has a mail store. GUI thread or any thread; reads settings only.
QList<SidebarSection> buildSidebarSections();

/// The built-in places in their default order: "home" (the login name, the home folder), then
/// the XDG user folders, Desktop, Documents and Downloads first, each named as the system names
/// it and found where user-dirs.dirs puts it. Any thread.
// TODO(stand-in): the Network and Trash rows
QList<SidebarItem> placeItems();

/// The names of placeItems() but Home's, in order: what the window measures to size its
/// sidebar. Any thread.
QStringList placeNamesExceptHome();

} // namespace wf

Q_DECLARE_METATYPE(wf::SidebarSection)

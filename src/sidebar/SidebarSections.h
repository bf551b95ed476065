#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// Posted (no object) after the sidebar's content or order changed; sidebar views and
/// caches rebuild when it arrives.
inline constexpr char kSidebarLayoutDidChange[] = "Wrenfold.sidebarLayoutDidChange";

// TODO(stand-in): the sidebar's own items (kinds, symbols, pinned and recent entries).
/// One row of the sidebar.
struct SidebarItem {
    QString title;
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

} // namespace wf

Q_DECLARE_METATYPE(wf::SidebarSection)

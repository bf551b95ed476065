#pragma once

#include "workspaces/WorkspacesService.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// What a window shows that a saved workspace can hold: a snapshot, never stored.
// TODO(stand-in): the capture from a window (workspaces in a window)
struct WorkspaceContents {
    /// Bits of drift(): what differs between a window and its saved workspace.
    enum Drift : int { tabsChanged = 1, layoutChanged = 2, paneFolderChanged = 4, viewChanged = 8 };

    QStringList urls; ///< the unpinned tabs' absolute URL strings
    qint64 activeIndex = 0;
    std::optional<QString> secondaryURL;
    QString paneLayout; ///< "single", "row.2", …
    QStringList paneURLs; ///< panes 2 to n
    std::optional<QString> viewMode;
    std::optional<QString> sortKey;
    std::optional<bool> sortAscending;
    std::optional<QString> secondarySortKey;
    std::optional<bool> secondarySortAscending;
    QStringList favorites;
    QStringList sectionOrder;
    QStringList toolbarItems;
    QStringList hiddenServers;
    QStringList collapsedSections;
    QStringList sidebarHidden;
    QStringList placesOrder;
    bool showsPreview = false;
    double previewWidth = 0;

    /// The Drift bits by which this window differs from `workspace`; 0 with no unpinned tabs.
    /// Sidebar, toolbar and preview never count, and the view only when the workspace keeps one.
    int drift(const WorkspacesService::Workspace &workspace) const;
};

} // namespace wf

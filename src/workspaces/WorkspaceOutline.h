#pragma once

#include "browser/PaneLayout.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// Which saved folder goes into which pane of a workspace, and which tab it is: one list per
/// pane of the layout, the first holding the tabs in order, each further one its pane's folder
/// or nothing. Pure; any thread.
struct WorkspaceOutline {
    struct Entry {
        enum class Kind { tab, pane };
        /// A tab of the first pane (index from 0) or a further pane (index from 1).
        struct Source {
            Kind kind = Kind::tab;
            int index = 0;
            friend bool operator==(const Source &, const Source &) = default;
        };

        Source source;
        QUrl url;
        /// Where the folder's text sits in the record: its position in `urls` for a tab, in
        /// `paneURLs` for a pane, 0 for a pane taken from `secondaryURL`. Repairs index the
        /// stored lists with it, so a string that does not read never shifts them onto a
        /// healthy folder. No part of equality.
        qsizetype storedIndex = 0;

        friend bool operator==(const Entry &a, const Entry &b) { return a.source == b.source && a.url == b.url; }
    };

    PaneLayout layout = PaneLayout::single;
    /// Exactly as many lists as the layout has panes.
    QList<QList<Entry>> panes;

    WorkspaceOutline() : panes(1) { }
    /// Tabs fill the first pane; `paneFolders` gives panes 2 to n, a nil leaving its pane empty,
    /// and those beyond the layout's panes are ignored. Stored indices are the positions given.
    WorkspaceOutline(PaneLayout layout, const QList<QUrl> &tabs, const QList<std::optional<QUrl>> &paneFolders);
    /// The outline of a saved record: its layout (or two panes for an old record with only
    /// `secondaryURL`, else one), its tab texts that read as locations, and its pane texts,
    /// one that does not read leaving its pane empty.
    explicit WorkspaceOutline(const WorkspacesService::Workspace &workspace);

    /// The first tab's folder; none without tabs.
    std::optional<QUrl> homeURL() const;
    /// How many panes have an entry.
    int filledPaneCount() const;
    /// Every entry, pane by pane, so the tabs come first.
    QList<Entry> entries() const;

    friend bool operator==(const WorkspaceOutline &, const WorkspaceOutline &) = default;
};

} // namespace wf

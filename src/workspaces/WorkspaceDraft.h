#pragma once

#include "browser/PaneLayout.h"
#include "browser/PaneOwnView.h"
#include "model/SortKey.h"
#include "model/ViewMode.h"
#include "workspaces/WorkspaceOutline.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What the workspace editor changes while the person edits: a plain value made from a saved
/// workspace, from the window or from defaults, written into a record only when the person
/// commits. Equal when every field is equal (names exactly). Pure; any thread, but the texts
/// (viewSummary()) are translated and so read on the GUI thread.
struct WorkspaceDraft {
    Q_DECLARE_TR_FUNCTIONS(WorkspaceDraft)
public:
    /// A pane's view, as BrowserState::ambientViewSettings() gives it: what a record that keeps
    /// no view (or no sort key) leaves the draft with.
    using View = PaneOwnView;

    QString name; ///< as typed, untrimmed
    WorkspaceColor color = WorkspaceColor::blue;
    WorkspaceSymbol symbol = WorkspaceSymbol::stack;
    /// The tabs of the first pane in order; the first is the workspace's home folder.
    QList<QUrl> tabs;
    /// The folders of panes 2, 3, …; a nil or absent entry opens the home folder.
    QList<std::optional<QUrl>> paneFolders;
    PaneLayout layout = PaneLayout::single;
    qint64 activeIndex = 0;
    bool keepsView = false;
    ViewMode viewMode = ViewMode::grid;
    SortKey sortKey = SortKey::name;
    bool sortAscending = true;
    std::optional<SortKey> thenKey;
    bool thenAscending = true;
    bool autoSync = false;

    WorkspaceDraft() = default;
    /// The draft of a saved record; `defaultView` fills what a record that keeps no view (or no
    /// sort key) leaves open. Stored texts read back through savedLocation(): one that does not
    /// read is left out of the tabs and leaves a nil pane entry in its place.
    WorkspaceDraft(const WorkspacesService::Workspace &workspace, const View &defaultView);

    /// Takes the five view fields from a pane's view (keepsView stays as it is).
    void setView(const View &view);

    /// The name trimmed of blanks and line breaks is not empty.
    bool hasName() const;
    /// "{view} view, sorted by {key}".
    QString viewSummary() const;
    /// The tabs and the pane folders the layout has room for.
    WorkspaceOutline outline() const;
    /// The first tab's own name (a server root's host), cut to 80 characters; none without tabs
    /// or for an empty name.
    std::optional<QString> suggestedName() const;
    /// The stored texts of panes 2 to n: each pane's folder, else the home folder, else "" when
    /// there is no tab; empty for one pane.
    QStringList paneURLStrings() const;

    /// What the note under the name field has to say about the typed name.
    struct NameIssue {
        enum class Kind { empty, taken, tooLong };
        Kind kind = Kind::empty;
        QString name; ///< for `taken`: the typed name, trimmed, as typed
        friend bool operator==(const NameIssue &, const NameIssue &) = default;
    };
    /// `empty` for a name of blanks; `taken` when another of `among` (not `excludingID`) has the
    /// same name, trimmed, compared without letter case but with accents and width (canonically
    /// equal spellings are equal); `tooLong` from 33 user-perceived characters on; else none.
    std::optional<NameIssue> nameIssue(const QList<WorkspacesService::Workspace> &among,
                                       const std::optional<QString> &excludingID) const;

    /// `workspace` with the draft written into it; every field the draft does not hold keeps
    /// the record's value.
    WorkspacesService::Workspace apply(WorkspacesService::Workspace workspace) const;
    /// A new record (fresh upper-case id, blue, stack) with the draft applied; the commit stamps
    /// `savedAt`.
    WorkspacesService::Workspace makeWorkspace() const;

    friend bool operator==(const WorkspaceDraft &, const WorkspaceDraft &) = default;
};

} // namespace wf

#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class WorkspaceEditorSheet;
class WorkspaceLayoutPreview;
class WorkspaceText;
class WorkspaceTile;

/// "Summary" on the last step of a workspace built from folders: the tile, the name, the tabs
/// and layout with the home folder, what it restores and whether it keeps itself updated, and a
/// small preview of the panes. GUI thread.
class WorkspaceSummarySection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceSummarySection(WorkspaceEditorSheet *sheet);

    /// The three lines, top to bottom.
    QStringList lines() const;
    WorkspaceLayoutPreview *preview() const { return m_preview; }

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    WorkspaceTile *m_tile;
    WorkspaceText *m_name;
    WorkspaceText *m_layout;
    WorkspaceText *m_options;
    WorkspaceLayoutPreview *m_preview;
};

} // namespace wf

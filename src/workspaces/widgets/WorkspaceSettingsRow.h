#pragma once

#include "browser/PaneLayout.h"
#include "workspaces/WorkspacesService.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLineEdit;
class QAbstractButton;
class QMenu;

namespace wf {

class PaneLayoutGrid;
class WorkspaceText;

/// One saved workspace on the Workspaces settings page: its badge, a name field (Return stores
/// the name), a one-line summary of its first tabs and layout, the layout button with its grid
/// of layouts, and a menu with "Save changes automatically" and "Delete Workspace…". Every
/// change is stored at once by replacing the record with its id; nothing is stored for a record
/// deleted meanwhile. Rows after the first have a divider above them, indented 44. GUI thread.
class WorkspaceSettingsRow : public QWidget
{
    Q_OBJECT
public:
    WorkspaceSettingsRow(const WorkspacesService::Workspace &workspace, bool isFirst, std::function<void()> onDeleted,
                         QWidget *parent = nullptr);

    /// Takes a newer copy of the record (the list changed); the text being typed stays.
    void setWorkspace(const WorkspacesService::Workspace &workspace, bool isFirst);
    const WorkspacesService::Workspace &workspace() const { return m_workspace; }
    bool isFirst() const { return m_isFirst; }

    /// The record's layout: its stored one, else two side by side for an older record with a
    /// second folder, else one pane.
    static PaneLayout layoutOf(const WorkspacesService::Workspace &workspace);
    /// The first three tab folders' names joined by ", ", then " · " and the layout's title (the
    /// title alone without tabs).
    static QString summary(const WorkspacesService::Workspace &workspace);

    /// Stores the field's text, trimmed and cut to a workspace name's length; a blank or
    /// unchanged text puts the saved name back instead.
    void commitRename();
    /// Closes the layout popup and stores the layout.
    void pickLayout(PaneLayout layout);
    void setAutoSync(bool on);
    /// Asks first, modal to the settings window; Delete removes the record, then tells the page.
    void confirmDelete();

    QLineEdit *nameField() const { return m_name; }
    WorkspaceText *summaryLabel() const { return m_summary; }
    QAbstractButton *layoutButton() const { return m_layoutButton; }
    QWidget *layoutPopup() const { return m_popup; }
    PaneLayoutGrid *layoutGrid() const { return m_grid; }
    QMenu *rowMenu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void store(const WorkspacesService::Workspace &changed);
    void refresh();

    WorkspacesService::Workspace m_workspace;
    bool m_isFirst;
    std::function<void()> m_onDeleted;
    QWidget *m_badge;
    QLineEdit *m_name;
    WorkspaceText *m_summary;
    QAbstractButton *m_layoutButton;
    QWidget *m_popup;
    WorkspaceText *m_popupTitle;
    PaneLayoutGrid *m_grid;
    QMenu *m_menu;
    QAction *m_autoSync;
};

} // namespace wf

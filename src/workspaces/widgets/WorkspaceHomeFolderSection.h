#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;

namespace wf {

class WorkspaceEditorSheet;
class WorkspaceSymbolView;
class WorkspaceText;

/// "Home folder" of the workspace editor: the first tab's folder (its kind, name and full path),
/// or "No folder chosen", and the button that chooses it. GUI thread.
class WorkspaceHomeFolderSection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceHomeFolderSection(WorkspaceEditorSheet *sheet);

    QAbstractButton *chooseButton() const { return m_choose; }
    WorkspaceText *nameLabel() const { return m_name; }
    WorkspaceText *pathLabel() const { return m_path; }

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    WorkspaceSymbolView *m_symbol;
    WorkspaceText *m_name;
    WorkspaceText *m_path;
    QAbstractButton *m_choose;
};

} // namespace wf

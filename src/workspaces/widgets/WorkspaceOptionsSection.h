#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QComboBox;

namespace wf {

class WorkspaceEditorSheet;
class WorkspaceOptionRow;

/// The workspace editor's options: "When you open it" (tabs and panes, always saved; whether
/// the view and sorting are saved, with the view and sort pop-ups where the person picks them)
/// and "Keep updated" (saving changes automatically). It reads and writes the sheet's draft.
/// GUI thread.
class WorkspaceOptionsSection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceOptionsSection(WorkspaceEditorSheet *sheet);

    QAbstractButton *keepsViewSwitch() const { return m_keepsView; }
    QAbstractButton *autoSyncSwitch() const { return m_autoSync; }
    /// The pop-ups' row; hidden unless the view is kept and picked here.
    QWidget *viewPickers() const { return m_pickers; }
    QComboBox *viewPicker() const { return m_view; }
    QComboBox *sortPicker() const { return m_sort; }
    WorkspaceOptionRow *tabsRow() const { return m_tabsRow; }
    WorkspaceOptionRow *viewRow() const { return m_viewRow; }
    WorkspaceOptionRow *autoSyncRow() const { return m_autoSyncRow; }
    QList<QWidget *> tabChain() const;

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    QAbstractButton *m_keepsView;
    QAbstractButton *m_autoSync;
    WorkspaceOptionRow *m_tabsRow;
    WorkspaceOptionRow *m_viewRow;
    WorkspaceOptionRow *m_autoSyncRow;
    QWidget *m_pickers;
    QComboBox *m_view;
    QComboBox *m_sort;
};

} // namespace wf

#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QBoxLayout;

namespace wf {

class WorkspaceEditorSheet;

/// "Other panes" of the workspace editor: for panes 2 to N of the draft's layout, the pane's
/// drawing, "Pane {n}", its folder or "Opens {home}", and "Choose…". Hidden while the layout
/// has one pane. GUI thread.
class WorkspaceOtherPanesSection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceOtherPanesSection(WorkspaceEditorSheet *sheet);

    /// One text per listed pane: the folder's name, or "Opens {home}".
    QStringList paneTexts() const;
    /// The "Choose…" button of pane `pane` (1 to N-1).
    QAbstractButton *chooseButton(int pane) const;

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    QBoxLayout *m_rows;
    QList<QWidget *> m_shown;
    QStringList m_texts;
    QList<QAbstractButton *> m_buttons;
    QString m_key;
};

} // namespace wf

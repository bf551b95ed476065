#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLineEdit;

namespace wf {

class WorkspaceChoiceRow;
class WorkspaceEditorSheet;
class WorkspaceSymbolView;
class WorkspaceText;

/// "Name and look" of the workspace editor: the name field with its note (empty, taken, long
/// or suggested), the seven colour swatches, the ten symbols in the chosen colour, and a preview
/// of the workspace in the tab bar. It reads and writes the sheet's draft and follows every
/// change of it and of the saved list. GUI thread.
class WorkspaceNameSection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceNameSection(WorkspaceEditorSheet *sheet);

    QLineEdit *nameField() const { return m_name; }
    /// The note's text; empty when there is none.
    QString noteText() const;
    /// The note's colour: the error colour for a missing name.
    QColor noteColor() const;
    QString noteSymbol() const;
    WorkspaceChoiceRow *colorRow() const { return m_colors; }
    WorkspaceChoiceRow *symbolRow() const { return m_symbols; }
    QWidget *preview() const { return m_preview; }
    /// The texts the tab-bar preview shows: the workspace's name, then its first two folders.
    QStringList previewTexts() const;

    void focusName();
    /// The section's tab stops in order.
    QList<QWidget *> tabChain() const;

    /// "No Color", "Blue" … and "Stack", "Work" …: the titles the pickers show.
    static QString colorTitle(int index);
    static QString symbolTitle(int index);

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    QLineEdit *m_name;
    QWidget *m_note;
    WorkspaceSymbolView *m_noteSymbol;
    WorkspaceText *m_noteText;
    WorkspaceChoiceRow *m_colors;
    WorkspaceChoiceRow *m_symbols;
    QWidget *m_preview;
};

} // namespace wf

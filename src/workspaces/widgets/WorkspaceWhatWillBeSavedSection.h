#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

class WorkspaceEditorSheet;
class WorkspaceLayoutPreview;
class WorkspaceTabRow;

/// "What will be saved" of a workspace saved from the window: a 220 × 136 preview and, pane by
/// pane, the folders it will open (six at most, then "{n} more"), with a note of what is not
/// saved. GUI thread.
class WorkspaceWhatWillBeSavedSection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceWhatWillBeSavedSection(WorkspaceEditorSheet *sheet);

    WorkspaceLayoutPreview *preview() const { return m_preview; }
    QList<WorkspaceTabRow *> rows() const;
    /// The "{n} more" texts, pane by pane where there is one.
    QStringList moreTexts() const;
    int headerCount() const;

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    WorkspaceLayoutPreview *m_preview;
    QWidget *m_groups;
    QVBoxLayout *m_groupsLayout;
    QString m_key;
};

} // namespace wf

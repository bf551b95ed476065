#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;

namespace wf {

class PaneHighlightGlyph;
class WorkspaceEditorSheet;
class WorkspaceText;

/// "Tabs and layout" of an edited workspace: the layout's drawing, "{n} tabs · {layout}" and the
/// home folder, "Use This Window", and "Edit Tabs…" / "Done Editing", which unfolds the folders and
/// layout below. GUI thread.
class WorkspaceTabsAndLayoutSection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceTabsAndLayoutSection(WorkspaceEditorSheet *sheet);

    QAbstractButton *useThisWindowButton() const { return m_useWindow; }
    QAbstractButton *editButton() const { return m_edit; }
    QStringList lines() const;

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    QWidget *m_glyphHolder;
    PaneHighlightGlyph *m_glyph = nullptr;
    WorkspaceText *m_summary;
    WorkspaceText *m_home;
    QAbstractButton *m_useWindow;
    QAbstractButton *m_edit;
};

} // namespace wf

#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class WorkspaceEditorSheet;

/// A section of the workspace editor that chooses a workspace's folders and layout: "Home
/// folder", "Tabs", "Other panes", "Layout" (the folders-and-layout page), "What will be saved"
/// (a workspace saved from the window) and "Tabs and layout" (an edit). GUI thread.
// TODO(stand-in): the section's rows and choosers; each shows only its title
class WorkspaceFoldersSection : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { homeFolder, tabs, otherPanes, layout, whatWillBeSaved, tabsAndLayout };

    WorkspaceFoldersSection(Kind kind, WorkspaceEditorSheet *sheet);

    Kind kind() const { return m_kind; }
    static QString title(Kind kind);

private:
    Kind m_kind;
    QPointer<WorkspaceEditorSheet> m_sheet;
};

} // namespace wf

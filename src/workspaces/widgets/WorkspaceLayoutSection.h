#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class WorkspaceEditorSheet;
class WorkspaceLayoutGallery;

/// "Layout" of the workspace editor: the layout gallery over the draft's layout, with its
/// preview of the draft's folders. Choosing a layout changes nothing else. GUI thread.
class WorkspaceLayoutSection : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceLayoutSection(WorkspaceEditorSheet *sheet);

    WorkspaceLayoutGallery *gallery() const { return m_gallery; }

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    WorkspaceLayoutGallery *m_gallery;
};

} // namespace wf

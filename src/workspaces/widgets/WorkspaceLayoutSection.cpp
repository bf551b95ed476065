/*
 * Keeps the layout gallery and the editor sheet's draft in step. A choice in the gallery goes into
 * a copy of the draft, which is handed back whole; the sheet's `changed` signal in turn makes
 * refresh() read the draft into the gallery.
 */
#include "workspaces/widgets/WorkspaceLayoutSection.h"

#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceLayoutGallery.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

WorkspaceLayoutSection::WorkspaceLayoutSection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
    , m_gallery(new WorkspaceLayoutGallery(sheet->draft().layout, sheet->draft().outline(), sheet->homeFolderName()))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    //: Section of the workspace editor
    column->addWidget(new WorkspaceSectionTitle(tr("Layout"), std::nullopt, nullptr, this));
    column->addWidget(m_gallery);
    connect(m_gallery, &WorkspaceLayoutGallery::layoutChanged, this, [this](PaneLayout layout) {
        // The guarded pointer is null once the sheet is destroyed; a late choice then does
        // nothing.
        if (!m_sheet)
            return;
        WorkspaceDraft draft = m_sheet->draft();
        draft.layout = layout;
        m_sheet->setDraft(draft);
    });
    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceLayoutSection::refresh);
}

void WorkspaceLayoutSection::refresh()
{
    if (!m_sheet)
        return;
    // setLayout() does not emit layoutChanged, so a refresh cannot write the draft again.
    m_gallery->setLayout(m_sheet->draft().layout);
    m_gallery->setOutline(m_sheet->draft().outline());
    m_gallery->setEmptyPaneName(m_sheet->homeFolderName());
}

} // namespace wf

/*
 * Shows a read-only digest of the sheet's draft: tile, three lines of text and a pane preview. The
 * constructor builds the widgets with placeholder contents, then refresh() fills them from the
 * draft, and runs again at each changed signal of the sheet. The section stores no copy of the
 * draft; lines() reads back what the labels hold.
 */
#include "workspaces/widgets/WorkspaceSummarySection.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceLayoutPreview.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceTile.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

// The sheet is watched but not made the parent. The child widgets start without a parent as well
// and get one through the layouts below.
WorkspaceSummarySection::WorkspaceSummarySection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
    , m_tile(new WorkspaceTile(WorkspaceColor::blue, WorkspaceSymbol::stack, 40))
    , m_name(new WorkspaceText(QString(), 14, QFont::DemiBold, [] { return ControlColors::primary(); }))
    , m_layout(new WorkspaceText(QString(), 12, QFont::Normal, &ControlColors::secondary))
    , m_options(new WorkspaceText(QString(), 12, QFont::Normal, &ControlColors::secondary))
    , m_preview(new WorkspaceLayoutPreview(WorkspaceOutline(), QSize(150, 92), QString(), 14))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    //: Section of the workspace editor on the last step of a workspace made from folders
    column->addWidget(new WorkspaceSectionTitle(tr("Summary"), std::nullopt, nullptr, this));
    auto *well = new WorkspaceWell(12, this, Qt::Horizontal);
    QBoxLayout *row = well->contentLayout();
    row->setSpacing(14);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name->setElideMode(Qt::ElideRight);
    texts->addWidget(m_name);
    texts->addWidget(m_layout);
    texts->addWidget(m_options);
    // The texts take the spare width, while the tile and the preview keep their own; a long name
    // is cut at its end.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    column->addWidget(well);
    // The signal covers later changes only, so the first contents need the direct call after it.
    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceSummarySection::refresh);
    refresh();
}

QStringList WorkspaceSummarySection::lines() const
{
    return {m_name->text(), m_layout->text(), m_options->text()};
}

void WorkspaceSummarySection::refresh()
{
    // The QPointer turns null once the sheet is destroyed, and the last shown contents then stay.
    if (!m_sheet)
        return;
    const WorkspaceDraft &draft = m_sheet->draft();
    m_tile->setLook(draft.color, draft.symbol);
    // A name of spaces alone trims to nothing and shows as "Untitled".
    const QString name = draft.name.trimmed();
    //: The workspace editor's summary while the name is blank
    m_name->setText(name.isEmpty() ? tr("Untitled") : name);
    // Two tabs in one pane, with Documents first, give "2 tabs · Single Pane · Home: Documents".
    QString layout = workspaceTabCountText(draft.tabs.size()) + QStringLiteral(" · ") + paneLayouts::title(draft.layout);
    // The first tab is the home folder. Without tabs there is no first() to read, so the line ends
    // after the layout's title.
    if (!draft.tabs.isEmpty())
        //: Workspace editor summary: %1 is "2 tabs · Single Pane", %2 the home folder's name
        layout = tr("%1 · Home: %2").arg(layout, WorkspaceLocation(draft.tabs.first(), platform::homeFolderPath()).name);
    m_layout->setText(layout);
    //: Workspace editor summary: the view a workspace restores; %1 is "List view, sorted by Name"
    const QString view = draft.keepsView ? tr("Restores %1").arg(draft.viewSummary()) : tr("Keeps each folder’s view");
    //: Workspace editor summary: whether the workspace saves itself
    const QString saving = draft.autoSync ? tr("Updates automatically") : tr("Stays as saved");
    m_options->setText(view + QStringLiteral(" · ") + saving);
    m_preview->setOutline(draft.outline());
    m_preview->setEmptyPaneName(m_sheet->homeFolderName());
}

} // namespace wf

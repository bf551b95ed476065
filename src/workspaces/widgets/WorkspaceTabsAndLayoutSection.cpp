/*
 * Shows the tabs and layout of the sheet's draft in short form and offers two buttons that act on
 * the sheet. A click goes to the sheet and changes nothing here directly; the section catches up
 * when the sheet emits changed and refresh() reads the draft and the editing state again. The
 * constructor connects that signal and then calls refresh() once for the first contents. After the
 * sheet is gone, clicks and refreshes do nothing.
 */
#include "workspaces/widgets/WorkspaceTabsAndLayoutSection.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButtonStyle.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/PaneHighlightGlyph.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

// The edit button starts without a text, because refresh() picks its label from the sheet's state.
WorkspaceTabsAndLayoutSection::WorkspaceTabsAndLayoutSection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
    , m_glyphHolder(new QWidget)
    , m_summary(new WorkspaceText(QString(), 13, QFont::DemiBold, [] { return ControlColors::primary(); }))
    , m_home(new WorkspaceText(QString(), 12, QFont::Normal, &ControlColors::secondary))
    //: Workspace editor: takes the window's tabs and layout into the edited workspace
    , m_useWindow(new PillStyleButton(tr("Use This Window"), PillButtonStyle{false, std::nullopt, true, false}))
    , m_edit(new PillStyleButton(QString(), PillButtonStyle{false, std::nullopt, true, false}))
{
    setObjectName(QStringLiteral("workspace.tabsAndLayout"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    //: Section of the workspace editor while editing
    column->addWidget(new WorkspaceSectionTitle(tr("Tabs and layout"), std::nullopt, nullptr, this));
    auto *well = new WorkspaceWell(10, this, Qt::Horizontal);
    QBoxLayout *row = well->contentLayout();
    row->setSpacing(12);
    // The holder keeps the drawing's place in the row, so replacing the glyph inside it does not
    // move the texts. Its size must match the one given to the glyph in refresh().
    m_glyphHolder->setFixedSize(40, 28);
    row->addWidget(m_glyphHolder, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_summary);
    texts->addWidget(m_home);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_useWindow->setObjectName(QStringLiteral("workspace.useThisWindow"));
    m_useWindow->setToolTip(tr("Replace the tabs and layout with this window’s"));
    // The sheet is held by a QPointer and checked at click time, since it may be destroyed before
    // this section.
    connect(m_useWindow, &QAbstractButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->useThisWindow();
    });
    row->addWidget(m_useWindow, 0, Qt::AlignVCenter);
    m_edit->setObjectName(QStringLiteral("workspace.editTabs"));
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->toggleTabEditing();
    });
    row->addWidget(m_edit, 0, Qt::AlignVCenter);
    column->addWidget(well);
    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceTabsAndLayoutSection::refresh);
    refresh();
}

// Returns one line without tabs, else two. m_home keeps its old text while hidden, so the text
// alone cannot tell whether it counts.
QStringList WorkspaceTabsAndLayoutSection::lines() const
{
    QStringList all{m_summary->text()};
    // isVisibleTo() asks whether the label would show along with the section. isVisible() would be
    // false for both lines while the section itself is not on screen.
    if (m_home->isVisibleTo(this))
        all << m_home->text();
    return all;
}

void WorkspaceTabsAndLayoutSection::refresh()
{
    if (!m_sheet)
        return;
    const WorkspaceDraft &draft = m_sheet->draft();
    // The glyph is built again for each layout. The old one is deleted at once, so two never lie
    // over each other in the holder; on the first run the pointer is null and delete does nothing.
    delete m_glyph;
    m_glyph = new PaneHighlightGlyph(draft.layout, std::nullopt, QSize(40, 28), m_glyphHolder);
    // A child created under a parent that is already visible stays hidden until it is shown, and
    // no layout manages this one.
    m_glyph->show();
    m_summary->setText(workspaceTabCountText(draft.tabs.size()) + QStringLiteral(" · ") + paneLayouts::title(draft.layout));
    // Hidden without tabs, since there is then no first tab to name as the home folder.
    m_home->setVisible(!draft.tabs.isEmpty());
    if (!draft.tabs.isEmpty())
        //: Workspace editor: the edited workspace's home folder; %1 is its name
        m_home->setText(tr("Home: %1").arg(WorkspaceLocation(draft.tabs.first(), platform::homeFolderPath()).name));
    //: Workspace editor: unfolds or folds the tabs and layout of an edited workspace
    m_edit->setText(m_sheet->editingTabs() ? tr("Done Editing") : tr("Edit Tabs…"));
    // The two labels differ in length, so the row has to ask the button for its size again.
    m_edit->updateGeometry();
}

} // namespace wf

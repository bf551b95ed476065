/*
 * Shows the first tab of the sheet's draft as the home folder and offers the button that picks
 * one. The section keeps no copy of the folder: the button asks the sheet to choose, and the
 * sheet's changed signal runs refresh(), which reads the draft again. The constructor builds the
 * widgets with empty texts and calls refresh() once at its end, so the first display and later
 * ones come from the same method.
 */
#include "workspaces/widgets/WorkspaceHomeFolderSection.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButtonStyle.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

// The symbol, labels and button are made without a parent and get one from the layouts they are
// added to below.
WorkspaceHomeFolderSection::WorkspaceHomeFolderSection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
    , m_symbol(new WorkspaceSymbolView(QStringLiteral("folder"), 14, 16, &ControlColors::accent))
    , m_name(new WorkspaceText(QString(), 13, QFont::Medium, [] { return ControlColors::primary(); }))
    , m_path(new WorkspaceText(QString(), 11.5, QFont::Normal, &ControlColors::secondary))
    , m_choose(new PillStyleButton(QString(), PillButtonStyle{false, std::nullopt, true, false}))
{
    setObjectName(QStringLiteral("workspace.homeFolder"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    //: Section of the workspace editor
    column->addWidget(new WorkspaceSectionTitle(tr("Home folder"), std::nullopt, nullptr, this));
    //: Workspace editor: what the home folder is
    auto *about = new WorkspaceText(tr("The workspace’s main folder. It opens as the first tab and is shown under the workspace name."),
                                    12, QFont::Normal, &ControlColors::secondary, this);
    about->setWordWrap(true);
    column->addWidget(about);
    auto *well = new WorkspaceWell(8, this, Qt::Horizontal);
    QBoxLayout *row = well->contentLayout();
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // When space is short the name loses its end but the path its start, so the folder's own part
    // of the path stays readable.
    m_name->setElideMode(Qt::ElideRight);
    m_path->setElideMode(Qt::ElideLeft);
    texts->addWidget(m_name);
    texts->addWidget(m_path);
    row->addLayout(texts, 1);
    m_choose->setObjectName(QStringLiteral("workspace.chooseHome"));
    connect(m_choose, &QAbstractButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->chooseHomeFolder();
    });
    row->addWidget(m_choose, 0, Qt::AlignVCenter);
    column->addWidget(well);
    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceHomeFolderSection::refresh);
    refresh();
}

// Runs on each change the sheet reports, also when the tabs stayed the same. Both branches
// therefore set the symbol, colours, weight, name tooltip and caption; a value set in only one
// would linger from the other state. The path's text may stay old while it is hidden.
void WorkspaceHomeFolderSection::refresh()
{
    if (!m_sheet)
        return;
    const QList<QUrl> &tabs = m_sheet->draft().tabs;
    if (tabs.isEmpty()) {
        m_symbol->setSymbol(QStringLiteral("folder"));
        m_symbol->setColor(&ControlColors::secondary);
        //: Workspace editor: a workspace without a home folder yet
        m_name->setText(tr("No folder chosen"));
        QFont font = m_name->font();
        font.setWeight(QFont::Normal);
        m_name->setFont(font);
        m_name->setColor(&ControlColors::secondary);
        m_path->hide();
        m_name->setToolTip(QString());
        //: Workspace editor: chooses the home folder
        m_choose->setText(tr("Choose…"));
    } else {
        // The list is known not to be empty here, as first() requires.
        const WorkspaceLocation home(tabs.first(), platform::homeFolderPath());
        m_symbol->setSymbol(WorkspaceLocation::symbolName(home.kind));
        m_symbol->setColor(&ControlColors::accent);
        m_name->setText(home.name);
        QFont font = m_name->font();
        font.setWeight(QFont::Medium);
        m_name->setFont(font);
        m_name->setColor([] { return ControlColors::primary(); });
        m_path->setText(home.fullPath);
        m_path->show();
        m_name->setToolTip(home.fullPath);
        m_path->setToolTip(home.fullPath);
        //: Workspace editor: chooses another home folder
        m_choose->setText(tr("Change…"));
    }
    // The caption may have changed width, so the layout is asked to measure the button again.
    m_choose->updateGeometry();
}

} // namespace wf

#include "workspaces/widgets/WorkspaceFoldersSection.h"

#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

WorkspaceFoldersSection::WorkspaceFoldersSection(Kind kind, WorkspaceEditorSheet *sheet)
    : m_kind(kind)
    , m_sheet(sheet)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kind == Kind::layout || kind == Kind::whatWillBeSaved || kind == Kind::tabsAndLayout ? 10 : 8);
    column->addWidget(new WorkspaceSectionTitle(title(kind), std::nullopt, nullptr, this));
}

QString WorkspaceFoldersSection::title(Kind kind)
{
    switch (kind) {
    //: Section of the workspace editor
    case Kind::homeFolder: return tr("Home folder");
    //: Section of the workspace editor
    case Kind::tabs: return tr("Tabs");
    //: Section of the workspace editor
    case Kind::otherPanes: return tr("Other panes");
    //: Section of the workspace editor
    case Kind::layout: return tr("Layout");
    //: Section of the workspace editor
    case Kind::whatWillBeSaved: return tr("What will be saved");
    //: Section of the workspace editor
    case Kind::tabsAndLayout: return tr("Tabs and layout");
    }
    return QString();
}

} // namespace wf

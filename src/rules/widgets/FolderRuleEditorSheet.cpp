#include "rules/widgets/FolderRuleEditorSheet.h"

namespace wf {

FolderRuleEditorSheet::FolderRuleEditorSheet(const FolderRulesService::EditorRequest &request, QWidget *parent)
    //: Title of the folder rule editor: a rule opened to change it, or a new one
    : WindowSheet(request.existing ? tr("Edit Rule") : tr("New Rule"), parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("folderRuleEditorSheet"));
}

} // namespace wf

#include "rules/widgets/FolderRuleEditorSheet.h"

namespace wf {

FolderRuleEditorSheet::FolderRuleEditorSheet(const FolderRulesService::EditorRequest &request, QWidget *parent)
    : WindowSheet(tr("New Rule"), parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("folderRuleEditorSheet"));
}

} // namespace wf

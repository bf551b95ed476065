#include "rules/widgets/FolderRulePassSheet.h"

namespace wf {

FolderRulePassSheet::FolderRulePassSheet(const FolderRulesService::Pass &pass, QWidget *parent)
    : WindowSheet(tr("Tidy “%1”?").arg(pass.folder.fileName().isEmpty() ? pass.folder.toDisplayString() : pass.folder.fileName()), parent)
    , m_pass(pass)
{
    setObjectName(QStringLiteral("folderRulePassSheet"));
}

} // namespace wf

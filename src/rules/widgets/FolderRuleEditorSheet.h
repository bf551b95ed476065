#pragma once

#include "rules/FolderRulesService.h"
#include "ui/widgets/WindowSheet.h"

namespace wf {

/// The sheet that writes a folder rule for a folder. GUI thread only.
// TODO(stand-in): the rule's conditions and actions, the draft from the prefill and saving; it shows its title and a Close button
class FolderRuleEditorSheet : public WindowSheet
{
    Q_OBJECT
public:
    explicit FolderRuleEditorSheet(const FolderRulesService::EditorRequest &request, QWidget *parent = nullptr);

    const FolderRulesService::EditorRequest &request() const { return m_request; }

private:
    FolderRulesService::EditorRequest m_request;
};

} // namespace wf

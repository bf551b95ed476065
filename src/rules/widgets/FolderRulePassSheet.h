#pragma once

#include "rules/FolderRulesService.h"
#include "ui/widgets/WindowSheet.h"

namespace wf {

/// The sheet that asks whether to run a pass of a folder's rules. GUI thread only.
// TODO(stand-in): the pass's matches, marking items and running or declining the pass; it shows its title and a Close button
class FolderRulePassSheet : public WindowSheet
{
    Q_OBJECT
public:
    explicit FolderRulePassSheet(const FolderRulesService::Pass &pass, QWidget *parent = nullptr);

    const FolderRulesService::Pass &pass() const { return m_pass; }

private:
    FolderRulesService::Pass m_pass;
};

} // namespace wf

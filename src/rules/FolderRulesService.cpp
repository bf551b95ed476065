#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"

namespace wf {

FolderRulesService &FolderRulesService::shared()
{
    static FolderRulesService service;
    return service;
}

void FolderRulesService::schedulePass(BrowserState *pane)
{
    m_scheduled.append(QPointer<QObject>(pane));
}

} // namespace wf

#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "platform/StandInCalls.h"

namespace wf {

FolderRulesService &FolderRulesService::shared()
{
    static FolderRulesService service;
    return service;
}

void FolderRulesService::schedulePass(BrowserState *pane)
{
    ++m_requests;
    // The new pass replaces the one waiting for the pane; passes of panes gone are dropped.
    m_scheduled.removeIf([pane](const QPointer<QObject> &waiting) { return !waiting || waiting == pane; });
    m_scheduled.append(QPointer<QObject>(pane));
}

void FolderRulesService::reloadRules()
{
    platform::StandInCalls::record(QStringLiteral("FolderRulesService::reloadRules()"));
}

void FolderRulesService::runLaunchPasses(BrowserState *activeBrowser)
{
    const QString pane = activeBrowser ? activeBrowser->currentURL().toString() : QStringLiteral("none");
    platform::StandInCalls::record(QStringLiteral("FolderRulesService::runLaunchPasses(%1)").arg(pane));
}

} // namespace wf

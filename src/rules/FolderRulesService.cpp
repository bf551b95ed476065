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

void FolderRulesService::setPendingPass(const std::optional<Pass> &pass)
{
    if (m_pendingPass == pass)
        return;
    m_pendingPass = pass;
    Q_EMIT pendingPassChanged();
}

void FolderRulesService::setPendingEditor(const std::optional<EditorRequest> &request)
{
    if (m_pendingEditor == request)
        return;
    m_pendingEditor = request;
    Q_EMIT pendingEditorChanged();
}

void FolderRulesService::declinePass(const Pass &pass)
{
    m_declined.append(pass.id);
    if (m_pendingPass && m_pendingPass->id == pass.id)
        setPendingPass(std::nullopt);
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

void FolderRulesService::setRulesForTesting(const QUrl &folder, const QList<QUuid> &rules)
{
    if (rules.isEmpty())
        m_rules.remove(folder);
    else
        m_rules.insert(folder, rules);
}

} // namespace wf

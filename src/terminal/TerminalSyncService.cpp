#include "terminal/TerminalSyncService.h"

namespace wf {

TerminalSyncService &TerminalSyncService::shared()
{
    static TerminalSyncService *service = new TerminalSyncService;
    return *service;
}

void TerminalSyncService::link(const AppState *window)
{
    m_calls.append({Call::Kind::link, window});
    setLinked(true);
}

void TerminalSyncService::unlink()
{
    m_calls.append({Call::Kind::unlink, nullptr});
    setLinked(false);
}

void TerminalSyncService::resetForTesting()
{
    m_calls.clear();
    setLinked(false);
}

void TerminalSyncService::setLinked(bool linked)
{
    if (m_linked == linked)
        return;
    m_linked = linked;
    Q_EMIT linkedChanged(linked);
}

} // namespace wf

#include "workspaces/WorkspacesService.h"

namespace wf {

WorkspacesService &WorkspacesService::shared()
{
    static WorkspacesService service;
    return service;
}

std::optional<WorkspacesService::Workspace> WorkspacesService::workspace(const QString &id) const
{
    for (const Workspace &workspace : m_workspaces) {
        if (workspace.id == id)
            return workspace;
    }
    return std::nullopt;
}

} // namespace wf

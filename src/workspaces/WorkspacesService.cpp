#include "workspaces/WorkspacesService.h"

namespace wf {

WorkspacesService &WorkspacesService::shared()
{
    static WorkspacesService service;
    return service;
}

std::optional<WorkspacesService::Workspace> WorkspacesService::workspace(const QString &id) const
{
    Q_UNUSED(id);
    return std::nullopt;
}

} // namespace wf

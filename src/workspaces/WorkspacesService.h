#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// The saved workspaces.
// TODO(stand-in): the Workspace record, the saved list and its store (workspaces)
class WorkspacesService
{
public:
    /// A saved workspace, as far as a window needs one yet.
    struct Workspace {
        QString id;
    };

    static WorkspacesService &shared();

    /// The first saved workspace with that id; none so far.
    std::optional<Workspace> workspace(const QString &id) const;

private:
    WorkspacesService() = default;
};

} // namespace wf

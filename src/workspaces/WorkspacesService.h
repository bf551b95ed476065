#pragma once

#include <QtCore/QList>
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
        /// The colours a workspace may tint its windows with.
        enum class Color { blue, purple, green, orange, red, teal };

        QString id;
        std::optional<Color> color;
        bool autoSync = false; ///< the workspace follows what its window shows
    };

    static WorkspacesService &shared();

    /// The first saved workspace with that id.
    std::optional<Workspace> workspace(const QString &id) const;
    /// Empty unless a test adds one.
    const QList<Workspace> &workspaces() const { return m_workspaces; }
    void addForTesting(const Workspace &workspace) { m_workspaces << workspace; }
    void removeAllForTesting() { m_workspaces.clear(); }

private:
    WorkspacesService() = default;

    QList<Workspace> m_workspaces;
};

} // namespace wf

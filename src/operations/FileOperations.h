#pragma once

#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// The file operations: what acts on files for the person.
// TODO(stand-in): the file operations themselves (create, copy, move, duplicate, rename, trash
// and put back, delete); only opening through the workspace exists yet.
class FileOperations
{
public:
    /// Opens a file with its default application. Failures are not reported. GUI thread.
    // TODO(stand-in): open with the provider's document handler.
    static void openInWorkspace(const QUrl &url);

    /// Replaces how openInWorkspace() opens, so that tests can record it instead of starting an
    /// application; an empty function goes back to the desktop's default application.
    static void setWorkspaceOpenerForTesting(std::function<void(const QUrl &)> opener);
};

} // namespace wf

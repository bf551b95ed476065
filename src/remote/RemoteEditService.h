#pragma once

namespace wf {

/// Server files opened for editing: the local copies and their uploads.
// TODO(stand-in): editing server files; until it exists, removeOldCopies() is only recorded.
class RemoteEditService
{
public:
    static RemoteEditService &shared();

    /// Removes the local copies of edited server files that are no longer needed. Touches only
    /// the file system; any thread. A copy may hold edits that have not reached their server
    /// yet, and only the editing service can tell which: until it exists nothing is removed.
    void removeOldCopies();

private:
    RemoteEditService() = default;
};

} // namespace wf

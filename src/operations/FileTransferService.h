#pragma once

namespace wf {

/// The queue of file transfers: copies, moves, deletions, emptying the Trash and uploads, with
/// pause, resume, cancel and conflict questions. GUI thread only.
// TODO(stand-in): the queue itself; only whether a deletion is unfinished is here, and tests
// set it.
class FileTransferService
{
public:
    static FileTransferService &shared();

    /// Whether the queue holds a deletion that is queued, running or paused. Panes hold back
    /// the changes their folder watchers report while it does.
    bool hasActiveDelete() const { return m_hasActiveDelete; }
    void setHasActiveDeleteForTesting(bool value) { m_hasActiveDelete = value; }

private:
    bool m_hasActiveDelete = false;
};

} // namespace wf

#pragma once

namespace wf {

/// The on-disk store of the app's file-name index: the index in memory, its file and the
/// file-system events that keep it current.
// TODO(stand-in): the store itself (loading, crawling, saving, the event stream); until it
// exists the index has no store unless a test gives it one.
class IndexStore
{
public:
    virtual ~IndexStore() = default;

    /// Stops the event stream, cancels a pending save and writes the index when it has unsaved
    /// changes. Runs on a worker thread of its own and may take long: the caller decides how
    /// long to wait.
    virtual void stop() = 0;
};

} // namespace wf

#pragma once

namespace wf {

/// Wrenfold as the desktop's default application for folders.
// TODO(stand-in): the default-handler setting and its registration; until they exist, restoreAtLaunch() is only
// recorded.
class FolderHandler
{
public:
    static FolderHandler &shared();

    /// Makes the app the default folder handler again when the person asked for that. GUI
    /// thread.
    void restoreAtLaunch();

private:
    FolderHandler() = default;
};

} // namespace wf

#pragma once

namespace wf {

/// What the folder rules did, as the app and the background agent record it.
// TODO(stand-in): the history store; until it exists, reload() is only recorded.
class FolderRulesHistory
{
public:
    static FolderRulesHistory &shared();

    /// Reads the history again after another process changed it. GUI thread.
    void reload();

private:
    FolderRulesHistory() = default;
};

} // namespace wf

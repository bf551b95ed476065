#pragma once

namespace wf {

/// The transfer progress drawn on the app's launcher entry.
// TODO(stand-in): the progress on the launcher entry; until it exists, update() is only recorded.
class DockProgress
{
public:
    static DockProgress &shared();

    /// Draws the progress of the running transfers once; the launch calls it after every
    /// change of that progress. GUI thread.
    void update();

private:
    DockProgress() = default;
};

} // namespace wf

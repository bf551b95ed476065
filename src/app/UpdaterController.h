#pragma once

namespace wf {

/// The app's updater: whether an update check can start now, and starting one. GUI thread.
// TODO(stand-in): the updater itself (feed, download, install); until it exists no check can
// start, so the menu's "Check for Updates…" stays disabled.
class UpdaterController
{
public:
    static UpdaterController &shared();

    /// Whether checkForUpdates() would start a check now.
    bool canCheckForUpdates() const { return false; }
    /// Starts a check the person asked for; nothing while canCheckForUpdates() is false.
    void checkForUpdates();

private:
    UpdaterController() = default;
};

} // namespace wf

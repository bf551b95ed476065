#pragma once

#include "app/CommandID.h"

namespace wf {

/// The three commands that work while another application is in front. GUI thread only.
// TODO(stand-in): global hotkeys and the status-bar item: nothing is grabbed system-wide yet,
// and of the three commands only the new window does anything.
class GlobalHotkeyService
{
public:
    static GlobalHotkeyService &shared();

    /// Does what the command's system-wide hotkey does: globalNewWindow opens a browser window
    /// on the start folder, once a window has handed its open-window action over. Every other
    /// command does nothing.
    void perform(CommandID command);

    /// Drops the app's global hotkeys and grabs the three again with the shortcuts in force.
    /// The call is only recorded until hotkeys are grabbed.
    void registerAll();

private:
    GlobalHotkeyService() = default;
};

} // namespace wf

#pragma once

namespace wf {

/// The app's icon in the desktop's status area (a QSystemTrayIcon) and its menu.
// TODO(stand-in): the status-area item; until it exists, update() is only recorded.
class MenuBarController
{
public:
    static MenuBarController &shared();

    /// Shows or removes the status-area item as the settings ask. GUI thread.
    void update();

private:
    MenuBarController() = default;
};

} // namespace wf

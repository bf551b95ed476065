#pragma once

namespace wf {

/// Installs the terminal panels' git side: the terminal git model for the header's chips and
/// its changes pane beside the shell. Called once at start (AppMain::configure()).
void installTerminalPanelGit();

} // namespace wf

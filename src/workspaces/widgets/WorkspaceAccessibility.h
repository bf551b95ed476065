#pragma once

namespace wf {

/// Makes assistive tools see the workspace views as one element each where they combine their
/// parts (section titles and pane headers as headings, statements, folder rows, the preview),
/// the layout gallery's tiles as buttons that say which one is chosen, and the decorative tiles,
/// symbols and drawings not at all. Installed once; the views call it when they are made. GUI
/// thread.
void installWorkspaceAccessibility();

} // namespace wf

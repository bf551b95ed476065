#pragma once

namespace wf {

/// Makes assistive tools see the workspace views as one element each where they combine their
/// parts (section titles and pane headers as headings, statements, folder rows, the preview),
/// the layout gallery's tiles as buttons that say which one is chosen, and the decorative tiles,
/// symbols and drawings not at all. Installed once; the views call it when they are made. GUI
/// thread.
void installWorkspaceAccessibility();

class WorkspaceText;
/// Makes assistive tools read a text as a heading (a workspace's name over its detail). Call
/// before the text is first shown.
void markAsHeading(WorkspaceText *text);

} // namespace wf

#pragma once

namespace wf {

/// Whether the preview panel shows the selection's preview yet. Until it does, nothing leads to
/// the panel: View's Show Preview waits, and the columns view shows no preview column beside a
/// selected file (an empty strip would read as a broken preview). GUI thread.
bool previewPanelIsBuilt();

/// Lets the tests of what leads to the panel (the columns view's preview column) run before
/// the panel is built.
void setPreviewPanelBuiltForTesting(bool built);

} // namespace wf

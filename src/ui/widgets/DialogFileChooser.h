#pragma once

namespace wf {

/// Makes platform::FileChooser ask through Qt's own file dialog, window-modal on the window of the
/// question. Called once at start.
void installDialogFileChooser();

} // namespace wf

#pragma once

namespace wf {

/// Installs the window-modal dialog presenter of platform alerts and the application bell
/// as the refusal sound. GUI thread, once at start.
void installDialogAlertPresenter();

} // namespace wf

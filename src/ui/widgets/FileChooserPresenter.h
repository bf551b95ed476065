#pragma once

namespace wf {

/// Installs the file dialogs of platform::FileChooser: window-modal QFileDialogs opened without
/// blocking, folders only; one folder through the desktop's own dialog (the portal where Qt uses
/// it), several through Qt's dialog with extended selection, since the desktop's dialog picks one
/// folder only. GUI thread, once at start.
void installFileChooserPresenter();

} // namespace wf

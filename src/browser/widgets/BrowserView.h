#pragma once

#include "settings/KeyboardShortcutBinding.h"

#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// The widget of one pane: its content in the pane's view mode and its empty, error and
/// search states.
// TODO(stand-in): the pane's content, its states and its key handling are missing; only the
// shortcut entry point that the list's table calls exists.
class BrowserView : public QWidget
{
public:
    using QWidget::QWidget;

    /// Performs the app command bound to `binding` for `state`'s window; true when the key was
    /// taken, false when no command is bound to it.
    // TODO(stand-in): always false until the pane's commands and key handling exist.
    static bool handleShortcutKey(const KeyboardShortcutBinding &binding, BrowserState &state);
};

} // namespace wf

#pragma once

#include "settings/CommandID.h"

class QWidget;

namespace wf {

/// Where a command goes before the window carries it out. There is no responder chain here:
/// the focus widget of the active window answers. GUI thread only.
class FirstResponder
{
public:
    /// The focus widget of the active window, or nullptr when no window of the app is active.
    static QWidget *focusWidget();

    /// Offers the command to the focus widget when it is a KeyboardOwningView; true when the
    /// view took it, and then nothing else may happen.
    static bool offerToKeyboardOwningView(CommandID command);

    /// Lets a focused text field do its own cut, copy, paste, select-all or delete-backward
    /// for cut, copy, paste, selectAll and moveToTrash, so that these chords act on the text
    /// being typed rather than on files. True when the focus widget is a text field (a line
    /// edit, also inside a spin box or an editable combo box, or a text edit): the field then
    /// owns the command, and a read-only one changes nothing. False for any other widget or
    /// command, and when no window is active.
    static bool forwardToFirstResponder(CommandID command);
};

} // namespace wf

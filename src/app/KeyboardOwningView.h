#pragma once

#include "settings/CommandID.h"

namespace wf {

/// A view that takes commands before the window does while it has the keyboard focus (the
/// built-in terminal). Whoever performs a command offers it to the focused view first, found
/// with dynamic_cast on the focus widget; a view that reports it handled ends the command.
/// GUI thread only.
class KeyboardOwningView
{
public:
    virtual ~KeyboardOwningView() = default;

    /// Whether the view took the command; false lets the window carry it out.
    virtual bool handleCommand(CommandID command) = 0;

protected:
    KeyboardOwningView() = default;
    KeyboardOwningView(const KeyboardOwningView &) = default;
    KeyboardOwningView &operator=(const KeyboardOwningView &) = default;
};

} // namespace wf

#pragma once

namespace wf::platform {

/// Whether any mouse button is held down now, wherever the pointer is. On X11 it asks the
/// server (the button bits of the pointer's state), so that a drag inside another
/// application counts; elsewhere it knows only the buttons this application saw go down.
/// GUI thread.
bool pointerButtonsDown();

} // namespace wf::platform

#pragma once

#include <xcb/xcb.h>

namespace wf::platform {

/// The X connection Qt holds; none on other platforms. GUI thread.
xcb_connection_t *x11Connection();

/// The atom of `name` (one round trip); with `onlyIfExists`, none when no client ever made it.
xcb_atom_t x11Atom(xcb_connection_t *connection, const char *name, bool onlyIfExists = false);

} // namespace wf::platform

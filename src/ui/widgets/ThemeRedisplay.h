#pragma once

namespace wf {

/// Makes a change of light or dark side redraw every window at once: installs the redisplay
/// hook of AppearanceMode. Call once at start-up, on the GUI thread.
void installThemeRedisplay();

} // namespace wf

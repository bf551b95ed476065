#pragma once

#include <functional>

class QWidget;

namespace wf {

/// Makes a change of light or dark side redraw every window at once: installs the redisplay
/// hook of AppearanceMode. Call once at start-up, on the GUI thread.
void installThemeRedisplay();

/// Repaints `widget` whenever the theme or the system side changes, first calling `reread`
/// (when given) so that a widget keeping a value derived from the theme takes the new one.
/// The connection ends with the widget. GUI thread.
void followTheme(QWidget *widget, std::function<void()> reread = {});

} // namespace wf

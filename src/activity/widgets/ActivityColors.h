#pragma once

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include <QtGui/QColor>

namespace wf::ActivityColors {

// The theme colours of the activity views, each falling back to the system's under the system
// look. Read while painting, so a change of theme shows at the next repaint. GUI thread.

inline QColor text() { return ControlColors::primary(); }
inline QColor secondary() { return ControlColors::secondary(); }
inline QColor accent()
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    return colors ? colors->accent : ControlColors::systemAccent();
}
inline QColor success()
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    return colors ? colors->success : ControlColors::systemGreen();
}
inline QColor warning()
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    return colors ? colors->warning : ControlColors::systemOrange();
}

inline QColor error()
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    return colors ? colors->error : ControlColors::systemRed();
}
inline QColor onAccent() { return ControlColors::onAccent(); }
inline QColor selection(bool active) { return active ? ControlColors::selection() : ControlColors::selectionInactive(); }

/// How far the views under a row are indented to line up with the row's title.
int detailIndent();

} // namespace wf::ActivityColors

#pragma once

#include "model/SystemColors.h"
#include "terminal/TerminalTheme.h"

#include <QtGui/QColor>

namespace wf {

/// The colours of the terminal panel's chrome and changes pane, made from a terminal theme.
struct TerminalChrome {
    QColor fg;
    /// The panel's background; the changes pane paints none of its own.
    QColor bg;
    /// Added lines and counts: the theme's bright green.
    QColor green;
    /// Removed lines and counts: the theme's bright red.
    QColor red;
    /// What the pane's controls (scroll bars) take: dark for a dark theme.
    ColorScheme scheme = ColorScheme::dark;

    bool operator==(const TerminalChrome &) const = default;

    static TerminalChrome from(const TerminalThemeSpec &theme)
    {
        const auto rgb = [](quint32 value) { return QColor::fromRgb(QRgb(0xff000000u | (value & 0xffffffu))); };
        return {rgb(theme.fg), rgb(theme.bg), rgb(theme.ansi16[10]), rgb(theme.ansi16[9]),
                theme.isDark ? ColorScheme::dark : ColorScheme::light};
    }
};

} // namespace wf

#pragma once

#include <QtGui/QColor>

namespace wf {

/// A custom theme's palette: the colours the app draws with while that theme is active.
struct ThemeColors {
    QColor window;        ///< window background
    QColor text;          ///< primary text
    QColor textSecondary; ///< secondary text
    QColor textTertiary;  ///< tertiary text
    QColor accent;
    QColor tagRed;
    QColor tagOrange;
    QColor tagYellow;
    QColor tagGreen;
    QColor tagBlue;
    QColor tagPurple;
    QColor tagGray;

    friend bool operator==(const ThemeColors &, const ThemeColors &) = default;
};

} // namespace wf

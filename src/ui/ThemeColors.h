#pragma once

#include <QtGui/QColor>

#include <optional>

namespace wf {

struct AppTheme;

/// A theme's colours as the app draws them, made once per theme. Every colour of the theme is
/// opaque; a theme with a backdrop gets two translucent veils instead (its alternate row, and
/// the veil drawn over the backdrop).
struct ThemeColors {
    struct Backdrop {
        QColor from;
        QColor to;
        friend bool operator==(const Backdrop &, const Backdrop &) = default;
    };

    QColor window;       ///< window background and bars
    QColor sidebar;      ///< sidebar background
    QColor content;      ///< the file list's background
    QColor alternateRow; ///< every second list row
    QColor separator;    ///< divider lines
    QColor floating;     ///< panels, popovers and drop-down surfaces
    QColor text;          ///< primary text
    QColor textSecondary; ///< secondary text
    QColor textTertiary;  ///< tertiary text
    QColor onAccent;      ///< text and symbols on accent fills
    QColor accent;
    QColor selection;         ///< selected rows of the focused list
    QColor selectionInactive; ///< selected rows of a list without focus
    QColor rowHover;
    QColor keyboardFocus;
    QColor control;
    QColor controlHover;
    QColor controlPressed;
    QColor controlBorder;
    QColor success;
    QColor warning;
    QColor error;
    QColor tagRed;
    QColor tagOrange;
    QColor tagYellow;
    QColor tagGreen;
    QColor tagBlue;
    QColor tagPurple;
    QColor tagGray;
    std::optional<Backdrop> backdrop;
    std::optional<QColor> veilOnBackdrop; ///< present exactly when backdrop is

    /// The colours of a theme. Pure.
    static ThemeColors from(const AppTheme &theme);

    friend bool operator==(const ThemeColors &, const ThemeColors &) = default;
};

} // namespace wf

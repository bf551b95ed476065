/*
 * Converts a theme's packed colour numbers into the QColor values that drawing code uses. from()
 * first copies each entry as an opaque colour, then, for a theme with a backdrop, replaces the
 * alternate row and sets the two backdrop entries. The result holds no reference to the theme.
 */
#include "ThemeColors.h"

#include "ui/AppTheme.h"

namespace wf {

namespace {

QColor opaque(AppTheme::Color color)
{
    // Forces the alpha byte to 0xff, so whatever a theme has in the top byte has no effect:
    // 0x336699 becomes 0xff336699.
    return QColor::fromRgb(QRgb(0xff000000u | color));
}

// A grey level from 0 (black) to 255 (white) with an alpha from 0 to 1, meant to be blended over
// what lies beneath.
QColor veil(int white, float alpha)
{
    QColor color(white, white, white);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

ThemeColors ThemeColors::from(const AppTheme &theme)
{
    ThemeColors colors;
    colors.window = opaque(theme.surfaces.window);
    colors.sidebar = opaque(theme.surfaces.sidebar);
    colors.content = opaque(theme.surfaces.content);
    colors.alternateRow = opaque(theme.surfaces.alternateRow);
    colors.separator = opaque(theme.surfaces.separator);
    colors.floating = opaque(theme.surfaces.floating);
    colors.text = opaque(theme.text.primary);
    colors.textSecondary = opaque(theme.text.secondary);
    colors.textTertiary = opaque(theme.text.tertiary);
    colors.onAccent = opaque(theme.text.onAccent);
    colors.accent = opaque(theme.selection.accent);
    colors.selection = opaque(theme.selection.active);
    colors.selectionInactive = opaque(theme.selection.inactive);
    colors.rowHover = opaque(theme.selection.rowHover);
    colors.keyboardFocus = opaque(theme.selection.keyboardFocus);
    colors.control = opaque(theme.controls.rest);
    colors.controlHover = opaque(theme.controls.hover);
    colors.controlPressed = opaque(theme.controls.pressed);
    colors.controlBorder = opaque(theme.controls.border);
    colors.success = opaque(theme.status.success);
    colors.warning = opaque(theme.status.warning);
    colors.error = opaque(theme.status.error);
    colors.tagRed = opaque(theme.tags.red);
    colors.tagOrange = opaque(theme.tags.orange);
    colors.tagYellow = opaque(theme.tags.yellow);
    colors.tagGreen = opaque(theme.tags.green);
    colors.tagBlue = opaque(theme.tags.blue);
    colors.tagPurple = opaque(theme.tags.purple);
    colors.tagGray = opaque(theme.tags.gray);
    if (theme.backdrop) {
        // Has to follow the plain assignments, since it overrides one of them.
        colors.backdrop = Backdrop{opaque(theme.backdrop->from), opaque(theme.backdrop->to)};
        // Over a backdrop the rows show it through: a faint stripe instead of a solid one.
        colors.alternateRow = theme.isDark ? veil(255, 0.035f) : veil(0, 0.03f);
        // Alpha 0 leaves a dark backdrop unchanged; on a light one, a channel of 100 becomes 0.6 *
        // 255 + 0.4 * 100 = 193.
        colors.veilOnBackdrop = theme.isDark ? veil(255, 0.0f) : veil(255, 0.6f);
    }
    return colors;
}

} // namespace wf

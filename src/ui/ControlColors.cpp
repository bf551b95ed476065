#include "ui/ControlColors.h"

#include "ui/ThemeService.h"

namespace wf::ControlColors {

namespace {

template<typename Pick>
QColor themedOr(Pick pick, const SystemColor &fallback)
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return pick(*colors);
    return fallback.in(scheme());
}

} // namespace

ColorScheme scheme()
{
    if (const std::optional<AppTheme> theme = ThemeService::shared().current())
        return theme->isDark ? ColorScheme::dark : ColorScheme::light;
    return ThemeService::shared().colorScheme();
}

QColor primary()
{
    return primary(scheme());
}

QColor primary(ColorScheme side)
{
    // The system label colour is translucent; the primary style the controls are measured
    // against is the plain foreground.
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return colors->text;
    return SystemColor{0xff000000, 0xffffffff}.in(side);
}

QColor secondary()
{
    return themedOr([](const ThemeColors &c) { return c.textSecondary; }, SystemColors::textSecondary);
}

QColor tertiary()
{
    return themedOr([](const ThemeColors &c) { return c.textTertiary; }, SystemColors::textTertiary);
}

QColor accent()
{
    return themedOr([](const ThemeColors &c) { return c.accent; }, SystemColors::accent);
}

QColor selection()
{
    return themedOr([](const ThemeColors &c) { return c.selection; }, SystemColors::accent);
}

QColor onAccent()
{
    return themedOr([](const ThemeColors &c) { return c.onAccent; }, SystemColor{0xffffffff, 0xffffffff});
}

QColor selectionInactive()
{
    return themedOr([](const ThemeColors &c) { return c.selectionInactive; },
                    SystemColors::unemphasizedSelectedContentBackground);
}

QColor separator()
{
    return themedOr([](const ThemeColors &c) { return c.separator; }, SystemColors::separator);
}

QColor content()
{
    return themedOr([](const ThemeColors &c) { return c.content; }, SystemColors::textBackground);
}

QColor controlBorder()
{
    return themedOr([](const ThemeColors &c) { return c.controlBorder; }, SystemColors::separator);
}

QColor solidFill()
{
    return themedOr([](const ThemeColors &c) { return c.floating; }, SystemColors::controlBackground);
}

QColor success()
{
    return themedOr([](const ThemeColors &c) { return c.success; }, SystemColors::green);
}

QColor warning()
{
    return themedOr([](const ThemeColors &c) { return c.warning; }, SystemColors::orange);
}

QColor error()
{
    return themedOr([](const ThemeColors &c) { return c.error; }, SystemColors::red);
}

QColor systemAccent()
{
    return SystemColors::accent.in(scheme());
}

QColor systemGreen()
{
    return SystemColors::green.in(scheme());
}

QColor systemOrange()
{
    return SystemColors::orange.in(scheme());
}

QColor systemRed()
{
    return SystemColors::red.in(scheme());
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace wf::ControlColors

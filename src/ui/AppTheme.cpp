#include "AppTheme.h"

#include "ui/AppThemeTable.h"

#include <QtCore/QHashFunctions>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

using themetable::Group;
using Color = AppTheme::Color;

constexpr Color kWhite = 0xffffff;

int channel(Color color, int shift)
{
    return int((color >> shift) & 0xff);
}

double linearChannel(double fraction)
{
    return fraction <= 0.03928 ? fraction / 12.92 : std::pow((fraction + 0.055) / 1.055, 2.4);
}

double luminance(Color color)
{
    return AppTheme::relativeLuminance(channel(color, 16) / 255.0, channel(color, 8) / 255.0, channel(color, 0) / 255.0);
}

/// The Gradient group's computed colours: text levels mixed from the primary text toward the
/// base (the content of a dark member, the sidebar of a light one), and white on the accent
/// unless the member's dark ink contrasts more.
void deriveGradientColors(AppTheme &theme, Color darkInk)
{
    const Color base = theme.isDark ? theme.surfaces.content : theme.surfaces.sidebar;
    const double tertiaryFraction = theme.isDark ? 0.55 : 0.60;
    theme.text.secondary = AppTheme::mix(theme.text.primary, base, 0.36);
    theme.text.tertiary = AppTheme::mix(theme.text.primary, base, tertiaryFraction);
    theme.ansi16[7] = theme.text.secondary;
    theme.ansi16[8] = theme.text.tertiary;
    const Color active = theme.selection.active;
    theme.text.onAccent =
        AppTheme::contrastRatio(kWhite, active) >= AppTheme::contrastRatio(darkInk, active) ? kWhite : darkInk;
}

AppTheme themeOf(const themetable::Row &row)
{
    AppTheme theme;
    theme.id = QString::fromLatin1(row.id);
    theme.name = themetable::displayName(theme.id);
    theme.isDark = row.isDark;
    theme.surfaces = row.surfaces;
    theme.text = row.text;
    theme.selection = row.selection;
    theme.controls = row.controls;
    theme.status = row.status;
    theme.tags = row.tags;
    theme.ansi16 = row.ansi16;
    if (row.backdrop != AppTheme::Backdrop{})
        theme.backdrop = row.backdrop;
    if (row.group == Group::gradient)
        deriveGradientColors(theme, row.darkInk);
    return theme;
}

QList<AppTheme> buildGroup(Group group)
{
    QList<AppTheme> themes;
    for (const themetable::Row &row : themetable::rows()) {
        if (row.group == group)
            themes.append(themeOf(row));
    }
    return themes;
}

} // namespace

const QList<AppTheme> &AppTheme::darkThemes()
{
    static const QList<AppTheme> themes = buildGroup(Group::dark);
    return themes;
}

const QList<AppTheme> &AppTheme::lightThemes()
{
    static const QList<AppTheme> themes = buildGroup(Group::light);
    return themes;
}

const QList<AppTheme> &AppTheme::prideThemes()
{
    static const QList<AppTheme> themes = buildGroup(Group::pride);
    return themes;
}

const QList<AppTheme> &AppTheme::inspiredThemes()
{
    static const QList<AppTheme> themes = buildGroup(Group::inspired);
    return themes;
}

const QList<AppTheme> &AppTheme::gradientThemes()
{
    static const QList<AppTheme> themes = buildGroup(Group::gradient);
    return themes;
}

const QList<AppTheme> &AppTheme::allThemes()
{
    static const QList<AppTheme> themes =
        darkThemes() + lightThemes() + prideThemes() + inspiredThemes() + gradientThemes();
    return themes;
}

std::optional<AppTheme> AppTheme::named(const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    for (const AppTheme &theme : allThemes()) {
        if (theme.id == *id)
            return theme;
    }
    return std::nullopt;
}

AppTheme::Color AppTheme::mix(Color a, Color b, double fraction)
{
    Color mixed = 0;
    for (const int shift : {16, 8, 0}) {
        const double from = channel(a, shift);
        const double value = std::round(from + fraction * (channel(b, shift) - from)); // halves away from zero
        mixed |= Color(std::clamp(int(value), 0, 255)) << shift;
    }
    return mixed;
}

double AppTheme::relativeLuminance(double red, double green, double blue)
{
    return 0.2126 * linearChannel(red) + 0.7152 * linearChannel(green) + 0.0722 * linearChannel(blue);
}

double AppTheme::contrastRatio(double luminanceA, double luminanceB)
{
    const auto [darker, lighter] = std::minmax(luminanceA, luminanceB);
    return (lighter + 0.05) / (darker + 0.05);
}

double AppTheme::contrastRatio(Color a, Color b)
{
    return contrastRatio(luminance(a), luminance(b));
}

size_t qHash(const AppTheme::Surfaces &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.window, v.sidebar, v.content, v.alternateRow, v.separator, v.floating);
}

size_t qHash(const AppTheme::Text &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.primary, v.secondary, v.tertiary, v.onAccent);
}

size_t qHash(const AppTheme::Selection &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.accent, v.active, v.inactive, v.rowHover, v.keyboardFocus);
}

size_t qHash(const AppTheme::Controls &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.rest, v.hover, v.pressed, v.border);
}

size_t qHash(const AppTheme::Status &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.success, v.warning, v.error);
}

size_t qHash(const AppTheme::Tags &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.red, v.orange, v.yellow, v.green, v.blue, v.purple, v.gray);
}

size_t qHash(const AppTheme::Backdrop &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.from, v.to);
}

size_t qHash(const AppTheme &v, size_t seed) noexcept
{
    using ::qHash;
    seed = qHashMulti(seed, v.id, v.name, v.isDark, v.surfaces, v.text, v.selection, v.controls, v.status, v.tags);
    seed = qHashRange(v.ansi16.begin(), v.ansi16.end(), seed);
    return v.backdrop ? qHash(*v.backdrop, qHash(1u, seed)) : qHash(0u, seed);
}

} // namespace wf

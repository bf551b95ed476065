#pragma once

#include "model/SystemColors.h"
#include "ui/ThemePreview.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class QPalette;

namespace wf {

/// The light or dark appearance the person chose: stored under "Wrenfold.settings.appearance"
/// as 0 system, 1 light, 2 dark, and picked on the Appearance settings page.
class AppearanceMode
{
public:
    enum Value : int { system = 0, light = 1, dark = 2 };

    constexpr AppearanceMode(Value value) : m_value(value) {}

    /// Any value other than 1 or 2 counts as system.
    static constexpr AppearanceMode fromRawValue(qint64 raw)
    {
        return raw == light ? AppearanceMode(light) : raw == dark ? AppearanceMode(dark) : AppearanceMode(system);
    }
    constexpr int rawValue() const { return m_value; }
    constexpr Value value() const { return m_value; }

    /// system, light, dark: the order the Appearance page shows them in.
    static QList<AppearanceMode> allCases();
    /// "Auto (follow system)", "Light", "Dark" (translated).
    QString title() const;
    /// The fixed palette its card's miniature is drawn in; system's is light's. Pure.
    ThemePreview preview() const;

    /// The side this mode draws with: its own, or for system the desktop's preference
    /// (platform::DesktopColorScheme).
    ColorScheme scheme() const;

    /// Makes the application draw on that side: the application palette built from the light
    /// or dark system colours (never a theme's), then every window redrawn through the
    /// redisplay hook. GUI thread.
    void apply() const;

    /// The application palette of one side, from the system colour table. Pure.
    static QPalette palette(ColorScheme scheme);

    /// What apply() does after the palette is set: the UI layer marks every window for
    /// redisplay. Call once at start-up.
    static void setRedisplayHook(std::function<void()> hook);

    friend constexpr bool operator==(AppearanceMode, AppearanceMode) = default;

private:
    Value m_value;
};

} // namespace wf

#include "ui/AppearanceMode.h"

#include "platform/DesktopColorScheme.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace wf {

namespace {

std::function<void()> &redisplayHook()
{
    static std::function<void()> hook;
    return hook;
}

/// A translucent colour laid over an opaque one.
QColor over(const QColor &top, const QColor &bottom)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

} // namespace

QList<AppearanceMode> AppearanceMode::allCases()
{
    return {system, light, dark};
}

QString AppearanceMode::title() const
{
    switch (m_value) {
    case light: return QCoreApplication::translate("AppearanceMode", "Light");
    case dark: return QCoreApplication::translate("AppearanceMode", "Dark");
    case system: break;
    }
    return QCoreApplication::translate("AppearanceMode", "Auto (follow system)");
}

ThemePreview AppearanceMode::preview() const
{
    if (m_value == dark)
        return {QColor(0x2a2a2c), QColor(0x1e1e1e), QColor(0x2a2a2a), QColor(0x8e8e93), QColor(0x0a84ff), QColor(0xffffff)};
    return {QColor(0xe8e8ea), QColor(0xffffff), QColor(0xf4f5f5), QColor(0x8e8e93), QColor(0x007aff), QColor(0xffffff)};
}

ColorScheme AppearanceMode::scheme() const
{
    switch (m_value) {
    case light: return ColorScheme::light;
    case dark: return ColorScheme::dark;
    case system: break;
    }
    return platform::DesktopColorScheme::shared().prefersDark() ? ColorScheme::dark : ColorScheme::light;
}

void AppearanceMode::apply() const
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setPalette(palette(scheme()));
        // Windows take the palette from a posted event; deliver it now, so that the side
        // changes before anything paints.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    }
    if (const std::function<void()> &hook = redisplayHook())
        hook();
}

QPalette AppearanceMode::palette(ColorScheme scheme)
{
    const bool isDark = scheme == ColorScheme::dark;
    const QColor window = SystemColors::window.in(scheme);
    const QColor base = SystemColors::textBackground.in(scheme);
    const QColor text = over(SystemColors::text.in(scheme), base);
    const QColor windowText = over(SystemColors::text.in(scheme), window);
    const QColor disabledText = over(SystemColors::textTertiary.in(scheme), window);
    const QColor accent = SystemColors::accent.in(scheme);
    const QColor button = over(SystemColors::quaternaryFill.in(scheme), window);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, over(SystemColors::alternateRow.in(scheme), base));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, windowText);
    palette.setColor(QPalette::BrightText, isDark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::ToolTipBase, SystemColors::regularMaterial.in(scheme));
    palette.setColor(QPalette::ToolTipText, windowText);
    palette.setColor(QPalette::Light, button.lighter(isDark ? 130 : 110));
    palette.setColor(QPalette::Midlight, button.lighter(isDark ? 115 : 105));
    palette.setColor(QPalette::Mid, button.darker(isDark ? 120 : 130));
    palette.setColor(QPalette::Dark, button.darker(isDark ? 150 : 160));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, over(SystemColors::quaternaryFill.in(scheme), window));
    return palette;
}

void AppearanceMode::setRedisplayHook(std::function<void()> hook)
{
    redisplayHook() = std::move(hook);
}

} // namespace wf

#pragma once

#include <QtCore/QList>
#include <QtGui/QColor>

#include <optional>

namespace wf {

struct AppTheme;

/// The colours a miniature window is drawn from: a built-in theme's, or the fixed palette of
/// a light or dark appearance. A value; pure, any thread.
struct ThemePreview {
    QColor sidebar;  ///< the sidebar column
    QColor content;  ///< the content column, when there is no backdrop
    QColor row;      ///< the alternate rows
    QColor text;     ///< the text bars, and the sidebar bars at 55 %
    QColor accent;   ///< the selected row
    QColor onAccent; ///< the text bar of the selected row
    /// Drawn as a gradient behind the whole miniature, the content column then left clear.
    std::optional<QList<QColor>> backdrop;

    ThemePreview() = default;
    ThemePreview(QColor sidebar, QColor content, QColor row, QColor text, QColor accent, QColor onAccent,
                 std::optional<QList<QColor>> backdrop = std::nullopt);
    /// The theme's own colours; its backdrop's two colours, from and to, when it has one.
    explicit ThemePreview(const AppTheme &theme);

    /// An opaque sRGB colour from 0xRRGGBB; the top byte is ignored.
    static QColor color(quint32 rgb);

    friend bool operator==(const ThemePreview &, const ThemePreview &) = default;
};

} // namespace wf

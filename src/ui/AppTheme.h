#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <optional>

namespace wf {

/// A built-in colour theme: the colours the app draws with in place of the system look.
///
/// Every colour is an opaque sRGB colour held as 0x00RRGGBB; a theme holds no alpha values
/// (the few translucent colours are made by ThemeService). A value: equality and hashing are
/// memberwise over every field, `ansi16` element by element and `backdrop` as an optional.
///
/// The lists are built once, on first use, from any thread; the themes never change.
struct AppTheme {
    using Color = quint32;

    struct Surfaces {
        Color window = 0;       ///< window background and bars
        Color sidebar = 0;      ///< sidebar background
        Color content = 0;      ///< the file list's background
        Color alternateRow = 0; ///< the stripe of every second list row
        Color separator = 0;    ///< divider lines
        Color floating = 0;     ///< panels, popovers and drop-down surfaces
        friend bool operator==(const Surfaces &, const Surfaces &) = default;
    };
    struct Text {
        Color primary = 0;
        Color secondary = 0;
        Color tertiary = 0;
        Color onAccent = 0; ///< text and symbols drawn on accent-coloured fills
        friend bool operator==(const Text &, const Text &) = default;
    };
    struct Selection {
        Color accent = 0;        ///< the app's accent and tint
        Color active = 0;        ///< selected rows while their list is focused
        Color inactive = 0;      ///< selected rows while it is not
        Color rowHover = 0;      ///< the row under the pointer
        Color keyboardFocus = 0; ///< the keyboard-focus indication
        friend bool operator==(const Selection &, const Selection &) = default;
    };
    struct Controls {
        Color rest = 0;
        Color hover = 0;
        Color pressed = 0;
        Color border = 0;
        friend bool operator==(const Controls &, const Controls &) = default;
    };
    struct Status {
        Color success = 0;
        Color warning = 0;
        Color error = 0;
        friend bool operator==(const Status &, const Status &) = default;
    };
    struct Tags {
        Color red = 0;
        Color orange = 0;
        Color yellow = 0;
        Color green = 0;
        Color blue = 0;
        Color purple = 0;
        Color gray = 0;
        friend bool operator==(const Tags &, const Tags &) = default;
    };
    /// A gradient behind the whole window, from the top trailing corner to the bottom leading
    /// one; `to` is always the window colour.
    struct Backdrop {
        Color from = 0;
        Color to = 0;
        friend bool operator==(const Backdrop &, const Backdrop &) = default;
    };

    QString id;   ///< stored in the settings; lower-case ASCII words joined by "-"
    QString name; ///< display name, localized when the lists are built
    bool isDark = false;
    Surfaces surfaces;
    Text text;
    Selection selection;
    Controls controls;
    Status status;
    Tags tags;
    std::array<Color, 16> ansi16{}; ///< the terminal's colours in ANSI order, bright ones from 8
    std::optional<Backdrop> backdrop;

    friend bool operator==(const AppTheme &, const AppTheme &) = default;

    /// The five groups in their display order, and all 39 themes, the groups concatenated.
    static const QList<AppTheme> &darkThemes();
    static const QList<AppTheme> &lightThemes();
    static const QList<AppTheme> &prideThemes();
    static const QList<AppTheme> &inspiredThemes();
    static const QList<AppTheme> &gradientThemes();
    static const QList<AppTheme> &allThemes();

    /// The built-in theme with exactly this id; none for an absent or empty id (without
    /// building the lists) and for an unknown one.
    static std::optional<AppTheme> named(const std::optional<QString> &id);

    /// Each channel a + t × (b − a), rounded half away from zero. Pure.
    static Color mix(Color a, Color b, double fraction);
    /// The WCAG 2.0 contrast ratio of two colours: at least 1, symmetric. Pure.
    static double contrastRatio(Color a, Color b);
    /// The WCAG 2.0 relative luminance of sRGB channels given as fractions 0…1. Pure.
    static double relativeLuminance(double red, double green, double blue);
    /// The WCAG 2.0 contrast ratio of two relative luminances. Pure.
    static double contrastRatio(double luminanceA, double luminanceB);
};

size_t qHash(const AppTheme::Surfaces &value, size_t seed = 0) noexcept;
size_t qHash(const AppTheme::Text &value, size_t seed = 0) noexcept;
size_t qHash(const AppTheme::Selection &value, size_t seed = 0) noexcept;
size_t qHash(const AppTheme::Controls &value, size_t seed = 0) noexcept;
size_t qHash(const AppTheme::Status &value, size_t seed = 0) noexcept;
size_t qHash(const AppTheme::Tags &value, size_t seed = 0) noexcept;
size_t qHash(const AppTheme::Backdrop &value, size_t seed = 0) noexcept;
size_t qHash(const AppTheme &value, size_t seed = 0) noexcept;

} // namespace wf

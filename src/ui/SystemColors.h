#pragma once

#include "window/FileContextMenuModel.h"

#include <QtGui/QColor>

namespace wf {

/// Whether the system look is light or dark.
enum class ColorScheme { light, dark };

/// One colour of the system look: a value for light and one for dark appearance.
struct SystemColor {
    QRgb light;
    QRgb dark;

    QColor in(ColorScheme scheme) const { return QColor::fromRgba(scheme == ColorScheme::dark ? dark : light); }
};

/// The colours the app draws with when no custom theme is active. Pure; any thread.
namespace SystemColors {

inline constexpr SystemColor red{0xffff3b30, 0xffff453a};
inline constexpr SystemColor orange{0xffff9500, 0xffff9f0a};
inline constexpr SystemColor yellow{0xffffcc00, 0xffffd60a};
inline constexpr SystemColor green{0xff28cd41, 0xff32d74b};
inline constexpr SystemColor blue{0xff007aff, 0xff0a84ff};
inline constexpr SystemColor purple{0xffaf52de, 0xffbf5af2};
inline constexpr SystemColor gray{0xff8e8e93, 0xff98989d};

/// The window background.
inline constexpr SystemColor window{0xffececec, 0xff323232};
/// Primary text (the label colour).
inline constexpr SystemColor text{0xd9000000, 0xd9ffffff};
/// Tertiary text: hints and disabled labels.
inline constexpr SystemColor textTertiary{0x42000000, 0x40ffffff};
/// The control accent.
inline constexpr SystemColor accent{0xff007aff, 0xff0a84ff};

/// The system colour of a colour tag.
SystemColor tag(FileContextMenuModel::TagColor color);

} // namespace SystemColors
} // namespace wf

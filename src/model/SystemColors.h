#pragma once

#include "model/TagColor.h"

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
inline constexpr SystemColor teal{0xff30b0c7, 0xff40c8e0};
inline constexpr SystemColor gray{0xff8e8e93, 0xff98989d};

/// The window background.
inline constexpr SystemColor window{0xffececec, 0xff323232};
/// The sidebar material, drawn as a flat fill.
inline constexpr SystemColor sidebarMaterial{0xffe3e3e3, 0xff2b2b2d};
/// The menu material (floating surfaces under the system look), drawn as a flat fill.
inline constexpr SystemColor menuMaterial{0xfff2f2f2, 0xff2d2d2f};
/// Primary text (the label colour).
inline constexpr SystemColor text{0xd9000000, 0xd9ffffff};
/// Secondary text (the secondary label colour).
inline constexpr SystemColor textSecondary{0x80000000, 0x8cffffff};
/// Tertiary text: hints and disabled labels.
inline constexpr SystemColor textTertiary{0x42000000, 0x40ffffff};
/// The control accent.
inline constexpr SystemColor accent{0xff007aff, 0xff0a84ff};

/// The bar material (window chrome), drawn as a flat fill.
inline constexpr SystemColor barMaterial{0xfff0f0f0, 0xff2b2b2b};
/// The regular material (floating panels), drawn as a flat fill.
inline constexpr SystemColor regularMaterial{0xfff6f6f6, 0xff2c2c2e};
/// The faintest control fill, and the one a step stronger (hover).
inline constexpr SystemColor quinaryFill{0x0d000000, 0x0dffffff};
inline constexpr SystemColor quaternaryFill{0x1a000000, 0x1affffff};
/// The stripe of every second list row (the last alternating row colour).
inline constexpr SystemColor alternateRow{0xfff4f5f5, 0x0dffffff};
/// The background of controls such as lists, where there is no alternating stripe.
inline constexpr SystemColor controlBackground{0xffffffff, 0xff1e1e1e};
/// Divider lines.
inline constexpr SystemColor separator{0x1a000000, 0x1affffff};
/// Text and symbols on the selection of a focused list.
inline constexpr SystemColor alternateSelectedText{0xffffffff, 0xffffffff};
/// The background behind text and list content.
inline constexpr SystemColor textBackground{0xffffffff, 0xff1e1e1e};
/// Selected rows of a list that does not have focus.
inline constexpr SystemColor unemphasizedSelectedContentBackground{0xffdcdcdc, 0xff464646};

/// The system colour of a colour tag.
SystemColor tag(TagColor color);

} // namespace SystemColors
} // namespace wf

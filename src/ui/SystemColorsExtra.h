#pragma once

#include "model/SystemColors.h"

// More entries of the system colour table, kept apart from SystemColors.h only so that
// adding them does not rebuild every widget; they belong to the same table.
namespace wf::SystemColors {

inline constexpr SystemColor cyan{0xff32ade6, 0xff64d2ff};
inline constexpr SystemColor pink{0xffff2d55, 0xffff375f};
inline constexpr SystemColor indigo{0xff5856d6, 0xff5e5ce6};

/// The full-screen interface material (what lies behind a full-window overlay), drawn as a
/// flat fill: opaque, since a flat fill that let the window show through would show it sharp.
inline constexpr SystemColor fullScreenUIMaterial{0xffdcdcdc, 0xff1c1c1e};

} // namespace wf::SystemColors

#pragma once

#include <QtGui/QColor>

#include <array>

namespace wf {

/// Eight fixed colours that views share whatever the theme: opaque sRGB, each made once on
/// first use. Any thread.
namespace Palette {

const QColor &blue();
const QColor &green();
const QColor &red();
const QColor &orange();
const QColor &purple();
const QColor &teal();
const QColor &yellow();
const QColor &sand();

/// The eight colours in the order names pick them from (the window switcher's folder tiles,
/// the sidebar's named rows): blue, green, red, purple, teal, orange, yellow, sand.
const std::array<QColor, 8> &tintPalette();

} // namespace Palette
} // namespace wf

#pragma once

#include <QtGui/QColor>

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

} // namespace Palette
} // namespace wf

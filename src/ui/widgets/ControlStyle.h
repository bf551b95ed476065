#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

namespace wf {

/// A colour at a fraction of its own opacity. Pure.
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

/// The widget's font at a size and weight; pixel sizes stand for the design's point sizes
/// (fractions are dropped). Pure.
inline QFont sizedFont(const QFont &base, double size, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(int(size));
    font.setWeight(weight);
    return font;
}

} // namespace wf

#pragma once

// The small drawing helpers the changes pane and its cards share.

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>

namespace wf::changespane {

/// `color` at `alpha` opacity.
inline QColor faded(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

/// The interface font at a pixel size.
inline QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

/// The system's fixed-pitch font at a pixel size.
inline QFont monospace(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace wf::changespane

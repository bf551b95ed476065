#pragma once

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>

namespace wf {

/// The system font at a size in device-independent pixels, the unit the controls are
/// measured in.
inline QFont controlFont(qreal pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(pixels)));
    font.setWeight(weight);
    return font;
}

} // namespace wf

/*
 * Holds the colours as function-local statics, built when an accessor is first called, so code
 * running during static initialisation can use them too.
 */
#include "Palette.h"

namespace wf::Palette {

// Each use defines one accessor; the language makes the initialisation of its static happen once,
// even when threads race for it.
#define WF_PALETTE_COLOR(name, red, green, blue)                                                                       \
    const QColor &name()                                                                                               \
    {                                                                                                                  \
        static const QColor color = QColor::fromRgbF(red, green, blue);                                                \
        return color;                                                                                                  \
    }

WF_PALETTE_COLOR(blue, 0.42f, 0.62f, 0.92f)
WF_PALETTE_COLOR(green, 0.34f, 0.66f, 0.43f)
WF_PALETTE_COLOR(red, 0.86f, 0.42f, 0.40f)
WF_PALETTE_COLOR(orange, 0.94f, 0.62f, 0.32f)
WF_PALETTE_COLOR(purple, 0.60f, 0.46f, 0.84f)
WF_PALETTE_COLOR(teal, 0.36f, 0.70f, 0.74f)
WF_PALETTE_COLOR(yellow, 0.95f, 0.78f, 0.30f)
WF_PALETTE_COLOR(sand, 0.72f, 0.62f, 0.45f)

#undef WF_PALETTE_COLOR

const std::array<QColor, 8> &tintPalette()
{
    // Holds copies, not references; callers pick by index, so reordering the entries would change
    // the colour they get.
    static const std::array<QColor, 8> palette{blue(), green(), red(), purple(), teal(), orange(), yellow(), sand()};
    return palette;
}

} // namespace wf::Palette

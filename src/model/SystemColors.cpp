/*
 * Pairs each colour tag with its light and dark values; a number outside the enum falls through to
 * gray.
 */
#include "SystemColors.h"

namespace wf::SystemColors {

SystemColor tag(TagColor color)
{
    switch (color) {
    case TagColor::red: return red;
    case TagColor::orange: return orange;
    case TagColor::yellow: return yellow;
    case TagColor::green: return green;
    case TagColor::blue: return blue;
    case TagColor::purple: return purple;
    case TagColor::gray: return gray;
    }
    return gray;
}

} // namespace wf::SystemColors

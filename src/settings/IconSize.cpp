#include "settings/IconSize.h"

#include <algorithm>
#include <cmath>

namespace wf {

IconSize::IconSize(double raw)
{
    const double given = std::isfinite(raw) && raw > 0 ? raw : kDefaultScale;
    scale = std::clamp(std::round(given / 8) * 8, 32.0, 160.0);
    // The smaller size wins a tie, so each boundary belongs to the size below it.
    const double toSmall = std::abs(scale - 48);
    const double toMedium = std::abs(scale - 72);
    const double toLarge = std::abs(scale - 112);
    if (toSmall <= toMedium)
        value = small;
    else if (toMedium <= toLarge)
        value = medium;
    else
        value = large;
}

} // namespace wf

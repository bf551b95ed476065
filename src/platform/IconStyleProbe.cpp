#include "IconStyleProbe.h"

namespace wf::platform {

namespace {
IconStyleProbe *g_override = nullptr;
}

IconStyleProbe::~IconStyleProbe() = default;

IconStyleProbe &IconStyleProbe::shared()
{
    if (g_override)
        return *g_override;
    static IconStyleProbe system;
    return system;
}

void IconStyleProbe::setShared(IconStyleProbe *probe)
{
    g_override = probe;
}

bool IconStyleProbe::isTintedOrClear() const
{
    return false;
}

} // namespace wf::platform

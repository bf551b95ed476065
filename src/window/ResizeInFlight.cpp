/*
 * Keeps one process-wide flag behind a getter and a setter.
 */
#include "window/ResizeInFlight.h"

namespace wf {

namespace {
bool g_resizeInFlight = false;
}

bool resizeInFlight()
{
    return g_resizeInFlight;
}

void setResizeInFlight(bool inFlight)
{
    g_resizeInFlight = inFlight;
}

} // namespace wf

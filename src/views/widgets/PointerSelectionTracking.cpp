/*
 * Reads the monotonic clock in seconds, the unit of the view's stamp, and leaves the comparison to
 * the two-argument overload.
 */
#include "views/widgets/PointerSelectionTracking.h"

#include "inspect/DoubleClickTime.h"
#include "platform/TimeSource.h"

#include <chrono>

namespace wf {

bool isWithinDoubleClickTime(const PointerSelectionTracking &view)
{
    const double now = std::chrono::duration<double>(platform::bootTime()).count();
    return isWithinDoubleClickTime(view.lastPointerInteraction(), now);
}

} // namespace wf

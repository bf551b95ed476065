#pragma once

#include "views/widgets/PointerSelectionTracking.h"

namespace wf {

/// How long after a pointer action a selection change still counts as its result, in seconds.
inline constexpr double kDoubleClickTime = 0.3;

/// Whether less than kDoubleClickTime seconds of the monotonic clock lie between the pointer
/// action at `lastPointerInteraction` and `now` (both in seconds). Pure.
constexpr bool isWithinDoubleClickTime(double lastPointerInteraction, double now)
{
    return now - lastPointerInteraction < kDoubleClickTime;
}

/// Whether `view`'s last pointer action is less than kDoubleClickTime seconds old by the
/// monotonic clock PointerSelectionTracking stamps with.
bool isWithinDoubleClickTime(const PointerSelectionTracking &view);

} // namespace wf

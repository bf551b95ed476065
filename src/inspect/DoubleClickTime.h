#pragma once

namespace wf {

/// How long after a pointer action a selection change still counts as its result, in seconds.
inline constexpr double kDoubleClickTime = 0.3;

/// Whether less than kDoubleClickTime seconds of the monotonic clock lie between the pointer
/// action at `lastPointerInteraction` and `now` (both in seconds). Pure.
constexpr bool isWithinDoubleClickTime(double lastPointerInteraction, double now)
{
    return now - lastPointerInteraction < kDoubleClickTime;
}

} // namespace wf

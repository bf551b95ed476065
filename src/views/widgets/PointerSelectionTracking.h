#pragma once

namespace wf {

/// A file view that remembers when the pointer last acted on it, so that a selection change
/// can be told apart as the direct result of a click or drag.
class PointerSelectionTracking
{
public:
    virtual ~PointerSelectionTracking() = default;

    /// Monotonic seconds (platform::bootTime()) of the last press, drag or release; 0 before any.
    virtual double lastPointerInteraction() const = 0;

protected:
    PointerSelectionTracking() = default;
    PointerSelectionTracking(const PointerSelectionTracking &) = default;
    PointerSelectionTracking &operator=(const PointerSelectionTracking &) = default;
};

/// Whether `view`'s last pointer action is less than kDoubleClickTime seconds old by the
/// monotonic clock PointerSelectionTracking stamps with.
bool isWithinDoubleClickTime(const PointerSelectionTracking &view);

} // namespace wf

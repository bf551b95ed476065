#pragma once

namespace wf {

/// Dropping files onto a folder of a pane: the operation a drop asks for (move or copy), and
/// the spring-loading settings.
// TODO(stand-in): the drop itself (copy or move into the target, conflicts, undo) is missing;
// only the operation's value and the spring-loading settings that the list reads exist so far.
struct FileDropOperation {
    enum Value { move, copy };

    Value value = move;

    constexpr FileDropOperation() = default;
    constexpr FileDropOperation(Value operation)
        : value(operation)
    {
    }
    constexpr operator Value() const { return value; }

    static constexpr char kSpringingEnabledKey[] = "Wrenfold.springing.enabled";
    static constexpr char kSpringingDelayKey[] = "Wrenfold.springing.delay";

    /// Whether a folder hovered during a drag opens by itself: the stored bool, true when
    /// absent or not a bool. Reads the defaults on every call. GUI thread.
    static bool springLoadingEnabled();

    /// Seconds a drag must hover a folder before it opens: the stored double clamped to 0.1–3.0,
    /// 0.5 when absent, not a number or not finite. GUI thread.
    static double springLoadingDelay();
};

} // namespace wf

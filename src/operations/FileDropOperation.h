#pragma once

namespace wf {

/// Dropping files onto a folder of a pane.
// TODO(stand-in): the drop itself (copy or move into the target, conflicts, undo) is missing;
// only the spring-loading settings that the list reads exist so far.
struct FileDropOperation {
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

#pragma once

namespace wf {

/// The three size classes of the list's rows and icons, and the icon scale they come from
/// ("Wrenfold.settings.iconScale"). A value; pure, any thread.
struct IconSize {
    enum Value { small, medium, large };

    /// The scale a list opens with when nothing is stored.
    static constexpr double kDefaultScale = 72;

    Value value = medium;
    /// The scale after snapping: a multiple of 8 in 32…160.
    double scale = kDefaultScale;

    constexpr IconSize() = default;
    constexpr IconSize(Value size)
        : value(size)
        , scale(size == small ? 48 : size == medium ? 72 : 112)
    {
    }
    /// A positive finite scale is rounded to a multiple of 8 (halves away from zero) and kept in
    /// 32…160; anything else (0, negative, NaN, infinite) counts as 72. The size is the nearest
    /// of 48 (small), 72 (medium) and 112 (large) to the snapped scale, the smaller on a tie.
    explicit IconSize(double scale);

    constexpr operator Value() const { return value; }
};

} // namespace wf

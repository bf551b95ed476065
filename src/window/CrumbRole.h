#pragma once

namespace wf {

/// What a child of the address bar's crumb row is, as the trailing-crumbs layout reads it. A
/// child that declares no role counts as a chip.
struct CrumbRole {
    enum class Kind { ellipsis, chevron, chip, filler };

    /// The dynamic property through which a widget declares its role (an int of Kind).
    static constexpr char kProperty[] = "wrenfoldCrumbRole";
};

} // namespace wf

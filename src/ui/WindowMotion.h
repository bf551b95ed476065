#pragma once

#include <QtCore/QEasingCurve>

#include <optional>

namespace wf {

/// Whether the window changes made now move or jump. A command that shows or hides the
/// sidebar, a preview or the terminal panel, or rearranges the panes, makes its change inside
/// a moving scope; what applies a stored arrangement (a workspace, a restored session) makes
/// its changes inside a jumping one. The views that lay those changes out ask moves() when
/// the model tells them of the change, so the model itself changes at once either way.
/// Scopes nest; the innermost holds. GUI thread only.
class WindowMotion
{
public:
    /// Every such change moves over this time...
    static constexpr int durationMs = 180;
    /// ...along this curve.
    static constexpr QEasingCurve::Type curveType = QEasingCurve::InOutQuad;

    class Scope
    {
    public:
        explicit Scope(bool moves = true);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::optional<bool> m_outer;
    };

    /// What the innermost scope asks; none outside every scope.
    static std::optional<bool> requested();
    /// What the innermost scope asks, `otherwise` outside every scope.
    static bool moves(bool otherwise) { return requested().value_or(otherwise); }
    /// The share of a move run after `share` of its time, 0 to 1.
    static double eased(double share);
};

} // namespace wf

#pragma once

#include "window/LayoutMode.h"

#include <QtCore/QUrl>

namespace wf {

struct SearchOptions;

/// How the window toolbar arranges itself for a width: one row or two, the compact search, the
/// icon-only workspace chip and the width the item strip may take. Pure functions of numbers
/// and flags, so that tests ask them as tables without widgets. Widths are in pixels.
struct ToolbarLayoutRules {
    /// Below this the toolbar is compact (the search may take the whole second row).
    static constexpr double kSearchCollapseWidth = 640;
    /// Below this the toolbar always uses two rows.
    static constexpr double kTwoRowWidth = 760;
    /// At or beyond this (or not finite) every width fits.
    static constexpr double kUnbounded = 100000;
    /// The strip's budget for an unbounded width.
    static constexpr double kUnboundedBudget = 10000;

    /// What the rules read besides the width.
    struct Inputs {
        bool showPathBar = true;      ///< "Wrenfold.settings.showPathBar"
        bool networkPage = false;     ///< the Network page or a place inside it
        int itemCount = 0;            ///< item buttons shown
        bool titleAccessories = false;
        double chipWidth = 120;       ///< the full workspace chip's measured width
        bool searchEngaged = false;
    };

    /// The toolbar's arrangement; the defaults are a new toolbar's.
    struct State {
        bool compact = false;
        bool twoRow = false;
        bool chipIconOnly = false;
        double iconBudget = kUnboundedBudget;

        friend bool operator==(const State &, const State &) = default;
    };

    /// Whether everything fits in one row of width `w`, wherever the pane is: the place shown
    /// (the Network page's shorter view modes) never decides the rows.
    static bool fitsOneRow(double w, bool searchCollapsed, const Inputs &in);
    /// The fixed part of the second row: the search slot, the view modes and More.
    static double secondRowFixedWidth(bool compact, const Inputs &in);
    /// The width the item strip may take in two rows, never below 0.
    static double computeIconBudget(double w, bool compact, const Inputs &in);
    /// The arrangement for width `w`, from `previous`: the budget is stored only in two rows
    /// and only when it moves by more than 1 px.
    static State updateLayout(const State &previous, double w, const Inputs &in);

    /// Whether the search shows as the pill rather than the collapsed button: expanded, with
    /// text, with a filter group or a scope flag set, or with the options panel shown.
    static bool searchEngaged(bool expanded, const QString &query, const SearchOptions &options, bool optionsPanelShown);
    /// The middle part of searchEngaged(): a filter group or a scope flag set.
    static bool filtersActive(const SearchOptions &options);

    /// Whether the toolbar starts with the sidebar's collapse button: a compact layout (forced,
    /// or a mode other than regular) with the sidebar docked and visible, never in the mini
    /// layout, which has no toolbar row.
    static bool showsCollapseButton(bool forceCompact, LayoutMode mode, bool docked, bool sidebarVisible);
    /// Whether the toolbar starts with the button that shows the sidebar again: while it is
    /// hidden, in every layout with a toolbar row (the mini layout's More menu has its own).
    static bool showsShowSidebarButton(LayoutMode mode, bool sidebarVisible);

    /// What the view-mode slot holds at a location.
    enum class ModeSlot { freeUpSpaceSwitch, nothing, viewModes };
    static ModeSlot modeSlot(const QUrl &url);
};

} // namespace wf

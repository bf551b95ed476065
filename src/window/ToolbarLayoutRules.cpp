#include "window/ToolbarLayoutRules.h"

#include "activity/ActivityLog.h"
#include "model/locations/VirtualLocations.h"
#include "diskspace/DiskSpaceService.h"
#include "search/SearchOptions.h"

#include <cmath>

namespace wf {

namespace {

bool unbounded(double w)
{
    return !std::isfinite(w) || w >= ToolbarLayoutRules::kUnbounded;
}

/// The view-mode control with its four segments.
constexpr double kFullModesWidth = 136;

/// The view-mode control: two segments on the Network page, four elsewhere.
double modesWidth(const ToolbarLayoutRules::Inputs &in)
{
    return in.networkPage ? 72 : kFullModesWidth;
}

} // namespace

bool ToolbarLayoutRules::fitsOneRow(double w, bool searchCollapsed, const Inputs &in)
{
    if (unbounded(w))
        return true;
    const double search = searchCollapsed ? 44 : 230;
    const double address = in.showPathBar ? 274 : 174;
    // The history group, the items with their spacing, More with the paddings.
    const double accessories = in.titleAccessories ? in.chipWidth + 36 + 16 : 0;
    // The widest view-mode control wherever the pane is: the rows never change with the place
    // shown, so that nothing under a held drag moves when a spring opens another place.
    return w >= search + address + kFullModesWidth + 44 + 40.0 * in.itemCount + 48 + accessories;
}

double ToolbarLayoutRules::secondRowFixedWidth(bool compact, const Inputs &in)
{
    const double search = in.searchEngaged && !compact ? 258 : 72;
    const double modes = in.networkPage ? 64 : 128;
    return search + modes + 8 + 44 + 40 + 40;
}

double ToolbarLayoutRules::computeIconBudget(double w, bool compact, const Inputs &in)
{
    if (unbounded(w))
        return kUnboundedBudget;
    const double search = in.searchEngaged && !compact ? 230 : 44;
    double chip = 0;
    if (in.titleAccessories)
        chip = secondRowFixedWidth(compact, in) + in.chipWidth + 8 > w ? 44 : in.chipWidth + 8;
    return std::max(0.0, w - 28 - search - modesWidth(in) - 44 - 32 - chip);
}

ToolbarLayoutRules::State ToolbarLayoutRules::updateLayout(const State &previous, double w, const Inputs &in)
{
    State next = previous;
    next.compact = w < kSearchCollapseWidth;
    next.twoRow = w < kTwoRowWidth || !fitsOneRow(w, next.compact, in);
    next.chipIconOnly = next.twoRow && in.titleAccessories && secondRowFixedWidth(next.compact, in) + in.chipWidth + 8 > w;
    if (next.twoRow) {
        const double budget = computeIconBudget(w, next.compact, in);
        if (std::abs(budget - previous.iconBudget) > 1)
            next.iconBudget = budget;
    }
    return next;
}

bool ToolbarLayoutRules::filtersActive(const SearchOptions &options)
{
    return options.activeFilterCount() > 0 || options.searchesWholeMac || options.currentFolderOnly;
}

bool ToolbarLayoutRules::searchEngaged(bool expanded, const QString &query, const SearchOptions &options, bool optionsPanelShown)
{
    return expanded || !query.isEmpty() || filtersActive(options) || optionsPanelShown;
}

bool ToolbarLayoutRules::showsCollapseButton(bool forceCompact, LayoutMode mode, bool docked, bool sidebarVisible)
{
    return (forceCompact || mode != LayoutMode::regular) && docked && sidebarVisible && mode != LayoutMode::mini;
}

bool ToolbarLayoutRules::showsShowSidebarButton(LayoutMode mode, bool sidebarVisible)
{
    return !sidebarVisible && mode != LayoutMode::mini;
}

ToolbarLayoutRules::ModeSlot ToolbarLayoutRules::modeSlot(const QUrl &url)
{
    if (standardizedPath(url) == DiskSpaceService::pageURL().path())
        return ModeSlot::freeUpSpaceSwitch;
    if (ActivityLog::isActivityURL(url))
        return ModeSlot::nothing;
    return ModeSlot::viewModes;
}

} // namespace wf

#pragma once

#include "ui/widgets/SurfaceBackground.h"

namespace wf {

/// The sidebar folded to a column of icons, shown in a compact layout while the sidebar is
/// not docked. GUI thread only.
// TODO(stand-in): the rail's tiles per sidebar item, its section dividers and the button
// that brings the full sidebar back; it is an empty rail
class SidebarRailView : public SurfaceBackground
{
    Q_OBJECT
public:
    static constexpr int railWidth = 44;

    explicit SidebarRailView(QWidget *parent = nullptr);
};

} // namespace wf

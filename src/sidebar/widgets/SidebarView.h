#pragma once

#include "ui/widgets/SurfaceBackground.h"

namespace wf {

/// The docked sidebar: a sidebar surface as wide as the window state says. GUI thread only.
// TODO(stand-in): the sidebar's sections and items
class SidebarView : public SurfaceBackground
{
    Q_OBJECT
public:
    explicit SidebarView(QWidget *parent = nullptr);
};

} // namespace wf

#pragma once

#include "ui/widgets/SurfaceBackground.h"

namespace wf {

/// The sidebar: a sidebar surface as wide as the window state says. Docked beside the panes
/// (in the regular layout, or docked in a compact one), or floating over them in a compact
/// layout, where a thin separator runs along its trailing edge. GUI thread only.
// TODO(stand-in): the sidebar's sections and items, and its top bar
class SidebarView : public SurfaceBackground
{
    Q_OBJECT
public:
    /// How the sidebar sits in its window.
    enum class Dock { none, docked, floating };

    explicit SidebarView(Dock dock = Dock::none, QWidget *parent = nullptr);

    Dock dock() const { return m_dock; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Dock m_dock;
};

} // namespace wf

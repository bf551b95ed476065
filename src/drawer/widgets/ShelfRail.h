#pragma once

#include "ui/widgets/FloatingSurface.h"

namespace wf {

/// The Shelf in its rail form, a narrow column over the panes' trailing edge of each window
/// while the Shelf sits at the right edge. GUI thread only.
// TODO(stand-in): the rail's Shelf button with its count badge, the list panel, the "more"
// menu, item gestures and file drops; it is an empty capsule
class ShelfRail : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int railWidth = 46;
    static constexpr int railHeight = 96;
    /// Between the rail and the trailing edge of the panes.
    static constexpr int trailingPadding = 12;

    explicit ShelfRail(QWidget *parent = nullptr);
};

} // namespace wf

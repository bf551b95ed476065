#pragma once

#include "window/PaneLayout.h"

#include <QtGui/QIcon>

namespace wf {

/// The small drawings of the pane layouts that menus and the layout picker show. GUI thread.
// TODO(stand-in): the glyph drawings; until they exist every layout has no image.
class PaneLayoutGlyph
{
public:
    /// The menu item image of `layout`: a 22 × 16 template drawing, made once per layout.
    static QIcon menuImage(PaneLayout layout);
};

} // namespace wf

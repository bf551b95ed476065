#include "window/PaneLayoutGlyph.h"

namespace wf {

QIcon PaneLayoutGlyph::menuImage(PaneLayout layout)
{
    Q_UNUSED(layout);
    return {};
}

} // namespace wf

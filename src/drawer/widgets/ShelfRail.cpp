#include "drawer/widgets/ShelfRail.h"

namespace wf {

ShelfRail::ShelfRail(QWidget *parent)
    : SolidSurface(AnyInsettableShape::capsule(), true, parent)
{
    setObjectName(QStringLiteral("shelfRail"));
    setFixedSize(railWidth, railHeight);
}

} // namespace wf

#include "views/widgets/GalleryPanelBackground.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

namespace wf {

GalleryPanelBackground::GalleryPanelBackground(qreal cornerRadius, QWidget *parent)
    : FloatingSurface(AnyInsettableShape::roundedRectangle(cornerRadius), parent)
{
    setObjectName(QStringLiteral("galleryPanelBackground"));
    setShadowLook(kShadow);
}

QColor GalleryPanelBackground::fillColor() const
{
    return ThemeService::floatingStyle();
}

QColor GalleryPanelBackground::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), 0.08);
}

} // namespace wf

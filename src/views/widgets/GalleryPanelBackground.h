#pragma once

#include "ui/widgets/FloatingSurface.h"

namespace wf {

/// The surface the gallery's panels stand on: the theme's floating fill in a rounded rectangle
/// of the given radius, a 1 px border inside its edge in the foreground ink at 0.08, and a
/// shadow of black at 0.22, radius 16, 6 px down. GUI thread.
class GalleryPanelBackground : public FloatingSurface
{
    Q_OBJECT
public:
    static constexpr ShadowLook kShadow{0.22, 16, 24, 6};

    explicit GalleryPanelBackground(qreal cornerRadius, QWidget *parent = nullptr);

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
};

} // namespace wf

#include "views/widgets/GalleryInfoPanel.h"

#include "browser/BrowserState.h"

namespace wf {

GalleryInfoPanel::GalleryInfoPanel(const FileItem &item, BrowserState *state, QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
    , m_item(item)
    , m_state(state)
{
    setObjectName(QStringLiteral("galleryInfoPanel"));
}

} // namespace wf

#pragma once

#include "views/widgets/ListStandInView.h"

namespace wf {

/// What a pane shows in gallery mode: a large preview of the selected item above a strip of thumbnails. It takes the window, the clipboard and the layout flags from its environment.
// TODO(stand-in): the gallery is not built; the pane's list view stands in for it.
class GalleryView : public ListStandInView
{
    Q_OBJECT
public:
    explicit GalleryView(BrowserState *state, QWidget *parent = nullptr)
        : ListStandInView(state, QStringLiteral("galleryView"), parent)
    {
    }
};

} // namespace wf

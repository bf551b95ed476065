#include "views/widgets/GalleryView.h"

#include "browser/BrowserState.h"
#include "views/widgets/ListView.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

GalleryView::GalleryView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("galleryView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new ListView(state, this);
    layout->addWidget(m_list);
}

} // namespace wf

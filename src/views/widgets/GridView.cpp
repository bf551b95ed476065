#include "views/widgets/GridView.h"

#include "browser/BrowserState.h"
#include "views/widgets/ListView.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

GridView::GridView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("gridView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new ListView(state, this);
    layout->addWidget(m_list);
}

} // namespace wf

#include "views/widgets/ListStandInView.h"

#include "browser/BrowserState.h"
#include "views/widgets/ListView.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

ListStandInView::ListStandInView(BrowserState *state, const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new ListView(state, this);
    layout->addWidget(m_list);
}

BrowserState *ListStandInView::state() const
{
    return m_state;
}

} // namespace wf

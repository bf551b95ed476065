#include "window/widgets/MultiPaneSplitView.h"

#include "app/AppState.h"
#include "window/widgets/PaneView.h"

namespace wf {

MultiPaneSplitView::MultiPaneSplitView(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_first(new PaneView(nullptr, this))
{
    setObjectName(QStringLiteral("multiPaneSplitView"));
    connect(app, &AppState::panesChanged, this, &MultiPaneSplitView::showPanes);
    showPanes();
}

void MultiPaneSplitView::showPanes()
{
    m_first->setSlot(m_app && !m_app->panes().isEmpty() ? m_app->panes().front() : nullptr);
}

void MultiPaneSplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_first->setGeometry(rect());
}

} // namespace wf

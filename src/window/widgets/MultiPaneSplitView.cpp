#include "window/widgets/MultiPaneSplitView.h"

#include "app/AppState.h"
#include "window/widgets/MultiPaneSplitCoordinator.h"

#include <QtCore/QEvent>

namespace wf {

MultiPaneSplitView::MultiPaneSplitView(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_coordinator(new MultiPaneSplitCoordinator(app, this))
{
    setObjectName(QStringLiteral("multiPaneSplitView"));
    if (app) {
        connect(app, &AppState::paneLayoutChanged, this, &MultiPaneSplitView::follow);
        connect(app, &AppState::panesChanged, this, &MultiPaneSplitView::follow);
        connect(app, &AppState::focusedPaneIndexChanged, m_coordinator,
                &MultiPaneSplitCoordinator::updateFocusDecorations);
    }
    follow();
}

MultiPaneSplitView::~MultiPaneSplitView()
{
    // The coordinator stops watching presses before the panes go.
    delete m_coordinator;
}

void MultiPaneSplitView::follow()
{
    if (m_app)
        m_coordinator->sync(m_app->paneLayout(), m_app->panes());
}

PaneView *MultiPaneSplitView::paneView(int index) const
{
    const auto &leaves = m_coordinator->leaves();
    return index >= 0 && index < leaves.size() ? leaves[index].pane : nullptr;
}

QWidget *MultiPaneSplitView::leafContainer(int index) const
{
    const auto &leaves = m_coordinator->leaves();
    return index >= 0 && index < leaves.size() ? leaves[index].container : nullptr;
}

void MultiPaneSplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_coordinator->layoutPass();
}

void MultiPaneSplitView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_coordinator->updateFocusDecorations();
}

} // namespace wf

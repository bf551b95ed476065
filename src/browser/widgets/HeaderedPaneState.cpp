#include "browser/widgets/HeaderedPaneState.h"

#include "browser/BrowserState.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

HeaderedPaneState::HeaderedPaneState(BrowserState *state, QWidget *body, QWidget *parent)
    : QWidget(parent)
    , m_header(new BrowserHeader(state, false, std::nullopt, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    body->setParent(this);
    column->addWidget(body, 1);
    applyEnvironment();
}

HeaderedPaneState *HeaderedPaneState::loading(BrowserState *state, QWidget *parent)
{
    // Only the background under the header: the address bar's loading line is the one sign of
    // the load, and a second one in the pane would only flicker beside it.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("loadingBackground"));
    auto *view = new HeaderedPaneState(state, body, parent);
    view->setObjectName(QStringLiteral("loadingPlaceholder"));
    return view;
}

bool HeaderedPaneState::event(QEvent *event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        applyEnvironment();
    return QWidget::event(event);
}

void HeaderedPaneState::applyEnvironment()
{
    m_header->setVisible(EnvironmentValues::showsPaneBars(this));
}

} // namespace wf

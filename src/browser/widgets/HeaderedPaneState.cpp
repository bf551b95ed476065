#include "browser/widgets/HeaderedPaneState.h"

#include "browser/BrowserState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "operations/widgets/TransferGauges.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// The same quarter second the address bar's loading line waits.
constexpr int kLoadingSignDelayMs = 250;

} // namespace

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
    auto *body = new QWidget;
    auto *centre = new QVBoxLayout(body);
    auto *sign = new QWidget(body);
    sign->setObjectName(QStringLiteral("loadingSign"));
    auto *row = new QHBoxLayout(sign);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new SmallSpinner(sign));
    //: A pane's state while its folder is being read
    row->addWidget(paneState::secondary(tr("Loading\u2026"), 12, QStringLiteral("loadingText"), sign));
    centre->addStretch(1);
    centre->addWidget(sign, 0, Qt::AlignCenter);
    centre->addStretch(2);
    sign->hide();
    QTimer::singleShot(kLoadingSignDelayMs, sign, &QWidget::show);

    auto *view = new HeaderedPaneState(state, body, parent);
    view->setObjectName(QStringLiteral("loadingPlaceholder"));
    view->m_loadingSign = sign;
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

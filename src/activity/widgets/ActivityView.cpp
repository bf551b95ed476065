#include "activity/widgets/ActivityView.h"

#include "browser/BrowserState.h"
#include "platform/CountedText.h"
#include "window/ActivityPageModel.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

namespace wf {

ActivityView::ActivityView(BrowserState *state, QWidget *parent)
    : StandInPage(state, QStringLiteral("activity"), parent)
    , m_model(new ActivityPageModel(state, this))
    , m_total(new QLabel(this))
{
    m_total->setObjectName(QStringLiteral("activityTotal"));
    m_total->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_total->setTextFormat(Qt::PlainText);
    layout()->addWidget(m_total);
    showTotal();
    connect(m_model, &ActivityPageModel::totalChanged, this, &ActivityView::showTotal);
}

ActivityView::~ActivityView() { disappear(); }

void ActivityView::showEvent(QShowEvent *event)
{
    StandInPage::showEvent(event);
    appear();
}

void ActivityView::hideEvent(QHideEvent *event)
{
    StandInPage::hideEvent(event);
    disappear();
}

void ActivityView::resizeEvent(QResizeEvent *event)
{
    StandInPage::resizeEvent(event);
    m_model->setWidth(event->size().width());
}

void ActivityView::appear()
{
    if (BrowserState *pane = state())
        pane->setActivityPage(m_model->hooks());
    m_model->appeared();
}

void ActivityView::disappear()
{
    // A newer page of the same pane may have registered its hooks already: leave those alone.
    BrowserState *pane = state();
    if (pane && pane->activityPage() == m_model->hooks())
        pane->setActivityPage(nullptr);
    m_model->disappeared();
}

void ActivityView::showTotal()
{
    m_total->setText(platform::countedText("ActivityView", "%n actions", "1 action", int(m_model->total())));
}

} // namespace wf

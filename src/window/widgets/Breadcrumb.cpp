#include "window/widgets/Breadcrumb.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/CrumbRow.h"

#include <QtWidgets/QStackedLayout>

namespace wf {

Breadcrumb::Breadcrumb(BrowserState *state, AppState *app, QWidget *parent, std::shared_ptr<platform::TimeSource> time)
    : QWidget(parent)
    , m_state(state)
    , m_app(app)
    , m_model(new BreadcrumbModel(state, app, std::move(time), this))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("breadcrumb"));
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The trail is read before the row is made, so that a folder shows its crumbs at once.
    m_model->refreshSegments();
    m_row = new CrumbRow(m_model, this);
    m_stack->addWidget(m_row);
    // The address field's row goes into this stack too, current while the model is editing.
}

} // namespace wf

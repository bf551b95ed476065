#include "window/widgets/Breadcrumb.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/AddressEditorRow.h"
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
    m_editor = new AddressEditorRow(m_model, this);
    m_stack->addWidget(m_editor);
    const auto showEditing = [this] { m_stack->setCurrentWidget(m_model->editing() ? static_cast<QWidget *>(m_editor) : m_row); };
    connect(m_model, &BreadcrumbModel::editingChanged, this, showEditing);
    showEditing();
}

} // namespace wf

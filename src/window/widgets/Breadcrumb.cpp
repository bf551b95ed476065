#include "window/widgets/Breadcrumb.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/AddressBarMonitor.h"
#include "window/widgets/AddressEditorRow.h"
#include "window/widgets/CrumbRow.h"
#include "window/widgets/HistoryDropdown.h"

#include <QtCore/QEvent>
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
    connect(m_model, &BreadcrumbModel::dropdownChanged, this, &Breadcrumb::followDropdown);
    connect(m_model, &BreadcrumbModel::editingChanged, this, &Breadcrumb::updateEventMonitors);
    connect(m_model, &BreadcrumbModel::showingHistoryChanged, this, &Breadcrumb::updateEventMonitors);
    watchAncestors();
}

Breadcrumb::~Breadcrumb()
{
    // The application would otherwise go on calling filters of a bar that is gone.
    removeEventMonitors();
    // The dropdown lives in the window, which may outlast the bar.
    delete m_dropdown.data();
}

void Breadcrumb::updateEventMonitors()
{
    if (!m_model->editing() && !m_model->showingHistory()) {
        removeEventMonitors();
        return;
    }
    if (!m_model->keyMonitor())
        m_model->setKeyMonitor(new AddressBarMonitor(AddressBarMonitor::Kind::keys, this));
    if (!m_model->mouseMonitor())
        m_model->setMouseMonitor(new AddressBarMonitor(AddressBarMonitor::Kind::clicks, this));
}

void Breadcrumb::removeEventMonitors()
{
    for (QObject *token : {m_model->keyMonitor(), m_model->mouseMonitor()}) {
        // Often removed from within its own filter call (Escape, a press outside): deleted later.
        if (auto *monitor = qobject_cast<AddressBarMonitor *>(token)) {
            monitor->uninstall();
            monitor->deleteLater();
        }
    }
    m_model->setKeyMonitor(nullptr);
    m_model->setMouseMonitor(nullptr);
}

void Breadcrumb::followGeometry()
{
    writeCapsuleFrame();
    placeDropdown();
}

void Breadcrumb::writeCapsuleFrame()
{
    QWidget *host = window();
    if (host == this)
        return;
    m_model->capsuleFrameRef()->rect = QRectF(QRect(mapTo(host, QPoint()), size()));
}

void Breadcrumb::followDropdown()
{
    if (m_dropdown || !m_model->dropdownVisible())
        return;
    QWidget *host = window();
    if (host == this)
        return;
    m_dropdown = new HistoryDropdown(m_model, host);
    // Clicks where the dropdown was count as outside again.
    connect(m_dropdown, &HistoryDropdown::left, this, [this] { m_model->dropdownFrameRef()->rect = QRectF(); });
    watchAncestors();
    placeDropdown();
    m_dropdown->follow();
}

void Breadcrumb::placeDropdown()
{
    if (!m_dropdown)
        return;
    QWidget *host = window();
    if (m_dropdown->parentWidget() != host) {
        if (host == this) {
            m_dropdown->hide();
            return;
        }
        m_dropdown->setParent(host);
    }
    m_dropdown->placeUnder(QRect(mapTo(host, QPoint()), size()));
}

void Breadcrumb::watchAncestors()
{
    for (const QPointer<QWidget> &old : std::as_const(m_watched)) {
        if (old)
            old->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        m_watched.append(ancestor);
        if (ancestor->isWindow())
            break;
    }
}

void Breadcrumb::followLayoutEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        followGeometry();
        break;
    case QEvent::ParentChange:
        watchAncestors();
        followGeometry();
        break;
    default:
        break;
    }
}

bool Breadcrumb::event(QEvent *event)
{
    followLayoutEvent(event);
    return QWidget::event(event);
}

bool Breadcrumb::eventFilter(QObject *watched, QEvent *event)
{
    // An ancestor moved, resized or was put elsewhere.
    followLayoutEvent(event);
    return QWidget::eventFilter(watched, event);
}

} // namespace wf

#include "window/widgets/AddressBarMonitor.h"

#include "browser/BrowserState.h"
#include "window/AddressBarRouting.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/Breadcrumb.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace wf {

namespace {

int g_installed = 0;

// A click into any field that takes text leaves the address alone (the pane's search field).
bool takesTextInput(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QAbstractSpinBox *>(w))
            return true;
        if (const auto *combo = qobject_cast<QComboBox *>(w); combo && combo->isEditable())
            return true;
    }
    return false;
}

} // namespace

AddressBarMonitor::AddressBarMonitor(Kind kind, Breadcrumb *bar)
    : m_kind(kind)
    , m_bar(bar)
{
    qApp->installEventFilter(this);
    m_installed = true;
    ++g_installed;
}

AddressBarMonitor::~AddressBarMonitor()
{
    uninstall();
}

void AddressBarMonitor::uninstall()
{
    if (!m_installed)
        return;
    m_installed = false;
    if (qApp)
        qApp->removeEventFilter(this);
    --g_installed;
}

int AddressBarMonitor::installedCount()
{
    return g_installed;
}

bool AddressBarMonitor::inBarWindow(QObject *receiver) const
{
    if (!m_bar)
        return false;
    QWidget *barWindow = m_bar->window();
    if (const auto *widget = qobject_cast<QWidget *>(receiver))
        return widget->window() == barWindow;
    // A key reaches the window's platform window before its focus widget.
    if (const auto *window = qobject_cast<QWindow *>(receiver))
        return window == barWindow->windowHandle();
    return false;
}

bool AddressBarMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_installed)
        return false;
    if (m_kind == Kind::keys)
        return filterKey(watched, event);
    watchClick(watched, event);
    return false;
}

bool AddressBarMonitor::filterKey(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Keys typed in another window belong to that window's own lists and fields.
    if (!inBarWindow(watched))
        return false;
    BreadcrumbModel *model = m_bar->model();
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // A window action bound to the key would fire before the press; claiming the override
        // makes the key arrive as a press, handled below.
        if (!model->routeKey(key->key(), key->nativeScanCode(), key->modifiers()).consumed())
            return false;
        event->accept();
        return true;
    }
    return model->handleKeyDown(key->key(), key->nativeScanCode(), key->modifiers());
}

void AddressBarMonitor::watchClick(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return;
    // The widget Qt delivers the press to is the one under it; its parents see it again only
    // when it was ignored, and by then the bar has acted or found it inside.
    auto *receiver = qobject_cast<QWidget *>(watched);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (!receiver || !m_bar || (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton))
        return;
    BreadcrumbModel *model = m_bar->model();
    QWidget *barWindow = m_bar->window();
    AddressBarRouting::Click click;
    click.inBarWindow = receiver->window() == barWindow;
    click.windowActive = QApplication::activeWindow() == barWindow;
    // The bar's own parts hanging outside its capsule (the notice under the field) are inside.
    for (QWidget *w = receiver; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->property(kBelongsToAddressBarProperty).toBool())
            return;
    }
    click.onTextInput = takesTextInput(receiver);
    click.capsule = model->capsuleFrameRef()->rect;
    click.dropdown = model->dropdownFrameRef()->rect;
    if (click.inBarWindow)
        click.point = receiver->mapTo(barWindow, mouse->position());
    if (!AddressBarRouting::clickEndsEditing(click))
        return;
    model->setEditing(false);
    model->setShowingHistory(false);
}

} // namespace wf

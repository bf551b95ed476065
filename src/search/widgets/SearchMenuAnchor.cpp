/*
 * Floats the search menu's panel in the field's window and keeps it in step with the model.
 * refresh() is the one place that builds, fills and shows the panel, and it calls hidePanel() when
 * the menu should not show. The filter on the field stays for the anchor's life, while those on
 * the window and the application exist only along with a panel. A press outside or a loss of
 * activation just closes the model; the panel itself goes at the next refresh() or with the
 * anchor.
 */
#include "search/widgets/SearchMenuAnchor.h"

#include "browser/BrowserState.h"
#include "window/SearchMenuModel.h"
#include "search/widgets/SearchMenuView.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

namespace wf {

SearchMenuAnchor::SearchMenuAnchor(SearchMenuModel *menu, BrowserState *state, QWidget *field)
    : QObject(field)
    , m_menu(menu)
    , m_state(state)
    , m_field(field)
{
    field->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SearchMenuAnchor::applicationStateChanged);
}

void SearchMenuAnchor::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && m_menu && m_panel)
        m_menu->close();
}

SearchMenuAnchor::~SearchMenuAnchor()
{
    // The panel is a child of the field's window, not of the anchor, so without this it would
    // outlive the anchor.
    hidePanel();
}

bool SearchMenuAnchor::isOpen() const
{
    return m_menu && m_menu->isOpen() && !(m_state && m_state->showSearchOptions());
}

SearchMenuView *SearchMenuAnchor::list() const
{
    return m_panel && m_panel->isVisible() ? m_panel.data() : nullptr;
}

void SearchMenuAnchor::hidePanel()
{
    if (m_watchingApp) {
        qApp->removeEventFilter(this);
        m_watchingApp = false;
    }
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    if (m_panel) {
        // Later: a row of the panel may be the one whose press closed the menu.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
}

void SearchMenuAnchor::refresh()
{
    if (!isOpen() || !m_state || !m_field || !m_field->isVisible() || m_field->window() == m_field.data()) {
        hidePanel();
        return;
    }
    QWidget *window = m_field->window();
    if (m_panel && m_panel->parentWidget() != window)
        hidePanel();
    if (!m_panel) {
        m_panel = new SearchMenuView(m_menu, m_state, window);
        m_window = window;
        window->installEventFilter(this);
        qApp->installEventFilter(this);
        m_watchingApp = true;
    }
    // rebuild() settles the panel's size, which place() reads, so it has to come first.
    m_panel->rebuild();
    place();
    m_panel->show();
    m_panel->raise();
}

void SearchMenuAnchor::place()
{
    if (!m_panel || !m_field || !m_window)
        return;
    const QSize size = m_panel->size();
    const QPoint below = m_field->mapTo(m_window, QPoint(0, m_field->height() + gap));
    int x = below.x();
    int y = below.y();
    x = std::max(x, margin);
    // Applied after the left rule, so this one wins: a 372 px panel in a 300 px window gets x =
    // 300 - 372 - 8 = -80.
    x = std::min(x, m_window->width() - size.width() - margin);
    y = std::min(y, m_window->height() - margin - size.height());
    const QRect frame(QPoint(x, y), size);
    if (m_panel->geometry() != frame)
        m_panel->setGeometry(frame);
}

bool SearchMenuAnchor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The application filter also sees the press on its way through objects that are no
        // widgets, such as a QWindow; those are passed over.
        if (m_panel && m_field && m_menu && watched->isWidgetType()) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            const QRect panel(m_panel->mapToGlobal(QPoint(0, 0)), m_panel->size());
            const QRect field(m_field->mapToGlobal(QPoint(0, 0)), m_field->size());
            if (!panel.contains(global) && !field.contains(global))
                m_menu->close();
        }
        // The press goes on to what was pressed.
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == m_field || watched == m_window)
            place();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (watched == m_field)
            refresh();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wf

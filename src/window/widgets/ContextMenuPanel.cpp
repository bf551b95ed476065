#include "window/widgets/ContextMenuPanel.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/NotificationCenter.h"
#include "window/TabContextMenuView.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kTabMenuWidth = 232;

BrowserState *tabWithID(const AppState *app, const QUuid &id)
{
    if (!app)
        return nullptr;
    for (BrowserState *tab : app->tabs()) {
        if (tab->id() == id)
            return tab;
    }
    return nullptr;
}

} // namespace

ContextMenuPanel &ContextMenuPanel::shared()
{
    static auto *instance = new ContextMenuPanel(QCoreApplication::instance());
    return *instance;
}

ContextMenuPanel::ContextMenuPanel(QObject *parent)
    : QObject(parent)
{
}

void ContextMenuPanel::ensurePanel()
{
    if (!m_panel) {
        // A tool window that never takes the keyboard: the window below stays active, as
        // under a menu, and no popup grab eats the press that closes it.
        m_panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                           | Qt::NoDropShadowWindowHint);
        m_panel->setObjectName(QStringLiteral("contextMenuPanel"));
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        m_panel->installEventFilter(this);
        connect(this, &QObject::destroyed, m_panel.data(), &QObject::deleteLater);
    }
}

void ContextMenuPanel::clearContent()
{
    if (m_content)
        m_content->deleteLater();
    m_content = nullptr;
}

void ContextMenuPanel::present(const QPoint &at)
{
    if (!m_content) {
        // Nothing to show yet: a point-sized panel that still counts as open.
        m_content = new QWidget(m_panel);
        m_content->setFixedSize(1, 1);
        m_panel->layout()->addWidget(m_content);
    }
    m_panel->adjustSize();
    m_panel->move(keptOnScreen(QRect(at, m_panel->size())).topLeft());
    m_showing = true;
    m_panel->show();
    QCoreApplication::instance()->installEventFilter(this);
    postVisibility();
}

void ContextMenuPanel::postVisibility()
{
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

void ContextMenuPanel::show(const FileContextMenuModel &fileMenu, const QPoint &at)
{
    closePanel();
    m_lastFileMenu = fileMenu;
    ensurePanel();
    clearContent();
    m_calls.push_back({Call::Kind::fileMenu, at, {}});
    present(at);
}

void ContextMenuPanel::show(const FolderContextMenuModel &folderMenu, const QPoint &at)
{
    Q_UNUSED(folderMenu);
    closePanel();
    ensurePanel();
    clearContent();
    m_calls.push_back({Call::Kind::folderMenu, at, {}});
    present(at);
}

void ContextMenuPanel::show(const TabMenu &tabMenu, const QPoint &at)
{
    closePanel();
    ensurePanel();
    m_calls.push_back({Call::Kind::tabMenu, at, tabMenu.tabID});
    m_tabMenu = tabMenu;
    m_tabMenuApp = tabMenu.app;
    m_at = at;
    if (!fillTabMenu())
        return;
    present(at);
}

void ContextMenuPanel::show(QWidget *content, const QPoint &globalPoint, bool makeKey)
{
    closePanel();
    ensurePanel();
    clearContent();
    m_calls.push_back({Call::Kind::content, globalPoint, {}, makeKey});
    if (content) {
        m_content = content;
        m_panel->layout()->addWidget(content);
    }
    present(globalPoint);
}

bool ContextMenuPanel::fillTabMenu()
{
    stopWatching();
    clearContent();
    BrowserState *tab = tabWithID(m_tabMenuApp, m_tabMenu.tabID);
    if (!tab)
        return false;
    const auto dismiss = [] { ContextMenuPanel::shared().dismiss(); };
    const QList<FileContextMenuRow> rows = TabContextMenuView::rows(*tab, *m_tabMenuApp, m_tabMenu.tearOff, dismiss);
    m_content = makeMenuContent(rows, kTabMenuWidth, 14, m_panel);
    m_panel->layout()->addWidget(m_content);
    // The rows follow the tab and the window's tabs while the menu is open.
    const auto refill = [this] {
        if (m_showing && !fillTabMenu())
            ContextMenuPanel::dismiss();
    };
    m_watches << connect(m_tabMenuApp, &PaneHost::tabsChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::isPinnedChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::tabColorChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::groupIDChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::currentURLChanged, this, refill, Qt::QueuedConnection);
    return true;
}

QRect ContextMenuPanel::keptOnScreen(QRect frame) const
{
    const QScreen *screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return frame;
    const QRect available = screen->availableGeometry();
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame;
}

void ContextMenuPanel::endShowing()
{
    m_showing = false;
    QCoreApplication::instance()->removeEventFilter(this);
    stopWatching();
}

void ContextMenuPanel::stopWatching()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
}

void ContextMenuPanel::closePanel()
{
    endShowing();
    if (m_panel && m_panel->isVisible())
        m_panel->hide();
}

void ContextMenuPanel::dismiss()
{
    m_calls.push_back({Call::Kind::dismiss, {}, {}});
    closePanel();
    postVisibility();
}

bool ContextMenuPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Hide && m_showing) {
        // Hidden from outside (the window manager, a closed window): the same as a dismissal.
        endShowing();
        postVisibility();
        return false;
    }
    if (watched == m_panel && event->type() == QEvent::Resize && m_showing) {
        // Content that grows while shown (a listing that arrived) stays on screen.
        const QRect frame(m_panel->pos(), m_panel->size());
        if (const QRect kept = keptOnScreen(frame); kept != frame)
            m_panel->move(kept.topLeft());
        return false;
    }
    if (!m_showing || watched == m_panel)
        return false;
    // The menu goes away at a press anywhere else, or at Escape.
    const bool press = event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_panel
                       && !m_panel->isAncestorOf(static_cast<QWidget *>(watched));
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (press || escape)
        dismiss();
    return false;
}

} // namespace wf

#include "window/widgets/ContextMenuPanel.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/NotificationCenter.h"
#include "window/TabContextMenuView.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr int kTabMenuWidth = 232;
constexpr int kFileMenuWidth = 300;
constexpr qreal kMenuCornerRadius = 14;
/// How far a menu pushed back from a screen's edge stays from it.
constexpr qreal kEdgeMargin = 8;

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

/// The menu's window: a popup, so that the window system closes it at a press anywhere else
/// (in this app or another; a popup a row opens counts as inside). It never takes the keyboard
/// from the window under it: Escape closes the menu, every other key goes on to that window's
/// focus widget, so that Ctrl+W still closes a pane and typing reaches a search field.
class PanelWindow : public QWidget
{
public:
    PanelWindow()
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    {
        setObjectName(QStringLiteral("contextMenuPanel"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

    /// The window the menu opened over.
    QPointer<QWidget> under;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            ContextMenuPanel::shared().dismiss();
            return;
        }
        forward(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape)
            forward(event);
    }

private:
    void forward(QKeyEvent *event)
    {
        QWidget *target = under ? under->focusWidget() : nullptr;
        if (!target)
            target = under;
        if (!target) {
            event->ignore();
            return;
        }
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                       event->nativeModifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
        QCoreApplication::sendEvent(target, &copy);
        event->setAccepted(copy.isAccepted());
    }
};

} // namespace

ContextMenuPanel &ContextMenuPanel::shared()
{
    static auto *instance = new ContextMenuPanel(QCoreApplication::instance());
    return *instance;
}

ContextMenuPanel::ContextMenuPanel(QObject *parent)
    : QObject(parent)
{
    // Another application taking over closes the menu, a turn later, as a press elsewhere does.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || !m_showing)
            return;
        QTimer::singleShot(0, this, [this] {
            if (m_showing)
                dismiss();
        });
    });
}

void ContextMenuPanel::ensurePanel()
{
    if (!m_panel) {
        m_panel = new PanelWindow;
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
    m_panel->move(placedFrame(m_panel->size(), at).topLeft());
    // Its transient parent is the window under the point, else the active one: on Wayland
    // that makes it a popup of that window, and keys go on to that window's focus widget.
    QWidget *under = QApplication::topLevelAt(at);
    if (!under || under == m_panel)
        under = QApplication::activeWindow();
    if (under == m_panel)
        under = nullptr;
    static_cast<PanelWindow *>(m_panel.data())->under = under;
    if (under) {
        m_panel->winId();
        if (QWindow *parent = under->window()->windowHandle())
            m_panel->windowHandle()->setTransientParent(parent);
    }
    m_showing = true;
    m_panel->show();
    postVisibility();
}

void ContextMenuPanel::postVisibility()
{
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

QList<FileContextMenuRow> ContextMenuPanel::standInRows(const FileContextMenuModel &fileMenu)
{
    using Row = FileContextMenuRow;
    QList<Row> rows;
    for (const FileContextMenuModel::QuickAction &quick : fileMenu.quickActions) {
        Row::Action action;
        action.id = rawValue(quick.id);
        action.title = quick.title;
        action.symbol = quick.symbol;
        action.role = quick.role == FileContextMenuModel::QuickAction::Role::destructive ? Row::Action::Role::destructive
                                                                                          : Row::Action::Role::standard;
        action.handler = quick.handler;
        rows << Row{action};
    }
    int separators = 0;
    bool sectionShown = false;
    for (const QList<Row> *section : {&fileMenu.primarySection, &fileMenu.secondarySection, &fileMenu.utilitySection}) {
        if (section->isEmpty())
            continue;
        if (sectionShown)
            rows << Row{Row::Separator{QStringLiteral("separator.%1").arg(++separators)}};
        rows << *section;
        sectionShown = true;
    }
    return rows;
}

void ContextMenuPanel::show(const FileContextMenuModel &fileMenu, const QPoint &at)
{
    replaceShown();
    m_lastFileMenu = fileMenu;
    clearContent();
    m_calls.push_back({Call::Kind::fileMenu, at, {}});
    const QList<FileContextMenuRow> rows = standInRows(fileMenu);
    if (!rows.isEmpty()) {
        m_content = makeMenuContent(rows, kFileMenuWidth, kMenuCornerRadius, m_panel);
        m_panel->layout()->addWidget(m_content);
    }
    present(at);
}

void ContextMenuPanel::show(const FolderContextMenuModel &folderMenu, const QPoint &at)
{
    Q_UNUSED(folderMenu);
    replaceShown();
    clearContent();
    m_calls.push_back({Call::Kind::folderMenu, at, {}});
    present(at);
}

void ContextMenuPanel::show(const TabMenu &tabMenu, const QPoint &at)
{
    replaceShown();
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
    replaceShown();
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
    m_content = makeMenuContent(rows, kTabMenuWidth, kMenuCornerRadius, m_panel);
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

QRectF ContextMenuPanel::placement(const QSizeF &size, const QPointF &point, const QList<ScreenArea> &screens,
                                   const std::optional<ScreenArea> &mainScreen)
{
    ScreenArea screen{QRectF(), QRectF(), 2};
    if (const auto found = std::ranges::find_if(screens, [&](const ScreenArea &area) { return area.frame.contains(point); });
        found != screens.end())
        screen = *found;
    else if (mainScreen)
        screen = *mainScreen;
    const QRectF visible = screen.available;
    const qreal scale = screen.scale > 0 ? screen.scale : 1;

    qreal x = point.x();
    if (x + size.width() > visible.right())
        x = visible.right() - size.width() - kEdgeMargin;
    qreal top = point.y();
    if (x < visible.left())
        x = visible.left() + kEdgeMargin;
    if (top + size.height() > visible.bottom())
        top = visible.bottom() - size.height() - kEdgeMargin;
    if (top < visible.top())
        top = visible.top() + kEdgeMargin;

    const auto snapped = [scale](qreal value) { return std::round(value * scale) / scale; };
    const auto grown = [scale](qreal value) { return std::ceil(value * scale) / scale; };
    return QRectF(snapped(x), snapped(top), grown(size.width()), grown(size.height()));
}

QRect ContextMenuPanel::placedFrame(const QSize &size, const QPoint &at)
{
    const auto area = [](const QScreen *screen) {
        return ScreenArea{QRectF(screen->geometry()), QRectF(screen->availableGeometry()), screen->devicePixelRatio()};
    };
    QList<ScreenArea> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << area(screen);
    std::optional<ScreenArea> main;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        main = area(primary);
    const QRectF frame = placement(QSizeF(size), QPointF(at), screens, main);
    // Windows sit on whole logical pixels: the origin rounded down, the size rounded up.
    return QRect(QPoint(int(std::floor(frame.x())), int(std::floor(frame.y()))),
                 QSize(int(std::ceil(frame.width())), int(std::ceil(frame.height()))));
}

void ContextMenuPanel::endShowing()
{
    m_showing = false;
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

void ContextMenuPanel::replaceShown()
{
    // What a dismissal does, unrecorded: a show while a menu is open closes that menu first,
    // and says so, so that watchers see the close and then the new menu.
    closePanel();
    postVisibility();
    // Each menu gets a panel of its own; the last one goes with its content and flyouts.
    if (m_panel) {
        m_panel->removeEventFilter(this);
        m_panel->deleteLater();
        m_panel = nullptr;
        m_content = nullptr;
    }
    ensurePanel();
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
        // Closed by the window system (a press elsewhere) or hidden from outside: the same as
        // a dismissal, posted once.
        endShowing();
        postVisibility();
        return false;
    }
    if (watched == m_panel && event->type() == QEvent::Resize && m_showing) {
        // Content that grows while shown (a listing that arrived) stays on screen.
        const QRect frame(m_panel->pos(), m_panel->size());
        if (const QRect kept = placedFrame(frame.size(), frame.topLeft()); kept.topLeft() != frame.topLeft())
            m_panel->move(kept.topLeft());
        return false;
    }
    return false;
}

} // namespace wf

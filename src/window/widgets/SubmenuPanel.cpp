#include "window/widgets/SubmenuPanel.h"

#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace wf {

namespace {

using Row = FileContextMenuRow;

constexpr int kMargin = 6;
/// How far a flyout pushed back from a screen's edge stays from it.
constexpr qreal kEdgeMargin = 4;
/// How much shorter than the screen's available height a flyout is at most.
constexpr int kScreenRoom = 8;

class FlyoutDivider : public QWidget
{
public:
    FlyoutDivider(const QString &id, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(id);
        setFixedHeight(9); // 4 above, the line, 4 below
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(8, 4, width() - 16, 0.5), ControlColors::withOpacity(ControlColors::separator(), 0.55));
    }
};

/// The row widget under a point of the menu's window: an action or submenu row, a button.
QWidget *rowAt(QWidget *window, const QPoint &globalPoint)
{
    QWidget *widget = window->childAt(window->mapFromGlobal(globalPoint));
    while (widget && widget != window) {
        if (widget->testAttribute(Qt::WA_Hover) && widget->property("menuRow").toBool())
            return widget;
        widget = widget->parentWidget();
    }
    return nullptr;
}

} // namespace

// ---- SubmenuFlyoutView -------------------------------------------------------------------------

SubmenuFlyoutView::SubmenuFlyoutView(const QList<Row::SubmenuItem> &items, int maxHeight, QWidget *parent)
    : MenuSurface(kCornerRadius, parent)
{
    setObjectName(QStringLiteral("submenuFlyout"));
    setFixedWidth(kWidth);
    auto *stack = new QWidget;
    auto *rows = new QVBoxLayout(stack);
    rows->setContentsMargins(0, kMargin, 0, kMargin);
    rows->setSpacing(1);
    for (const Row::SubmenuItem &item : items) {
        if (const auto *action = std::get_if<Row::Action>(&item))
            rows->addWidget(new ContextMenuRow(*action, stack));
        else
            rows->addWidget(new FlyoutDivider(std::get<Row::Separator>(item).id, stack));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack->setFixedWidth(kWidth);
    const int height = stack->sizeHint().height();
    if (maxHeight > 0 && height > maxHeight) {
        // Items below the screen could not be reached otherwise.
        m_scroller = new QScrollArea(this);
        m_scroller->setObjectName(QStringLiteral("submenuScroller"));
        m_scroller->setFrameShape(QFrame::NoFrame);
        m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A thin bar: the menu's width stays the rows'.
        m_scroller->verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 3px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
        m_scroller->setWidgetResizable(true);
        m_scroller->viewport()->setAutoFillBackground(false);
        stack->setAutoFillBackground(false);
        stack->setMinimumWidth(0);
        stack->setMaximumWidth(QWIDGETSIZE_MAX);
        m_scroller->setWidget(stack);
        m_scroller->setFixedHeight(maxHeight);
        layout->addWidget(m_scroller);
        setFixedHeight(maxHeight);
    } else {
        layout->addWidget(stack);
        setFixedHeight(height);
    }
    setFocusPolicy(Qt::StrongFocus);
}

void SubmenuFlyoutView::enterEvent(QEnterEvent *event)
{
    Q_EMIT hoverChanged(true);
    MenuSurface::enterEvent(event);
}

void SubmenuFlyoutView::leaveEvent(QEvent *event)
{
    Q_EMIT hoverChanged(false);
    MenuSurface::leaveEvent(event);
}

void SubmenuFlyoutView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = m_scroller ? m_scroller->verticalScrollBar() : nullptr;
    if (!bar) {
        MenuSurface::keyPressEvent(event);
        return;
    }
    // The arrows, Home and End move the highlight (the window's keyboard), which the scroll
    // follows; the page keys scroll.
    switch (event->key()) {
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    default:
        MenuSurface::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---- SubmenuPanel ------------------------------------------------------------------------------

SubmenuPanel &SubmenuPanel::shared()
{
    static auto *instance = new SubmenuPanel(QCoreApplication::instance());
    return *instance;
}

SubmenuPanel::SubmenuPanel(QObject *parent)
    : QObject(parent)
    , m_time(platform::TimeSource::system())
    , m_hideTimer(m_time->makeTimer())
{
}

SubmenuPanel::~SubmenuPanel()
{
    if (m_window)
        m_window->deleteLater();
}

void SubmenuPanel::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    m_hideTimer.reset();
    m_time = source ? std::move(source) : platform::TimeSource::system();
    m_hideTimer = m_time->makeTimer();
}

QWidget *SubmenuPanel::panel() const
{
    return m_window;
}

bool SubmenuPanel::isHidePending() const
{
    return m_hideTimer && m_hideTimer->isActive();
}

QRectF SubmenuPanel::placement(const QSizeF &size, const QRectF &anchor, const QRectF &menuFrame, bool preferLeft,
                               const QList<ScreenArea> &screens, const std::optional<ScreenArea> &mainScreen)
{
    QRectF visible;
    if (const auto found = std::ranges::find_if(screens, [&](const ScreenArea &area) { return area.frame.intersects(menuFrame); });
        found != screens.end())
        visible = found->available;
    else if (mainScreen)
        visible = mainScreen->available;

    const qreal w = size.width(), h = size.height();
    const qreal right = menuFrame.right() + 1;
    const qreal left = menuFrame.left() - w - 1;
    qreal x = 0;
    if (preferLeft)
        x = left < visible.left() ? right : left;
    else
        x = right + w > visible.right() ? left : right;
    if (x < visible.left())
        x = visible.left() + kEdgeMargin;
    qreal top = anchor.top();
    if (x + w > visible.right())
        x = visible.right() - w - kEdgeMargin;
    if (top + h > visible.bottom())
        top = visible.bottom() - h - kEdgeMargin;
    if (top < visible.top())
        top = visible.top() + kEdgeMargin;
    return QRectF(x, top, w, h);
}

bool SubmenuPanel::pointerIsOver(const QWidget *widget)
{
    return widget && widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(QCursor::pos());
}

QRect SubmenuPanel::pointerAnchor(const QPoint &pointer)
{
    return QRect(pointer.x() - 6, pointer.y() - 4, 1, 22);
}

QRect SubmenuPanel::placed(const QSize &size, std::optional<QRect> anchor, const QRect &menuFrame) const
{
    const QRect from = anchor.value_or(pointerAnchor(QCursor::pos()));
    const QRectF frame = placement(QSizeF(size), QRectF(from), QRectF(menuFrame), m_currentPreferLeft,
                                   ContextMenuPanel::screenAreas(), ContextMenuPanel::mainScreenArea());
    return QRect(QPoint(int(std::floor(frame.x())), int(std::floor(frame.y()))), size);
}

void SubmenuPanel::show(const Items &items, std::optional<QRect> anchor, const QString &id, bool preferLeft,
                        const QRect &menuFrame, QWidget *opener)
{
    cancelHide();
    // A flyout belongs to a menu on screen.
    ContextMenuPanel &menu = ContextMenuPanel::shared();
    if (!menu.isShowing() || !menu.panel())
        return;
    if (m_window && m_window->isVisible() && id == m_currentID) {
        if (anchor)
            reposition(anchor, menuFrame);
        return;
    }
    hide();
    m_currentID = id;
    m_currentPreferLeft = preferLeft;

    int maxHeight = 0;
    const QRect from = anchor.value_or(pointerAnchor(QCursor::pos()));
    const QScreen *screen = QGuiApplication::screenAt(menuFrame.center());
    if (!screen)
        screen = QGuiApplication::screenAt(from.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        maxHeight = screen->availableGeometry().height() - kScreenRoom;
    auto *view = new SubmenuFlyoutView(items, maxHeight);
    connect(view, &SubmenuFlyoutView::hoverChanged, this, [this](bool inside) {
        if (inside)
            cancelHide();
        else
            scheduleHide();
    });
    auto *window = new MenuPopupWindow(view);
    window->setObjectName(QStringLiteral("submenuPanel"));
    // Escape and Left close the flyout only: the keyboard goes back to the menu's row.
    window->onEscape = [] { SubmenuPanel::shared().hide(); };
    window->onLeft = [] { SubmenuPanel::shared().hide(); };
    QWidget *menuWindow = menu.panel();
    window->setUnder(static_cast<MenuPopupWindow *>(menuWindow)->under());
    // Opened from the menu's popup: on Wayland an xdg_popup of it.
    window->winId();
    if (QWindow *parent = menuWindow->windowHandle())
        window->windowHandle()->setTransientParent(parent);
    window->moveContentTo(placed(view->size(), anchor, menuFrame).topLeft());
    // Qt's enter and leave are unreliable between nested popups, so the pointer's moves say
    // where it is: over the flyout the hide waits, anywhere else it is scheduled.
    window->installEventFilter(this);
    window->setMouseTracking(true);
    view->setMouseTracking(true);
    for (QWidget *child : view->findChildren<QWidget *>()) {
        child->installEventFilter(this);
        child->setMouseTracking(true);
    }
    m_window = window;
    // The row the pointer is on opened it; moving off it (through this flyout) leaves it.
    m_opener = opener ? opener : rowAt(menuWindow, QCursor::pos());
    m_hoveredInMenu = m_opener;
    window->show();
    view->setFocus(Qt::PopupFocusReason);
}

void SubmenuPanel::reposition(std::optional<QRect> anchor, const QRect &menuFrame)
{
    if (!m_window || !m_window->isVisible())
        return;
    const QRect frame = placed(m_window->contentFrame().size(), anchor, menuFrame);
    if (frame.topLeft() != m_window->contentFrame().topLeft())
        m_window->moveContentTo(frame.topLeft());
}

void SubmenuPanel::scheduleHide()
{
    m_hideTimer->start(std::chrono::milliseconds(kHideDelayMs), [this] {
        // Between nested popups Qt may not have told of an entering: where the pointer is now
        // decides. Over the flyout, or back on its row, it stays.
        if (pointerIsOver(m_window) || pointerIsOver(m_opener))
            return;
        hide();
    });
}

void SubmenuPanel::cancelHide()
{
    m_hideTimer->stop();
}

void SubmenuPanel::hide()
{
    cancelHide();
    m_currentID.clear();
    m_hoveredInMenu = nullptr;
    m_opener = nullptr;
    if (QPointer<MenuPopupWindow> window = m_window) {
        m_window = nullptr;
        window->removeEventFilter(this);
        window->hide();
        window->deleteLater();
    }
}

bool SubmenuPanel::passToMenu(QMouseEvent *event)
{
    QWidget *menuWindow = ContextMenuPanel::shared().panel();
    if (!menuWindow || !m_window)
        return false;
    const QPoint global = event->globalPosition().toPoint();
    if (m_window->geometry().contains(global) || !menuWindow->geometry().contains(global)) {
        if (m_hoveredInMenu) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(m_hoveredInMenu, &leave);
            m_hoveredInMenu = nullptr;
        }
        return false;
    }
    QWidget *row = rowAt(menuWindow, global);
    if (row == m_hoveredInMenu)
        return true;
    if (QPointer<QWidget> previous = m_hoveredInMenu) {
        m_hoveredInMenu = nullptr;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(previous, &leave);
    }
    if (row) {
        m_hoveredInMenu = row;
        const QPointF local = row->mapFromGlobal(event->globalPosition());
        QEnterEvent enter(local, local, event->globalPosition());
        // May replace this flyout, and delete the window the move came to.
        QCoreApplication::sendEvent(row, &enter);
    }
    return true;
}

bool SubmenuPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return false;
    if (watched != m_window) {
        // A row or the surface inside the flyout: the pointer is over it.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == m_window)
                cancelHide();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Hide:
        // Closed by the window system: a press outside it (which Qt replays to a menu row).
        m_currentID.clear();
        cancelHide();
        if (m_window) {
            m_window->removeEventFilter(this);
            m_window->deleteLater();
            m_window = nullptr;
        }
        return false;
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (m_window->geometry().contains(move->globalPosition().toPoint())) {
            cancelHide();
            return false;
        }
        // Off the flyout: it goes after the delay unless the pointer comes back, or a row of
        // the menu it passes over opens another.
        const QWidget *opener = m_opener;
        const bool onOpener = opener && opener->rect().contains(opener->mapFromGlobal(move->globalPosition().toPoint()));
        if (!onOpener && !isHidePending())
            scheduleHide();
        passToMenu(move);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        // A press on the row or button that opened the flyout keeps it, as it is; any other
        // press outside it closes it (Qt's popup rule) and reaches what is under the pointer.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const QWidget *opener = m_opener;
        return opener && !m_window->geometry().contains(global) && opener->rect().contains(opener->mapFromGlobal(global));
    }
    default:
        return false;
    }
}

} // namespace wf

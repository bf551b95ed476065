/*
 * Shows one context menu at a time in a popup window, placed near a global point and pushed back
 * inside the screen there. The show() overloads record the call, build or take a content widget
 * and pass it to present(), which closes the previous menu before it places and shows the new one.
 * Every way of closing ends in close(), whether it starts from dismiss(), from the window being
 * hidden or from the application losing its active state. Deferred callbacks and the event filter
 * rely on m_showing and m_panel to tell whether the menu is still up.
 */
#include "window/widgets/ContextMenuPanel.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/SharePicker.h"
#include "platform/NotificationCenter.h"
#include "window/TabContextMenuView.h"
#include "model/icons/widgets/FolderCustomizationView.h"
#include "window/widgets/ApplicationChooserDialog.h"
#include "window/widgets/ContextMenuRows.h"
#include "window/widgets/FileContextMenuView.h"
#include "window/widgets/SubmenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr int kTabMenuWidth = 232;
constexpr qreal kMenuCornerRadius = 14;
/// How far a menu pushed back from a screen's edge stays from it.
constexpr qreal kEdgeMargin = 8;

// Null for a null app as well as for a tab that is no longer in it, so callers need one check for
// both.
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

// The first call has to come after the application object exists: the constructor connects to
// qGuiApp, and the application becomes the instance's parent and owner.
ContextMenuPanel &ContextMenuPanel::shared()
{
    static auto *instance = new ContextMenuPanel(QCoreApplication::instance());
    return *instance;
}

void ContextMenuPanel::installPresenters()
{
    FileContextMenuModel::setFolderCustomizationPresenter(
        [](const QUrl &folder, std::function<void()> onChange, const std::function<void()> &dismiss) {
            // Where the menu stood, before it goes: the picker takes its place.
            ContextMenuPanel &panel = ContextMenuPanel::shared();
            // With no menu window up the cast gives null, and the picker opens at the cursor
            // instead.
            const auto *window = qobject_cast<MenuPopupWindow *>(panel.panel());
            const QPoint anchor = window ? window->contentFrame().topLeft() : QCursor::pos();
            if (dismiss)
                dismiss();
            panel.show(FolderPicker{folder, std::move(onChange)}, anchor);
        });
    ShelfService::setSharePickerPresenter(&SharePicker::show);
    OpenWithService::setChooserPresenter(&ApplicationChooserDialog::present);
}

ContextMenuPanel::ContextMenuPanel(QObject *parent)
    : QObject(parent)
{
    // Another application taking over closes the menu, a turn later, as a press elsewhere does.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || !m_showing)
            return;
        // By the next turn the menu may have closed by other means, so m_showing is asked again;
        // otherwise a needless dismiss would be recorded and posted.
        QTimer::singleShot(0, this, [this] {
            if (m_showing)
                dismiss();
        });
    });
}

// Opening and closing post the same name. One present() posts twice: from close() with m_showing
// false, then at its end with m_showing true.
void ContextMenuPanel::postVisibility()
{
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

void ContextMenuPanel::show(const FileContextMenuModel &fileMenu, const QPoint &at)
{
    m_calls.push_back({Call::Kind::fileMenu, at, {}});
    m_lastFileMenu = fileMenu;
    present(new FileContextMenuView(fileMenu), at, false);
}

void ContextMenuPanel::show(const FolderContextMenuModel &folderMenu, const QPoint &at)
{
    m_calls.push_back({Call::Kind::folderMenu, at, {}});
    m_lastFolderMenu = folderMenu;
    present(new FolderContextMenuView(folderMenu), at, false);
}

void ContextMenuPanel::show(const TabMenu &tabMenu, const QPoint &at)
{
    m_calls.push_back({Call::Kind::tabMenu, at, tabMenu.tabID});
    // Stored before the content is made, because makeTabMenuContent() reads these members, both
    // now and at each later refill.
    m_tabMenu = tabMenu;
    m_tabMenuApp = tabMenu.app;
    QWidget *content = makeTabMenuContent();
    // The tab is gone: nothing opens, but a menu still up from before is closed.
    if (!content) {
        close();
        return;
    }
    present(content, at, false);
    // Has to follow present(), whose close() drops all watches.
    watchTabMenu();
}

void ContextMenuPanel::show(const FolderPicker &picker, const QPoint &at)
{
    m_calls.push_back({Call::Kind::folderPicker, at, {}, true});
    auto *view = new FolderCustomizationView(picker.folder, picker.onChange);
    present(view, at, true);
    if (auto *field = view->findChild<QLineEdit *>(QStringLiteral("searchField")))
        field->setFocus(Qt::PopupFocusReason);
}

void ContextMenuPanel::show(QWidget *content, const QPoint &globalPoint, bool makeKey, QWidget *opener)
{
    m_calls.push_back({Call::Kind::content, globalPoint, {}, makeKey});
    // Null content still opens a window, around an empty one-pixel widget.
    if (!content) {
        content = new QWidget;
        content->setFixedSize(1, 1);
    }
    present(content, globalPoint, makeKey, opener);
    if (makeKey) {
        const QList<QWidget *> children = content->findChildren<QWidget *>();
        // Takes the first match in findChildren() order, not in tab order. A child with
        // Qt::StrongFocus qualifies since that includes Qt::TabFocus; one with only Qt::ClickFocus
        // does not.
        const auto field = std::ranges::find_if(children, [](const QWidget *child) {
            return child->focusPolicy() & Qt::TabFocus && child->isVisibleTo(child->window());
        });
        if (field != children.end())
            (*field)->setFocus(Qt::PopupFocusReason);
    }
}

void ContextMenuPanel::present(QWidget *content, const QPoint &at, bool makeKey, QWidget *opener)
{
    // close() rather than dismiss(), so replacing a menu leaves no dismiss entry in m_calls.
    close();
    // After the closing, which gave the focus back to the window the last menu opened over.
    m_opener = opener ? opener : QApplication::focusWidget();
    auto *window = new MenuPopupWindow(content);
    window->onEscape = [] { ContextMenuPanel::shared().dismissFromKeyboard(); };
    window->setUnder(MenuPopupWindow::windowUnder(at));
    window->moveContentTo(placedFrame(content->size(), at).topLeft());
    m_at = at;
    m_showing = true;
    window->installEventFilter(this);
    window->show();
    if (makeKey)
        window->activateWindow();
    // Set only after the window is shown: until then eventFilter() finds watched different from
    // m_panel and ignores the events that showing sends.
    m_panel = window;
    postVisibility();
}

QWidget *ContextMenuPanel::makeTabMenuContent()
{
    BrowserState *tab = tabWithID(m_tabMenuApp, m_tabMenu.tabID);
    if (!tab)
        return nullptr;
    const auto dismiss = [] { ContextMenuPanel::shared().dismiss(); };
    const QList<FileContextMenuRow> rows = TabContextMenuView::rows(*tab, *m_tabMenuApp, m_tabMenu.tearOff, dismiss);
    return makeMenuContent(rows, kTabMenuWidth, kMenuCornerRadius);
}

// Starts by dropping the old watches, so calling it again after each refill does not stack up
// connections.
void ContextMenuPanel::watchTabMenu()
{
    stopWatching();
    BrowserState *tab = tabWithID(m_tabMenuApp, m_tabMenu.tabID);
    if (!tab)
        return;
    // The rows follow the tab and the window's tabs while the menu is open.
    const auto refill = [this] {
        // A queued call already posted still arrives after its connection is cut, so the menu may
        // be closed by now.
        if (!m_showing || !m_panel)
            return;
        QWidget *content = makeTabMenuContent();
        if (!content) {
            dismiss();
            return;
        }
        // Placed from where the menu stands, not from the point first asked for, so it moves only
        // if the new size no longer fits.
        const QPoint topLeft = m_panel->contentFrame().topLeft();
        m_panel->setContent(content);
        m_panel->moveContentTo(placedFrame(content->size(), topLeft).topLeft());
        watchTabMenu();
    };
    // Queued, so the rows are not replaced in the middle of the signal's emission.
    m_watches << connect(m_tabMenuApp, &PaneHost::tabsChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::isPinnedChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::tabColorChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::groupIDChanged, this, refill, Qt::QueuedConnection);
    m_watches << connect(tab, &BrowserState::currentURLChanged, this, refill, Qt::QueuedConnection);
}

// Picks the screen by its whole frame but keeps the menu within the available part. For example,
// with a right edge at 1440, a menu 232 wide asked for at x 1300 would end at 1532, so it goes to
// 1440 - 232 - 8 = 1200.
QRectF ContextMenuPanel::placement(const QSizeF &size, const QPointF &point, const QList<ScreenArea> &screens,
                                   const std::optional<ScreenArea> &mainScreen)
{
    // Used when no screen is known: the empty area sends a menu of any positive size to (8, 8).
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
    // Checked after the right edge, so content wider than the screen keeps its left side in view;
    // top and bottom follow the same order.
    if (x < visible.left())
        x = visible.left() + kEdgeMargin;
    if (top + size.height() > visible.bottom())
        top = visible.bottom() - size.height() - kEdgeMargin;
    if (top < visible.top())
        top = visible.top() + kEdgeMargin;

    // Rounds to device pixels: at scale 2, a position of 100.3 becomes 100.5, and a size of 232.2
    // grows to 232.5 so that nothing is cut off.
    const auto snapped = [scale](qreal value) { return std::round(value * scale) / scale; };
    const auto grown = [scale](qreal value) { return std::ceil(value * scale) / scale; };
    return QRectF(snapped(x), snapped(top), grown(size.width()), grown(size.height()));
}

QList<ContextMenuPanel::ScreenArea> ContextMenuPanel::screenAreas()
{
    QList<ScreenArea> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << ScreenArea{QRectF(screen->geometry()), QRectF(screen->availableGeometry()), screen->devicePixelRatio()};
    return screens;
}

std::optional<ContextMenuPanel::ScreenArea> ContextMenuPanel::mainScreenArea()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return std::nullopt;
    return ScreenArea{QRectF(primary->geometry()), QRectF(primary->availableGeometry()), primary->devicePixelRatio()};
}

QRect ContextMenuPanel::placedFrame(const QSize &size, const QPoint &at)
{
    const QRectF frame = placement(QSizeF(size), QPointF(at), screenAreas(), mainScreenArea());
    // Windows sit on whole logical pixels: the origin rounded down, the size rounded up.
    return QRect(QPoint(int(std::floor(frame.x())), int(std::floor(frame.y()))),
                 QSize(int(std::ceil(frame.width())), int(std::ceil(frame.height()))));
}

void ContextMenuPanel::stopWatching()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
}

// Also runs with no menu open, and posts even then.
void ContextMenuPanel::close()
{
    stopWatching();
    SubmenuPanel::shared().hide();
    m_showing = false;
    if (QPointer<MenuPopupWindow> window = m_panel) {
        // Cleared, and the filter removed, before hide(), whose Hide event would otherwise lead
        // back into close().
        m_panel = nullptr;
        window->removeEventFilter(this);
        window->hide();
        // Deleted later because close() can run inside this window's own event handling.
        window->deleteLater();
    }
    postVisibility();
}

void ContextMenuPanel::dismissFromKeyboard()
{
    // Copied first, since m_opener belongs to whichever menu was presented last. Only closing by
    // keyboard returns the focus here, and only if the opener still exists, visible and enabled.
    const QPointer<QWidget> opener = m_opener;
    dismiss();
    if (opener && opener->isVisible() && opener->isEnabled())
        opener->setFocus(Qt::PopupFocusReason);
}

void ContextMenuPanel::dismiss()
{
    m_calls.push_back({Call::Kind::dismiss, {}, {}});
    close();
}

// Returns false throughout, so the window still handles each event itself.
bool ContextMenuPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_panel || !m_showing)
        return false;
    if (event->type() == QEvent::Hide) {
        // Closed by the window system (a press elsewhere) or hidden from outside: the same
        // closing, posted once.
        close();
        return false;
    }
    if (event->type() == QEvent::Resize) {
        // Content that grows while shown (a listing that arrived) stays on screen.
        const QRect frame = m_panel->contentFrame();
        // With the available bottom at 800, a menu at 600 that grows to a height of 300 moves up
        // to 800 - 300 - 8 = 492.
        if (const QRect kept = placedFrame(frame.size(), frame.topLeft()); kept.topLeft() != frame.topLeft())
            m_panel->moveContentTo(kept.topLeft());
    }
    return false;
}

} // namespace wf

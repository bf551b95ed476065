#include "window/widgets/ContentView.h"

#include "app/ActivePaneLocation.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfRail.h"
#include "operations/widgets/ComparisonView.h"
#include "operations/widgets/BottomIslandRow.h"
#include "window/widgets/TopIsland.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "sidebar/widgets/SidebarRailView.h"
#include "sidebar/widgets/SidebarResizeHandle.h"
#include "sidebar/widgets/SidebarView.h"
#include "ui/ControlColors.h"
#include "ui/widgets/Divider.h"
#include "ui/WindowMotion.h"
#include "ui/widgets/FadeOutSnapshot.h"
#include "window/PaneSlot.h"
#include "window/widgets/EdgeTransition.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/KeyboardFocusRing.h"
#include "window/widgets/MultiPaneSplitCoordinator.h"
#include "window/widgets/MultiPaneSplitView.h"
#include "window/widgets/PaneArrangementMotion.h"
#include "window/widgets/PaneView.h"
#include "window/widgets/StatusBar.h"
#include "window/widgets/TabBar.h"
#include "window/widgets/TitleBarStyle.h"
#include "window/widgets/MiniTitleBar.h"
#include "window/widgets/TitleRowStrip.h"
#include "window/widgets/TopToolbar.h"
#include "window/widgets/WindowFocusCycle.h"
#include "window/widgets/WindowSheets.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/widgets/WorkspaceToastView.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace wf {

namespace {

const QString kForceCompactKey = QStringLiteral("Wrenfold.settings.forceCompactLayout");
constexpr double kTintStrength = 0.22;

/// The title row's own surface: clear, or washed with the window's workspace colour.
class TitleRowSurface : public QWidget
{
public:
    explicit TitleRowSurface(QWidget *parent)
        : QWidget(parent)
    {
    }
    void setTint(std::optional<WorkspaceColor> tint)
    {
        if (m_tint == tint)
            return;
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_tint)
            return;
        QColor color = workspaceTint(*m_tint);
        color.setAlphaF(kTintStrength);
        QPainter(this).fillRect(rect(), color);
    }

private:
    std::optional<WorkspaceColor> m_tint;
};

/// The floating sidebar's shadow beside its trailing edge, where the panes are: black 0.18,
/// blurred over a radius of 16 px, cast 6 px to the right. The sidebar is far taller than
/// the blur, so the shadow is the blurred edge alone, one fall-off across the strip. It takes
/// no clicks and fades with the sidebar.
class FloatingSidebarShadow : public QWidget
{
public:
    static constexpr double opacity = 0.18;
    static constexpr double radius = 16;
    static constexpr double offset = 6;
    /// How far the shadow reaches beyond the edge: the offset and three sigmas of the blur.
    static constexpr int reach = int(offset + 3 * radius / 2);

    explicit FloatingSidebarShadow(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("floatingSidebarShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    /// Beside `sidebar`'s trailing edge, as far along as it is shown.
    void follow(const QWidget *sidebar, double progress)
    {
        setGeometry(sidebar->geometry().right() + 1, sidebar->y(), reach, sidebar->height());
        m_progress = progress;
        setVisible(sidebar->isVisibleTo(parentWidget()) && progress > 0);
        update();
    }

    /// The shadow's opacity `x` px beyond the edge, when fully shown.
    static double opacityAt(double x)
    {
        const double sigma = radius / 2;
        return opacity * 0.5 * std::erfc((x + 0.5 - offset) / (sigma * std::sqrt(2.0)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int x = 0; x < width(); ++x)
            painter.fillRect(x, 0, 1, height(), QColor::fromRgbF(0, 0, 0, float(opacityAt(x) * m_progress)));
    }

private:
    double m_progress = 1;
};

} // namespace

ContentView::ContentView(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_activePane(new ActivePaneLocation(app, this))
    , m_divider(new Divider(Qt::Horizontal, this))
    , m_sidebar(new SidebarView(*app, SidebarView::Dock::none, this))
    , m_sidebarMove(new EdgeTransition(m_sidebar, EdgeTransition::Edge::leading))
    , m_handle(new SidebarResizeHandle(app, this))
    , m_rail(new SidebarRailView(*app, this))
    , m_railMove(new EdgeTransition(m_rail, EdgeTransition::Edge::leading))
    , m_railDivider(new Divider(Qt::Vertical, this))
    , m_floatingShadow(new FloatingSidebarShadow(this))
    , m_pane(new PaneView(nullptr, this))
    , m_statusBar(new StatusBar(app, this))
    , m_shelfRail(new ShelfRail(app, this))
    , m_shelfRailMove(new EdgeTransition(m_shelfRail, EdgeTransition::Edge::trailing))
    , m_sheets(new WindowSheets(app, this))
    , m_islandRow(new BottomIslandRow(app, this))
    , m_topIsland(new TopIsland(this))
    , m_focusRing(new KeyboardFocusRing(this))
{
    setObjectName(QStringLiteral("contentView"));
    EnvironmentValues::setOnBackdrop(this, true);
    if (window() != this)
        window()->installEventFilter(this);
    m_floatingShadow->hide();
    // The main column makes room as the docked sidebar or the rail moves in, and takes it back
    // as they leave.
    connect(m_sidebarMove, &EdgeTransition::progressChanged, this, &ContentView::layOut);
    connect(m_railMove, &EdgeTransition::progressChanged, this, &ContentView::layOut);
    const auto changed = [this] { refreshLayout(); };
    connect(app, &AppState::tabsChanged, this, changed);
    connect(app, &AppState::layoutModeChanged, this, changed);
    connect(app, &AppState::sidebarVisibleChanged, this, changed);
    connect(app, &AppState::sidebarWidthChanged, this, changed);
    connect(app, &AppState::sidebarCollapsedByDragChanged, this, changed);
    connect(app, &AppState::compactSidebarDockedChanged, this, changed);
    connect(app, &AppState::compactSidebarRevealedChanged, this, changed);
    connect(app, &AppState::forceCompactLayoutChanged, this, changed);
    connect(app, &AppState::activeWorkspaceIDChanged, this, &ContentView::applyTint);
    // A recolour of the shown workspace repaints the row at once.
    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, &ContentView::applyTint);
    connect(app, &AppState::workspaceToastChanged, this, &ContentView::showToast);
    const auto panesChanged = [this] {
        // A command's new arrangement moves into place; the panes stand there at once.
        // One change sends several signals: the panes are pictured where they were at the first.
        PaneArrangementMotion *motion = PaneArrangementMotion::of(this);
        if (isVisible() && WindowMotion::moves(false) && !m_comparison && !(motion && motion->departing())) {
            PaneArrangementMotion::depart(this, paneArea()->geometry(), motion ? QList<PaneArrangementMotion::Pane>() : shownPanes());
            // Once every step of the change is made.
            QTimer::singleShot(0, this, &ContentView::panesArrived);
        }
        buildPaneArea();
        if (PaneArrangementMotion *motion = PaneArrangementMotion::of(this))
            motion->raise();
        layOut();
    };
    connect(app, &AppState::panesChanged, this, panesChanged);
    connect(app, &AppState::paneLayoutChanged, this, panesChanged);
    connect(app, &AppState::comparisonChanged, this, panesChanged);
    connect(app, &AppState::focusedPaneIndexChanged, this, &ContentView::showFocusedPane);
    ShelfService &shelf = ShelfService::shared();
    connect(&shelf, &ShelfService::positionChanged, this, changed);
    connect(&shelf, &ShelfService::itemsChanged, this, changed);
    connect(&shelf, &ShelfService::isExpandedChanged, this, changed);
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    connect(&defaults, &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == kForceCompactKey)
            copyForceCompact();
    });
    copyForceCompact();
    // The pane takes the window's layout before its first content, which would otherwise be
    // made for the regular layout (a preview column the other layouts drop) and remade at the
    // first lay-out.
    if (m_app)
        m_pane->setLayoutMode(m_app->layoutMode());
    buildPaneArea();
    refreshLayout();
    showToast();
}

void ContentView::copyForceCompact()
{
    m_forceCompact = platform::DefaultsStore::shared().boolValue(kForceCompactKey).value_or(false);
    if (!m_app)
        return;
    m_app->setForceCompactLayout(m_forceCompact);
    m_app->reevaluateCompactSidebar();
}

AppState *ContentView::app() const
{
    return m_app.data();
}

QString ContentView::locationText() const
{
    const QUrl url = m_activePane->url();
    const std::optional<QString> path = platform::localPath(url);
    return path ? platform::displayText(*path) : url.toDisplayString();
}

ContentView::TitleRowKind ContentView::wantedTitleRow() const
{
    if (!m_app || m_app->layoutMode() == LayoutMode::mini)
        return TitleRowKind::mini;
    const QList<BrowserState *> tabs = m_app->tabs();
    const bool oneUnpinnedTab = tabs.size() == 1 && !tabs.front()->isPinned();
    return oneUnpinnedTab && m_roomForMergedRow ? TitleRowKind::merged : TitleRowKind::tabBar;
}

bool ContentView::compactLayout() const
{
    return m_app && (m_app->layoutMode() != LayoutMode::regular || m_app->forceCompactLayout());
}

void ContentView::buildTitleRow()
{
    const TitleRowKind kind = wantedTitleRow();
    if (m_titleRowKind == kind)
        return;
    m_titleRowKind = kind;
    delete m_titleRow;
    m_toolbar = nullptr;
    m_titleRow = new TitleRowSurface(this);
    auto *rows = new QVBoxLayout(m_titleRow);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    switch (kind) {
    case TitleRowKind::merged: {
        m_titleRow->setObjectName(QStringLiteral("mergedTitleRow"));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new TitleRowStrip(m_app, m_titleRow));
        m_toolbar = new TopToolbar(m_app, true, m_titleRow);
        row->addWidget(m_toolbar, 1);
        rows->addLayout(row);
        break;
    }
    case TitleRowKind::tabBar:
        m_titleRow->setObjectName(QStringLiteral("tabBarTitleRow"));
        rows->addWidget(new TabBar(m_app, m_titleRow));
        m_toolbar = new TopToolbar(m_app, false, m_titleRow);
        rows->addWidget(m_toolbar);
        break;
    case TitleRowKind::mini:
        m_titleRow->setObjectName(QStringLiteral("miniTitleBar"));
        rows->addWidget(new MiniTitleBar(m_app, m_titleRow));
        break;
    }
    // Behind the row, where another platform styles the window's own title bar.
    new TitleBarStyle(m_titleRow);
    // The toolbar grows a second row and loses it without the window changing size: the band
    // follows it from here, the one place its height is decided.
    m_titleRow->installEventFilter(this);
    applyTint();
    m_titleRow->show();
}

int ContentView::wantedTitleHeight() const
{
    // Every form of the row, the mini title bar too, is at least as high as the toolbar.
    return std::max(m_titleRow->sizeHint().height(), TopToolbar::minimumRowHeight);
}

void ContentView::applyTint()
{
    const std::optional<WorkspacesService::Workspace> workspace = m_app ? m_app->activeWorkspace() : std::nullopt;
    const bool tinted = workspace && workspace->color != WorkspaceColor::none;
    static_cast<TitleRowSurface *>(m_titleRow)->setTint(tinted ? std::optional(workspace->color) : std::nullopt);
}

MultiPaneSplitView *ContentView::splitView() const
{
    return m_split;
}

ComparisonView *ContentView::comparisonView() const
{
    return m_comparison;
}

WorkspaceToastView *ContentView::workspaceToast() const
{
    return m_toast;
}

QWidget *ContentView::paneArea() const
{
    if (m_comparison)
        return m_comparison;
    if (m_split)
        return m_split;
    return m_pane;
}

void ContentView::showFocusedPane()
{
    if (!m_app || m_app->panes().isEmpty() || m_paneAreaKind != PaneAreaKind::single) {
        m_pane->setSlot(nullptr);
        return;
    }
    const QList<PaneSlot *> &panes = m_app->panes();
    const int index = std::clamp(m_app->focusedPaneIndex(), 0, int(panes.size()) - 1);
    m_pane->setSlot(panes[index]);
}

void ContentView::buildPaneArea()
{
    PaneAreaKind kind = PaneAreaKind::single;
    BrowserState *left = nullptr;
    BrowserState *right = nullptr;
    if (m_app) {
        const QList<PaneSlot *> &panes = m_app->panes();
        const auto browserAt = [&panes](int index) { return index >= 0 && index < panes.size() ? panes[index]->browser() : nullptr; };
        if (const std::optional<AppState::ComparisonPair> &pair = m_app->comparison()) {
            left = browserAt(pair->left);
            right = browserAt(pair->right);
        }
        if (left && right)
            kind = PaneAreaKind::comparison;
        else if (m_app->paneLayout() != PaneLayout::single)
            kind = PaneAreaKind::split;
    }
    const bool sameComparison = m_comparison && m_comparison->left() == left && m_comparison->right() == right;
    // A comparison that Done ended fades out over the panes that come back.
    FadeOutSnapshot *fading = nullptr;
    if (kind != PaneAreaKind::comparison || !sameComparison) {
        if (m_comparison && m_comparison->endsAnimated())
            fading = FadeOutSnapshot::cover(m_comparison);
        delete m_comparison.data();
    }
    if (kind != PaneAreaKind::split)
        delete m_split.data();
    m_paneAreaKind = kind;
    switch (kind) {
    case PaneAreaKind::comparison:
        if (!m_comparison)
            m_comparison = new ComparisonView(left, right, m_app, comparisonGutter, this);
        m_comparison->show();
        break;
    case PaneAreaKind::split:
        if (!m_split)
            m_split = new MultiPaneSplitView(m_app, this);
        m_split->show();
        break;
    case PaneAreaKind::single: break;
    }
    m_pane->setVisible(kind == PaneAreaKind::single);
    showFocusedPane();
    if (fading)
        fading->raise();
}

QList<PaneArrangementMotion::Pane> ContentView::shownPanes() const
{
    QList<PaneArrangementMotion::Pane> panes;
    const auto add = [&](const void *key, QWidget *pane) {
        panes.append({key, QRect(pane->mapTo(this, QPoint(0, 0)), pane->size()), pane->grab()});
    };
    if (m_comparison)
        return panes;
    if (m_split) {
        for (const MultiPaneSplitCoordinator::Leaf &leaf : m_split->coordinator()->leaves()) {
            if (leaf.container->isVisibleTo(this))
                add(leaf.slot.data(), leaf.container);
        }
    } else if (m_pane->isVisibleTo(this)) {
        add(m_pane->slot(), m_pane);
    }
    return panes;
}

void ContentView::panesArrived()
{
    PaneArrangementMotion *motion = PaneArrangementMotion::of(this);
    if (motion && motion->departing())
        motion->arrive(paneArea()->geometry(), shownPanes());
}

void ContentView::showToast()
{
    const std::optional<AppState::WorkspaceToast> toast = m_app ? m_app->workspaceToast() : std::nullopt;
    if (m_toast && toast && m_toast->toast() == *toast)
        return;
    const bool animated = isVisible();
    // The toast shown leaves, downwards and fading, and is gone once out of sight.
    if (m_toast) {
        WorkspaceToastView *leaving = m_toast;
        m_toast.clear();
        connect(m_toastMove, &EdgeTransition::progressChanged, leaving, [leaving](double progress) {
            if (progress <= 0)
                leaving->deleteLater();
        });
        m_toastMove->setShown(false, animated);
        if (!m_toastMove->isMoving())
            leaving->deleteLater();
        m_toastMove.clear();
    }
    if (!toast)
        return;
    QPointer<AppState> app = m_app;
    m_toast = new WorkspaceToastView(*toast, [app] {
        if (app)
            app->setWorkspaceToast(std::nullopt);
    }, this);
    m_toastMove = new EdgeTransition(m_toast, EdgeTransition::Edge::bottom, true);
    layOut();
    m_toastMove->setShown(true, animated);
    m_toast->raise();
}

void ContentView::refreshLayout()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_tabWatches))
        disconnect(watch);
    m_tabWatches.clear();
    if (m_app) {
        for (BrowserState *tab : m_app->tabs())
            m_tabWatches << connect(tab, &BrowserState::isPinnedChanged, this, [this] { refreshLayout(); });
    }
    layOut();
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    // Shown, the window has its frame: the view is laid out for it from now on.
    if (watched == window() && watched != this && event->type() == QEvent::Show && !std::exchange(m_windowShown, true))
        layOut();
    if (watched == m_titleRow && event->type() == QEvent::LayoutRequest && wantedTitleHeight() != m_titleRowHeight)
        layOut();
    // The floating sidebar stays while the pointer is over it.
    if (m_floating && watched == m_floating && m_app) {
        if (event->type() == QEvent::Enter)
            m_app->setCompactSidebarRevealed(true);
        else if (event->type() == QEvent::Leave)
            m_app->setCompactSidebarRevealed(false);
    }
    return QWidget::eventFilter(watched, event);
}

bool ContentView::focusNextPrevChild(bool next)
{
    // A focus widget being hidden asks for the next one too: that is no Tab, and the pane's
    // next view claims the keyboard itself.
    const QWidget *focused = window()->focusWidget();
    if (focused && !focused->isVisible())
        return QWidget::focusNextPrevChild(next);
    if (!WindowFocusCycle::moveTab(this, next))
        return QWidget::focusNextPrevChild(next);
    m_focusRing->follow(window()->focusWidget());
    return true;
}

void ContentView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F6 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)
        && WindowFocusCycle::moveBetweenPanes(this, modifiers == Qt::NoModifier)) {
        m_focusRing->follow(window()->focusWidget());
        event->accept();
        return;
    }
    // Adding to the Shelf opens it and leaves the keyboard on the files: Escape there closes it,
    // as it does in the Shelf. What takes Escape for itself (a cut, a rename, a search) has
    // had it first.
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && ShelfService::shared().isExpanded()) {
        ShelfService::shared().setExpanded(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ContentView::layOut()
{
    // A column that jumps while being placed reports its move; this pass places by it already.
    if (m_layingOut)
        return;
    const QScopedValueRollback layingOut(m_layingOut, true);
    const LayoutMode mode = m_app ? m_app->layoutMode() : LayoutMode::regular;
    const bool mini = mode == LayoutMode::mini;
    const bool compact = compactLayout();
    const bool sidebarColumn = m_app && !mini && m_app->sidebarVisible();
    const bool docked = sidebarColumn && (!compact || m_app->compactSidebarDocked());
    const bool rail = sidebarColumn && !docked;
    const bool floating = rail && m_app->compactSidebarRevealed();
    const bool collapsed = docked && m_app->sidebarCollapsedByDrag();
    const int sidebarWidth = m_app ? int(std::lround(m_app->sidebarWidth())) : 0;
    const int railColumnWidth = SidebarRailView::railWidth + 1;
    // What the title row is made of follows where things are going, not where they are. A
    // window's size before it is first shown is a placeholder (its frame is given as it shows,
    // and the view laid out for it then), and a view of its own not yet sized has none: until
    // then the row is made for the room a window has, and made again only should the width it
    // gets be narrower, so that the row is not made twice before the window is seen.
    const bool sizeKnown = window() == this ? testAttribute(Qt::WA_Resized) : m_windowShown;
    m_roomForMergedRow = !sizeKnown
        || width() - (docked ? sidebarWidth : 0) - (rail ? railColumnWidth : 0) >= mergedRowMinimumWidth;
    buildTitleRow();

    // The furniture moves in and out from its edge, but holds still while the window is being
    // resized through the modes or a stored arrangement is applied, and the docked sidebar
    // follows a drag that collapses it.
    const bool animated = isVisible() && m_laidOutMode == mode && m_laidOutCollapsed == collapsed && WindowMotion::moves(true);
    m_laidOutMode = mode;
    m_laidOutCollapsed = collapsed;

    // The docked sidebar reaches up behind the title row, which is raised above it; the rail
    // lies under the title row. A drag far below the sidebar's minimum hides the sidebar while
    // its room and the handle stay, so the drag can come back.
    const int titleHeight = wantedTitleHeight();
    const int top = titleHeight + 1;
    const int bodyHeight = std::max(0, height() - top);
    m_sidebarMove->setRestingGeometry(QRect(0, 0, std::min(sidebarWidth, width()), height()));
    m_sidebarMove->setShown(docked && !collapsed, animated);
    m_railMove->setRestingGeometry(QRect(0, top, SidebarRailView::railWidth, bodyHeight));
    m_railMove->setShown(rail, animated);
    const int dockedWidth = std::min(collapsed ? sidebarWidth : int(std::lround(sidebarWidth * m_sidebarMove->progress())), width());
    const int railColumn = int(std::lround(railColumnWidth * m_railMove->progress()));
    const int mainX = std::min(dockedWidth + railColumn, width());
    const int mainWidth = width() - mainX;
    m_handle->setVisible(docked);
    // The handle's line is the sidebar's trailing edge.
    m_handle->setGeometry(dockedWidth - 1 - SidebarResizeHandle::lineOffset, 0, SidebarResizeHandle::handleWidth, height());
    m_railDivider->setVisible(railColumn > 0);
    m_railDivider->setGeometry(railColumn - 1, top, 1, bodyHeight);

    // The docked column reaches up under the title row and its divider; the floating one lies
    // below them.
    m_sidebar->setTopBar(top);
    m_titleRow->setGeometry(dockedWidth, 0, width() - dockedWidth, titleHeight);
    m_titleRowHeight = titleHeight;
    m_divider->setGeometry(dockedWidth, titleHeight, width() - dockedWidth, 1);
    const int statusHeight = mini ? 0 : StatusBar::rowHeight;
    m_statusBar->setVisible(!mini);
    m_statusBar->setGeometry(mainX, height() - statusHeight, mainWidth, statusHeight);
    const QRect panes(mainX, top, mainWidth, std::max(0, height() - statusHeight - top));
    paneArea()->setGeometry(panes);
    EnvironmentValues::setMiniLayout(m_pane, mini);
    m_pane->setLayoutMode(m_app ? m_app->layoutMode() : LayoutMode::regular);

    const ShelfService &shelf = ShelfService::shared();
    const bool shelfRail = shelf.position() == ShelfService::Position::rightEdge && !mini && (!shelf.items().isEmpty() || shelf.isExpanded());
    // The rail grows leftward as its list opens.
    const QSize railSize = m_shelfRail->sizeHint();
    m_shelfRailMove->setRestingGeometry(QRect(panes.right() + 1 - ShelfRail::trailingPadding - railSize.width(),
                                              panes.top() + (panes.height() - railSize.height()) / 2, railSize.width(), railSize.height()));
    m_shelfRailMove->setShown(shelfRail, animated);

    // The floating sidebar lies over the rail and the main column, below the title row.
    if (floating && !m_floating)
        makeFloatingSidebar();
    if (m_floating) {
        m_floatingMove->setRestingGeometry(QRect(0, top, std::min(sidebarWidth, width()), bodyHeight));
        m_floatingMove->setShown(floating, animated);
        static_cast<FloatingSidebarShadow *>(m_floatingShadow)->follow(m_floating, m_floatingMove->progress());
    }

    if (m_toastMove) {
        const QSize size = m_toast->sizeHint();
        m_toastMove->setRestingGeometry(QRect((width() - size.width()) / 2, height() - toastBottomPadding - size.height(), size.width(), size.height()));
    }

    m_titleRow->raise();
    m_divider->raise();
    m_handle->raise();
    m_shelfRail->raise();
    m_floatingShadow->raise();
    if (m_floating)
        m_floating->raise();
    // The island's notices and cards sit above the status bar, never over its counts and the
    // free space it reads.
    m_islandRow->place(QRect(mainX, 0, mainWidth, height() - statusHeight)); // raises it
    m_topIsland->place(panes); // raises it
    if (m_toast)
        m_toast->raise();
}

void ContentView::makeFloatingSidebar()
{
    m_floating = new SidebarView(*m_app, SidebarView::Dock::floating, this);
    m_floating->setTopBar(0);
    m_floating->installEventFilter(this);
    m_floatingMove = new EdgeTransition(m_floating, EdgeTransition::Edge::leading);
    connect(m_floatingMove, &EdgeTransition::progressChanged, this,
            [this](double progress) { static_cast<FloatingSidebarShadow *>(m_floatingShadow)->follow(m_floating, progress); });
}

} // namespace wf

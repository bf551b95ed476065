#include "window/widgets/ContentView.h"

#include "app/ActiveTabLocation.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "operations/widgets/BottomIslandRow.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "sidebar/widgets/SidebarResizeHandle.h"
#include "sidebar/widgets/SidebarView.h"
#include "ui/ControlColors.h"
#include "ui/SystemColors.h"
#include "ui/widgets/Divider.h"
#include "window/PaneSlot.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/PaneView.h"
#include "window/widgets/StatusBar.h"
#include "window/widgets/TabBar.h"
#include "window/widgets/TitleRowStrip.h"
#include "window/widgets/TopToolbar.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

const QString kForceCompactKey = QStringLiteral("Wrenfold.settings.forceCompactLayout");
constexpr double kTintStrength = 0.22;

SystemColor systemColor(WorkspacesService::Workspace::Color color)
{
    using Color = WorkspacesService::Workspace::Color;
    switch (color) {
    case Color::blue: return SystemColors::blue;
    case Color::purple: return SystemColors::purple;
    case Color::green: return SystemColors::green;
    case Color::orange: return SystemColors::orange;
    case Color::red: return SystemColors::red;
    case Color::teal: return SystemColors::teal;
    }
    return SystemColors::blue;
}

/// The title row's own surface: clear, or washed with the window's workspace colour.
class TitleRowSurface : public QWidget
{
public:
    explicit TitleRowSurface(QWidget *parent)
        : QWidget(parent)
    {
    }
    void setTint(std::optional<WorkspacesService::Workspace::Color> tint)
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
        QColor color = systemColor(*m_tint).in(ControlColors::scheme());
        color.setAlphaF(kTintStrength);
        QPainter(this).fillRect(rect(), color);
    }

private:
    std::optional<WorkspacesService::Workspace::Color> m_tint;
};

} // namespace

ContentView::ContentView(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_activeTab(new ActiveTabLocation(app, this))
    , m_divider(new Divider(Qt::Horizontal, this))
    , m_sidebar(new SidebarView(this))
    , m_handle(new SidebarResizeHandle(app, this))
    , m_pane(new PaneView(nullptr, this))
    , m_statusBar(new StatusBar(this))
    , m_islandRow(new BottomIslandRow(app, this))
{
    setObjectName(QStringLiteral("contentView"));
    EnvironmentValues::setOnBackdrop(this, true);
    const auto changed = [this] { refreshLayout(); };
    connect(app, &AppState::tabsChanged, this, changed);
    connect(app, &AppState::layoutModeChanged, this, changed);
    connect(app, &AppState::sidebarVisibleChanged, this, changed);
    connect(app, &AppState::sidebarWidthChanged, this, changed);
    connect(app, &AppState::sidebarCollapsedByDragChanged, this, changed);
    connect(app, &AppState::compactSidebarDockedChanged, this, changed);
    connect(app, &AppState::forceCompactLayoutChanged, this, changed);
    connect(app, &AppState::activeWorkspaceIDChanged, this, &ContentView::applyTint);
    connect(app, &AppState::panesChanged, this, &ContentView::showFocusedPane);
    connect(app, &AppState::focusedPaneIndexChanged, this, &ContentView::showFocusedPane);
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    connect(&defaults, &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == kForceCompactKey)
            copyForceCompact();
    });
    copyForceCompact();
    showFocusedPane();
    refreshLayout();
}

void ContentView::copyForceCompact()
{
    m_forceCompact = platform::DefaultsStore::shared().boolValue(kForceCompactKey).value_or(false);
    // The window state runs the compact sidebar rule after the assignment.
    if (m_app)
        m_app->setForceCompactLayout(m_forceCompact);
}

AppState *ContentView::app() const
{
    return m_app.data();
}

QString ContentView::locationText() const
{
    const QUrl url = m_activeTab->url();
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

bool ContentView::wantsSidebar() const
{
    if (!m_app || !m_app->sidebarVisible())
        return false;
    const LayoutMode mode = m_app->layoutMode();
    if (mode == LayoutMode::mini)
        return false;
    const bool compact = mode != LayoutMode::regular || m_app->forceCompactLayout();
    return !compact || m_app->compactSidebarDocked();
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
        m_toolbar = new TopToolbar(true, m_titleRow);
        row->addWidget(m_toolbar, 1);
        rows->addLayout(row);
        break;
    }
    case TitleRowKind::tabBar:
        m_titleRow->setObjectName(QStringLiteral("tabBarTitleRow"));
        rows->addWidget(new TabBar(m_app, m_titleRow));
        m_toolbar = new TopToolbar(false, m_titleRow);
        rows->addWidget(m_toolbar);
        break;
    case TitleRowKind::mini:
        // TODO(stand-in): the mini title bar's controls; it shows the active tab's folder name
        m_titleRow->setObjectName(QStringLiteral("miniTitleBar"));
        rows->addWidget(new TitleRowStrip(m_app, m_titleRow));
        break;
    }
    applyTint();
    m_titleRow->show();
}

void ContentView::applyTint()
{
    const std::optional<WorkspacesService::Workspace> workspace = m_app ? m_app->activeWorkspace() : std::nullopt;
    static_cast<TitleRowSurface *>(m_titleRow)->setTint(workspace ? workspace->color : std::nullopt);
}

void ContentView::showFocusedPane()
{
    if (!m_app || m_app->panes().isEmpty()) {
        m_pane->setSlot(nullptr);
        return;
    }
    const QList<PaneSlot *> &panes = m_app->panes();
    const int index = std::clamp(m_app->focusedPaneIndex(), 0, int(panes.size()) - 1);
    m_pane->setSlot(panes[index]);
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

void ContentView::layOut()
{
    const bool mini = m_app && m_app->layoutMode() == LayoutMode::mini;
    const bool sidebar = wantsSidebar();
    const int sidebarWidth = sidebar ? int(std::lround(m_app->sidebarWidth())) : 0;
    const int mainX = std::min(sidebarWidth, width());
    const int mainWidth = width() - mainX;
    m_roomForMergedRow = mainWidth >= mergedRowMinimumWidth;
    buildTitleRow();

    // The sidebar reaches up behind the title row, which is raised above it. A drag far below
    // its minimum hides it while the handle stays, so the drag can come back.
    m_sidebar->setVisible(sidebar && !m_app->sidebarCollapsedByDrag());
    m_sidebar->setGeometry(0, 0, sidebarWidth, height());
    m_handle->setVisible(sidebar);
    m_handle->setGeometry(sidebarWidth - SidebarResizeHandle::handleWidth / 2, 0, SidebarResizeHandle::handleWidth, height());
    const int titleHeight = std::max(m_titleRow->sizeHint().height(), mini ? 0 : TopToolbar::minimumRowHeight);
    m_titleRow->setGeometry(mainX, 0, mainWidth, titleHeight);
    m_titleRowHeight = titleHeight;
    m_divider->setGeometry(mainX, titleHeight, mainWidth, 1);
    const int statusHeight = mini ? 0 : StatusBar::rowHeight;
    m_statusBar->setVisible(!mini);
    m_statusBar->setGeometry(mainX, height() - statusHeight, mainWidth, statusHeight);
    const int paneTop = titleHeight + 1;
    m_pane->setGeometry(mainX, paneTop, mainWidth, std::max(0, height() - statusHeight - paneTop));
    EnvironmentValues::setMiniLayout(m_pane, mini);
    m_titleRow->raise();
    m_divider->raise();
    m_handle->raise();
    m_islandRow->place(QRect(mainX, 0, mainWidth, height())); // raises it
}

} // namespace wf

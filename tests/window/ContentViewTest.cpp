#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "platform/DefaultsStore.h"
#include "sidebar/widgets/SidebarResizeHandle.h"
#include "sidebar/widgets/SidebarView.h"
#include "window/PaneSlot.h"
#include "workspaces/WorkspacesService.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/PaneView.h"
#include "window/widgets/StatusBar.h"
#include "window/widgets/TopToolbar.h"

#include "support/TestSupport.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class ContentViewTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;

    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
};

TEST_F(ContentViewTest, TitleRowFollowsTabsModeAndMainColumnWidth)
{
    struct Case {
        const char *name;
        LayoutMode mode;
        int tabs;
        bool pinned;
        int mainWidth;
        const char *row;
        std::optional<bool> titleAccessories; ///< none: no toolbar row
    };
    const Case cases[] = {
        {"one tab, wide", LayoutMode::regular, 1, false, 900, "mergedTitleRow", true},
        {"one tab, just room", LayoutMode::regular, 1, false, 380, "mergedTitleRow", true},
        {"one tab, too narrow", LayoutMode::regular, 1, false, 379, "tabBarTitleRow", false},
        {"two tabs", LayoutMode::regular, 2, false, 900, "tabBarTitleRow", false},
        {"pinned tab", LayoutMode::floating, 1, true, 900, "tabBarTitleRow", false},
        {"mini", LayoutMode::mini, 1, false, 900, "miniTitleBar", std::nullopt},
        {"mini, two tabs", LayoutMode::mini, 2, false, 379, "miniTitleBar", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setSidebarVisible(false);
        app.setLayoutMode(c.mode);
        for (int i = 1; i < c.tabs; ++i)
            app.addTab(QUrl::fromLocalFile(tree.dir(QStringLiteral("b"))));
        if (c.pinned)
            app.pinTab(app.tabs().front()->id());
        ContentView view(&app);
        view.resize(c.mainWidth, 500);
        view.show();
        ASSERT_TRUE(view.titleRow());
        EXPECT_EQ(view.titleRow()->objectName(), QLatin1String(c.row));
        EXPECT_EQ(view.roomForMergedRow(), c.mainWidth >= 380);
        ASSERT_EQ(view.toolbar() != nullptr, c.titleAccessories.has_value());
        if (c.titleAccessories) {
            EXPECT_EQ(view.toolbar()->titleAccessories(), *c.titleAccessories);
            EXPECT_GE(view.titleRowHeight(), TopToolbar::minimumRowHeight);
        }
    }
}

TEST_F(ContentViewTest, SidebarStatusBarAndMiniFollowTheWindowState)
{
    struct Case {
        const char *name;
        LayoutMode mode;
        bool sidebarVisible;
        bool docked;
        bool forced;
        bool sidebar;
    };
    const Case cases[] = {
        {"regular", LayoutMode::regular, true, false, false, true},
        {"regular, hidden", LayoutMode::regular, false, false, false, false},
        {"forced compact, not docked", LayoutMode::regular, true, false, true, false},
        {"forced compact, docked", LayoutMode::regular, true, true, true, true},
        {"floating, not docked", LayoutMode::floating, true, false, false, false},
        {"rail, docked", LayoutMode::rail, true, true, false, true},
        {"mini, docked", LayoutMode::mini, true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setLayoutMode(c.mode);
        app.setSidebarVisible(c.sidebarVisible);
        app.setCompactSidebarDocked(c.docked);
        defaults.setBool(QStringLiteral("Wrenfold.settings.forceCompactLayout"), c.forced);
        ContentView view(&app);
        EXPECT_EQ(app.forceCompactLayout(), c.forced);
        view.resize(1200, 700);
        view.show();
        const bool mini = c.mode == LayoutMode::mini;
        EXPECT_EQ(view.sidebar()->isVisible(), c.sidebar);
        EXPECT_EQ(view.statusBar()->isVisible(), !mini);
        EXPECT_EQ(EnvironmentValues::miniLayout(view.paneView()), mini);
        EXPECT_TRUE(EnvironmentValues::onBackdrop(view.paneView()));
        // The main column starts where the docked sidebar ends.
        const int mainX = c.sidebar ? int(std::lround(app.sidebarWidth())) : 0;
        EXPECT_EQ(view.paneView()->x(), mainX);
        EXPECT_EQ(view.titleRow()->x(), mainX);
        if (c.sidebar) {
            EXPECT_EQ(view.sidebar()->geometry(), QRect(0, 0, mainX, 700));
        }
    }
}

TEST_F(ContentViewTest, ForcedCompactSettingIsCopiedWhenItChanges)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    EXPECT_FALSE(app.forceCompactLayout());
    EXPECT_TRUE(view.sidebar()->isVisible());
    defaults.setBool(QStringLiteral("Wrenfold.settings.forceCompactLayout"), true);
    EXPECT_TRUE(app.forceCompactLayout());
    EXPECT_TRUE(view.forceCompact());
    EXPECT_FALSE(view.sidebar()->isVisible());
    defaults.setBool(QStringLiteral("Wrenfold.settings.forceCompactLayout"), false);
    EXPECT_FALSE(app.forceCompactLayout());
    EXPECT_TRUE(view.sidebar()->isVisible());
}

/// Presses the handle, moves it by each of `moves` (from the press) and releases it at the last.
void drag(QWidget *handle, const QList<double> &moves)
{
    const QPointF start(3, 10);
    const auto send = [handle](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (double dx : moves)
        send(QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(moves.isEmpty() ? 0 : moves.back(), 0), Qt::NoButton);
}

TEST_F(ContentViewTest, SidebarHandleResizesWritesOnceOrCollapses)
{
    const QString key = QStringLiteral("Wrenfold.settings.sidebar.width");
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    app.minimumSidebarWidth = 200; // not the measured one: the steps below are worked out from 200
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    SidebarResizeHandle *handle = view.sidebarHandle();
    ASSERT_TRUE(handle->isVisible());
    int writes = 0;
    QObject::connect(&defaults, &platform::DefaultsStore::valueChanged, &view, [&](const QString &changed) { writes += changed == key; });

    // Within the range: live, rounded, clamped, written once at the end.
    drag(handle, {10.4, 30.6, 500});
    EXPECT_EQ(app.sidebarWidth(), 400);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(defaults.doubleValue(key), 400);
    drag(handle, {-150.3});
    EXPECT_EQ(app.sidebarWidth(), 250);
    EXPECT_EQ(defaults.doubleValue(key), 250);
    EXPECT_EQ(writes, 2);

    // Far below the minimum: the docked sidebar hides while the handle stays; release hides it.
    writes = 0;
    bool sidebarHiddenMidDrag = false;
    bool handleShownMidDrag = false;
    QObject::connect(&app, &AppState::sidebarCollapsedByDragChanged, &view, [&] {
        if (app.sidebarCollapsedByDrag()) {
            sidebarHiddenMidDrag = !view.sidebar()->isVisible();
            handleShownMidDrag = view.sidebarHandle()->isVisible();
        }
    });
    drag(handle, {-100, -111});
    EXPECT_TRUE(sidebarHiddenMidDrag);
    EXPECT_TRUE(handleShownMidDrag);
    EXPECT_FALSE(app.sidebarVisible());
    EXPECT_FALSE(app.sidebarCollapsedByDrag());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(app.sidebarWidth(), 200);

    // A minimum above the maximum gives the range 400 to 400.
    app.setSidebarVisible(true);
    app.minimumSidebarWidth = 450;
    EXPECT_EQ(SidebarResizeHandle::range(450), std::make_pair(400.0, 400.0));
    drag(view.sidebarHandle(), {150});
    EXPECT_EQ(app.sidebarWidth(), 400);
    EXPECT_TRUE(app.sidebarVisible());
}

TEST_F(ContentViewTest, WorkspaceColourTintsTheTitleRow)
{
    using Color = WorkspacesService::Workspace::Color;
    WorkspacesService::shared().addForTesting({QStringLiteral("red"), Color::red});
    WorkspacesService::shared().addForTesting({QStringLiteral("plain"), std::nullopt});
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    const auto sample = [&] {
        const QRect row = view.titleRow()->geometry();
        return view.grab().toImage().pixelColor(row.right() - 4, row.top() + 4);
    };
    const QColor untinted = sample();
    app.setActiveWorkspaceID(QStringLiteral("red"));
    const QColor tinted = sample();
    EXPECT_GT(tinted.red() - tinted.green(), untinted.red() - untinted.green() + 30);
    app.setActiveWorkspaceID(QStringLiteral("plain"));
    EXPECT_EQ(sample(), untinted);
    app.setActiveWorkspaceID(QStringLiteral("missing"));
    EXPECT_EQ(sample(), untinted);
    WorkspacesService::shared().removeAllForTesting();
}

TEST_F(ContentViewTest, MainColumnShowsTheFocusedPane)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(view.paneView()->browserView());
    EXPECT_EQ(view.paneView()->browserView()->state(), app.panes().front()->browser());
    EXPECT_TRUE(view.paneView()->browserView()->isVisible());
    // Another pane given to the slot shows there.
    BrowserState other(QUrl::fromLocalFile(tree.dir(QStringLiteral("b"))));
    app.panes().front()->setBrowser(&other);
    EXPECT_EQ(view.paneView()->browserView()->state(), &other);
    app.panes().front()->setBrowser(app.activeTab());
}

} // namespace
} // namespace wf::test

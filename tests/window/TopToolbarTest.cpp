// The window toolbar on real panes: the search's states, the item strip's scrolling, the view
// modes, the terminal indicator, the sidebar's collapse button, and pictures of the toolbar.

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/PaneTestSupport.h"
#include "diskspace/DiskSpaceService.h"
#include "activity/ActivityLog.h"
#include "model/MountTable.h"
#include "rules/FolderRulesService.h"
#include "search/SearchOptions.h"
#include "sidebar/widgets/SidebarDockButton.h"
#include "terminal/TerminalSyncService.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "window/BreadcrumbModel.h"
#include "window/ToolbarLayoutStore.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/MoreMenuButton.h"
#include "window/widgets/ScrollingUtilityIcons.h"
#include "window/widgets/SearchPill.h"
#include "window/widgets/TerminalLinkIndicator.h"
#include "window/widgets/ToolbarSegments.h"
#include "window/widgets/ToolbarUtilityIcon.h"
#include "share/ShareLinkService.h"
#include "window/widgets/TopToolbar.h"
#include "workspaces/widgets/WorkspaceChip.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>
#include <QtCore/QTimer>

namespace wf::test {
namespace {

using Item = ToolbarItemID;

class TopToolbarTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    }
    void TearDown() override
    {
        TerminalSyncService::shared().unlink();
        ThemeService::shared().apply(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaneTest::TearDown();
    }
    QUrl folder(const QString &name) const { return local(tree.dir(name)); }
    /// A toolbar of `app` in the shown window `top`, 1200 wide.
    static TopToolbar *shownBar(QWidget &top, AppState &app)
    {
        auto *bar = new TopToolbar(&app, false, &top);
        top.resize(1200, 120);
        bar->resize(1200, 120);
        top.show();
        return bar;
    }

    TempTree tree;
};

/// A toolbar of `width` in a shown, active window.
struct ToolbarWindow {
    QWidget top;
    TopToolbar *bar;

    ToolbarWindow(AppState &app, bool accessories, int width)
    {
        bar = new TopToolbar(&app, accessories, &top);
        top.resize(width, 120);
        bar->resize(width, 120);
        top.show();
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
    }
};

TEST_F(TopToolbarTest, TheSearchCollapsesExpandsAndResets)
{
    AppState app(folder(QStringLiteral("a")));
    BrowserState *pane = app.activeBrowser();
    ToolbarWindow window(app, false, 1200);
    TopToolbar &bar = *window.bar;
    ASSERT_TRUE(bar.searchButton() && bar.searchPill());
    EXPECT_FALSE(bar.searchEngaged());
    EXPECT_TRUE(bar.searchButton()->isVisible()) << "idle: the collapsed button";
    EXPECT_FALSE(bar.searchPill()->isVisible());

    // The find command: a focused pill.
    pane->focusSearchField();
    EXPECT_TRUE(bar.searchExpanded());
    EXPECT_TRUE(bar.searchPill()->isVisible());
    EXPECT_FALSE(bar.searchButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return bar.searchPill()->isFocused(); }));
    EXPECT_EQ(bar.searchPill()->width(), 230);

    // Tabbing away from the empty pill folds it back.
    auto *elsewhere = new QLineEdit(&window.top);
    elsewhere->show();
    elsewhere->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !bar.searchExpanded(); }));
    EXPECT_TRUE(bar.searchButton()->isVisible());
    EXPECT_FALSE(bar.searchPill()->isVisible());

    // A location change with nothing typed puts the options and the panel away.
    SearchOptions scoped;
    scoped.currentFolderOnly = true;
    pane->setSearchOptions(scoped);
    pane->setShowSearchOptions(true);
    EXPECT_TRUE(bar.searchPill()->isVisible()) << "filters engage the search";
    EXPECT_EQ(bar.searchPill()->maximumWidth(), 440) << "room for the filters";
    // (A move of the location alone: navigate() also clears the pane's search on its own.)
    pane->setCurrentURL(folder(QStringLiteral("b")));
    EXPECT_EQ(pane->searchOptions(), SearchOptions{});
    EXPECT_FALSE(pane->showSearchOptions());
    EXPECT_FALSE(bar.searchEngaged());

    // With text, the search goes on in the new place.
    bar.expandSearch();
    pane->setSearchQuery(QStringLiteral("report"));
    pane->setSearchOptions(scoped);
    pane->setCurrentURL(folder(QStringLiteral("c")));
    EXPECT_EQ(pane->searchQuery(), QStringLiteral("report"));
    EXPECT_EQ(pane->searchOptions(), scoped);
    EXPECT_TRUE(bar.searchEngaged());

    // Escape with the menu on a sub-page only takes the menu back to its root.
    bar.searchMenu()->open();
    bar.searchMenu()->perform(SearchMenuModel::Action::opening(SearchMenuModel::Page::kind), *pane);
    QTest::keyClick(bar.searchPill()->field(), Qt::Key_Escape);
    EXPECT_EQ(bar.searchMenu()->page(), SearchMenuModel::Page::root);
    EXPECT_EQ(pane->searchQuery(), QStringLiteral("report"));
    // At the root, Escape resets the search.
    QTest::keyClick(bar.searchPill()->field(), Qt::Key_Escape);
    EXPECT_TRUE(pane->searchQuery().isEmpty());
    EXPECT_EQ(pane->searchOptions(), SearchOptions{});
    EXPECT_FALSE(bar.searchExpanded());
    EXPECT_FALSE(bar.searchMenu()->isOpen());
}

TEST_F(TopToolbarTest, GoToFolderOpensTheAddressBarsFieldWithTheLocation)
{
    AppState app(folder(QStringLiteral("a")));
    ToolbarWindow window(app, false, 1200);
    ASSERT_TRUE(window.bar->addressBar());
    BreadcrumbModel *model = window.bar->addressBar()->model();
    ASSERT_FALSE(model->editing());
    ASSERT_TRUE(CommandContext(&app).isEnabled(CommandID::goToFolder));
    CommandContext(&app).perform(CommandID::goToFolder);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->editing());
    EXPECT_EQ(model->draftPath(), platform::localPathOrEmpty(app.activeBrowser()->currentURL()));
}

TEST_F(TopToolbarTest, ACompactWindowGivesTheSecondRowToTheSearch)
{
    ToolbarLayoutStore::shared().setItems(ToolbarLayoutStore::defaultItems());
    AppState app(folder(QStringLiteral("a")));
    ToolbarWindow window(app, true, 500 + 2 * TopToolbar::horizontalPadding);
    TopToolbar &bar = *window.bar;
    ASSERT_TRUE(bar.layoutState().compact);
    ASSERT_TRUE(bar.layoutState().twoRow);
    EXPECT_TRUE(bar.secondRowWidgets().contains(bar.itemStrip()));
    bar.expandSearch();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.secondRowWidgets(), (QList<QWidget *>{bar.searchPill(), bar.moreButton(), bar.workspaceChip()}));
    EXPECT_FALSE(bar.itemStrip()->isVisible());
    // A terminal linked meanwhile finds no place in the search's row.
    defaults.setBool(QString::fromLatin1(TerminalSyncService::kSettingKey), true);
    TerminalSyncService::shared().setLinkedForTesting(&app);
    EXPECT_FALSE(bar.terminalIndicator()->isVisible());
    bar.resetSearch();
    EXPECT_TRUE(bar.secondRowWidgets().contains(bar.itemStrip()));
    EXPECT_TRUE(bar.secondRowWidgets().contains(bar.terminalIndicator()));
    EXPECT_TRUE(bar.terminalIndicator()->isVisible());

    // Wide again: one row, the budget as it was.
    const double budget = bar.layoutState().iconBudget;
    bar.resize(1400, 120);
    EXPECT_FALSE(bar.layoutState().twoRow);
    EXPECT_TRUE(bar.secondRowWidgets().isEmpty());
    EXPECT_EQ(bar.layoutState().iconBudget, budget);
}

TEST_F(TopToolbarTest, TheItemStripScrollsByThree)
{
    BrowserState pane(folder(QStringLiteral("a")));
    const QList<Item> five{Item::copy, Item::duplicate, Item::moveToTrash, Item::compress, Item::cut};
    const QList<Item> eight{Item::copy, Item::duplicate, Item::moveToTrash, Item::compress,
                            Item::cut,  Item::paste,     Item::rename,      Item::getInfo};
    struct Case {
        const char *name;
        QList<Item> items;
        double max;
        bool scrolling;
        int area;
    };
    const Case cases[] = {
        {"five fit in 196", five, 196, false, 0},
        {"five in 195 scroll", five, 195, true, 139},
        {"no room at all", five, 40, true, 0},
        {"nothing", {}, 100, false, 0},
        {"AirDrop takes no button", {Item::airDrop, Item::copy}, 36, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScrollingUtilityIcons strip(c.items, c.max, &pane, nullptr);
        EXPECT_EQ(strip.isScrolling(), c.scrolling);
        EXPECT_EQ(strip.backChevron()->isVisibleTo(&strip), c.scrolling);
        if (c.scrolling) {
            EXPECT_EQ(strip.scrollArea()->width(), c.area);
        }
        for (ToolbarUtilityIcon *icon : strip.icons()) {
            EXPECT_EQ(icon->accessibleName(), title(icon->item()));
            EXPECT_NE(icon->item(), Item::airDrop);
        }
    }

    QWidget top;
    auto *strip = new ScrollingUtilityIcons(eight, 200, &pane, nullptr, &top);
    top.resize(300, 60);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    ASSERT_TRUE(strip->isScrolling());
    EXPECT_EQ(strip->backChevron()->toolTip(), QStringLiteral("Scroll actions left"));
    EXPECT_EQ(strip->forwardChevron()->toolTip(), QStringLiteral("Scroll actions right"));
    QScrollBar *bar = strip->scrollArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto settled = [&] { return waitUntil([&] { return strip->scrollAnimation()->state() == QAbstractAnimation::Stopped; }); };
    struct Step {
        bool forward;
        int anchor;
        bool backEnabled;
        bool forwardEnabled;
    };
    const Step steps[] = {{true, 3, true, true}, {true, 6, true, true}, {true, 7, true, false}, {false, 4, true, true}};
    EXPECT_FALSE(strip->backChevron()->isEnabled()) << "a fresh strip";
    for (const Step &step : steps) {
        SCOPED_TRACE(step.anchor);
        QTest::mouseClick(step.forward ? strip->forwardChevron() : strip->backChevron(), Qt::LeftButton);
        EXPECT_EQ(strip->scrollAnchor(), step.anchor);
        EXPECT_EQ(strip->backChevron()->isEnabled(), step.backEnabled);
        EXPECT_EQ(strip->forwardChevron()->isEnabled(), step.forwardEnabled);
        ASSERT_TRUE(settled());
        EXPECT_EQ(bar->value(), std::min(strip->icons().at(step.anchor)->x(), bar->maximum()));
    }
    // Scrolling by hand leaves the anchor where it was.
    bar->setValue(0);
    EXPECT_EQ(strip->scrollAnchor(), 4);
}

TEST_F(TopToolbarTest, ViewModesFollowThePage)
{
    AppState app(folder(QStringLiteral("a")));
    {
        BrowserState network(networkPageURL());
        network.chooseViewMode(ViewMode::gallery);
        ViewModeControl modes(&network);
        ASSERT_EQ(modes.segments().size(), 2);
        EXPECT_EQ(modes.effectiveMode(), ViewMode::grid);
        EXPECT_EQ(modes.selectedSegment()->objectName(), QStringLiteral("view.grid"));
        EXPECT_TRUE(modes.isEnabled());
    }
    {
        // The links page lays out its own list: no mode to choose there, and off again elsewhere.
        BrowserState links(ShareLinkService::pageURL());
        ViewModeControl modes(&links);
        EXPECT_FALSE(modes.isEnabled());
        links.navigate(networkPageURL(), true, false);
        EXPECT_TRUE(modes.isEnabled());
    }
    BrowserState *pane = app.activeBrowser();
    ToolbarWindow window(app, false, 1200);
    TopToolbar &bar = *window.bar;
    auto *modes = qobject_cast<ViewModeControl *>(bar.modeSlot());
    ASSERT_TRUE(modes);
    ASSERT_EQ(modes->segments().size(), 4);
    QStringList ids, tips;
    for (ToolbarSegment *segment : modes->segments()) {
        ids << segment->objectName();
        tips << segment->toolTip();
    }
    EXPECT_EQ(ids, (QStringList{"view.grid", "view.list", "view.columns", "view.gallery"}));
    EXPECT_EQ(tips, (QStringList{"Icons", "List", "Columns", "Gallery"}));
    auto *columns = bar.findChild<ToolbarSegment *>(QStringLiteral("view.columns"));
    QTest::mouseClick(columns, Qt::LeftButton, {}, columns->rect().center());
    EXPECT_EQ(pane->viewMode(), ViewMode::columns);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.lastViewMode")), QStringLiteral("columns"));
    EXPECT_TRUE(columns->isSelected());
    EXPECT_EQ(columns->foreground(), ControlColors::onAccent());
    ASSERT_TRUE(waitUntil([&] { return !modes->isSliding(); }));
    EXPECT_EQ(modes->discRect(), QRectF(columns->geometry()));
    // A screen reader hears which mode is chosen, and a click on the chosen one keeps it.
    const auto checkedModes = [&] {
        QStringList checked;
        for (ToolbarSegment *segment : modes->segments()) {
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(segment);
            EXPECT_EQ(read->role(), QAccessible::RadioButton) << qPrintable(segment->objectName());
            const QAccessible::State state = read->state();
            EXPECT_TRUE(state.checkable) << qPrintable(segment->objectName());
            if (state.checked)
                checked << segment->objectName();
        }
        return checked;
    };
    EXPECT_EQ(checkedModes(), QStringList{"view.columns"});
    QTest::mouseClick(columns, Qt::LeftButton, {}, columns->rect().center());
    EXPECT_EQ(pane->viewMode(), ViewMode::columns);
    EXPECT_EQ(checkedModes(), QStringList{"view.columns"});
    pane->chooseViewMode(ViewMode::list);
    EXPECT_EQ(checkedModes(), QStringList{"view.list"});
    // A screen reader's press chooses the mode as a click does.
    QAccessible::queryAccessibleInterface(columns)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pane->viewMode(), ViewMode::columns);

    pane->navigate(ActivityLog::activityURL(folder(QStringLiteral("a"))));
    EXPECT_FALSE(bar.modeSlot()) << "nothing on the Activity page";

    pane->setShowsDiskMap(true);
    pane->navigate(DiskSpaceService::pageURL());
    auto *space = qobject_cast<FreeUpSpaceSwitch *>(bar.modeSlot());
    ASSERT_TRUE(space);
    EXPECT_EQ(space->selectedSegment()->objectName(), QStringLiteral("freeUpSpace.diskMap"));
    auto *suggestions = space->findChild<ToolbarSegment *>(QStringLiteral("freeUpSpace.suggestions"));
    // A screen reader reads the segments by the titles they draw.
    EXPECT_EQ(suggestions->accessibleName(), QStringLiteral("Suggestions"));
    EXPECT_EQ(space->selectedSegment()->accessibleName(), QStringLiteral("Disk map"));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(suggestions)->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(space->selectedSegment())->state().checked);
    QTest::mouseClick(suggestions, Qt::LeftButton, {}, suggestions->rect().center());
    EXPECT_FALSE(pane->showsDiskMap());
    EXPECT_TRUE(suggestions->isSelected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(suggestions)->state().checked);
    QTest::mouseClick(suggestions, Qt::LeftButton, {}, suggestions->rect().center());
    EXPECT_TRUE(suggestions->isSelected());
    EXPECT_FALSE(pane->showsDiskMap());
}

TEST_F(TopToolbarTest, TheTerminalIndicatorShowsInEveryWindowWhileOn)
{
    AppState first(folder(QStringLiteral("a")));
    AppState second(folder(QStringLiteral("b")));
    QWidget top;
    auto *one = new TerminalLinkIndicator(&first, &top);
    auto *two = new TerminalLinkIndicator(&second, &top);
    top.show();
    TerminalSyncService::shared().setLinkedForTesting(&second);
    EXPECT_FALSE(one->isVisible()) << "the setting is off";
    defaults.setBool(QString::fromLatin1(TerminalSyncService::kSettingKey), true);
    EXPECT_TRUE(one->isVisible());
    EXPECT_TRUE(two->isVisible());
    EXPECT_EQ(one->toolTip(), QStringLiteral("Terminal linked. Click to unlink."));
    EXPECT_EQ(one->size(), QSize(26, 24));
    const qsizetype before = TerminalSyncService::shared().calls().size();
    one->click();
    ASSERT_EQ(TerminalSyncService::shared().calls().size(), before + 1);
    EXPECT_EQ(TerminalSyncService::shared().calls().last().kind, TerminalSyncService::Call::Kind::unlink);
    EXPECT_FALSE(one->isVisible());
    EXPECT_FALSE(two->isVisible());
}

TEST_F(TopToolbarTest, TheCollapseButtonInCompactWindows)
{
    struct Case {
        const char *name;
        bool force;
        LayoutMode mode;
        bool docked;
        bool sidebar;
        bool shown;
    };
    const Case cases[] = {
        {"regular", false, LayoutMode::regular, true, true, false},
        {"forced compact", true, LayoutMode::regular, true, true, true},
        {"floating", false, LayoutMode::floating, true, true, true},
        {"rail", false, LayoutMode::rail, true, true, true},
        {"undocked", false, LayoutMode::floating, false, true, false},
        {"sidebar hidden", false, LayoutMode::floating, true, false, false},
        {"mini", true, LayoutMode::mini, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolbarLayoutRules::showsCollapseButton(c.force, c.mode, c.docked, c.sidebar), c.shown);
        AppState app(folder(QStringLiteral("a")));
        app.setLayoutMode(c.mode);
        app.setForceCompactLayout(c.force);
        app.setCompactSidebarDocked(c.docked);
        app.setSidebarVisible(c.sidebar);
        QWidget top;
        TopToolbar *bar = shownBar(top, app);
        EXPECT_EQ(bar->collapseButton()->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(bar->collapseButton()->toolTip(), QStringLiteral("Collapse sidebar"));
        EXPECT_EQ(bar->collapseButton()->accessibleName(), QStringLiteral("Collapse sidebar"));
        // A floating sidebar that shows goes at once, animated, with no grace.
        app.setCompactSidebarRevealed(true);
        ASSERT_TRUE(waitUntil([&] { return app.compactSidebarRevealed(); }));
        bar->collapseButton()->click();
        EXPECT_FALSE(app.compactSidebarRevealed());
        EXPECT_TRUE(app.compactSidebarChangeAnimated());
        app.setCompactSidebarDocked(true);
        ASSERT_TRUE(bar->collapseButton()->isVisible());

        app.setCompactSidebarRevealed(true); // a reveal pending
        bar->collapseButton()->click();
        EXPECT_FALSE(app.compactSidebarRevealed());
        EXPECT_FALSE(app.compactSidebarDocked());
        EXPECT_EQ(defaults.boolValue(QStringLiteral("Wrenfold.settings.compactSidebarDocked")), false);
        EXPECT_FALSE(app.revealTask && app.revealTask->isActive()) << "no reveal left pending";
        QTest::qWait(500);
        EXPECT_FALSE(app.compactSidebarRevealed()) << "the cancelled reveal never comes";
        EXPECT_FALSE(bar->collapseButton()->isVisible());
    }
}

// A hidden sidebar (Ctrl+Alt+S) has a visible way back: the toolbar's first button shows it.
TEST_F(TopToolbarTest, AHiddenSidebarHasAButtonThatShowsItAgain)
{
    struct Case {
        const char *name;
        LayoutMode mode;
        bool sidebar;
        bool shown;
    };
    const Case cases[] = {
        {"regular, hidden", LayoutMode::regular, false, true},
        {"regular, shown", LayoutMode::regular, true, false},
        {"floating, hidden", LayoutMode::floating, false, true},
        {"mini, hidden: its More menu has the row", LayoutMode::mini, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolbarLayoutRules::showsShowSidebarButton(c.mode, c.sidebar), c.shown);
        AppState app(folder(QStringLiteral("a")));
        app.setLayoutMode(c.mode);
        app.setSidebarVisible(c.sidebar);
        QWidget top;
        TopToolbar *bar = shownBar(top, app);
        EXPECT_EQ(bar->showSidebarButton()->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(bar->showSidebarButton()->toolTip(), QStringLiteral("Show sidebar"));
        EXPECT_EQ(bar->showSidebarButton()->accessibleName(), QStringLiteral("Show sidebar"));
        bar->showSidebarButton()->click();
        EXPECT_TRUE(app.sidebarVisible());
        EXPECT_FALSE(bar->showSidebarButton()->isVisible()) << "gone once the sidebar is back";
        app.setSidebarVisible(false);
        EXPECT_TRUE(bar->showSidebarButton()->isVisible()) << "back when it is hidden again";
    }
}

TEST_F(TopToolbarTest, TheRowKeepsItsButtonsLevel)
{
    // Organize with rules carries a count, which must not push its button out of line.
    const QUrl work = folder(QStringLiteral("work"));
    FolderRule rule(work, {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral("."))},
                    FolderRule::Action::addTag(QStringLiteral("Red")));
    FolderRulesService::shared().add(rule);
    ASSERT_EQ(FolderRulesService::shared().rulesApplyingTo(work).size(), 1);
    const auto forget = qScopeGuard([&] {
        for (const FolderRule &added : FolderRulesService::shared().rulesApplyingTo(work))
            FolderRulesService::shared().remove(added.id);
    });
    ToolbarLayoutStore::shared().setItems(ToolbarLayoutStore::defaultItems());
    AppState app(work);
    for (const int width : {1200, 700}) {
        SCOPED_TRACE(width);
        ToolbarWindow window(app, false, width);
        window.bar->resize(width, window.bar->minimumHeight());
        QCoreApplication::processEvents();
        const auto middle = [&](QWidget *widget) { return widget->mapTo(window.bar, widget->rect().center()).y(); };
        const int more = middle(window.bar->moreButton());
        ASSERT_FALSE(window.bar->itemStrip()->icons().isEmpty());
        for (ToolbarUtilityIcon *icon : window.bar->itemStrip()->icons()) {
            SCOPED_TRACE(qPrintable(rawValue(icon->item())));
            EXPECT_EQ(icon->height(), ScrollingUtilityIcons::kItemWidth);
            EXPECT_EQ(middle(icon->control()), more);
        }
    }
}

TEST_F(TopToolbarTest, PicturesOfTheToolbar)
{
    // Pictures to look at: in WF_TOOLBAR_LOOKS when it names a folder, else in the test's own.
    QString out = qEnvironmentVariable("WF_TOOLBAR_LOOKS");
    if (out.isEmpty())
        out = tree.dir(QStringLiteral("looks"));
    QDir().mkpath(out);
    ToolbarLayoutStore::shared().setItems(ToolbarLayoutStore::defaultItems());
    AppState app(folder(QStringLiteral("work")));
    for (const bool custom : {false, true}) {
        ThemeService::shared().apply(custom ? AppTheme::named(QStringLiteral("orchid")) : std::nullopt);
        for (const bool accessories : {false, true}) {
            for (const int width : {1200, 900, 700, 500}) {
                for (const bool engaged : {false, true}) {
                    QWidget top;
                    top.setAutoFillBackground(true);
                    auto *bar = new TopToolbar(&app, accessories, &top);
                    if (bar->workspaceChip())
                        bar->workspaceChip()->resize(120, 36);
                    if (engaged)
                        bar->expandSearch();
                    bar->resize(width, bar->sizeHint().height());
                    top.resize(width, 2 * TopToolbar::minimumRowHeight + 10);
                    top.show();
                    QCoreApplication::processEvents();
                    bar->resize(width, bar->minimumHeight());
                    QCoreApplication::processEvents();
                    const QString name = QStringLiteral("toolbar-%1-%2-%3-%4.png")
                                             .arg(width)
                                             .arg(engaged ? u"engaged" : u"idle", accessories ? u"accessories" : u"plain",
                                                  custom ? u"custom" : u"system");
                    EXPECT_TRUE(top.grab().save(out + u'/' + name));
                    if (engaged)
                        bar->resetSearch();
                }
            }
        }
    }
}

} // namespace
} // namespace wf::test

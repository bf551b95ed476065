// The switcher over real browser windows, registered by their own tracking views.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "window/SwitcherRows.h"
#include "window/widgets/SwitcherPanel.h"
#include "window/widgets/SwitcherView.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// Where row `i` starts in the list's viewport: 8 of padding, rows 56 high with 2 between.
constexpr int rowTop(int i)
{
    return 8 + i * 58;
}

class SwitcherViewTest : public BrowserWindowsTest
{
protected:
    TempTree tree;

    QUrl folder(const char *name) { return platform::fileUrl(tree.dir(QLatin1String(name))); }

    /// A browser window whose tabs show the folders, the tab at `active` active.
    WrenfoldWindow *open(const QList<const char *> &names, int active)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(folder(names.first()));
        windows << window;
        AppState *state = window->appState();
        for (const char *name : names.mid(1))
            state->addTab(folder(name));
        state->selectTab(state->tabs().at(active)->id());
        return window;
    }

    /// Activates the window and waits until the registry has it as the most recent one.
    static void focus(WrenfoldWindow *window)
    {
        window->activateWindow();
        window->windowHandle()->requestActivate();
        ASSERT_TRUE(waitUntil([&] {
            const QList<WindowEntry *> order = WindowRegistry::shared().focusOrder();
            return QGuiApplication::focusWindow() == window->windowHandle() && !order.isEmpty()
                && order.first()->appState() == window->appState();
        }));
    }

    /// Three windows: A (apple, apricot, avocado; apricot active), B (banana, blueberry;
    /// blueberry active), C (cherry), focused C, B, A.
    struct Three {
        WrenfoldWindow *a, *b, *c;
    };
    Three openThree()
    {
        Three three{open({"apple", "apricot", "avocado"}, 1), open({"banana", "blueberry"}, 1), open({"cherry"}, 0)};
        for (WrenfoldWindow *window : {three.c, three.b, three.a})
            focus(window);
        return three;
    }

    SwitcherPanel *openPanel()
    {
        auto *panel = qobject_cast<SwitcherPanel *>(WindowOpener::openSwitcher());
        windows << panel;
        return panel;
    }

    static QStringList titles(const QList<TabBeacon> &rows)
    {
        QStringList made;
        for (const TabBeacon &row : rows)
            made << SwitcherRows::labels(row).title;
        return made;
    }

    static void press(SwitcherView *view, Qt::Key key)
    {
        QTest::keyClick(view->searchField(), key);
    }
};

TEST_F(SwitcherViewTest, RowsInFocusOrderWithTheActiveTabsAndTheKeyWindowMarked)
{
    openThree();
    SwitcherPanel *panel = openPanel();
    SwitcherView *view = panel->view();
    ASSERT_TRUE(waitUntil([&] { return view->searchField()->hasFocus(); })) << "the field has the focus at once";
    ASSERT_EQ(QGuiApplication::focusWindow(), panel->windowHandle()) << "the key window's dot does not follow the focus";

    // Worked out again now that the panel has the focus, as after any change of the windows.
    const QList<TabBeacon> rows = view->listedRows();
    EXPECT_EQ(titles(view->shownRows()), titles(rows));
    ASSERT_EQ(titles(rows), (QStringList{QStringLiteral("apricot"), QStringLiteral("apple"), QStringLiteral("avocado"),
                                         QStringLiteral("blueberry"), QStringLiteral("banana"), QStringLiteral("cherry")}));
    struct Expected {
        const char *window;
        bool dot;
        bool active;
    };
    const Expected expected[] = {
        {"Window 1", true, true}, {"Window 1", true, false}, {"Window 1", true, false},
        {"Window 2", false, true}, {"Window 2", false, false}, {"Window 3", false, true},
    };
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const SwitcherRows::Labels labels = SwitcherRows::labels(rows.at(i));
        EXPECT_EQ(labels.window, QLatin1String(expected[i].window));
        EXPECT_EQ(labels.keyDot, expected[i].dot) << "only the key window's rows, also while the panel has the focus";
        EXPECT_EQ(labels.activeTab, expected[i].active ? QStringLiteral("ACTIVE TAB") : QString());
    }
    EXPECT_EQ(view->countText(), QStringLiteral("6 items"));
    EXPECT_EQ(view->emptyText(), QString());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Switch Window"));
    EXPECT_TRUE(panel->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(panel->isComposited()) << "no compositor offscreen: opaque, masked, no shadow margin";
    EXPECT_EQ(panel->size(), QSize(600, 440));
    EXPECT_FALSE(panel->mask().isEmpty());
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0))) << "the rounded corner is cut";

    // Filtering: the path's parent folder counts; typing puts the highlight on the first row. The
    // queries are long or odd enough that no random temporary name in the paths holds them.
    press(view, Qt::Key_Down);
    press(view, Qt::Key_Down);
    ASSERT_EQ(view->selectedIndex(), 2);
    QTest::keyClicks(view->searchField(), QStringLiteral(" AVOC"));
    EXPECT_EQ(titles(view->shownRows()), QStringList{QStringLiteral("avocado")});
    EXPECT_EQ(view->selectedIndex(), 0);
    EXPECT_TRUE(view->clearButton()->isVisible());
    EXPECT_EQ(view->countText(), QStringLiteral("1 item"));
    view->setQuery(QDir(tree.path()).dirName());
    EXPECT_EQ(view->shownRows().size(), 6) << "every folder lies in the tree's folder";
    QTest::mouseClick(view->clearButton(), Qt::LeftButton);
    EXPECT_EQ(view->searchField()->text(), QString());
    EXPECT_FALSE(view->clearButton()->isVisible());
    // Paths hold random temporary names, so the query has a character no path here holds.
    QTest::keyClicks(view->searchField(), QStringLiteral("#zz "));
    EXPECT_EQ(view->emptyText(), QStringLiteral("No matches for “#zz ”"));
    EXPECT_EQ(view->countText(), QStringLiteral("0 items"));
}

TEST_F(SwitcherViewTest, EmptyStatesWithNoWindowOpen)
{
    SwitcherView view(WindowRegistry::shared());
    EXPECT_EQ(view.emptyText(), QStringLiteral("No windows open"));
    view.setQuery(QStringLiteral("   "));
    EXPECT_EQ(view.emptyText(), QStringLiteral("No matches for “   ”")) << "spaces are a query";
    view.setQuery(QString());
    EXPECT_EQ(view.emptyText(), QStringLiteral("No windows open"));

    // With no rows Down keeps the first index and Return does nothing.
    QSignalSpy dismissed(&view, &SwitcherView::dismissRequested);
    press(&view, Qt::Key_Down);
    EXPECT_EQ(view.selectedIndex(), 0);
    press(&view, Qt::Key_Return);
    EXPECT_EQ(dismissed.count(), 0);
    press(&view, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(SwitcherViewTest, KeysStopAtTheEndsAndReturnBeyondTheEndDoesNothing)
{
    const Three three = openThree();
    SwitcherPanel *panel = openPanel();
    SwitcherView *view = panel->view();
    const QPointer<SwitcherPanel> guard(panel);

    press(view, Qt::Key_Up);
    EXPECT_EQ(view->selectedIndex(), 0) << "Up on the first row";
    // Each move centres the highlighted row, as far as the list can scroll.
    auto *list = view->findChild<QAbstractScrollArea *>();
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "six rows overflow the list";
    for (int i = 1; i < 9; ++i) {
        press(view, Qt::Key_Down);
        const int index = std::min(i, 5);
        EXPECT_EQ(view->selectedIndex(), index);
        EXPECT_EQ(bar->value(), std::clamp(rowTop(index) + 28 - list->viewport()->height() / 2, 0, bar->maximum())) << i;
    }
    EXPECT_EQ(view->selectedIndex(), 5) << "Down on the last row";

    // A window closes while the panel is open: the rows follow, the highlight keeps its index.
    delete three.a;
    ASSERT_TRUE(waitUntil([&] { return view->shownRows().size() == 3; }));
    EXPECT_EQ(view->selectedIndex(), 5);
    EXPECT_EQ(view->countText(), QStringLiteral("3 items"));
    const AppState *b = three.b->appState();
    const QUuid active = b->activeTabID();
    press(view, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard) << "nothing listed there: the panel stays open";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(b->activeTabID(), active);

    // A new tab shows up too.
    three.c->appState()->addTab(folder("cranberry"));
    ASSERT_TRUE(waitUntil([&] { return view->shownRows().size() == 4; }));
    EXPECT_EQ(view->selectedIndex(), 5);

    // Escape closes and deletes it; the next one starts afresh.
    view->setQuery(QStringLiteral("berry"));
    press(view, Qt::Key_Down);
    press(view, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    SwitcherPanel *next = openPanel();
    EXPECT_EQ(next->view()->query(), QString());
    EXPECT_EQ(next->view()->selectedIndex(), 0);
    // Opened again while shown: the same panel, its state kept.
    next->view()->setQuery(QStringLiteral("cherry"));
    EXPECT_EQ(openPanel(), next);
    EXPECT_EQ(next->view()->query(), QStringLiteral("cherry"));
}

TEST_F(SwitcherViewTest, ReturnAndAClickBringTheChosenTabForwardAndClose)
{
    const Three three = openThree();
    struct Case {
        const char *name;
        std::function<void(SwitcherView *)> choose;
        WrenfoldWindow *window;
        const char *tab;
    };
    const Case cases[] = {
        {"typed and Return",
         [](SwitcherView *view) {
             QTest::keyClicks(view->searchField(), QStringLiteral("BANANA"));
             press(view, Qt::Key_Return);
         },
         three.b, "banana"},
        // B is now the most recent window: banana, blueberry, apricot, apple, avocado, cherry.
        {"a click at the edge of the fifth row",
         [](SwitcherView *view) {
             QWidget *list = view->findChild<QAbstractScrollArea *>()->viewport();
             QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 9, rowTop(4) + 55));
         },
         three.a, "avocado"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherPanel *panel = openPanel();
        const QPointer<SwitcherPanel> guard(panel);
        c.choose(panel->view());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard) << "closed and deleted";
        const AppState *state = c.window->appState();
        EXPECT_EQ(state->activeTab()->currentURL(), folder(c.tab));
        EXPECT_EQ(WindowRegistry::shared().focusOrder().first()->appState(), state) << "stamped at once";
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == c.window->windowHandle(); }));
    }
}

TEST_F(SwitcherViewTest, RendersItsRowsWithTheHighlight)
{
    openThree();
    SwitcherPanel *panel = openPanel();
    press(panel->view(), Qt::Key_Down);
    const QImage image = panel->grab().toImage();
    if (const QByteArray out = qgetenv("WF_SWITCHER_GRAB"); !out.isEmpty())
        image.save(QString::fromLocal8Bit(out));
    ASSERT_EQ(image.size(), QSize(600, 440) * image.devicePixelRatio());
    // Beside the trailing texts, inside each row's frame: the highlighted second row carries
    // the accent's tint, the first does not.
    QWidget *list = panel->view()->findChild<QAbstractScrollArea *>()->viewport();
    const QPoint origin = list->mapTo(panel, QPoint(list->width() - 14, 28));
    const qreal ratio = image.devicePixelRatio();
    const QColor plain = image.pixelColor((origin + QPoint(0, rowTop(0))) * ratio);
    const QColor highlighted = image.pixelColor((origin + QPoint(0, rowTop(1))) * ratio);
    EXPECT_GT(highlighted.blue() - highlighted.red(), plain.blue() - plain.red() + 10)
        << highlighted.name().toStdString() << " " << plain.name().toStdString();
}

} // namespace
} // namespace wf::test

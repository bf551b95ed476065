// The mini layout's action bar: its buttons and menus against the pane's location, history and
// settings, and how it steps aside while file views scroll.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/KindFilter.h"
#include "model/ViewMode.h"
#include "model/MountTable.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/LiveResizeTracker.h"
#include "sidebar/RecentsCache.h"
#include "views/widgets/MarqueeTableView.h"
#include "window/widgets/MiniActionBar.h"
#include "window/widgets/MiniBarButton.h"

#include "support/TestSupport.h"

#include <QtGui/QClipboard>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// The defaults key the table test writes before it builds each bar. When it is true, the More menu
// of a folder on disk is expected to gain "Show in File Manager".
const QString kFileManagerSetting = QStringLiteral("Wrenfold.settings.showFinderActions");

// Builds one line in the mountinfo format: mount id, parent id, device, root, mount point,
// options, then after the lone dash the file system type, source and its options. The arguments
// 28, "/", "ext4" and "/dev/vda" give "28 1 0:28 / / rw - ext4 /dev/vda rw".
QByteArray mountLine(int id, const QString &point, const char *type, const char *source)
{
    // The id fills both places marked %1. The three texts go in with a single arg() call, so a
    // percent sign inside the mount point's path is not taken for another placeholder.
    return QStringLiteral("%1 1 0:%1 / %2 rw - %3 %4 rw\n").arg(id).arg(point, QLatin1String(type), QLatin1String(source)).toUtf8();
}

// Runs the bar against an in-memory settings store, a temporary folder tree and a made-up mount
// table. The member order matters: share and mounts are initialised from tree, so tree must be
// declared before them.
class MiniActionBarTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    QString share = tree.dir(QStringLiteral("share"));
    // A path such as share/dir lies below both mount points. The table test expects it to count as
    // a network folder, so the deeper cifs entry has to win over the ext4 root.
    MountTable mounts{tree.file(QStringLiteral("mountinfo"), mountLine(28, QStringLiteral("/"), "ext4", "/dev/vda")
                                                                 + mountLine(100, share, "cifs", "//nas/share"))};

    // The shared pointers must be in place before a test builds its AppState and bar. They point
    // at members of this fixture, so TearDown has to take them back while those members still
    // exist.
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        MountTable::setShared(&mounts);
        tree.file(QStringLiteral("a/b/one.txt"), "1");
        tree.dir(QStringLiteral("share/dir"));
    }
    void TearDown() override
    {
        // A test's hook captures a local list by reference, and that list is gone once the test
        // body returns, so an empty hook replaces it.
        FileOperations::setOpenInTerminalForTesting({});
        // Objects waiting on deleteLater() are destroyed here, while the mount table and the
        // settings store are still installed, in case their destruction reaches for either.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MountTable::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }
    QUrl local(const QString &relative) { return QUrl::fromLocalFile(tree.dir(relative)); }
};

// Separators become "-", so comparing one list checks the grouping and order of the entries as
// well as their texts.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Emitting aboutToShow by hand runs whatever is connected to it, as a real opening would, but puts
// no popup on the screen.
QStringList openMore(MiniActionBar &bar)
{
    QMenu *menu = bar.moreButton()->menu();
    Q_EMIT menu->aboutToShow();
    return menuTexts(menu);
}

// Matches the whole text exactly and gives the first hit, or null when the menu has no such entry.
QAction *item(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The pane gets its location, history, mode and filter before the bar is built, so this checks
// what a new bar shows. Reactions to later changes are checked in the next test.
TEST_F(MiniActionBarTest, ButtonsAndMenusFollowThePane)
{
    // Inputs come first, expectations after. The defaults describe a plain local folder in list
    // mode, so the first row needs just a name and a URL; a row that differs in a late field has
    // to spell out the fields before it.
    struct Case {
        const char *name;
        QUrl url;
        bool withHistory = false;
        ViewMode mode = ViewMode::list;
        KindFilter filter = KindFilter::all;
        bool fileManagerSetting = false;
        bool sidebarVisible = true;
        // expected
        bool terminal = true;
        bool reveal = false; ///< "Show in File Manager"
    };
    // The terminal entry is expected to be missing for the app's own pages, the sftp folder and
    // the network mount, whatever the file manager setting says. "Show in File Manager" needs both
    // the setting and a folder on disk, which one row has.
    const Case cases[] = {
        {"a folder with no history", local(QStringLiteral("a"))},
        {"a folder reached through another", local(QStringLiteral("a/b")), true, ViewMode::grid, KindFilter::images},
        {"the Recents page", RecentsCache::pageURL(), false, ViewMode::columns, KindFilter::all, false, true, false},
        {"an sftp folder", QUrl(QStringLiteral("sftp://host/dir")), false, ViewMode::gallery, KindFilter::all, false, true, false},
        {"a folder on a network mount", QUrl::fromLocalFile(share + QStringLiteral("/dir")), false, ViewMode::list,
         KindFilter::archives, false, true, false},
        {"the Tags page", QUrl(QStringLiteral("file:///__wrenfold__/Tags")), false, ViewMode::list, KindFilter::all, false, true, false},
        {"with the file manager setting on", local(QStringLiteral("a")), false, ViewMode::list, KindFilter::all, true, false, true, true},
        // A page of the app's own exists nowhere on disk: no other program can show it.
        {"the Recents page with the file manager setting on", RecentsCache::pageURL(), false, ViewMode::list, KindFilter::all, true,
         true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives a round of the loop, so the value is written in each round, false
        // included, and no row depends on the one before it.
        defaults.setBool(kFileManagerSetting, c.fileManagerSetting);
        AppState app(local(QStringLiteral("a")));
        app.setSidebarVisible(c.sidebarVisible);
        // With history, the pane starts at "a" and moves to the row's URL, which leaves one step
        // back and none forward. Otherwise it opens the URL directly and has nothing behind it.
        BrowserState state(c.withHistory ? local(QStringLiteral("a")) : c.url);
        if (c.withHistory)
            state.navigate(c.url);
        state.setViewMode(c.mode);
        state.setKindFilter(c.filter);
        MiniActionBar bar(&app, &state);

        EXPECT_EQ(bar.backButton()->isEnabled(), c.withHistory);
        EXPECT_FALSE(bar.forwardButton()->isEnabled());
        // The gallery row matches none of the three modes, so there all three buttons must be
        // inactive.
        for (const ViewMode mode : {ViewMode::grid, ViewMode::list, ViewMode::columns}) {
            EXPECT_EQ(bar.modeButton(mode)->isActive(), mode == c.mode) << qPrintable(title(mode));
            EXPECT_EQ(bar.modeButton(mode)->glyph().circleOpacity(), mode == c.mode ? 0.12 : 0.0);
        }
        EXPECT_FALSE(bar.modeButton(ViewMode::gallery)) << "gallery has no button";
        EXPECT_EQ(bar.kindFilterHighlighted(), c.filter != KindFilter::all);

        QMenu *filters = bar.kindFilterButton()->menu();
        Q_EMIT filters->aboutToShow();
        // The size is asserted first because the loop below would pass on an empty menu without
        // checking anything.
        ASSERT_EQ(filters->actions().size(), 8);
        // The comparison works both ways: the current filter's entry must be checked and the other
        // seven unchecked. With no filter set, the entry for "all" carries the mark.
        for (QAction *action : filters->actions())
            EXPECT_EQ(action->isChecked(), action->text() == title(c.filter)) << qPrintable(action->text());

        // Built in menu order, with the optional entries between the second separator and "Copy
        // Path". For the Recents page both drop out, and "Copy Path" follows the separator
        // directly.
        QStringList expected = {QStringLiteral("Reload"), QStringLiteral("Get Info"), QStringLiteral("-"),
                                QStringLiteral("Sort By"), QStringLiteral("Show Hidden Files"), QStringLiteral("-")};
        if (c.reveal)
            expected.append(QStringLiteral("Show in File Manager"));
        if (c.terminal)
            expected.append(QStringLiteral("Open Terminal Here"));
        expected += {QStringLiteral("Copy Path"), QStringLiteral("-"),
                     c.sidebarVisible ? QStringLiteral("Hide Sidebar When Wider") : QStringLiteral("Show Sidebar When Wider")};
        EXPECT_EQ(openMore(bar), expected);
    }
}

// One bar lives through all the steps, and each builds on the last: after the back click the pane
// is at "a", which is the folder the terminal and clipboard checks expect.
TEST_F(MiniActionBarTest, ItemsActOnThePaneAndTheWindow)
{
    AppState app(local(QStringLiteral("a")));
    BrowserState state(local(QStringLiteral("a")));
    state.navigate(local(QStringLiteral("a/b")));
    MiniActionBar bar(&app, &state);

    QTest::mouseClick(bar.backButton(), Qt::LeftButton, {}, bar.backButton()->rect().center());
    EXPECT_EQ(state.currentURL(), local(QStringLiteral("a")));
    EXPECT_TRUE(bar.forwardButton()->isEnabled());
    EXPECT_FALSE(bar.backButton()->isEnabled());
    // The middle of the 30 by 28 frame. The later click at (1, 1) is 14 across and 13 up from
    // here, about 19 away, which is more than half of either side.
    QTest::mouseClick(bar.modeButton(ViewMode::columns), Qt::LeftButton, {}, QPoint(15, 14));
    EXPECT_EQ(state.viewMode(), ViewMode::columns);
    EXPECT_TRUE(bar.modeButton(ViewMode::columns)->isActive());
    // The corner of the frame is outside the circle.
    QTest::mouseClick(bar.modeButton(ViewMode::grid), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(state.viewMode(), ViewMode::columns);

    QMenu *filters = bar.kindFilterButton()->menu();
    Q_EMIT filters->aboutToShow();
    // Picks the third entry by position, so the order of the filter menu is part of the check.
    filters->actions().at(2)->trigger();
    EXPECT_EQ(state.kindFilter(), KindFilter::images);
    EXPECT_TRUE(bar.kindFilterHighlighted());

    QList<QUrl> terminals;
    FileOperations::setOpenInTerminalForTesting([&](const QUrl &url) { terminals.append(url); });
    openMore(bar);
    QMenu *more = bar.moreButton()->menu();
    item(more, QStringLiteral("Open Terminal Here"))->trigger();
    EXPECT_EQ(terminals, QList<QUrl>{local(QStringLiteral("a"))});
    item(more, QStringLiteral("Copy Path"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tree.dir(QStringLiteral("a")));
    // The starting value is read rather than assumed. It selects the label to look for, and the
    // trigger must then flip it.
    const bool sidebar = app.sidebarVisible();
    item(more, sidebar ? QStringLiteral("Hide Sidebar When Wider") : QStringLiteral("Show Sidebar When Wider"))->trigger();
    EXPECT_EQ(app.sidebarVisible(), !sidebar);
}

// Hovering alone gives 0.07 and being active gives 0.12. Both together stay at 0.12 and do not add
// up to 0.19.
TEST(MiniBarGlyphTest, ActiveWinsOverHovered)
{
    const struct {
        bool active, hovered;
        double opacity;
    } cases[] = {{false, false, 0}, {false, true, 0.07}, {true, false, 0.12}, {true, true, 0.12}};
    // The extra parentheses in the check are needed: the preprocessor would otherwise split the
    // braced initialiser at its commas into several macro arguments.
    for (const auto &c : cases)
        EXPECT_EQ((MiniBarGlyph{QStringLiteral("eye"), c.active, c.hovered}.circleOpacity()), c.opacity);
    EXPECT_EQ(MiniBarGlyph::size, QSize(30, 28));
}

/// A window holding a list of many rows with a mini bar over it.
struct ScrollWindow {
    QWidget top;
    MarqueeTableView *list;
    MiniActionBar *bar;
    // Many more rows than fit in the window, so each scroll() has room to move. At the end of the
    // range the value would stay the same and the scroll bar would signal nothing.
    QStandardItemModel model{300, 1};

    ScrollWindow(AppState &app, BrowserState &state, QPoint at)
    {
        auto *layout = new QVBoxLayout(&top);
        list = new MarqueeTableView(&top);
        list->setModel(&model);
        layout->addWidget(list);
        // The bar is a child of the window but not in its layout, so it floats over the list and
        // keeps the position set by hand.
        bar = new MiniActionBar(&app, &state, &top);
        bar->setRestingPosition(QPoint(10, 200));
        top.setGeometry(QRect(at, QSize(400, 300)));
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        // Showing and placing the window can itself register as a live resize, during which
        // scrolling leaves the bars alone. Waiting it out keeps the first scroll of a test from
        // being ignored.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !platform::LiveResizeTracker::shared().isInLiveResize(top.windowHandle()); }, 3000));
    }
    void activate()
    {
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
    }
    void scroll() { list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 40); }
};

// Both windows share one AppState and one BrowserState, so what separates them here is which
// window is active.
TEST_F(MiniActionBarTest, ScrollingInTheActiveWindowSendsEveryBarAway)
{
    AppState app(local(QStringLiteral("a")));
    BrowserState state(local(QStringLiteral("a")));
    ScrollWindow first(app, state, {0, 0});
    // Starts at x 450, clear of the first window, which is 400 wide. Activating the first comes
    // after this, since showing the second may take the activation away.
    ScrollWindow second(app, state, {450, 0});
    first.activate();

    // The inactive window's scrolling changes nothing.
    second.scroll();
    // Gives a late reaction time to appear; checked at once, the bars might look untouched too
    // early.
    QTest::qWait(50);
    EXPECT_FALSE(first.bar->isScrolledAway());
    EXPECT_FALSE(second.bar->isScrolledAway());

    first.scroll();
    for (ScrollWindow *w : {&first, &second}) {
        EXPECT_TRUE(w->bar->isScrolledAway());
        // The bars let the mouse through as soon as they start to leave, before the slide has
        // finished.
        EXPECT_TRUE(w->bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // The scrolled-away flag changes at once but the slide is animated from 0 to 1, so the resting
    // offset can be checked after the wait and not before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.bar->slide() == 1.0; }, 2000));
    EXPECT_EQ(first.bar->pos(), QPoint(10, 200 + MiniActionBar::slideDistance));
    // Still scrolling: the bars stay away past the reveal delay counted from the first scroll.
    QTest::qWait(200);
    first.scroll();
    // By the end of this wait more than 400 ms have passed since the first scroll but about 200 ms
    // since the second, so the countdown must have started afresh.
    QTest::qWait(200);
    EXPECT_TRUE(first.bar->isScrolledAway());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.bar->isScrolledAway() && !second.bar->isScrolledAway(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.bar->slide() == 0.0; }, 2000));
    EXPECT_EQ(first.bar->pos(), QPoint(10, 200));
    EXPECT_FALSE(first.bar->testAttribute(Qt::WA_TransparentForMouseEvents));

    // During a live resize of the active window, scrolling leaves the bars alone.
    first.top.resize(380, 300);
    // The resize state ends by itself after a while, which the window's constructor relies on, so
    // the scroll has to follow straight after it is seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform::LiveResizeTracker::shared().isInLiveResize(first.top.windowHandle()); }, 150));
    first.scroll();
    // No wait is needed before this check, because an effective scroll sets the flag at once, as
    // seen earlier in the test.
    EXPECT_FALSE(first.bar->isScrolledAway());
    EXPECT_FALSE(second.bar->isScrolledAway());
}

} // namespace
} // namespace wf::test

// The mini layout's title bar and its folder-name button: what they offer for the active tab's
// location and history, what their buttons and menus do, and the ancestors the name lists.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "sidebar/RecentsCache.h"
#include "window/CompactInfoText.h"
#include "window/widgets/FolderAncestorMenu.h"
#include "window/widgets/FolderNameMenuButton.h"
#include "window/widgets/MiniBarButton.h"
#include "window/widgets/MiniTitleBar.h"

#include "support/WindowStateTest.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Tests here can leave the ancestor menu open. It is reached through a static call and not owned
// by any test, so TearDown hides it before the base fixture is taken down.
class MiniTitleBarTest : public WindowStateTest
{
protected:
    void TearDown() override
    {
        if (QMenu *menu = FolderAncestorMenu::current())
            menu->hide();
        WindowStateTest::TearDown();
    }
    QUrl at(const QString &relative) { return QUrl::fromLocalFile(tree.dir(relative)); }
};

// Separators are listed as "-", so a comparison also covers how the entries are grouped.
QStringList texts(QMenu *menu)
{
    QStringList all;
    for (QAction *action : menu->actions())
        all.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return all;
}

// The first entry with exactly this text, or null, which lets a test check for presence by the
// pointer alone.
QAction *item(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Sends a press and release to the middle of the button, so its own mouse handling is exercised,
// which QAbstractButton::click() would skip.
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Each row sets up the app completely before the bar is built, so this covers the state a new bar
// starts in. Later changes belong to the next test.
TEST_F(MiniTitleBarTest, ButtonsFollowTheActiveTabsLocationHistoryAndSearch)
{
    struct Case {
        const char *name;
        QUrl url;
        bool withHistory = false;
        bool searchExpanded = false;
        // expected
        bool newOffered = true;
        const char *title = nullptr;
    };
    // New is expected to be off on the Recents page, with history or without. The trailing slash
    // row makes sure that spelling is still recognised as the same page, with the same title.
    const Case cases[] = {
        {"a folder with no history", at(QStringLiteral("a/b")), false, false, true, "b"},
        {"a folder reached from another", at(QStringLiteral("a/b")), true, false, true, "b"},
        {"the Recents page", RecentsCache::pageURL(), true, false, false, "Recents"},
        {"the Recents page written with a trailing slash", QUrl(QStringLiteral("file:///__wrenfold__/Recents/")), false, false, false,
         "Recents"},
        {"a search open", at(QStringLiteral("a")), false, true, true, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With history, the tab starts at "c" and then moves to the row's URL, so there is one
        // step to go back to.
        AppState app(c.withHistory ? at(QStringLiteral("c")) : c.url);
        if (c.withHistory)
            app.activeTab()->navigate(c.url);
        app.setMiniSearchExpanded(c.searchExpanded);
        MiniTitleBar bar(&app);

        EXPECT_EQ(bar.state(), app.activeTab());
        EXPECT_EQ(bar.height(), MiniTitleBar::rowHeight);
        EXPECT_EQ(bar.backButton()->isEnabled(), c.withHistory);
        // The back button may be enabled but is not drawn as active; the search button is the one
        // that shows a state that is switched on.
        EXPECT_FALSE(bar.backButton()->isActive());
        EXPECT_EQ(bar.searchButton()->isActive(), c.searchExpanded);
        EXPECT_EQ(bar.searchButton()->glyph().circleOpacity(), c.searchExpanded ? 0.12 : 0.0);
        EXPECT_EQ(bar.newButton()->isEnabled(), c.newOffered);
        EXPECT_TRUE(bar.moreButton()->isEnabled()) << "More stays on every page";
        EXPECT_EQ(bar.folderNameButton()->text(), QLatin1String(c.title));
        EXPECT_EQ(bar.folderNameButton()->state(), app.activeTab());
    }
}

// Starts on one tab, switches to the other while the bar is alive, and then checks that labels,
// clicks and menu entries all go to the newly active tab.
TEST_F(MiniTitleBarTest, FollowsTheActiveTabAndActsOnIt)
{
    AppState app(at(QStringLiteral("a")));
    app.addTab(at(QStringLiteral("b")));
    // Makes the first tab active whatever addTab() did, so the later selectTabAt(1) is a real
    // change that the bar must notice.
    app.selectTabAt(0);
    MiniTitleBar bar(&app);
    BrowserState *first = app.tabs().at(0);
    BrowserState *second = app.tabs().at(1);
    ASSERT_EQ(bar.state(), first);

    app.selectTabAt(1);
    EXPECT_EQ(bar.state(), second);
    EXPECT_EQ(bar.folderNameButton()->text(), QStringLiteral("b"));
    // History belongs to the tab: the second one has not moved yet, so there is nothing to go back
    // to.
    EXPECT_FALSE(bar.backButton()->isEnabled());
    second->navigate(at(QStringLiteral("b/inner")));
    EXPECT_EQ(bar.folderNameButton()->text(), QStringLiteral("inner"));
    EXPECT_TRUE(bar.backButton()->isEnabled());
    // The tab left behind no longer drives the bar.
    first->navigate(at(QStringLiteral("c")));
    EXPECT_EQ(bar.folderNameButton()->text(), QStringLiteral("inner"));

    // Both tabs now have history, so a click sent to the wrong one would show up as the first tab
    // returning from "c" to "a".
    click(bar.backButton());
    EXPECT_EQ(second->currentURL(), at(QStringLiteral("b")));
    EXPECT_EQ(first->currentURL(), at(QStringLiteral("c")));

    // The search button is a toggle: this click opens the search and the next one closes it.
    click(bar.searchButton());
    EXPECT_TRUE(app.miniSearchExpanded());
    EXPECT_TRUE(bar.searchButton()->isActive());
    click(bar.searchButton());
    EXPECT_FALSE(app.miniSearchExpanded());

    QMenu *menu = bar.newButton()->menu();
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("New Folder"), QStringLiteral("New File"), QStringLiteral("-"),
                                        QStringLiteral("New Tab"), QStringLiteral("New Window")}));
    // One comparison covers two rules: a separator has no icon, and every other entry has one.
    for (QAction *action : menu->actions())
        EXPECT_EQ(action->icon().isNull(), action->isSeparator()) << qPrintable(action->text());
    // The second tab is back at "b" while the first is at "c". The folder must turn up in "b", and
    // the check on "c" would catch a bar still tied to the first tab.
    item(menu, QStringLiteral("New Folder"))->trigger();
    // The folder need not exist when trigger() returns, so the test polls for it for up to ten
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(tree.dir(QStringLiteral("b"))).exists(QStringLiteral("Untitled Folder")); }, 10000))
        << "made in the active tab's folder";
    EXPECT_FALSE(QDir(tree.dir(QStringLiteral("c"))).exists(QStringLiteral("Untitled Folder")));
    item(menu, QStringLiteral("New Tab"))->trigger();
    EXPECT_EQ(app.tabs().size(), 3);

    QMenu *more = bar.moreButton()->menu();
    Q_EMIT more->aboutToShow();
    EXPECT_TRUE(item(more, QStringLiteral("Reload")));
    EXPECT_TRUE(item(more, QStringLiteral("Copy Path")));
}

TEST_F(MiniTitleBarTest, TheFolderNameListsTheAncestorsNearestFirstAndMovesThePane)
{
    const QString base = tree.dir(QStringLiteral("outer/inner/deep"));
    QList<QUrl> expected;
    // Climbs one parent at a time. For "/x/outer/inner/deep" it collects "/x/outer/inner",
    // "/x/outer", "/x" and "/". The root is added before the loop stops, and the stop is essential
    // because the parent of "/" is "/" again.
    for (QString path = QFileInfo(base).path(); ; path = QFileInfo(path).path()) {
        expected.append(QUrl::fromLocalFile(path));
        if (path == QLatin1String("/"))
            break;
    }
    EXPECT_EQ(folderAncestors(QUrl::fromLocalFile(base)), expected);
    EXPECT_EQ(folderAncestors(QUrl::fromLocalFile(QStringLiteral("/tmp"))),
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/"))});
    EXPECT_TRUE(folderAncestors(QUrl::fromLocalFile(QStringLiteral("/"))).isEmpty()) << "the root has none";

    BrowserState state(QUrl::fromLocalFile(base));
    FolderNameMenuButton button(&state);
    EXPECT_EQ(button.toolTip(), base);
    click(&button);
    QMenu *menu = FolderAncestorMenu::current();
    ASSERT_TRUE(menu);
    // Asserted before the entries are read by position, so a short menu ends the test instead of
    // being indexed past its end.
    ASSERT_EQ(menu->actions().size(), expected.size());
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("inner"));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("outer"));

    // Picks the second nearest ancestor, two levels up from "deep", so the pane skips "inner".
    menu->actions().at(1)->trigger();
    EXPECT_EQ(state.currentURL(), at(QStringLiteral("outer")));
    EXPECT_EQ(button.text(), QStringLiteral("outer"));
    // A single step back leads to the starting folder, so the jump over two levels counts as one
    // move.
    state.goBack();
    EXPECT_EQ(state.currentURL(), QUrl::fromLocalFile(base)) << "the move was recorded in the history";

    // At the root nothing pops up.
    BrowserState root(QUrl::fromLocalFile(QStringLiteral("/")));
    // The same button is pointed at another pane, which must replace the location its menu and
    // tooltip are built from.
    button.setState(&root);
    click(&button);
    // The menu object exists even when there is nothing to list, so the test looks at its entries
    // and visibility rather than expecting null.
    ASSERT_TRUE(FolderAncestorMenu::current());
    EXPECT_TRUE(FolderAncestorMenu::current()->actions().isEmpty());
    EXPECT_FALSE(FolderAncestorMenu::current()->isVisible());

    // A virtual page's tooltip is its title, not its internal path.
    BrowserState tags(QUrl(QStringLiteral("file:///__wrenfold__/Tags")));
    button.setState(&tags);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Tags"));
}

// The first half checks the number itself against a loaded folder. The table below checks whether
// there is a count at all, along with the menu, tooltip and title.
TEST_F(MiniTitleBarTest, TheFolderNameCountsWhatThePaneShowsAndOffersOnlyRealFolders)
{
    // Two text files and one picture, so the count is 3 without a filter and 1 with the images
    // filter.
    for (const char *name : {"c/one.txt", "c/two.txt", "c/pic.png"})
        tree.file(QLatin1String(name), "x");
    BrowserState folder(at(QStringLiteral("c")));
    folder.reload();
    // The listing may arrive after reload() returns, so the test waits for all three files before
    // it reads any count.
    ASSERT_TRUE(waitUntil([&] { return folder.items().size() == 3; }));
    // The returned list is dropped. The call is there to have the filtered rows worked out before
    // the button's count is read, and it is repeated after the filter changes.
    folder.filteredItems();
    FolderNameMenuButton button(&folder);
    EXPECT_EQ(button.count(), std::optional<qsizetype>(3));
    folder.setKindFilter(KindFilter::images);
    folder.filteredItems();
    EXPECT_EQ(button.count(), std::optional<qsizetype>(1)) << "the filter hides two rows";

    // An empty menu list means that nothing may be visible after the click. The server row's
    // tooltip is the bare path, without scheme, user or host.
    const struct {
        const char *name;
        QUrl location;
        bool counted;
        QStringList menu;
        QString tooltip;
    } cases[] = {
        {"Home: no count, no menu", virtualPageURL(QLatin1StringView("Home")), false, {}, QStringLiteral("Home")},
        {"Activity: its title as tooltip, no menu", virtualPageURL(QLatin1StringView("Activity")), true, {}, QStringLiteral("Activity")},
        {"a server: no menu", QUrl(QStringLiteral("sftp://ann@h/home/ann")), true, {}, QStringLiteral("/home/ann")},
        {"the root: no menu", QUrl::fromLocalFile(QStringLiteral("/")), true, {}, QStringLiteral("/")},
        {"one level below the root: the root alone", QUrl::fromLocalFile(QStringLiteral("/media")), true, {QStringLiteral("/")},
         QStringLiteral("/media")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BrowserState state(c.location);
        button.setState(&state);
        EXPECT_EQ(button.count().has_value(), c.counted);
        EXPECT_EQ(button.toolTip(), c.tooltip);
        EXPECT_EQ(button.text(), locationTitle(c.location));
        click(&button);
        QMenu *menu = FolderAncestorMenu::current();
        // The menu returned may exist without being shown, so a hidden one counts as no menu at
        // all.
        const QStringList shown = menu && menu->isVisible() ? texts(menu) : QStringList();
        EXPECT_EQ(shown, c.menu);
        // Closed before the next round, so that a menu visible there can only come from that
        // round's own click.
        if (menu)
            menu->close();
        // The pane is local to this round and the button is not, so the button is detached before
        // the pane is destroyed.
        button.setState(nullptr);
    }
}

} // namespace
} // namespace wf::test

// The mini layout's search row: when its field takes the focus, Escape through the drop-down's
// pages, closing the search completely, and moving to another folder.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "search/SearchOptions.h"
#include "window/widgets/MiniBarButton.h"
#include "window/widgets/MiniSearchRow.h"
#include "window/widgets/SearchPill.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Adds one nested file to the tree of the base fixture, so that "a" and "a/b" are both there to
// move between.
class MiniSearchRowTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        tree.file(QStringLiteral("a/b/one.txt"), "1");
    }
    QUrl at(const QString &relative) { return QUrl::fromLocalFile(tree.dir(relative)); }
};

/// A window with another field that holds the focus, and the row under it.
struct RowWindow {
    QWidget top;
    QLineEdit *other;
    MiniSearchRow *row;

    RowWindow(AppState &app, BrowserState &state)
    {
        auto *layout = new QVBoxLayout(&top);
        other = new QLineEdit(&top);
        layout->addWidget(other);
        row = new MiniSearchRow(&app, &state, &top);
        // Hidden explicitly, because a child hidden this way stays hidden when its window is
        // shown. A test's own show() is then the moment the row appears.
        row->hide();
        layout->addWidget(row);
        top.resize(320, 120);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        // A widget has the keyboard focus only inside the active window, so activation must come
        // before setFocus() or the tests' hasFocus() checks would fail.
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        other->setFocus();
    }
};

TEST_F(MiniSearchRowTest, TheFieldTakesTheFocusAfterTheRowAppearsAndOnRequest)
{
    AppState app(at(QStringLiteral("a")));
    BrowserState state(at(QStringLiteral("a")));
    RowWindow window(app, state);
    ASSERT_TRUE(window.other->hasFocus());

    window.row->show();
    EXPECT_FALSE(window.row->pill()->field()->hasFocus()) << "not at once: the row is still sliding in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.row->pill()->field()->hasFocus(); }, 2000));

    window.other->setFocus();
    // With the row already on screen the request is served within the call, so this check needs no
    // wait, unlike the one after show().
    state.bumpSearchFocusToken();
    EXPECT_TRUE(window.row->pill()->field()->hasFocus());
}

// The first Escape returns from the sub-page to the root page and leaves the query alone. The
// second closes the menu and resets the whole search in one go.
TEST_F(MiniSearchRowTest, EscapeStepsBackThroughTheMenuThenClosesTheSearch)
{
    AppState app(at(QStringLiteral("a")));
    BrowserState state(at(QStringLiteral("a")));
    RowWindow window(app, state);
    app.setMiniSearchExpanded(true);
    window.row->show();
    // Takes the focus directly instead of waiting for the row to finish sliding in.
    window.row->pill()->takeFocus();

    SearchOptions options;
    // These options are set so that the final comparison with a fresh SearchOptions shows they
    // were reset along with the query.
    options.includeHidden = true;
    options.matchContents = true;
    state.setSearchOptions(options);
    // Typed into the field rather than set on the pane, so the path from field to query is tested
    // too.
    QTest::keyClicks(window.row->pill()->field(), QStringLiteral("one"));
    EXPECT_EQ(state.searchQuery(), QStringLiteral("one")) << "the field writes the query";
    window.row->menu().open();
    window.row->menu().perform(SearchMenuModel::Action::opening(SearchMenuModel::Page::modified), state);
    // Gives the menu a highlight, so that finding it empty after the second Escape means
    // something.
    window.row->menu().setHighlight(QStringLiteral("date.week"));

    QTest::keyClick(window.row->pill()->field(), Qt::Key_Escape);
    EXPECT_EQ(window.row->menu().page(), SearchMenuModel::Page::root);
    EXPECT_TRUE(window.row->menu().isOpen());
    EXPECT_EQ(state.searchQuery(), QStringLiteral("one")) << "the first Escape only leaves the sub-page";
    EXPECT_TRUE(app.miniSearchExpanded());

    // The same key goes to the same field, but with the root page showing it now ends the search.
    QTest::keyClick(window.row->pill()->field(), Qt::Key_Escape);
    EXPECT_FALSE(window.row->menu().isOpen());
    EXPECT_TRUE(window.row->menu().highlight().isEmpty());
    EXPECT_FALSE(state.isSearching());
    EXPECT_TRUE(state.searchQuery().isEmpty());
    EXPECT_TRUE(window.row->pill()->field()->text().isEmpty());
    EXPECT_TRUE(state.searchOptions() == SearchOptions{});
    EXPECT_FALSE(app.miniSearchExpanded());
}

TEST_F(MiniSearchRowTest, MovingElsewhereDismissesOnlyAnEmptySearch)
{
    AppState app(at(QStringLiteral("a")));
    BrowserState state(at(QStringLiteral("a")));
    // The row has no parent and is not shown, so its reaction to navigation cannot depend on being
    // visible.
    MiniSearchRow row(&app, &state);
    app.setMiniSearchExpanded(true);

    state.setSearchQuery(QStringLiteral("one"));
    state.navigate(at(QStringLiteral("a/b")));
    EXPECT_TRUE(app.miniSearchExpanded()) << "text in the query keeps the row";

    // An empty query alone is not what is tested: the move back from "a/b" to "a" follows, and the
    // search is expected to be dismissed after both.
    state.setSearchQuery(QString());
    state.navigate(at(QStringLiteral("a")));
    EXPECT_FALSE(app.miniSearchExpanded());
}

TEST_F(MiniSearchRowTest, TheCloseButtonClosesTheSearch)
{
    AppState app(at(QStringLiteral("a")));
    BrowserState state(at(QStringLiteral("a")));
    MiniSearchRow row(&app, &state);
    app.setMiniSearchExpanded(true);
    // A query with text survives moving to another folder, but the close button must clear it.
    state.setSearchQuery(QStringLiteral("x"));
    row.closeButton()->click();
    EXPECT_TRUE(state.searchQuery().isEmpty());
    EXPECT_FALSE(app.miniSearchExpanded());
}

} // namespace
} // namespace wf::test

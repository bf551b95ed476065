// The columns view's wiring of each column table and the keyboard's moves between columns, on a
// real pane over a temporary tree with a gated lister; and the drawn row of columns.

#include "ColumnsTestSupport.h"

#include "views/widgets/ColumnContextTableView.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

using namespace wf;
using namespace wf::test;

namespace {

// Deepens the base tree by one folder, so that a chain of five columns can be opened, one more
// than openChain builds.
class ColumnsNavigation : public ColumnsTest
{
protected:
    void SetUp() override
    {
        // Added before the base setup, so the tree is complete when the pane first loads. The file
        // matters only because it makes a/b/c/d a folder.
        tree.file(QStringLiteral("a/b/c/d/e.txt"));
        ColumnsTest::SetUp();
    }

    /// The chain root → a → a/b → a/b/c → a/b/c/d.
    void openFive()
    {
        // openChain ends with four columns and nothing selected in the last, index 3. Selecting
        // the folder d there opens the fifth.
        openChain();
        select(QStringLiteral("a/b/c/d"), 3);
        ASSERT_EQ(view->columns().size(), 5);
    }
};

} // namespace

TEST_F(ColumnsNavigation, RightMovesIntoTheSelectedFolderOnly)
{
    // For a file goRight returns false and leaves the keyboard request as it was, tick included.
    select(QStringLiteral("file.txt"), 0);
    const ColumnsView::KeyboardRequest before = view->keyboard();
    EXPECT_FALSE(view->goRight(0)) << "a file leaves the key to the table";
    EXPECT_EQ(view->keyboard(), before);

    select(QStringLiteral("a"), 0);
    ASSERT_EQ(view->columns().size(), 2);
    EXPECT_TRUE(view->goRight(0));
    // The request names the target column and a tick that rises by one with each move, so a
    // repeated move to the same column still compares as a new request.
    EXPECT_EQ(view->keyboard(), (ColumnsView::KeyboardRequest{1, before.tick + 1, true}));
    EXPECT_EQ(view->columns()[1].selectedURLs, QSet<QUrl>{at("a/b")}) << "the first item is selected";
    EXPECT_EQ(view->columns().size(), 3) << "which opens as the next column";
}

// Holds back the listing of "a" to put key presses between opening the column and filling it. One
// pass lets the pending selection happen, the other cancels it with Left.
TEST_F(ColumnsNavigation, RightOnALoadingFolderSelectsItsFirstItemLaterUnlessLeftCameFirst)
{
    for (const bool leftFirst : {false, true}) {
        // Has to be set before select(), which otherwise waits for the listing to finish and
        // leaves no loading state to test.
        view->gated = true;
        select(QStringLiteral("a"), 0);
        ASSERT_EQ(view->columns().size(), 2);
        ASSERT_TRUE(waitUntil([&] { return !view->held.isEmpty(); }));
        const int tick = view->keyboard().tick;
        ASSERT_TRUE(view->goRight(0)) << leftFirst;
        EXPECT_EQ(view->keyboard(), (ColumnsView::KeyboardRequest{1, tick + 1, true})) << "focus moves at once";
        // Until the listing arrives, the view remembers by id which column is owed a first
        // selection.
        EXPECT_EQ(view->selectsFirstIn(), view->columns()[1].id);
        if (leftFirst) {
            view->goLeft(1);
            EXPECT_EQ(view->selectsFirstIn(), std::nullopt) << "a Left before the listing cancels";
            // Two moves since the snapshot: Right made it tick + 1, Left tick + 2.
            EXPECT_EQ(view->keyboard(), (ColumnsView::KeyboardRequest{0, tick + 2, true}));
        }
        const int loadsBefore = view->finishedLoads;
        // Opened before the release because selecting the first item, a/b, starts a load of its
        // own, which would otherwise be held as well.
        view->gated = false;
        view->release(at("a"));
        ASSERT_TRUE(waitUntil([&] { return view->finishedLoads > loadsBefore; }));
        // The counter rises just before the listing is returned to the view, so the view may still
        // have to act on it.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->columns()[1].selectedURLs.isEmpty(), leftFirst) << leftFirst;
        // A listing left in `held` would satisfy the next pass's wait before its own load had been
        // asked for.
        while (!view->held.isEmpty())
            view->release(view->held.first().first);
    }
}

// Arguments are zero-based while the messages count from one: goLeft(2) leaves the third column.
// That column stays open with its selection cleared, the ones after it close, and focus goes to
// index 1.
TEST_F(ColumnsNavigation, LeftClosesTheColumnsAfterItOrGoesUpFromTheFirst)
{
    openFive();
    const int tick = view->keyboard().tick;
    view->goLeft(2);
    ASSERT_EQ(view->columns().size(), 3) << "columns 4 and 5 go";
    EXPECT_TRUE(view->columns()[2].selectedURLs.isEmpty());
    EXPECT_EQ(pane->selection(), QSet<QUrl>{at("a/b")}) << "column 2's selection is the pane's";
    EXPECT_EQ(pane->currentURL(), at("a/b"));
    EXPECT_EQ(view->keyboard(), (ColumnsView::KeyboardRequest{1, tick + 1, true}));
    EXPECT_EQ(view->previewItem(), std::nullopt);

    // No column lies to the left, so the pane navigates instead. absolutePath() drops the last
    // path component, which gives the folder containing the tree.
    view->goLeft(0);
    EXPECT_EQ(pane->currentURL(), local(QFileInfo(tree.path()).absolutePath())) << "up from the first column";
}

TEST_F(ColumnsNavigation, TheColumnTablesInputs)
{
    // Backspace with an empty back stack does nothing.
    ASSERT_TRUE(pane->backStack().isEmpty());
    const QUrl current = pane->currentURL();
    view->columnInputs(0).onGoBack();
    EXPECT_EQ(pane->currentURL(), current);
    EXPECT_FALSE(pane->isLoading());

    openChain();

    // The chain selects a, a/b and a/b/c in columns 0 to 2 and nothing in column 3. Column 2 is
    // therefore the active one, although column 3 is the last.
    const ColumnListView second = view->columnInputs(1);
    EXPECT_EQ(second.items.size(), view->columns()[1].shown.size());
    EXPECT_EQ(second.selectedURLs, QSet<QUrl>{at("a/b")});
    EXPECT_FALSE(second.isActiveColumn);
    EXPECT_TRUE(view->columnInputs(2).isActiveColumn) << "the deepest column with a selection";
    EXPECT_FALSE(view->columnInputs(3).isActiveColumn);

    // The chips follow the focused column, and the last one when focus leaves the columns.
    view->columnFocusChanged(true, view->columns()[1].id);
    EXPECT_EQ(view->activeColumnIndex(), 1);
    // A loss counts only if it names the column that holds the focus. Otherwise a late loss from
    // the column just left would wipe out the focus its successor has gained.
    view->columnFocusChanged(false, view->columns()[2].id);
    EXPECT_EQ(view->activeColumnIndex(), 1) << "another column's loss changes nothing";
    view->columnFocusChanged(false, view->columns()[1].id);
    EXPECT_EQ(view->activeColumnIndex(), 3);
}

TEST_F(ColumnsNavigation, ARevealTargetInNoColumnGoesToTheLastAlone)
{
    openChain();
    pane->setRevealTarget(at("a/x"));
    EXPECT_EQ(view->revealURL(1), at("a/x")) << "the column holding it";
    EXPECT_EQ(view->revealURL(0), std::nullopt);
    pane->setRevealTarget(at("elsewhere/y.txt"));
    // Stops before the last column: of the four, indices 0 to 2 must not take the target, and
    // index 3 gets it.
    for (int i = 0; i + 1 < view->columns().size(); ++i)
        EXPECT_EQ(view->revealURL(i), std::nullopt) << i;
    EXPECT_EQ(view->revealURL(int(view->columns().size()) - 1), at("elsewhere/y.txt"));
    pane->setRevealTarget(std::nullopt);
    EXPECT_EQ(view->revealURL(3), std::nullopt);
}

// Five columns of 220 need 1100 pixels in a view 600 wide, so the newest can only be in view if
// the row has scrolled.
TEST_F(ColumnsNavigation, TheRowShowsEachColumnAndScrollsToTheNewest)
{
    view->resize(600, 400);
    view->show();
    openFive();
    view->renderColumns();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view->columnFrame(i).width(), 220) << i;
        ASSERT_TRUE(view->columnCoordinator(i)) << i;
        EXPECT_EQ(view->columnCoordinator(i)->items().size(), view->columns()[i].shown.size()) << i;
    }
    const QRect last = view->columnFrame(4);
    // QRect::right() is the last pixel inside the frame, so the point belongs to the column
    // itself.
    EXPECT_TRUE(view->visibleRowArea().contains(QPoint(last.right(), last.center().y())))
        << "the fifth column's trailing edge is in view";

    view->setColumnWidth(4, 300);
    EXPECT_EQ(view->columnFrame(4).width(), 300);
    EXPECT_EQ(view->columnWidth(9), 220) << "a column that is gone reads 220";
    view->setColumnWidth(9, 500); // and ignores writes
}

// Drags the preview's handle far past both limits and watches the stored width. The pane's width
// follows every move, the defaults store only the release.
TEST_F(ColumnsNavigation, ThePreviewClampsAndKeepsItsWidthOnlyWhenTheDragEnds)
{
    view->resize(1000, 500);
    view->show();
    select(QStringLiteral("a"), 0);
    view->renderColumns();
    select(QStringLiteral("file.txt"), 0);
    view->renderColumns();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->previewPanel()) << "a previewed file gets the preview column";
    QWidget *handle = view->previewHandle();
    ASSERT_TRUE(handle);

    int writes = 0;
    // The comparison adds 1 for the preview width's key and 0 for any other, so unrelated settings
    // do not disturb the count.
    QObject::connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged,
                     [&](const QString &key) { writes += key == QLatin1String(ColumnsView::kPreviewWidthKey); });
    const QPoint start = handle->rect().center();
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(handle->mapTo(handle->window(), local)),
                          QPointF(handle->mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The 2000 pixels exceed any width possible here, so only the clamp decides the result. Moving
    // left widens the preview up to 1000 - 360 = 640, moving right narrows it to 240.
    send(QEvent::MouseMove, start - QPoint(2000, 0), Qt::LeftButton);
    EXPECT_EQ(pane->previewWidth(), 640) << "the window less 360";
    EXPECT_EQ(view->previewPanel()->width(), 640);
    send(QEvent::MouseMove, start + QPoint(2000, 0), Qt::LeftButton);
    EXPECT_EQ(pane->previewWidth(), 240);
    EXPECT_EQ(writes, 0) << "nothing is written while dragging";
    send(QEvent::MouseButtonRelease, start + QPoint(2000, 0), Qt::NoButton);
    // Two moves and one release give a single write, holding the final 240 and not the 640 passed
    // on the way.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(platform::DefaultsStore::shared().doubleValue(QString::fromLatin1(ColumnsView::kPreviewWidthKey)),
              std::optional(240.0));

    select(QStringLiteral("a"), 0);
    view->renderColumns();
    EXPECT_FALSE(view->previewPanel()) << "a folder has no preview column";
}

TEST_F(ColumnsNavigation, ARenameFieldCommitsOnlyWhileItsRenameIsOpen)
{
    openChain();
    // Taken once, before any rename is set. The same callback gives different results below, so it
    // must look up the pane's open rename when called, not when these inputs were made.
    const ColumnListView second = view->columnInputs(1);
    const struct {
        const char *name;
        std::optional<QUrl> renaming;
        qsizetype commits;
    } cases[] = {
        {"while its rename is open", at("a/b"), 1},
        {"after the rename ended elsewhere", std::nullopt, 0},
        {"while another item is renamed", at("a"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pane->setRenamingURL(c.renaming);
        // The commits pile up in the pane across the cases, so each case compares growth, not the
        // total.
        const qsizetype before = pane->inlineRenameCommits().size();
        second.onCommitRename(at("a/b"), QStringLiteral("b")); // the unchanged name: nothing moves
        EXPECT_EQ(pane->inlineRenameCommits().size() - before, c.commits);
        pane->setRenamingURL(std::nullopt);
    }
}

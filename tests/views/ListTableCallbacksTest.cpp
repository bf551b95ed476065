// The list table's callbacks on a real pane over a real folder tree with unfolded folders:
// Left and Right with and without key repeat, presses around the disclosure triangles, spring
// targets, secondary clicks and group rows.

#include "ListTableSupport.h"

#include "views/widgets/FileTableNameDelegate.h"

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

using namespace wf;
using namespace wf::test;
using Coordinator = FileTableView::Coordinator;

namespace {

// Gives each test a small tree on disk: d1 holds a file and two nested folders, d2 holds one file,
// and top.txt lies beside them. The nesting under d1 lets a deep unfold be told from a plain one.
// Panes are locals of the test bodies, so they are gone before the base class's TearDown drains
// the pools.
class ListTableCallbacks : public ListTest
{
protected:
    // The base class comes first because it installs the test's own settings store, which has to
    // be in place before a test body builds a pane.
    void SetUp() override
    {
        ListTest::SetUp();
        tree.dir(QStringLiteral("d1/inner/deeper"));
        tree.file(QStringLiteral("d1/f.txt"), "f");
        tree.file(QStringLiteral("d2/g.txt"), "g");
        tree.file(QStringLiteral("top.txt"), "t");
    }

    QUrl url(const QString &relative) const { return platform::fileUrl(tree(relative)); }

    /// Unfolds top-level folders of the list and waits for their children.
    void unfold(ListPane &list, const QStringList &names)
    {
        // The outline memory outlives the pane: start from nothing unfolded.
        for (const QUrl &folder : QSet<QUrl>(list.pane->expandedFolders()))
            list.pane->fold(folder, true);
        // Names are matched against the pane's items, and a name that matches nothing is passed
        // over in silence, so a misspelt name shows up later as a wrong set of unfolded folders.
        for (const QString &name : names) {
            for (const FileItem &item : list.pane->items()) {
                if (item.name == name)
                    list.pane->unfold(item, false);
            }
        }
        // A fatal assertion in a helper returns from the helper alone: after a timeout the calling
        // test runs on with the failure recorded.
        ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }, 20000));
        list.settle();
    }

    // The key goes to the table synchronously, so it has been handled when settle() starts on the
    // updates it queued. The last argument of the event is Qt's auto-repeat flag, which is how a
    // held key is told from a single press.
    static void sendKey(ListPane &list, Qt::Key key, bool repeat)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(list.coordinator()->tableView(), &press);
        list.settle();
    }

    // Row numbers shift whenever a folder folds or unfolds or the grouping changes, so callers
    // look a row up again instead of keeping the number. Rows for which itemAt() gives null are
    // skipped, and a URL that is not shown gives -1.
    static int rowOf(ListPane &list, const QUrl &url)
    {
        for (int row = 0; row < list.coordinator()->rowCount(); ++row) {
            if (const FileItem *item = list.coordinator()->itemAt(row); item && item->url == url)
                return row;
        }
        return -1;
    }

    TempTree tree;
};

} // namespace

// Runs Left on a new pane for each case, since one of them leaves the folder. Both d1 and d2 start
// unfolded, so each case also shows which folder the key left alone.
TEST_F(ListTableCallbacks, LeftFoldsClimbsToTheParentRowOrGoesUpOnlyWhenNotRepeating)
{
    struct Case {
        const char *name;
        QStringList selected;
        bool repeat;
        // This and selectedAfter are compared when the pane stays where it is; a case that goes up
        // leaves both unchecked.
        QStringList stillUnfolded;
        QStringList selectedAfter;
        bool wentUp;
    };
    const Case cases[] = {
        {"an unfolded folder folds", {"d1"}, false, {"d2"}, {"d1"}, false},
        {"a row inside selects its folder", {"d1/f.txt"}, false, {"d1", "d2"}, {"d1"}, false},
        {"a top-level row goes up", {"top.txt"}, false, {"d1", "d2"}, {}, true},
        {"but not while the key repeats", {"top.txt"}, true, {"d1", "d2"}, {"top.txt"}, false},
        {"several unfolded folders all fold", {"d1", "d2"}, true, {}, {"d1", "d2"}, false},
    };
    for (const Case &c : cases) {
        ListPane list(tree.path());
        unfold(list, {QStringLiteral("d1"), QStringLiteral("d2")});
        QSet<QUrl> selection;
        for (const QString &name : c.selected)
            selection << url(name);
        list.pane->setSelection(selection);
        list.settle();

        // The event is sent here without sendKey(), because the reveal target has to be read
        // between the key and the queued updates that settle() runs.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), c.repeat);
        QApplication::sendEvent(list.coordinator()->tableView(), &press);
        // The case is picked by how its name begins, so rewording that name drops the reveal check
        // without a failure.
        if (QString::fromLatin1(c.name).startsWith(u"a row inside")) {
            EXPECT_EQ(list.pane->revealTarget(), std::optional(url(QStringLiteral("d1")))) << c.name;
        }
        list.settle();

        QSet<QUrl> unfolded;
        for (const QString &name : c.stillUnfolded)
            unfolded << url(name);
        // Both sides are booleans: top.txt without repeat leaves the tree's root, so true is
        // expected, while the same row with repeat must still be at the root.
        EXPECT_EQ(list.pane->currentURL() != platform::fileUrl(tree.path()), c.wentUp) << c.name;
        if (!c.wentUp) {
            EXPECT_EQ(list.pane->expandedFolders(), unfolded) << c.name;
            QSet<QUrl> after;
            for (const QString &name : c.selectedAfter)
                after << url(name);
            EXPECT_EQ(list.pane->selection(), after) << c.name;
        }
    }
}

// Covers Right in the outline and, with grouping on, without it. Cases without repeat call
// openOrUnfold() directly to see its answer; the repeating ones need a real key event, because the
// repeat flag travels in the event.
TEST_F(ListTableCallbacks, RightOpensUnfoldsOrPassesTheKeyOn)
{
    struct Case {
        const char *name;
        bool grouped; ///< no outline while grouped by kind
        QStringList selected;
        bool repeat;
        QString opened; ///< the folder the pane went to, empty: stayed
        QStringList unfoldedAfter;
        // An empty optional selects the key event instead of the direct call. False means that the
        // coordinator leaves the key to the table's own handling.
        std::optional<bool> consumed; ///< checked on a direct call, without repeat
    };
    const Case cases[] = {
        {"an unfolded folder opens", false, {"d1"}, false, "d1", {"d1"}, true},
        {"holding Right does not open", false, {"d1"}, true, {}, {"d1"}, std::nullopt},
        {"holding Right on a folded folder unfolds it", false, {"d2"}, true, {}, {"d1", "d2"}, std::nullopt},
        {"a folded folder unfolds", false, {"d2"}, false, {}, {"d1", "d2"}, true},
        {"a file in the outline: consumed, nothing changes", false, {"top.txt"}, false, {}, {"d1"}, true},
        {"without the outline a single folder opens", true, {"d2"}, false, "d2", {"d1"}, true},
        {"without the outline a file goes on to the table", true, {"top.txt"}, false, {}, {"d1"}, false},
        {"without the outline several items go on", true, {"d1", "d2"}, false, {}, {"d1"}, false},
    };
    for (const Case &c : cases) {
        ListPane list(tree.path());
        unfold(list, {QStringLiteral("d1")});
        // Grouping is switched on after d1 was unfolded. The pane keeps d1 in its expanded folders
        // while grouped, which is why the grouped cases that stay still expect {"d1"}.
        list.pane->setGroupByKind(c.grouped);
        list.settle();
        QSet<QUrl> selection;
        for (const QString &name : c.selected)
            selection << url(name);
        list.pane->setSelection(selection);
        list.settle();

        if (c.consumed) {
            EXPECT_EQ(list.coordinator()->openOrUnfold(), *c.consumed) << c.name;
        } else {
            sendKey(list, Qt::Key_Right, c.repeat);
        }
        // Unfolding d2 starts a load of its children; the pane's state is compared once no load is
        // left.
        ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }, 20000));
        list.settle();
        const QUrl expected = c.opened.isEmpty() ? platform::fileUrl(tree.path()) : url(c.opened);
        EXPECT_EQ(list.pane->currentURL(), expected) << c.name;
        if (c.opened.isEmpty()) {
            QSet<QUrl> unfolded;
            for (const QString &name : c.unfoldedAfter)
                unfolded << url(name);
            EXPECT_EQ(list.pane->expandedFolders(), unfolded) << c.name;
        }
    }
}

TEST_F(ListTableCallbacks, BackspaceGoesBackWithHistoryAndCtrlDownOpens)
{
    ListPane list(tree.path());
    sendKey(list, Qt::Key_Backspace, false);
    EXPECT_EQ(list.pane->currentURL(), platform::fileUrl(tree.path())) << "no history: nothing";

    list.pane->setSelection({url(QStringLiteral("d2"))});
    list.settle();
    // Built by hand because sendKey() sends its keys without modifiers.
    QKeyEvent open(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
    QApplication::sendEvent(list.coordinator()->tableView(), &open);
    // Waits for the listing and not just for the location, so that the pane has really arrived in
    // d2 before Backspace asks for the way back.
    ASSERT_TRUE(waitUntil([&] { return list.pane->listedURL() == url(QStringLiteral("d2")) && !list.pane->isLoading(); }, 20000));
    list.settle();

    sendKey(list, Qt::Key_Backspace, false);
    EXPECT_EQ(list.pane->currentURL(), platform::fileUrl(tree.path()));
}

// Probes the area around d1's triangle pixel by pixel through disclosureClick(), then uses its
// second argument, the Alt state, for deep unfolding and folding.
TEST_F(ListTableCallbacks, APressNearATriangleTogglesItAndAltGoesDeep)
{
    ListPane list(tree.path());
    unfold(list, {QStringLiteral("d1")});
    Coordinator *c = list.coordinator();
    QTableView *table = c->tableView();
    (void)table->grab();
    const int row = rowOf(list, url(QStringLiteral("d1")));
    ASSERT_GE(row, 0);
    const QModelIndex index = c->index(row, c->sectionOf(FileTableView::Column::name));
    const QRect cell = table->visualRect(index);
    // The layout gives the triangle relative to its cell, while disclosureClick() takes a point in
    // the viewport. The translation below adds the cell's corner: a triangle at x 6 in a cell that
    // starts at x 10 lies at 16.
    const std::optional<QRectF> triangle = c->nameDelegate()->cell(index)->layout(cell.size()).disclosure;
    ASSERT_TRUE(triangle);
    const QRectF frame = triangle->translated(cell.topLeft());
    const QPointF middle = frame.center();

    struct Case {
        const char *name;
        QPointF point;
        bool hits;
    };
    // The area reaches 3 px to the sides and 6 px up and down, both inclusive, so each side has
    // one point on the limit and one a pixel beyond. QRectF's right and bottom are the real edges,
    // without the one-pixel offset of QRect.
    const Case cases[] = {
        {"on it", middle, true},
        {"3 px left", {frame.left() - 3, middle.y()}, true},
        {"4 px left", {frame.left() - 4, middle.y()}, false},
        {"3 px right", {frame.right() + 3, middle.y()}, true},
        {"4 px right", {frame.right() + 4, middle.y()}, false},
        {"6 px above", {middle.x(), frame.top() - 6}, true},
        {"7 px above", {middle.x(), frame.top() - 7}, false},
        {"6 px below", {middle.x(), frame.bottom() + 6}, true},
        {"7 px below", {middle.x(), frame.bottom() + 7}, false},
    };
    // The fold state carries over from case to case. From unfolded, the five hits fold, unfold,
    // fold, unfold and fold d1, while misses between them change nothing.
    for (const Case &k : cases) {
        const bool wasUnfolded = list.pane->expandedFolders().contains(url(QStringLiteral("d1")));
        const int at = rowOf(list, url(QStringLiteral("d1")));
        EXPECT_EQ(c->disclosureClick(at, false, k.point.toPoint()), k.hits) << k.name;
        ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }, 20000));
        list.settle();
        // The inequality works as an exclusive or: an unfolded folder that is hit gives true !=
        // true, so folded is expected, and a miss gives true != false, so it stays unfolded.
        EXPECT_EQ(list.pane->expandedFolders().contains(url(QStringLiteral("d1"))), wasUnfolded != k.hits) << k.name;
    }

    // Alt unfolds deeply, and folds deeply.
    if (list.pane->expandedFolders().contains(url(QStringLiteral("d1"))))
        c->disclosureClick(rowOf(list, url(QStringLiteral("d1"))), false, middle.toPoint());
    list.settle();
    EXPECT_TRUE(c->disclosureClick(rowOf(list, url(QStringLiteral("d1"))), true, middle.toPoint()));
    // An empty list of loads does not by itself tell that the deepest level was reached, so the
    // wait also asks for the folder two levels below d1.
    EXPECT_TRUE(waitUntil([&] {
        return list.pane->outlineLoads().isEmpty()
               && list.pane->expandedFolders().contains(url(QStringLiteral("d1/inner/deeper")));
    }, 20000));
    list.settle();
    EXPECT_TRUE(c->disclosureClick(rowOf(list, url(QStringLiteral("d1"))), true, middle.toPoint()));
    list.settle();
    EXPECT_TRUE(list.pane->expandedFolders().isEmpty());
    // A plain unfold after the deep fold: if inner or deeper were still remembered as unfolded,
    // they would stand in the set beside d1.
    c->disclosureClick(rowOf(list, url(QStringLiteral("d1"))), false, middle.toPoint());
    ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }, 20000));
    EXPECT_EQ(list.pane->expandedFolders(), QSet<QUrl>{url(QStringLiteral("d1"))}) << "a deep fold forgets inside";

    // A row without a triangle (a file) never takes the press.
    EXPECT_FALSE(c->disclosureClick(rowOf(list, url(QStringLiteral("top.txt"))), false, middle.toPoint()));
}

TEST_F(ListTableCallbacks, SpringTargetsGroupRowsAndSecondaryClicks)
{
    ListPane list(tree.path());
    Coordinator *c = list.coordinator();
    // The coordinator hands out a plain QTableView, while the menu builder belongs to the derived
    // table.
    auto *table = qobject_cast<ContextMenuTableView *>(c->tableView());
    ASSERT_TRUE(table);

    // Spring targets: a folder row, a file row, an invalid row.
    EXPECT_EQ(c->springTarget(rowOf(list, url(QStringLiteral("d1")))), std::optional(url(QStringLiteral("d1"))));
    EXPECT_EQ(c->springTarget(rowOf(list, url(QStringLiteral("top.txt")))), std::nullopt);
    EXPECT_EQ(c->springTarget(-1), std::nullopt);
    EXPECT_EQ(c->springTarget(999), std::nullopt);

    // Secondary clicks: an unselected row becomes the selection alone; a selected row of a
    // multiple selection keeps it.
    list.pane->setSelection({url(QStringLiteral("d1")), url(QStringLiteral("d2"))});
    list.settle();
    // Calls the builder as a secondary click on that row would. Deleting is right for either
    // answer, since deleting a null pointer does nothing.
    delete table->menuBuilder(rowOf(list, url(QStringLiteral("d2"))));
    list.settle();
    EXPECT_EQ(list.pane->selection(), (QSet<QUrl>{url(QStringLiteral("d1")), url(QStringLiteral("d2"))}));
    delete table->menuBuilder(rowOf(list, url(QStringLiteral("top.txt"))));
    list.settle();
    EXPECT_EQ(list.pane->selection(), QSet<QUrl>{url(QStringLiteral("top.txt"))});

    // Group rows: a click toggles the group; the header row is no spring target.
    list.pane->setGroupByKind(true);
    list.settle();
    ASSERT_TRUE(c->isGroupRow(0));
    const GroupKind kind = c->row(0).group;
    EXPECT_EQ(c->springTarget(0), std::nullopt);
    (void)table->grab();
    // A real click on the viewport, so the path from the mouse to the group toggle is covered as
    // well; the direct groupRowClick() below then opens the same group again.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(c->index(0, 0)).center());
    list.settle();
    EXPECT_TRUE(list.pane->collapsedGroups().contains(kind));
    EXPECT_TRUE(c->groupRowClick(0));
    // Read without settling: the pane's set of collapsed groups has changed by the time
    // groupRowClick() returns.
    EXPECT_FALSE(list.pane->collapsedGroups().contains(kind));
    EXPECT_FALSE(c->groupRowClick(rowOf(list, url(QStringLiteral("top.txt")))));
    EXPECT_FALSE(c->groupRowClick(-1));
}

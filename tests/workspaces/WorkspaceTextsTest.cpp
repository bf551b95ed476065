// The count and time texts of the workspace views, the layout descriptions, and where the
// miniature window puts each pane and how many folders fit.

#include "workspaces/WorkspacePreviewGeometry.h"
#include "workspaces/WorkspaceTexts.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(WorkspaceTexts, CountsAreSingularOnlyForOne)
{
    struct Case {
        qint64 count;
        const char *tabs, *folders, *panes;
    };
    // The singular belongs to exactly 1. Zero and negative counts take the plural, and a negative
    // number is printed as it is, not clamped to zero.
    const Case cases[] = {
        {-1, "-1 tabs", "-1 folders", "-1 panes"},
        {0, "0 tabs", "0 folders", "0 panes"},
        {1, "1 tab", "1 folder", "1 pane"},
        {2, "2 tabs", "2 folders", "2 panes"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(workspaceTabCountText(c.count), c.tabs);
        EXPECT_EQ(workspaceFolderCountText(c.count), c.folders);
        EXPECT_EQ(workspacePaneCountText(c.count), c.panes);
    }
}

TEST(WorkspaceTexts, ListsJoinTheLastPhraseWithAnd)
{
    struct Case {
        QStringList phrases;
        const char *joined;
    };
    // No comma stands before "and", and an empty list gives an empty string. The phrases with %1
    // and %2 would come out altered if the list were joined by repeated arg() calls, since a later
    // call would fill markers brought in by an earlier phrase.
    const Case cases[] = {
        {{}, ""},
        {{"one"}, "one"},
        {{"one", "two"}, "one and two"},
        {{"one", "two", "three"}, "one, two and three"},
        {{"a %1", "b %2", "c"}, "a %1, b %2 and c"}, // placeholders in a phrase stay as written
    };
    for (const Case &c : cases)
        EXPECT_EQ(joinedList(c.phrases), c.joined) << c.joined;
}

TEST(WorkspaceTexts, RelativeTimesSayJustNowUnderAMinuteAndForTheFuture)
{
    // A fixed moment handed to the function together with the time to describe, so the result does
    // not depend on when the test runs. It falls at 08:00 UTC, which matters for the "yesterday"
    // case.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    struct Case {
        // Seconds before `now`; a negative value lies in the future.
        qint64 ago;
        const char *text;
    };
    // Units are whole and rounded down: 20 days is two weeks and six days, hence "2 weeks ago".
    // "yesterday" goes by elapsed time: 36 hours before 08:00 is 20:00 two calendar days back in
    // UTC, and still reads "yesterday".
    const Case cases[] = {
        {-3600, "just now"},
        {0, "just now"},
        {59, "just now"},
        {60, "1 minute ago"},
        {3600, "1 hour ago"},
        {36 * 3600, "yesterday"},
        {20 * 86400, "2 weeks ago"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(workspaceRelativeTimeText(now.addSecs(-c.ago), now), c.text) << c.ago;
}

TEST(WorkspaceTexts, EveryLayoutHasItsDescription)
{
    // This table is kept by hand. A layout added to PaneLayout is not covered until its pair is
    // added here.
    const std::pair<PaneLayout, const char *> descriptions[] = {
        {PaneLayout::single, "One pane. Tabs open side by side in the tab bar."},
        {PaneLayout::row2, "Two panes next to each other. Good for moving files between folders."},
        {PaneLayout::stack2, "Two panes, one above the other. Keeps long file names readable."},
        {PaneLayout::row3, "Three panes in a row."},
        {PaneLayout::row4, "Four narrow panes in a row. Best on wide displays."},
        {PaneLayout::grid2x2, "Four equal panes, two by two."},
        {PaneLayout::grid3x2, "Six panes, three across and two down."},
        {PaneLayout::grid2x3, "Six panes, two across and three down."},
        {PaneLayout::main2, "A large pane on the left and two smaller ones on the right."},
        {PaneLayout::main3, "A large pane on the left and three stacked on the right."},
        {PaneLayout::main3Below, "A large pane on top and three below."},
        {PaneLayout::main4, "A large pane on the left and four small ones on the right."},
    };
    for (const auto &[layout, text] : descriptions)
        EXPECT_EQ(workspaceLayoutDescription(layout), text) << rawValue(layout).toStdString();
}

TEST(WorkspacePreviewGeometries, FitAsManyFoldersAsEachPaneHasRoomFor)
{
    using Pane = WorkspacePreviewGeometry::Pane;
    // `rowLimit` is how many rows fit in the pane; `visible` and `overflow` together make up the
    // pane's number of folders.
    struct Expect {
        QRectF rect;
        bool header;
        int rowLimit, visible, overflow;
    };
    struct Case {
        const char *name;
        PaneLayout layout;
        QSizeF size;
        // The number of folders in each pane, in pane order. A list shorter than the layout leaves
        // the remaining panes at zero.
        QList<int> entries;
        QList<Expect> panes;
    };
    // The 14 taken off the top leaves 156 of the 170 for panes.
    const QSizeF window(300, 170);
    // When the folders don't all fit, one row is given up for the overflow: eight in a limit of 7
    // show 6 and leave 2, while seven show in full. With a limit of 1 and three folders that
    // leaves none visible and 3 over. A header, expected wherever there is more than one pane,
    // also costs a row: 156 high holds 7 without it and 6 with it.
    const Case cases[] = {
        {"one pane, seven tabs", PaneLayout::single, window, {7}, {{{0, 14, 300, 156}, false, 7, 7, 0}}},
        {"one pane, eight tabs", PaneLayout::single, window, {8}, {{{0, 14, 300, 156}, false, 7, 6, 2}}},
        {"a large pane and two", PaneLayout::main2, window, {7, 1, 1},
         {{{0, 14, 180, 156}, true, 6, 5, 2}, {{180, 14, 120, 78}, true, 2, 1, 0}, {{180, 92, 120, 78}, true, 2, 1, 0}}},
        {"a pane 30 high with three folders", PaneLayout::single, QSizeF(200, 44), {3}, {{{0, 14, 200, 30}, false, 1, 0, 3}}},
        {"a pane with no folder", PaneLayout::row2, window, {2, 0},
         {{{0, 14, 150, 156}, true, 6, 2, 0}, {{150, 14, 150, 156}, true, 6, 0, 0}}},
        {"fewer entry lists than panes", PaneLayout::row3, window, {1},
         {{{0, 14, 100, 156}, true, 6, 1, 0}, {{100, 14, 100, 156}, true, 6, 0, 0}, {{200, 14, 100, 156}, true, 6, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkspacePreviewGeometry geometry(c.layout, c.size, 14, c.entries);
        // Must stop the test on a mismatch, because the loop reads both lists by the same index.
        ASSERT_EQ(geometry.panes.size(), c.panes.size());
        for (qsizetype i = 0; i < c.panes.size(); ++i) {
            SCOPED_TRACE(i);
            const Pane &pane = geometry.panes.at(i);
            const Expect &e = c.panes.at(i);
            // Pane edges come from dividing the window, so they are compared with a tolerance for
            // floating-point rounding.
            EXPECT_NEAR(pane.rect.x(), e.rect.x(), 1e-9);
            EXPECT_NEAR(pane.rect.y(), e.rect.y(), 1e-9);
            EXPECT_NEAR(pane.rect.width(), e.rect.width(), 1e-9);
            EXPECT_NEAR(pane.rect.height(), e.rect.height(), 1e-9);
            EXPECT_EQ(pane.header, e.header);
            EXPECT_EQ(pane.rowLimit, e.rowLimit);
            EXPECT_EQ(pane.visible, e.visible);
            EXPECT_EQ(pane.overflow, e.overflow);
        }
    }
}

/*
 * Checks how a scroll origin is bounded, moved to reveal a row, and remembered for a folder. The
 * viewport reaches under the overlays, so a document scrolled to its top has the origin y = -40 in
 * view(), not 0. The first two tests are plain arithmetic on such geometries. The ScrollMemoryPane
 * tests write offsets into a pane with record() and read them back through restoredOrigin() or
 * scrollOffsets(); the steps of each share one pane, so their order matters.
 */
#include "browser/ScrollMemory.h"

#include "PaneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wf;
using namespace wf::test;

namespace {

// A viewport 400 wide and 300 high whose top 40 points lie under a header overlay and bottom
// 20 under a status overlay.
ScrollMemory::ScrollGeometry view(double y, double documentHeight)
{
    return ScrollMemory::ScrollGeometry{QPointF(0, y), QSizeF(400, 300), QSizeF(400, documentHeight), QMarginsF(0, 40, 0, 20)};
}

} // namespace

TEST(ScrollMemory, OriginRanges)
{
    struct Case {
        const char *name;
        ScrollMemory::ScrollGeometry geometry;
        ScrollMemory::OriginRange range;
    };
    // On each axis the range runs from minus the leading inset to document + trailing inset -
    // viewport: 1000 + 20 - 300 = 720 down, 900 + 5 - 400 = 505 across. If that end lies before
    // the start, as 100 + 20 - 300 = -180 does, both ends become -40. A missing or NaN size gives
    // the same single position.
    const Case cases[] = {
        {"tall document under insets", view(0, 1000), {0, -40, 0, 720}},
        {"document shorter than the view", view(-40, 100), {0, -40, 0, -40}},
        {"no document", {QPointF(), QSizeF(400, 300), std::nullopt, QMarginsF(10, 40, 5, 20)}, {-10, -40, -10, -40}},
        {"wide document", {QPointF(), QSizeF(400, 300), QSizeF(900, 300), QMarginsF(10, 0, 5, 0)}, {-10, 0, 505, 0}},
        {"size that is no number", {QPointF(), QSizeF(400, 300), QSizeF(NAN, NAN), QMarginsF(0, 40, 0, 20)}, {0, -40, 0, -40}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrollMemory::originRange(c.geometry), c.range) << c.name;
}

TEST(ScrollMemory, RevealMovesByTheLeastDistance)
{
    // Visible part of the document at origin y = 100: 140 to 380.
    struct Case {
        const char *name;
        double originY;
        QRectF row;
        // Empty when the row is in view already and the origin should stay.
        std::optional<double> newY;
    };
    // A row's upper edge is aligned by origin = top - 40 (120 gives 80), its lower edge by origin
    // = bottom - 280 (420 gives 140). The row from 980 to 1040 would need 760, which is past the
    // end of the range, so it stops at 720.
    const Case cases[] = {
        {"row already visible", 100, QRectF(0, 200, 400, 20), std::nullopt},
        {"row below meets the lower edge above the bottom inset", 100, QRectF(0, 400, 400, 20), 140},
        {"row above meets the upper edge below the top inset", 100, QRectF(0, 120, 400, 20), 80},
        {"tall row reaching above aligns by its upper edge", 100, QRectF(0, 120, 400, 500), 80},
        {"tall row reaching below aligns by its lower edge", 100, QRectF(0, 150, 400, 500), 370},
        {"first row goes back to the top, under the top inset", 100, QRectF(0, 0, 400, 20), -40},
        {"last rows are clamped to the end", 600, QRectF(0, 980, 400, 60), 720},
        {"partly hidden behind the bottom overlay", 100, QRectF(0, 370, 400, 20), 110},
    };
    for (const Case &c : cases) {
        const std::optional<QPointF> origin = ScrollMemory::reveal(c.row, view(c.originY, 1000));
        EXPECT_EQ(origin.has_value(), c.newY.has_value()) << c.name;
        // EXPECT_EQ lets the test run on after a mismatch, so both values must exist before they
        // are read.
        if (origin && c.newY) {
            EXPECT_EQ(origin->y(), *c.newY) << c.name;
            EXPECT_EQ(origin->x(), 0) << c.name << ": the horizontal position never changes";
        }
    }
    ScrollMemory::ScrollGeometry empty = view(0, 1000);
    empty.documentSize.reset();
    // With a height of 1000 this row would need the origin 910 - 280 = 630; without a document
    // size there is no answer.
    EXPECT_EQ(ScrollMemory::reveal(QRectF(0, 900, 10, 10), empty), std::nullopt);
}

// GoogleTest wants one fixture class for each suite name, so the tests that need a pane can't
// share the name ScrollMemory with the plain TESTs above.
class ScrollMemoryPane : public PaneTest
{
};

TEST_F(ScrollMemoryPane, RecordAndRestoreFollowTheModeAndTheFolder)
{
    RecordingPane pane(local("/docs/a"));
    struct Case {
        const char *name;
        ScrollMemory::ScrollGeometry recorded;
        ViewMode recordedBy;
        ScrollMemory::ScrollGeometry restoring;
        ViewMode restoringIn;
        QPointF origin;
    };
    const Case cases[] = {
        {"at the top under an inset: fromTop 0, back to minus the inset", view(-40, 1000), ViewMode::list, view(300, 1000),
         ViewMode::list, QPointF(0, -40)},
        {"a position in the middle comes back", view(250, 1000), ViewMode::list, view(0, 1000), ViewMode::list, QPointF(0, 250)},
        {"recorded by the grid, the list starts at the top", view(250, 1000), ViewMode::grid, view(100, 1000), ViewMode::list,
         QPointF(0, -40)},
        {"deeper than the now shorter folder: the last position", view(650, 1000), ViewMode::list, view(0, 500),
         ViewMode::list, QPointF(0, 220)},
        {"a document shorter than the view: always minus the inset", view(650, 1000), ViewMode::list, view(0, 100),
         ViewMode::list, QPointF(0, -40)},
    };
    for (const Case &c : cases) {
        // Every case records over the same folder's offset, so no case depends on the one before
        // it.
        ScrollMemory::record(pane, pane.currentURL(), c.recordedBy, c.recorded);
        EXPECT_EQ(ScrollMemory::restoredOrigin(pane, c.restoringIn, c.restoring), c.origin) << c.name;
    }
    // What is stored is the distance from the top, 650 + 40 = 690, not the origin. Restoring into
    // the shorter document gave -40 but left this value as it was.
    EXPECT_EQ(pane.scrollOffsets().value(local("/docs/a")),
              (ScrollMemory::Offset{QPointF(0, 690), ViewMode::list}));

    // An origin above the range records 0, not a negative distance.
    ScrollMemory::record(pane, local("/docs/a"), ViewMode::list, view(-90, 1000));
    EXPECT_EQ(pane.scrollOffsets().value(local("/docs/a")).fromTop, QPointF(0, 0));
    // A folder never recorded starts at the top; without a document nothing is restored.
    pane.navigate(local("/docs/b"));
    EXPECT_EQ(ScrollMemory::restoredOrigin(pane, ViewMode::list, view(100, 1000)), QPointF(0, -40));
    ScrollMemory::ScrollGeometry empty = view(0, 1000);
    empty.documentSize.reset();
    EXPECT_EQ(ScrollMemory::restoredOrigin(pane, ViewMode::list, empty), std::nullopt);
}

TEST_F(ScrollMemoryPane, AFullMemoryIsEmptiedBeforeTheNextRecording)
{
    RecordingPane pane(local("/docs"));
    // Folders 0 to 254, each recorded by its own address while the pane stays at /docs.
    for (int i = 0; i < 255; ++i)
        ScrollMemory::record(pane, local(QStringLiteral("/docs/%1").arg(i)), ViewMode::list, view(10, 1000));
    // 255 folders: one more still fits.
    ScrollMemory::record(pane, local("/docs/0"), ViewMode::list, view(20, 1000));
    ScrollMemory::record(pane, local("/docs/last"), ViewMode::list, view(20, 1000));
    // The second recording of /docs/0 replaced its entry, so only /docs/last added one: 255 + 1 =
    // 256. The step below proves nothing unless the memory is really full, hence ASSERT.
    ASSERT_EQ(pane.scrollOffsets().size(), 256);

    // Full: even a folder already remembered empties it first.
    ScrollMemory::record(pane, local("/docs/0"), ViewMode::list, view(30, 1000));
    // The new offset is written after the emptying, so it survives alone: 30 + 40 = 70.
    EXPECT_EQ(pane.scrollOffsets().keys(), QList<QUrl>{local("/docs/0")});
    EXPECT_EQ(pane.scrollOffsets().value(local("/docs/0")).fromTop, QPointF(0, 70));
}

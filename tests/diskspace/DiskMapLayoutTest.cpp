// The disk maps' geometry: squarified rectangles, the blocks' tiles and their nesting, the
// rings' sectors and hit tests, where the hover card goes, and which colour an item takes;
// trees come from the scanner's in-memory builder.

#include "diskspace/DiskMapLayout.h"

#include "diskspace/DiskNode.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QtMath>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>

namespace wf::test {
namespace {

// A double, so products such as 2 * kMB convert to the byte counts without loss. Inside a braced
// list that conversion would be a narrowing error, which is why the size lists cast with qint64.
constexpr double kMB = 1000000;

// Compares each side within 1e-9, because expected values such as 12.0 / 7 have no exact binary
// form and the layout reaches them by a different order of operations.
void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(Treemap, Squarify)
{
    const QRectF zero(0, 0, 0, 0);
    // The expected list has one rectangle per weight, in the order of the weights. A weight that
    // gets no area still holds its place with a zero rectangle, so index i means the same item in
    // both lists.
    struct Case {
        const char *name;
        QList<double> weights;
        QRectF rect;
        QList<QRectF> expected;
    };
    // In the worked example the weights sum to 24, the area of 6 × 4, so a weight is its own area.
    // Two sixes make a column 3 wide with a worst ratio of 1.5; adding the 4 would raise it to 4,
    // so the column closes. The 3 × 4 left over is tall and takes 4 and 3 as a strip 7/3 high. The
    // last 3 × 5/3 is wide again, and 2, 2 and 1 each end up in a column of their own.
    const Case cases[] = {
        {"the worked example",
         {6, 6, 4, 3, 2, 2, 1},
         QRectF(0, 0, 6, 4),
         {QRectF(0, 0, 3, 2), QRectF(0, 2, 3, 2), QRectF(3, 0, 12.0 / 7, 7.0 / 3), QRectF(3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3),
          QRectF(3, 7.0 / 3, 1.2, 5.0 / 3), QRectF(4.2, 7.0 / 3, 1.2, 5.0 / 3), QRectF(5.4, 7.0 / 3, 0.6, 5.0 / 3)}},
        {"nothing to weigh", {0, 0}, QRectF(0, 0, 6, 4), {zero, zero}},
        {"an empty rectangle", {1, 2}, QRectF(5, 5, 0, 4), {zero, zero}},
        {"one weight fills it", {7}, QRectF(2, 3, 6, 4), {QRectF(2, 3, 6, 4)}},
        {"a zero in the middle ends the row", {1, 0, 1}, QRectF(0, 0, 2, 1), {QRectF(0, 0, 1, 1), zero, QRectF(1, 0, 1, 1)}},
        {"negative weights count as nothing", {-3, 2, 2}, QRectF(0, 0, 4, 1), {zero, QRectF(0, 0, 2, 1), QRectF(2, 0, 2, 1)}},
        {"tall: a strip at the top", {1, 1}, QRectF(0, 0, 1, 2), {QRectF(0, 0, 1, 1), QRectF(0, 1, 1, 1)}},
        // In a square the first row is a column; the second weight leaves its worst ratio at
        // 2, as it was, so it joins: one column of both.
        {"square counts as wide, and an equal ratio joins", {1, 1}, QRectF(0, 0, 2, 2), {QRectF(0, 0, 2, 1), QRectF(0, 1, 2, 1)}},
        {"wide: a column at the left", {1, 1}, QRectF(0, 0, 1, 0.5), {QRectF(0, 0, 0.5, 0.5), QRectF(0.5, 0, 0.5, 0.5)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRectF> rects = Treemap::squarify(c.weights, c.rect);
        // Fatal on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(rects.size(), c.expected.size());
        for (qsizetype i = 0; i < rects.size(); ++i)
            expectRect(rects[i], c.expected[i]);
    }
    // No weights give an empty list, unlike weights of zero, which still give one zero rectangle
    // each.
    EXPECT_TRUE(Treemap::squarify({}, QRectF(0, 0, 1, 1)).isEmpty());
}

/// A folder "Focus" with the given children's sizes (files of at least 1 MB each) and loose bytes.
struct Tree {
    // Declared before focus, whose initialiser calls builder; members are initialised in the order
    // of declaration, so swapping the two would use a builder that is not yet constructed.
    DiskTreeBuilder builder{QStringLiteral("/t")};
    DiskNode *focus = builder.folder(builder.root(), QStringLiteral("Focus"));
    // Set from builder.finish() once the tree is filled and before any layout reads focus. Keeping
    // it here holds the result for as long as the test uses the raw focus pointer.
    std::shared_ptr<DiskScanResult> result;
};

TEST(TreemapCanvas, TilesAndTheirNesting)
{
    struct Case {
        const char *name;
        // Fills the fresh tree's focus folder before finish() is called, so each case starts from
        // an empty folder.
        std::function<void(Tree &)> build;
        QStringList tiles;     ///< names, "rest" for the merged one
        // Left empty where the case checks names only; the loop then skips the comparison of
        // sizes.
        QList<qint64> sizes;
    };
    // The numbers are padded to two digits so that name order and creation order agree. Children
    // of equal size therefore come out as f00, f01 and so on whichever of the two breaks the tie.
    const auto files = [](Tree &tree, int count, qint64 size) {
        for (int i = 0; i < count; ++i)
            tree.builder.file(tree.focus, QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), size);
    };
    QStringList thirty;
    for (int i = 0; i < 30; ++i)
        thirty << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
    // With 31 children of 2 MB, f00 to f29 get tiles and f30 alone becomes the rest. The 5000-byte
    // file is too small to be a child of its own, so it shows up only as loose bytes in the rest
    // tile, and an empty folder yields no tile at all.
    const Case cases[] = {
        {"31 equal children: 30 tiles and the rest of one", [&](Tree &t) { files(t, 31, 2 * kMB); }, thirty + QStringList{"rest"}, {}},
        {"exactly 30: no rest", [&](Tree &t) { files(t, 30, 2 * kMB); }, thirty, {}},
        {"loose bytes only", [](Tree &t) { t.builder.file(t.focus, QStringLiteral("small"), 5000); }, {"rest"}, {5000}},
        {"no children", [](Tree &) {}, {}, {}},
        {"a child of no bytes", [](Tree &t) {
             t.builder.file(t.focus, QStringLiteral("big"), 3 * kMB);
             t.builder.folder(t.focus, QStringLiteral("empty"));
         }, {"big"}, {qint64(3 * kMB)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        c.build(tree);
        tree.result = tree.builder.finish();
        const QList<MapTile> tiles = TreemapCanvas::tiles(tree.focus, TreemapCanvas::kTileLimit);
        QStringList names;
        QList<qint64> sizes;
        for (const MapTile &tile : tiles) {
            // The merged tile stands for no single node, so a null node is what marks it. Its
            // label is swapped for "rest" here, and the real label is checked further down.
            names << (tile.node ? tile.name : QStringLiteral("rest"));
            sizes << tile.size;
        }
        EXPECT_EQ(names, c.tiles);
        if (!c.sizes.isEmpty()) {
            EXPECT_EQ(sizes, c.sizes);
        }
        // Only the case of 31 equal children has this many tiles, so the rest must weigh the same
        // 2 MB as any other tile.
        if (c.tiles.size() == 31) {
            EXPECT_EQ(tiles.last().size, tiles.first().size) << "the rest is one child's size";
        }
        if (!tiles.isEmpty() && !tiles.last().node) {
            // The id starts with a NUL character, which no Unix file name can contain, so a real
            // item called "rest" can't share it. QStringLiteral takes its length from the literal
            // and so keeps the NUL.
            EXPECT_EQ(tiles.last().id, QStringLiteral("\u0000rest"));
            EXPECT_EQ(tiles.last().name, QStringLiteral("Smaller items"));
        }
    }
}

TEST(TreemapCanvas, AFolderTileHoldsItsOwnLargestInItsColour)
{
    // One folder alone fills the canvas: its tile is the canvas less the 1 pt inset.
    for (const QSizeF canvas : {QSizeF(202, 102), QSizeF(112, 202)}) {
        SCOPED_TRACE(canvas.width());
        Tree tree;
        DiskNode *downloads = tree.builder.folder(tree.focus, QStringLiteral("Downloads"));
        tree.builder.file(downloads, QStringLiteral("a.iso"), 3 * kMB);
        tree.builder.file(downloads, QStringLiteral("b.iso"), 2 * kMB);
        tree.result = tree.builder.finish();
        const QList<TreemapCanvas::Placed> placed = TreemapCanvas::layout(tree.focus, QRectF(QPointF(0, 0), canvas), {});
        ASSERT_FALSE(placed.isEmpty());
        // An id is the nesting depth followed by the path below the focus, so the folder is
        // "0/Downloads" and a file in it "1/Downloads/a.iso".
        EXPECT_EQ(placed[0].id, QStringLiteral("0/Downloads"));
        EXPECT_EQ(placed[0].color, DiskMapColor::teal);
        EXPECT_EQ(placed[0].frame, QRectF(1, 1, canvas.width() - 2, canvas.height() - 2));
        if (canvas.width() == 202) {
            // 200 × 100: nested in 194 × 63, 34 below the tile's top.
            ASSERT_EQ(placed.size(), 3);
            QRectF nested;
            for (qsizetype i = 1; i < placed.size(); ++i) {
                EXPECT_EQ(placed[i].depth, 1);
                EXPECT_EQ(placed[i].color, DiskMapColor::teal) << "the parent's colour, not its own";
                // Growing each nested frame by 1 undoes its inset, so the union gives back the
                // whole area the children were laid out in. The first union starts from a null
                // rectangle, which QRectF::united ignores.
                nested = nested.united(placed[i].frame.adjusted(-1, -1, 1, 1));
            }
            // The folder tile starts at (1, 1) and measures 200 × 100. A margin of 3 at the left,
            // right and bottom and 34 at the top leave x = 1 + 3, y = 1 + 34, width 200 - 6 and
            // height 100 - 34 - 3.
            EXPECT_NEAR(nested.x(), 4, 1e-9);
            EXPECT_NEAR(nested.y(), 35, 1e-9);
            EXPECT_NEAR(nested.width(), 194, 1e-9);
            EXPECT_NEAR(nested.height(), 63, 1e-9);
            EXPECT_EQ(placed[1].id, QStringLiteral("1/Downloads/a.iso"));
            // A nested tile is hit before the folder tile it lies in; outside both, nothing.
            EXPECT_EQ(TreemapCanvas::tileAt(placed[1].frame.center(), placed), 1);
            // The point (10, 10) is in the band above the nested area, which begins at y = 35, so
            // the folder itself is hit. The next point, (0.5, 0.5), falls in the 1 pt inset
            // outside the tile.
            EXPECT_EQ(TreemapCanvas::tileAt(QPointF(10, 10), placed), 0);
            EXPECT_EQ(TreemapCanvas::tileAt(QPointF(0.5, 0.5), placed), std::nullopt);
        } else {
            EXPECT_EQ(placed.size(), 1) << "110 wide is not wider than 110: no nesting";
        }
    }
}

TEST(TreemapCanvas, TheMergedTileIsGray)
{
    Tree tree;
    tree.builder.file(tree.focus, QStringLiteral("big.bin"), 4 * kMB);
    // At 900,000 bytes this file stays under the 1 MB limit for a child of its own, so it reaches
    // the layout only as loose bytes and the second tile has no node.
    tree.builder.file(tree.focus, QStringLiteral("small"), 900000);
    tree.result = tree.builder.finish();
    const QList<TreemapCanvas::Placed> placed = TreemapCanvas::layout(tree.focus, QRectF(0, 0, 400, 300), {});
    ASSERT_EQ(placed.size(), 2);
    EXPECT_EQ(placed[1].tile.node, nullptr);
    EXPECT_EQ(placed[1].color, DiskMapColor::gray);
    EXPECT_EQ(placed[1].id, QStringLiteral("0/\u0000rest"));
}

TEST(DiskMapColors, ByNamePlaceAndExtension)
{
    DiskTreeBuilder builder(QStringLiteral("/home/ann"));
    DiskNode *root = builder.root();
    DiskNode *downloads = builder.folder(root, QStringLiteral("Downloads"));
    // Differs from the folder above only in case and is expected to be blue rather than teal, so
    // the match on the folder name is case-sensitive.
    DiskNode *lower = builder.folder(root, QStringLiteral("downloads"));
    DiskNode *app = builder.folder(root, QStringLiteral("x.app"));
    DiskNode *bilder = builder.folder(root, QStringLiteral("Bilder"));
    // The name carries the id of the user running the test, so the expected colour holds under any
    // account.
    DiskNode *trash = builder.folder(root, QStringLiteral(".Trash-%1").arg(::getuid()));
    DiskNode *flatpak = builder.folder(root, QStringLiteral("flatpak"));
    DiskNode *videos = builder.folder(root, QStringLiteral("Videos"));
    DiskNode *jpeg = builder.file(root, QStringLiteral("x.JPG"), 2 * kMB);
    DiskNode *image = builder.file(root, QStringLiteral("tool.AppImage"), 2 * kMB);
    DiskNode *plain = builder.file(root, QStringLiteral("notes.txt"), 2 * kMB);
    // Held to the end of the test, because the cases below read the nodes through raw pointers.
    const auto result = builder.finish();
    // Places are matched by full path, so these strings must equal the builder's root plus the
    // folder's name. That is how a folder called Bilder can take the colour for pictures.
    DiskMapPlaces places;
    places.pictures = QStringLiteral("/home/ann/Bilder");
    places.flatpak = {QStringLiteral("/home/ann/flatpak")};
    struct Case {
        DiskNode *node;
        DiskMapColor color;
    };
    const Case cases[] = {
        {downloads, DiskMapColor::teal}, {lower, DiskMapColor::blue},    {app, DiskMapColor::purple},
        {jpeg, DiskMapColor::blue},      {bilder, DiskMapColor::yellow}, {trash, DiskMapColor::orange},
        {flatpak, DiskMapColor::purple}, {videos, DiskMapColor::indigo}, {image, DiskMapColor::purple},
        {plain, DiskMapColor::blue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node->name);
        EXPECT_EQ(mapColor(*c.node, places), c.color);
    }
}

TEST(Sunburst, Sectors)
{
    const double full = 2 * M_PI;
    {
        SCOPED_TRACE("one child holding everything");
        Tree tree;
        tree.builder.file(tree.focus, QStringLiteral("all.bin"), 5 * kMB);
        tree.result = tree.builder.finish();
        const QList<Sunburst::Arc> arcs = Sunburst::arcs(tree.focus);
        ASSERT_EQ(arcs.size(), 1);
        EXPECT_DOUBLE_EQ(arcs[0].start, 0);
        EXPECT_DOUBLE_EQ(arcs[0].end, full);
        // On the inner ring a sector is its own root; further out, root is the inner-ring folder
        // that the sector lies under.
        EXPECT_EQ(arcs[0].root, arcs[0].node);
        EXPECT_EQ(arcs[0].id, QStringLiteral("0/") + arcs[0].node->path());
    }
    {
        SCOPED_TRACE("the thinnest drawn and the first folded");
        // Sizes so that the small ones' angles straddle 0.012 rad.
        const qint64 total = 1000 * qint64(kMB);
        // With a total of 1,000,000,000 bytes, 0.012 rad is about 1,909,859.3 bytes, so drawn is
        // 1,909,861 and folded, at 0.0119 rad, is 1,893,943. Both are above 1 MB, which keeps them
        // children of their own instead of loose bytes.
        const qint64 drawn = qint64(std::ceil(0.012 * total / full)) + 1;
        const qint64 folded = qint64(std::floor(0.0119 * total / full));
        Tree tree;
        // The big file takes what the other two leave, so the focus's size is exactly total and
        // the angles come out as computed.
        tree.builder.file(tree.focus, QStringLiteral("big"), total - drawn - folded);
        tree.builder.file(tree.focus, QStringLiteral("drawn"), drawn);
        tree.builder.file(tree.focus, QStringLiteral("folded"), folded);
        tree.result = tree.builder.finish();
        const QList<Sunburst::Arc> arcs = Sunburst::arcs(tree.focus);
        ASSERT_EQ(arcs.size(), 2) << "the folded one alone is under the thinnest: no rest sector";
        EXPECT_EQ(QString::fromStdString(arcs[1].node->name), QStringLiteral("drawn"));
        EXPECT_GE(arcs[1].end - arcs[1].start, Sunburst::kThinnest);
    }
    {
        SCOPED_TRACE("two rings, the rest of a folder on the outer one in its root's colour");
        Tree tree;
        DiskNode *folder = tree.builder.folder(tree.focus, QStringLiteral("Docs"));
        DiskNode *inner = tree.builder.folder(folder, QStringLiteral("Inner"));
        tree.builder.file(inner, QStringLiteral("deep.bin"), 50 * kMB);
        tree.builder.file(folder, QStringLiteral("loose"), 900000);
        // With the file above, this makes 41 × 900,000 = 36.9 MB of loose bytes beside Inner's 50
        // MB. Docs is then 86.9 MB of the focus's 96.9 MB, and its rest sector spans about 2.4
        // rad, far above the thinnest.
        for (int i = 0; i < 40; ++i)
            tree.builder.file(folder, QStringLiteral("tiny%1").arg(i), 900000);
        tree.builder.file(tree.focus, QStringLiteral("other.bin"), 10 * kMB);
        tree.result = tree.builder.finish();
        const QList<Sunburst::Arc> arcs = Sunburst::arcs(tree.focus);
        for (const Sunburst::Arc &arc : arcs)
            EXPECT_LT(arc.ring, 2) << "deep.bin is not drawn";
        const auto rest = std::find_if(arcs.cbegin(), arcs.cend(), [](const Sunburst::Arc &arc) { return !arc.node; });
        ASSERT_NE(rest, arcs.cend());
        EXPECT_EQ(rest->ring, 1);
        EXPECT_EQ(QString::fromStdString(rest->root->name), QStringLiteral("Docs"));
        EXPECT_TRUE(rest->id.endsWith(QStringLiteral("/\u0000rest")));
        // Every sector's angle is its share of the focus's full circle.
        for (const Sunburst::Arc &arc : arcs) {
            // The rest sector has no node to take a size from, so it is left out of this check.
            if (arc.node) {
                EXPECT_NEAR(arc.end - arc.start, double(arc.node->size) * full / double(tree.focus->size), 1e-12);
            }
        }
        // Hit tests in a 400 × 400 chart: R = 196; ring 0 from 70.56 to 133.28, ring 1 from
        // 135.24 to 196.
        const QSizeF size(400, 400);
        const Sunburst::Geometry geometry = Sunburst::Geometry::of(size);
        EXPECT_DOUBLE_EQ(geometry.radius, 196);
        const QPointF centre(200, 200);
        // Turns a radius and an angle into a point, with angle 0 straight up and growing
        // clockwise. The cosine is negated because y grows downwards.
        const auto at = [&](double radius, double angle) {
            return centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle));
        };
        // Straight up, the distance is the radius exactly.
        EXPECT_EQ(Sunburst::hit(at(geometry.rings[0].first, 0), size, arcs), 0) << "on the inner radius counts";
        EXPECT_EQ(Sunburst::hit(at(geometry.rings[0].second, 0), size, arcs), 0) << "on the outer radius counts";
        // Sectors are listed depth-first, so Inner, which starts at angle 0 inside Docs, directly
        // follows Docs at index 1.
        EXPECT_EQ(Sunburst::hit(at(geometry.rings[1].first, 0), size, arcs), 1) << "the outer ring's first sector";
        EXPECT_FALSE(Sunburst::hit(at((geometry.rings[0].second + geometry.rings[1].first) / 2, 0.5), size, arcs)) << "the gap";
        EXPECT_FALSE(Sunburst::hit(centre, size, arcs)) << "the centre";
        // Just past a sector's end angle, the next one.
        const Sunburst::Arc &docs = arcs[0];
        // A radius of 100 lies inside ring 0. The step of 1e-9 rad is large enough to survive
        // rounding in the sine, cosine and the angle worked back from them, yet far smaller than
        // any sector.
        const std::optional<qsizetype> next = Sunburst::hit(at(100, docs.end + 1e-9), size, arcs);
        ASSERT_TRUE(next);
        EXPECT_NE(arcs[*next].node, docs.node);
        EXPECT_EQ(Sunburst::hit(at(100, docs.start), size, arcs), 0) << "its start is its own";
    }
    {
        SCOPED_TRACE("nothing to draw");
        Tree tree;
        tree.result = tree.builder.finish();
        EXPECT_TRUE(Sunburst::arcs(tree.focus).isEmpty());
    }
}

/// The rings as the full walk lays them out: every child visited, the small run remembered,
/// the loose part added at the end.
void fullWalk(DiskNode *node, int ring, double from, double to, DiskNode *root, QList<std::tuple<int, double, double, DiskNode *>> &out)
{
    // Stops after two rings. The size test also guards the divisions by node->size below.
    if (ring >= 2 || node->size <= 0 || !(to > from))
        return;
    const double span = to - from;
    double cursor = from;
    // The angle at which the first child too thin to draw begins. One start is enough only if no
    // drawable child follows a thin one, so children must come largest first; otherwise the rest
    // sector would overlap drawn ones.
    std::optional<double> small;
    for (DiskNode *child : node->children) {
        if (child->size < 1)
            continue;
        const double angle = double(child->size) * span / double(node->size);
        if (angle < Sunburst::kThinnest) {
            if (!small)
                small = cursor;
            // A thin child still uses up its angle, so the cursor ends where the loose bytes
            // begin.
            cursor += angle;
            continue;
        }
        out.append({ring, cursor, cursor + angle, child});
        // Recursing before moving on gives the depth-first order in which the test compares the
        // sectors index by index.
        if (child->isDirectory)
            fullWalk(child, ring + 1, cursor, cursor + angle, root ? root : child, out);
        cursor += angle;
    }
    // Loose bytes get the same scale as children. In a folder of 100 bytes spanning 1 rad, 20
    // loose bytes add 0.2 rad, and the rest sector runs from the first thin child, or from the
    // cursor if there was none, to that end.
    const double restEnd = cursor + span * double(node->looseSize) / double(node->size);
    const double restStart = small.value_or(cursor);
    if (restEnd - restStart >= Sunburst::kThinnest)
        out.append({ring, restStart, restEnd, nullptr});
}

TEST(DiskMapSnapshots, TheyCopyOnlyWhatIsDrawnAndLayOutAsTheFullWalkDoes)
{
    std::atomic<qint64> copied = 0;
    MapItem::setCopyCounterForTesting(&copied);
    // The counter is a local variable, so the hook must be cleared on each way out. A failed
    // ASSERT returns early and would otherwise leave later copies writing to a dead variable.
    const auto stop = qScopeGuard([] { MapItem::setCopyCounterForTesting(nullptr); });
    {
        SCOPED_TRACE("200,000 children");
        Tree tree;
        // Sizes start at 1,000,000 bytes so that all of these stay children of their own rather
        // than becoming loose bytes.
        for (int i = 0; i < 200000; ++i)
            tree.builder.file(tree.focus, QString::number(i), 1000000 + i);
        tree.result = tree.builder.finish();
        // Reset so that only the copies made by the next call are counted.
        copied = 0;
        const MapItem blocks = MapItem::blocksOf(tree.focus, {});
        EXPECT_LE(copied.load(), 1 + TreemapCanvas::kTileLimit) << "the focus and its first 30";
        EXPECT_EQ(TreemapCanvas::tiles(blocks, TreemapCanvas::kTileLimit).size(), 31);
        copied = 0;
        MapItem::ringsOf(tree.focus, {});
        // The largest child has 1,199,999 of about 220 billion bytes, roughly 0.00003 rad against
        // a limit of 0.012, so the focus is the only item worth copying.
        EXPECT_LE(copied.load(), 1) << "every child is too thin to draw: none is read beyond the first";
    }
    {
        SCOPED_TRACE("500 children, some folders, against the full walk");
        Tree tree;
        // The mix reaches both sides of the thinnest limit. The focus holds about 3.65 GB, so a
        // file needs about 7 MB to be drawn, and the plain files run from about 1.1 to 11 MB. Each
        // of the ten folders spans about 0.13 rad, but its files are at most 0.0025 rad, so they
        // appear only as that folder's rest.
        for (int i = 0; i < 500; ++i) {
            if (i % 50 == 0) {
                DiskNode *folder = tree.builder.folder(tree.focus, QStringLiteral("d%1").arg(i));
                for (int j = 0; j < 60; ++j)
                    tree.builder.file(folder, QStringLiteral("f%1").arg(j), 1000000 + 7919 * j);
                tree.builder.file(folder, QStringLiteral("loose"), 500000);
            } else {
                tree.builder.file(tree.focus, QStringLiteral("f%1").arg(i), 1000000 + 104729 * qint64(i % 97));
            }
        }
        tree.builder.file(tree.focus, QStringLiteral("loose"), 800000);
        tree.result = tree.builder.finish();
        QList<std::tuple<int, double, double, DiskNode *>> expected;
        fullWalk(tree.focus, 0, 0, 2 * M_PI, nullptr, expected);
        const QList<Sunburst::Arc> arcs = Sunburst::arcs(tree.focus);
        ASSERT_EQ(arcs.size(), expected.size());
        for (qsizetype i = 0; i < arcs.size(); ++i) {
            EXPECT_EQ(arcs[i].ring, std::get<0>(expected[i]));
            EXPECT_NEAR(arcs[i].start, std::get<1>(expected[i]), 1e-9);
            EXPECT_NEAR(arcs[i].end, std::get<2>(expected[i]), 1e-9);
            // Compares identity, and a null on both sides for a rest sector, so a sector with the
            // right angles but the wrong node still fails.
            EXPECT_EQ(arcs[i].node, std::get<3>(expected[i]));
        }
        // The blocks' rest is what the first 30 leave, as a sum over every other child gives.
        qint64 rest = tree.focus->looseSize;
        for (std::size_t i = TreemapCanvas::kTileLimit; i < tree.focus->children.size(); ++i)
            rest += tree.focus->children[i]->size;
        const QList<MapTile> tiles = TreemapCanvas::tiles(MapItem::blocksOf(tree.focus, {}), TreemapCanvas::kTileLimit);
        EXPECT_EQ(tiles.last().size, rest);
    }
}

TEST(DiskMapHoverCard, Placement)
{
    const QSizeF map(800, 600);
    struct Case {
        const char *name;
        QPointF pointer;
        QPointF card;
    };
    // With room, the card sits 14 right of and 16 below the pointer. The other numbers fit a card
    // 210 wide: at x = 700 it would pass the edge at 800, so it flips to 700 - 14 - 210 = 476. In
    // the 300-wide map, flipping from x = 150 would give -74, so it is held at 0.
    const Case cases[] = {
        {"room everywhere", {100, 100}, {114, 116}},
        {"100 from the right edge", {700, 100}, {476, 116}},
        {"near the bottom", {100, 560}, {114, 504}},
        {"at the top-left corner", {0, 0}, {14, 16}},
        {"a narrow map", {150, 30}, {0, 46}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name is a const char pointer, and comparing it with a literal directly would compare
        // addresses; the std::string makes it a comparison of text.
        EXPECT_EQ(hoverCardPosition(c.pointer, c.name == std::string("a narrow map") ? QSizeF(300, 600) : map), c.card);
    }
}

} // namespace
} // namespace wf::test

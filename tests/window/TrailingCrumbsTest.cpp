/*
 * Checks how a row of crumbs folds from its leading end as space runs out, first as plain geometry
 * and then on real widgets. The placement tests pass sized, role-tagged crumbs to place and
 * compare the rectangles it returns with hand-computed ones. The layout test builds a CrumbRow,
 * whose widgets and crumbs run in parallel, and takes the result of place as the expected widget
 * geometry. Its absolute positions are therefore only as good as the placement table. It adds what
 * the table can't show: which chips fall inside the host while it narrows, and that widening
 * brings them back.
 */
#include "window/TrailingCrumbsPlacement.h"
#include "window/widgets/TrailingCrumbsLayout.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Kind = CrumbRole::Kind;
using TrailingCrumbsPlacement::Crumb;

// A folded child is moved to this point at its full size, so off() gives its complete expected
// rectangle.
constexpr QPoint kOff = TrailingCrumbsPlacement::kFoldedAt;

Crumb ellipsis() { return {QSize(20, 20), Kind::ellipsis}; }
Crumb chevron() { return {QSize(16, 22), Kind::chevron}; }
Crumb chip(int width) { return {QSize(width, 22), Kind::chip}; }
Crumb filler() { return {QSize(0, 22), Kind::filler}; }
QRect off(QSize size) { return QRect(kOff, size); }

// Holds one expected entry per crumb, in the same order. An off() rectangle means the child was
// folded away, while nullopt means place gave it no position, which is a different result.
struct PlacementCase {
    const char *name;
    std::vector<Crumb> crumbs;
    int width;
    std::vector<std::optional<QRect>> expected;
};

// Bounds are 30 high, so that centring shows: a 22 px child sits at y 4, the 20 px ellipsis at y 5.
TEST(TrailingCrumbsPlacement, PlacesEveryChildAsTheRowAllows)
{
    // Neighbours stand 1 px apart and at least 8 px stay free at the end: 50+1+16+1+60+1+8 = 137,
    // hence the exact fit. At 136 the first chip folds, the ellipsis takes 0 to 20, and the
    // chevron that followed the folded chip stays, at x 21.
    const std::vector<Crumb> two = {ellipsis(), chip(50), chevron(), chip(60), filler()};
    // With the ellipsis, the last two chips need 21+17+71+17+81+8 = 215 and the last three need
    // 61+17 more, 293. So 292 still shows two, and the filler takes the spare room: 292-207 = 85.
    const std::vector<Crumb> four = {ellipsis(), chip(50), chevron(), chip(60), chevron(), chip(70), chevron(), chip(80), filler()};
    // When the last chip alone is too wide it shrinks to what is left before the 8 px reserve, but
    // not under 40. At 100 that is 100-8 = 92, at 60 behind the ellipsis it is 60-38-8 = 14,
    // raised to 40. The filler's width then stops at 0 instead of going negative.
    const PlacementCase cases[] = {
        {"exact fit: every crumb, no ellipsis", two, 137,
         {off({20, 20}), QRect(0, 4, 50, 22), QRect(51, 4, 16, 22), QRect(68, 4, 60, 22), QRect(129, 0, 8, 30)}},
        {"one pixel short: the first chip folds behind the ellipsis", two, 136,
         {QRect(0, 5, 20, 20), off({50, 22}), QRect(21, 4, 16, 22), QRect(38, 4, 60, 22), QRect(99, 0, 37, 30)}},
        {"one segment wider than the bounds is narrowed", {ellipsis(), chip(200), filler()}, 100,
         {off({20, 20}), QRect(0, 4, 92, 22), QRect(93, 0, 7, 30)}},
        {"one segment is never narrowed below 40", {ellipsis(), chip(200), filler()}, 30,
         {off({20, 20}), QRect(0, 4, 40, 22), QRect(41, 0, 0, 30)}},
        {"nothing fits: ellipsis, last chevron, last chip at 40", two, 60,
         {QRect(0, 5, 20, 20), off({50, 22}), QRect(21, 4, 16, 22), QRect(38, 4, 40, 22), QRect(79, 0, 0, 30)}},
        {"four segments with room for two", four, 215,
         {QRect(0, 5, 20, 20), off({50, 22}), off({16, 22}), off({60, 22}), QRect(21, 4, 16, 22), QRect(38, 4, 70, 22),
          QRect(109, 4, 16, 22), QRect(126, 4, 80, 22), QRect(207, 0, 8, 30)}},
        {"four segments, one pixel short of three", four, 292,
         {QRect(0, 5, 20, 20), off({50, 22}), off({16, 22}), off({60, 22}), QRect(21, 4, 16, 22), QRect(38, 4, 70, 22),
          QRect(109, 4, 16, 22), QRect(126, 4, 80, 22), QRect(207, 0, 85, 30)}},
        {"no ellipsis child: folds and counts no ellipsis cost",
         {chip(50), chevron(), chip(60), chevron(), chip(70), filler()}, 150,
         {off({50, 22}), off({16, 22}), off({60, 22}), QRect(0, 4, 16, 22), QRect(17, 4, 70, 22), QRect(88, 0, 62, 30)}},
        {"a child without a role is a chip; nothing after the last chip but the filler is placed",
         {ellipsis(), chip(50), chevron(), Crumb{QSize(30, 22)}, chevron(), filler()}, 200,
         {off({20, 20}), QRect(0, 4, 50, 22), QRect(51, 4, 16, 22), QRect(68, 4, 30, 22), std::nullopt,
          QRect(99, 0, 101, 30)}},
        {"a row without chips places nothing", {ellipsis(), chevron(), filler()}, 200,
         {std::nullopt, std::nullopt, std::nullopt}},
        {"no children", {}, 200, {}},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::optional<QRect>> placed = TrailingCrumbsPlacement::place(c.crumbs, QRect(0, 0, c.width, 30));
        // Has to be fatal, because the loop below indexes both vectors by the same i.
        ASSERT_EQ(placed.size(), c.expected.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // Compared apart from the rectangles, so that a child placed on one side only is
            // reported without dereferencing an empty optional.
            EXPECT_EQ(placed[i].has_value(), c.expected[i].has_value()) << "child " << i;
            if (placed[i] && c.expected[i]) {
                EXPECT_EQ(*placed[i], *c.expected[i]) << "child " << i;
            }
        }
    }
}

TEST(TrailingCrumbsPlacement, PlacesWithinBoundsThatDoNotStartAtZero)
{
    const std::vector<std::optional<QRect>> placed =
        TrailingCrumbsPlacement::place({ellipsis(), chip(50), chevron(), chip(60), filler()}, QRect(10, 3, 136, 30));
    // The origin is added to the in-row position: y is 3+5 = 8 here, and the last chip lands at x
    // 10+38 = 48. The folded chip stays at kOff, which does not shift with the bounds.
    EXPECT_EQ(placed[0], QRect(10, 8, 20, 20));
    EXPECT_EQ(placed[1], off({50, 22}));
    EXPECT_EQ(placed[3], QRect(48, 7, 60, 22));
    EXPECT_EQ(placed[4], QRect(109, 3, 37, 30));
}

TEST(TrailingCrumbsPlacement, SizeHintSumsTheChildren)
{
    EXPECT_EQ(TrailingCrumbsPlacement::sizeHint({}), QSize(8, 22));
    // The hint counts the ellipsis and a gap after every child, the filler included, so it comes
    // to 159 although 137 is enough to show this row unfolded.
    EXPECT_EQ(TrailingCrumbsPlacement::sizeHint({ellipsis(), chip(50), chevron(), chip(60), filler()}),
              QSize(21 + 51 + 17 + 61 + 1 + 8, 22));
    // The height is that of the tallest child, with 22 as the floor an empty row shows.
    EXPECT_EQ(TrailingCrumbsPlacement::sizeHint({chip(50), Crumb{QSize(40, 31), Kind::chip}}), QSize(51 + 41 + 8, 31));
}

// A label that asks for a fixed width but may be narrowed, as a chip whose title truncates.
class FixedLabel : public QLabel
{
public:
    FixedLabel(const QString &text, QSize ideal, QWidget *parent)
        : QLabel(text, parent)
        , m_ideal(ideal)
    {
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::Box);
    }
    QSize sizeHint() const override { return m_ideal; }
    // QLabel would otherwise derive a minimum from its text, which varies with the font.
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    QSize m_ideal;
};

// host comes before layout because the layout's initialiser takes its address. The widgets are
// children of host and go away with it. Index i means the same child in children, crumbs and the
// layout, so each addition must update all three.
struct CrumbRow {
    QWidget host;
    TrailingCrumbsLayout *layout = new TrailingCrumbsLayout(&host);
    std::vector<QWidget *> children;
    std::vector<Crumb> crumbs;

    CrumbRow()
    {
        host.setAutoFillBackground(true);
        // The ellipsis has to be added first, since the layout test looks for it at children[0].
        add(new FixedLabel(QStringLiteral("…"), {20, 20}, &host), Kind::ellipsis);
        const int widths[] = {90, 70, 110, 80};
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                add(new FixedLabel(QStringLiteral(">"), {16, 22}, &host), Kind::chevron);
            // The chips declare no role: they count as chips all the same.
            auto *label = new FixedLabel(QStringLiteral("Folder %1").arg(i + 1), {widths[i], 22}, &host);
            children.push_back(label);
            crumbs.push_back({label->sizeHint(), Kind::chip});
            layout->addWidget(label);
        }
        auto *fill = new QWidget(&host);
        fill->setMinimumHeight(22);
        add(fill, Kind::filler);
    }

    void add(QWidget *widget, Kind role)
    {
        TrailingCrumbsLayout::setRole(widget, role);
        children.push_back(widget);
        // A plain QWidget has the invalid size hint (-1, -1), so the filler's crumb gets its size
        // from the minimum: (0, 22). The labels set no minimum and keep their hint.
        crumbs.push_back({widget->sizeHint().expandedTo(widget->minimumSize()), role});
        layout->addWidget(widget);
    }

    /// The chips a person sees, by their texts.
    QStringList visibleChips() const
    {
        QStringList texts;
        for (QWidget *child : children) {
            auto *label = qobject_cast<QLabel *>(child);
            // Folded chips still count as visible to Qt, so what is seen is judged by whether the
            // geometry meets the host's rectangle.
            if (label && label->text().startsWith(QLatin1String("Folder")) && host.rect().intersects(child->geometry()))
                texts << label->text();
        }
        return texts;
    }
};

TEST(TrailingCrumbsLayout, FoldsLeadingCrumbsAsTheRowNarrows)
{
    CrumbRow row;
    EXPECT_EQ(row.layout->minimumSize(), QSize(0, 22)) << "the row never widens its bar";
    EXPECT_EQ(row.layout->sizeHint(), TrailingCrumbsPlacement::sizeHint(row.crumbs));
    row.host.show();

    qsizetype shown = 5;
    // All four chips need 413 px, so the first folds at 400, the second at 340 and the third at
    // 240. At 120 the last chip alone remains, narrowed to 120-38-8 = 74.
    for (int width = 600; width >= 120; width -= 20) {
        SCOPED_TRACE(width);
        row.host.resize(width, 30);
        row.layout->activate();
        // Applied directly, so that the checks don't depend on when a layout event arrives.
        row.layout->setGeometry(row.host.rect());
        const std::vector<std::optional<QRect>> expected = TrailingCrumbsPlacement::place(row.crumbs, row.host.rect());
        for (std::size_t i = 0; i < row.children.size(); ++i) {
            if (expected[i]) {
                EXPECT_EQ(row.children[i]->geometry(), *expected[i]) << "child " << i;
            }
            EXPECT_TRUE(row.children[i]->isVisibleTo(&row.host)) << "folded children stay in the tree, shown";
        }
        const QStringList visible = row.visibleChips();
        ASSERT_FALSE(visible.isEmpty());
        EXPECT_EQ(visible.last(), QStringLiteral("Folder 4")) << "the current folder always shows";
        EXPECT_LE(visible.size(), shown) << "narrowing never brings a crumb back";
        shown = visible.size();
        // Folding starts at the first chip, so its absence alone tells that the row is folded.
        const bool collapsed = visible.first() != QStringLiteral("Folder 1");
        EXPECT_EQ(row.host.rect().intersects(row.children[0]->geometry()), collapsed) << "the ellipsis shows when folded";
        // Pictures of the unfolded row and of one folded to its last chip are written only if the
        // variable names a folder. No check depends on them.
        if (width == 600 || width == 200) {
            if (const QByteArray shots = qgetenv("WRENFOLD_TEST_SHOTS"); !shots.isEmpty())
                row.host.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/crumbs-%1.png").arg(width));
        }
    }
    EXPECT_EQ(row.visibleChips(), QStringList{QStringLiteral("Folder 4")});
    row.host.resize(600, 30);
    row.layout->setGeometry(row.host.rect());
    EXPECT_EQ(row.visibleChips().size(), 4) << "widening unfolds again";
}

} // namespace
} // namespace wf::test

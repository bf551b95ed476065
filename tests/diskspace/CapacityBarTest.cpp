// The capacity bar and its legend: the segments' widths and the legend's wrapping as pure
// tables, then the drawn bar (gaps, capsule, stripes and their slant), the spoken description,
// the legend's names, a glide on change, the theme's colours, and the Free Up Space page
// showing both for the service's segments.

#include "diskspace/CapacityGeometry.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/widgets/CapacityBar.h"
#include "diskspace/widgets/CapacityLegend.h"
#include "diskspace/widgets/FreeUpSpaceView.h"
#include "diskspace/widgets/LegendFlowLayout.h"
#include "diskspace/widgets/SegmentFill.h"
#include "browser/BrowserState.h"
#include "model/SystemColors.h"
#include "platform/ByteCountFormatter.h"
#include "ui/SystemColorsExtra.h"

#include "support/TestSupport.h"
#include "ui/PixelTestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

namespace wf::test {
namespace {

using Segment = DiskSpaceService::Segment;
using Kind = Segment::Kind;

constexpr qint64 GB = 1'000'000'000;
const qreal kOpen = std::numeric_limits<qreal>::infinity();

/// Saves a picture where a person can look at it: <build>/renders/<name>.png.
void keep(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(WF_BINARY_DIR "/renders");
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// ---- widths ----

struct WidthCase {
    const char *name;
    QList<Segment> segments;
    qreal width;
    QList<qreal> expected;
};

TEST(CapacitySegmentWidths, ShareOfTheWidthWithTheSmallestShownAtTwo)
{
    const WidthCase cases[] = {
        {"no segments", {}, 300, {}},
        {"all zero: 2 each, Available none", {{Kind::apps, 0}, {Kind::documents, 0}, {Kind::other, 0}, {Kind::available, 0}}, 300, {2, 2, 2, 0}},
        {"shares of the width, gaps not taken off", {{Kind::apps, 100}, {Kind::documents, 300}, {Kind::available, 600}}, 200, {20, 60, 120}},
        {"a tiny share still 2", {{Kind::photos, 1}, {Kind::documents, 999'999'999}, {Kind::available, 0}}, 400, {2, 400 * 0.999999999, 0}},
        {"a tiny Available may vanish", {{Kind::documents, 999'999'999}, {Kind::available, 1}}, 400, {400 * 0.999999999, 400 * 1e-9}},
        {"not rounded to whole pixels", {{Kind::apps, 1}, {Kind::documents, 2}}, 100, {100.0 / 3, 200.0 / 3}},
        {"a zero-wide bar", {{Kind::apps, 5}, {Kind::available, 5}}, 0, {2, 0}},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<qreal> widths = capacitySegmentWidths(c.segments, c.width);
        ASSERT_EQ(widths.size(), c.expected.size());
        for (qsizetype i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << "segment " << i;
    }
}

TEST(CapacitySegmentWidths, ExtremeFiguresNeitherOverflowNorRunPastTheBar)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const WidthCase cases[] = {
        {"the largest figure beside a small one", {{Kind::apps, kMax}, {Kind::documents, 100 * GB}, {Kind::available, 50 * GB}}, 300, {300, 2, 0}},
        {"two largest figures: a sum past qint64", {{Kind::apps, kMax}, {Kind::trash, kMax}, {Kind::available, kMax}}, 300, {100, 100, 100}},
        {"negative figures count as none", {{Kind::apps, -5 * GB}, {Kind::documents, 10 * GB}, {Kind::available, -kMax}}, 200, {2, 200, 0}},
        {"the smallest figure", {{Kind::documents, std::numeric_limits<qint64>::min()}, {Kind::available, 1}}, 100, {2, 100}},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<qreal> widths = capacitySegmentWidths(c.segments, c.width);
        ASSERT_EQ(widths.size(), c.expected.size());
        for (qsizetype i = 0; i < widths.size(); ++i) {
            EXPECT_NEAR(widths[i], c.expected[i], 1e-3) << "segment " << i;
            EXPECT_LE(widths[i], std::max<qreal>(c.width, 2));
        }
    }
    EXPECT_EQ(capacityTotal({{Kind::apps, kMax}, {Kind::trash, kMax}}), kMax);
    EXPECT_EQ(capacityTotal({{Kind::apps, -kMax}, {Kind::trash, 7}}), 7);
}

// ---- the legend's wrapping ----

struct ArrangeCase {
    const char *name;
    QList<QSizeF> sizes;
    qreal maxWidth;
    QList<QPointF> positions;
    QSizeF size;
};

TEST(LegendArrangement, WrapsOnlyWhenTheNextItemRunsPastTheWidth)
{
    const QList<QSizeF> three{{50, 12}, {60, 14}, {40, 12}};
    const ArrangeCase cases[] = {
        {"no items: zero by zero", {}, 300, {}, {0, 0}},
        {"open width: one line", three, kOpen, {{0, 0}, {64, 0}, {138, 0}}, {178, 14}},
        {"exactly as wide as the line", three, 178, {{0, 0}, {64, 0}, {138, 0}}, {178, 14}},
        {"a pixel short: the last wraps", three, 177, {{0, 0}, {64, 0}, {0, 20}}, {124, 32}},
        {"narrower than any two: one a line, widest reported", three, 100, {{0, 0}, {0, 18}, {0, 38}}, {60, 50}},
        {"narrower than any item: none shrunk, none alone wraps", three, 10, {{0, 0}, {0, 18}, {0, 38}}, {60, 50}},
        {"an item wider than the width stands alone at 0", {{30, 10}, {500, 10}, {30, 10}}, 200, {{0, 0}, {0, 16}, {0, 32}}, {500, 42}},
    };
    for (const ArrangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const FlowArrangement placed = arrange(c.sizes, c.maxWidth, 14, 6);
        EXPECT_EQ(placed.positions, c.positions);
        EXPECT_EQ(placed.size, c.size);
    }
}

// ---- widgets ----

class CapacityBarTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        use(std::nullopt);
    }

    /// A bar shown at `width` with `segments`, its glide over.
    std::unique_ptr<CapacityBar> shownBar(const QList<Segment> &segments, int width)
    {
        auto bar = std::make_unique<CapacityBar>(10);
        bar->resize(width, 10);
        bar->setSegments(segments);
        bar->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
        EXPECT_TRUE(waitUntil([&] { return !bar->isAnimating(); }, 30000));
        return bar;
    }
    QColor background(const QWidget &widget) const { return widget.palette().color(QPalette::Window); }
};

TEST_F(CapacityBarTest, SegmentsStandInOrderWithGapsInsideACapsule)
{
    // Two equal halves of 201 px: the first ends at 100.5, the gap runs to 102.
    const auto bar = shownBar({{Kind::apps, GB}, {Kind::documents, GB}}, 201);
    const QImage image = bar->grab().toImage();
    const QColor purple = SystemColors::purple.in(ColorScheme::light);
    const QColor indigo = SystemColors::indigo.in(ColorScheme::light);
    EXPECT_LE(distance(image.pixelColor(50, 5), purple), 6);
    EXPECT_LE(distance(image.pixelColor(150, 5), indigo), 6);
    EXPECT_LE(distance(image.pixelColor(101, 5), background(*bar)), 6) << "no gap between the segments";
    // The capsule's corners are cut; its middle at the ends is not.
    EXPECT_LE(distance(image.pixelColor(0, 0), background(*bar)), 6);
    EXPECT_LE(distance(image.pixelColor(200, 9), background(*bar)), 6);
    EXPECT_LE(distance(image.pixelColor(1, 5), purple), 40);
}

TEST_F(CapacityBarTest, ATinyShareStaysVisibleAndAnEmptyAvailableDrawsNothing)
{
    // Documents takes 200 px and the gap 1.5, so the photos' 2 px run from 201.5 to 203.5.
    const auto bar = shownBar({{Kind::documents, GB}, {Kind::photos, 1}, {Kind::available, GB}, {Kind::trash, 0}}, 400);
    const QImage image = bar->grab().toImage();
    EXPECT_LE(distance(image.pixelColor(202, 5), SystemColors::yellow.in(ColorScheme::light)), 6);
    // Trash, with nothing, comes after Available at its 2 px minimum, past the bar's end.
    EXPECT_EQ(capacitySegmentWidths(bar->segments(), 400).last(), 2);
}

TEST_F(CapacityBarTest, SystemDataAndStillSortingAreStripedRisingAt45Degrees)
{
    for (const Kind kind : {Kind::other, Kind::pending}) {
        SCOPED_TRACE(SegmentFill::label(kind, false).toStdString());
        const auto bar = shownBar({{kind, GB}}, 200);
        const QImage image = bar->grab().toImage();
        keep(image, kind == Kind::other ? QStringLiteral("capacity-bar-system-data") : QStringLiteral("capacity-bar-still-sorting"));
        // Along a row the stripes come and go every 5 px.
        int darkest = 255 * 3, lightest = 0;
        for (int x = 20; x < 180; ++x) {
            const int level = distance(image.pixelColor(x, 5), background(*bar));
            darkest = std::min(darkest, level);
            lightest = std::max(lightest, level);
            EXPECT_LE(std::abs(level - distance(image.pixelColor(x + 5, 5), background(*bar))), 12) << "x " << x;
        }
        EXPECT_GE(lightest - darkest, 25) << "the row is flat: no stripes";
        // Rising to the right: a row 3 px higher shows the same stripe 3 px further right.
        for (int x = 20; x < 180; ++x)
            EXPECT_LE(distance(image.pixelColor(x, 6), image.pixelColor(x + 3, 3)), 12) << "x " << x;
    }
    // A solid kind is flat along the row.
    const auto solid = shownBar({{Kind::trash, GB}}, 200);
    const QImage image = solid->grab().toImage();
    for (int x = 20; x < 180; ++x)
        EXPECT_EQ(image.pixelColor(x, 5), image.pixelColor(20, 5));
}

TEST_F(CapacityBarTest, AStripedFillFarWiderThanTheDeviceDrawsOnlyWhatShows)
{
    // As wide as figures of exabytes once made it: a stripe every 5 px of that would never end.
    QImage image(120, 10, QImage::Format_ARGB32_Premultiplied);
    for (const qreal left : {0.0, -1e15}) {
        SCOPED_TRACE(left);
        image.fill(Qt::white);
        QPainter painter(&image);
        SegmentFill::paint(painter, QRectF(left, 0, 2e15, 10), Kind::other);
        painter.end();
        // The stripes still come and go along the row.
        int darkest = 255 * 3, lightest = 0;
        for (int x = 0; x < 120; ++x) {
            const int level = distance(image.pixelColor(x, 5), Qt::white);
            darkest = std::min(darkest, level);
            lightest = std::max(lightest, level);
        }
        EXPECT_GT(lightest - darkest, 20) << darkest << " " << lightest;
    }
}

TEST_F(CapacityBarTest, SpokenAsEachKindWithItsSizeAndSystemDataEvenWhenPartial)
{
    const QList<Segment> segments{{Kind::apps, 12 * GB}, {Kind::documents, 30 * GB}, {Kind::system, 0},
                                  {Kind::other, 5 * GB}, {Kind::available, 200 * GB}};
    const auto bar = shownBar(segments, 300);
    const QString expected = QStringLiteral("Apps & system 12 GB, Documents 30 GB, System Zero bytes, System data 5 GB, Available 200 GB");
    EXPECT_EQ(bar->accessibleName(), expected);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(bar.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), expected);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_TRUE(bar->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(bar->focusPolicy() & Qt::ClickFocus);

    CapacityLegend legend;
    legend.setSegments(segments, true);
    const QList<QPair<QString, QString>> entries{
        {QStringLiteral("Apps & system"), QStringLiteral("12 GB")}, {QStringLiteral("Documents"), QStringLiteral("30 GB")},
        {QStringLiteral("System"), QStringLiteral("Zero bytes")}, {QStringLiteral("Not checked"), QStringLiteral("5 GB")},
        {QStringLiteral("Available"), QStringLiteral("200 GB")}};
    EXPECT_EQ(legend.entries(), entries);
    legend.setSegments(segments, false);
    EXPECT_EQ(legend.entries()[3].first, QStringLiteral("System data"));
}

TEST_F(CapacityBarTest, EveryKindIsNamedInTheLegend)
{
    const QList<Segment> all{{Kind::apps, 1}, {Kind::documents, 2}, {Kind::photos, 3}, {Kind::trash, 4},
                             {Kind::system, 5}, {Kind::other, 6}, {Kind::pending, 7}, {Kind::available, 0}};
    CapacityLegend legend;
    legend.setSegments(all, false);
    QStringList names, sizes;
    for (const auto &[name, size] : legend.entries()) {
        names << name;
        sizes << size;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Apps & system"), QStringLiteral("Documents"), QStringLiteral("Photos"),
                                  QStringLiteral("Trash"), QStringLiteral("System"), QStringLiteral("System data"),
                                  QStringLiteral("Still sorting"), QStringLiteral("Available")}));
    // An empty Available is still listed, with its size in words.
    EXPECT_EQ(sizes.last(), platform::formattedByteCount(0));
    EXPECT_EQ(sizes.first(), platform::formattedByteCount(1));
}

TEST_F(CapacityBarTest, NoSegmentsKeepTheBarsHeightAndGiveAnEmptyLegend)
{
    const auto bar = shownBar({}, 300);
    EXPECT_EQ(bar->height(), 10);
    EXPECT_EQ(bar->sizeHint().height(), 10);
    EXPECT_EQ(bar->accessibleName(), QString());
    const QImage image = bar->grab().toImage();
    EXPECT_LE(distance(image.pixelColor(150, 5), background(*bar)), 6);

    CapacityLegend legend;
    legend.setSegments({}, true);
    EXPECT_EQ(legend.sizeHint(), QSize(0, 0));
    EXPECT_EQ(legend.heightForWidth(200), 0);
}

TEST_F(CapacityBarTest, TheLegendPlacesItsItemsWhereTheArrangementSays)
{
    const QList<Segment> segments{{Kind::apps, 12 * GB}, {Kind::documents, 30 * GB}, {Kind::photos, 2 * GB},
                                  {Kind::other, 5 * GB}, {Kind::available, 200 * GB}};
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *legend = new CapacityLegend(&window);
    column->addWidget(legend, 0, Qt::AlignTop);
    column->addStretch();
    legend->setSegments(segments, false);
    QList<QSizeF> sizes;
    for (QWidget *item : legend->findChildren<QWidget *>(QStringLiteral("legendItem"), Qt::FindDirectChildrenOnly))
        sizes << QSizeF(item->sizeHint());
    ASSERT_EQ(sizes.size(), segments.size());
    const QSizeF open = arrange(sizes, kOpen, 14, 6).size;
    EXPECT_EQ(legend->sizeHint(), open.toSize()) << "open width: one line";

    // Narrower than its widest item the legend goes no narrower: each item on a line of its own.
    const QList<int> widths{int(open.width()) + 40, int(open.width()), int(open.width()) - 1, 150, 20};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const int width : widths) {
        SCOPED_TRACE(width);
        window.resize(width, 400);
        const auto placedAsArranged = [&] {
            const int shown = std::max(width, legend->minimumSizeHint().width());
            const FlowArrangement placed = arrange(sizes, shown, 14, 6);
            const QList<QWidget *> items = legend->findChildren<QWidget *>(QStringLiteral("legendItem"), Qt::FindDirectChildrenOnly);
            if (legend->width() != shown || legend->height() != int(placed.size.height()))
                return false;
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i]->geometry() != QRect(placed.positions[i].toPoint(), sizes[i].toSize()))
                    return false;
            return true;
        };
        EXPECT_TRUE(waitUntil(placedAsArranged, 30000));
        if (width == 20) {
            for (QWidget *item : legend->findChildren<QWidget *>(QStringLiteral("legendItem"), Qt::FindDirectChildrenOnly))
                EXPECT_EQ(item->x(), 0);
            keep(window.grab().toImage(), QStringLiteral("capacity-legend-narrow"));
        }
    }
    EXPECT_EQ(arrange(sizes, open.width(), 14, 6).positions.last().y(), 0);
    EXPECT_GT(arrange(sizes, open.width() - 1, 14, 6).positions.last().y(), 0);
}

TEST_F(CapacityBarTest, AChangeOfTheSegmentsGlidesToTheNewShares)
{
    const auto bar = shownBar({{Kind::documents, GB}, {Kind::available, 3 * GB}}, 200);
    const QList<Segment> changed{{Kind::documents, 3 * GB}, {Kind::available, GB}};
    bar->setSegments(changed);
    EXPECT_TRUE(bar->isAnimating());
    // Spoken at once as it ends up.
    EXPECT_EQ(bar->accessibleName(), CapacityBar::spokenText(changed));
    ASSERT_TRUE(waitUntil([&] { return !bar->isAnimating(); }, 30000));
    const QImage image = bar->grab().toImage();
    EXPECT_LE(distance(image.pixelColor(140, 5), SystemColors::indigo.in(ColorScheme::light)), 6);
    // The same segments again are no change.
    bar->setSegments(changed);
    EXPECT_FALSE(bar->isAnimating());
}

TEST_F(CapacityBarTest, TheFirstFillGlidesInFromABarAllAvailable)
{
    const auto bar = shownBar({}, 200);
    bar->setSegments({{Kind::documents, 3 * GB}, {Kind::available, GB}});
    EXPECT_TRUE(bar->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !bar->isAnimating(); }, 30000));
    const QImage image = bar->grab().toImage();
    EXPECT_LE(distance(image.pixelColor(140, 5), SystemColors::indigo.in(ColorScheme::light)), 6);
}

TEST_F(CapacityBarTest, AThemeRecoloursStillSortingAndAvailableWithoutNewSegments)
{
    const auto bar = shownBar({{Kind::pending, GB}, {Kind::available, GB}}, 200);
    const QColor beforePending = SegmentFill::color(Kind::pending);
    const QColor beforeAvailable = SegmentFill::color(Kind::available);
    const QImage before = bar->grab().toImage();
    keep(before, QStringLiteral("capacity-bar-system-look"));
    CapacityLegend legend;
    legend.setSegments(bar->segments(), false);
    const auto nameColour = [&] {
        return legend.findChild<QLabel *>(QStringLiteral("legendLabel"))->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(nameColour(), SystemColors::textSecondary.in(ColorScheme::light));

    use("orchid");
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    ASSERT_TRUE(colors);
    EXPECT_EQ(SegmentFill::color(Kind::pending), colors->textSecondary);
    QColor available = colors->text;
    available.setAlphaF(colors->text.alphaF() * 0.08f);
    EXPECT_EQ(SegmentFill::color(Kind::available), available);
    EXPECT_NE(SegmentFill::color(Kind::pending), beforePending);
    EXPECT_NE(SegmentFill::color(Kind::available), beforeAvailable);
    // Drawn again in the theme's colours: Available over the window is the theme's text, faint.
    const auto repainted = [&] {
        const QImage after = bar->grab().toImage();
        return distance(after.pixelColor(150, 5), over(available, background(*bar))) <= 6;
    };
    EXPECT_TRUE(waitUntil(repainted, 30000));
    keep(bar->grab().toImage(), QStringLiteral("capacity-bar-orchid"));
    // The legend's names follow the theme with the same segments.
    EXPECT_EQ(nameColour(), colors->textSecondary);
}

TEST_F(CapacityBarTest, TabReachesTheBarAndRingsIt)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    auto *bar = new CapacityBar(10, &window);
    column->addWidget(before);
    column->addWidget(bar);
    bar->setSegments({{Kind::trash, GB}});
    window.resize(300, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }, 30000));
    const QColor orange = SystemColors::orange.in(ColorScheme::light);
    EXPECT_LE(distance(bar->grab().toImage().pixelColor(150, 1), orange), 6) << "ringed before Tab";
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return bar->hasFocus(); }, 30000));
    EXPECT_LE(distance(bar->grab().toImage().pixelColor(150, 1), SystemColors::accent.in(ColorScheme::light)), 40);
}

class FreeUpSpaceCapacityTest : public CapacityBarTest
{
protected:
    using Service = DiskSpaceService;
    Service &service = Service::shared();
    void SetUp() override
    {
        CapacityBarTest::SetUp();
        service.resetForTesting();
    }
    void TearDown() override
    {
        drainPools();
        service.resetForTesting();
        CapacityBarTest::TearDown();
    }
    void checked(bool partial)
    {
        Service::VolumeState state;
        VolumeUsage usage;
        usage.name = QStringLiteral("Data");
        usage.total = 250 * GB;
        usage.available = 198 * GB;
        usage.userData = 52 * GB;
        state.usage = usage;
        state.summary = Service::Summary{40 * GB, 12 * GB, 3 * GB, 1 * GB};
        state.checkedAt = QDateTime::currentDateTimeUtc();
        state.partial = partial;
        service.setCurrentState(state);
    }
};

TEST_F(FreeUpSpaceCapacityTest, ThePageShowsTheServicesSegmentsAboveTheSuggestionsAndTheMap)
{
    BrowserState pane(Service::pageURL());
    FreeUpSpaceView page(&pane);
    checked(true);
    auto *bar = page.findChild<CapacityBar *>();
    auto *legend = page.findChild<CapacityLegend *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(bar->segments(), service.segments());
    EXPECT_EQ(bar->height(), 10);
    EXPECT_EQ(legend->segments(), service.segments());
    EXPECT_TRUE(legend->partial());
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Apps & system 12 GB, Documents 24 GB, Photos 3 GB, Trash 1 GB, "
                                                    "System data 12 GB, Available 198 GB"));
    EXPECT_EQ(legend->entries()[4].first, QStringLiteral("Not checked"));
    checked(false);
    EXPECT_EQ(legend->entries()[4].first, QStringLiteral("System data"));
    // Above the suggestions, and kept above the disk map when it takes their place.
    pane.setShowsDiskMap(true);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(legend->isHidden());

    // The page as it looks, not shown: showing it would start a check of the real disk.
    pane.setShowsDiskMap(false);
    for (const bool themed : {false, true}) {
        use(themed ? std::optional<const char *>("orchid") : std::nullopt);
        page.resize(460, 220);
        // Laid out as a shown page would be, its rows inside rows included.
        page.layout()->activate();
        for (QWidget *part : page.findChildren<QWidget *>()) {
            if (part->layout())
                part->layout()->activate();
        }
        ASSERT_TRUE(waitUntil([&] { return !bar->isAnimating() && bar->width() > 400; }, 30000));
        keep(page.grab().toImage(), themed ? QStringLiteral("capacity-page-orchid") : QStringLiteral("capacity-page-system-look"));
    }
}

} // namespace
} // namespace wf::test

#include "PixelTestSupport.h"
#include "ThemeTestSupport.h"

#include "ui/widgets/ResizeDragStrip.h"
#include "ui/widgets/ScrollEdgeFade.h"
#include "ui/widgets/TickSlider.h"

#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>

using namespace wf;
using test::ThemeServiceTest;

namespace {

// --- tick slider --------------------------------------------------------------------------------

TEST(TickSliderTest, SnapsToTheNearestStepWithinTheRange)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value, lower, upper, step, snapped;
    } cases[] = {
        {44, 0, 100, 10, 40},   {45, 0, 100, 10, 50},  {46, 0, 100, 10, 50},
        {95, 0, 95, 10, 95},    // 100, limited to the upper bound
        {10, 1, 10, 2, 10},     // 4.5 steps round away from zero to 5: 11, limited
        {2, 1, 10, 2, 3},       // half a step above the lower bound rounds up
        {-3, 0, 100, 10, 0},    // below the range
        {nan, 0, 100, 10, 0},   {inf, 5, 100, 10, 5}, {-inf, 5, 100, 10, 5},
        {44, 0, 100, 0, 0},     {44, 3, 100, -10, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.lower << "..." << c.upper << " step " << c.step);
        EXPECT_EQ(TickSlider::snapped(c.value, c.lower, c.upper, c.step), c.snapped);
    }
}

TEST_F(ThemeServiceTest, ATickSliderSnapsItsKnobAndKeepsItsTicksAndLabel)
{
    TickSlider slider(40, 0, 100, 10, QStringLiteral("Icon size"), 11);
    QSlider *knob = slider.slider();
    EXPECT_EQ(knob->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(knob->tickInterval(), TickSlider::kFineSteps / 10);
    EXPECT_EQ(knob->accessibleName(), QStringLiteral("Icon size"));
    EXPECT_EQ(knob->value(), TickSlider::kFineSteps * 4 / 10);

    QSignalSpy written(&slider, &TickSlider::valueChanged);
    knob->setValue(440); // the knob at 44
    EXPECT_EQ(written.count(), 0) << "44 snaps to the value held";
    EXPECT_EQ(knob->value(), 400) << "the knob jumps back to the mark";
    knob->setValue(455);
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.takeFirst().first().toDouble(), 50);
    EXPECT_EQ(knob->value(), 500);

    slider.setValue(70); // from the owner
    EXPECT_EQ(knob->value(), 700);
    EXPECT_EQ(slider.value(), 70);

    // The filled part takes the theme's accent, and the palette's highlight again without one.
    ThemeService::shared().apply(theme("nightshade"));
    EXPECT_EQ(knob->palette().color(QPalette::Highlight), ThemeService::shared().colors()->accent);
    ThemeService::shared().apply(std::nullopt);
    EXPECT_EQ(knob->palette().color(QPalette::Highlight), slider.palette().color(QPalette::Highlight));
}

// Disabled inside a disabled row, the slider is drawn faded: its accent fill goes, and it
// reads as disabled; enabled again it is drawn as before.
TEST_F(ThemeServiceTest, ADisabledTickSliderIsDrawnFadedAndReadsAsDisabled)
{
    ThemeService::shared().apply(theme("nightshade"));
    const QColor accent = ThemeService::shared().colors()->accent;
    QWidget row;
    auto *layout = new QVBoxLayout(&row);
    auto *slider = new TickSlider(60, 0, 100, 10, QStringLiteral("Icon size"), 11, &row);
    layout->addWidget(slider);
    row.resize(240, 60);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // The strongest colour drawn: the accent of the filled part, against the grey groove,
    // knob and ticks.
    const auto strongest = [&] {
        const QImage image = slider->grab().toImage();
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, image.pixelColor(x, y).hslSaturation());
        return most;
    };
    Q_UNUSED(accent);
    const int enabled = strongest();
    ASSERT_GT(enabled, 120) << "the filled part is drawn in the accent";
    const QImage enabledImage = slider->grab().toImage();

    row.setEnabled(false);
    EXPECT_LT(strongest(), enabled * 3 / 4) << "faded, the fill is no longer the full accent";
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider->slider());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_TRUE(accessible->state().disabled);

    row.setEnabled(true);
    EXPECT_EQ(slider->grab().toImage(), enabledImage);
    EXPECT_FALSE(accessible->state().disabled);
}

// One key press is one mark: the fine steps underneath would snap straight back. Assistive
// tools read the snapped value, in the owner's words.
TEST_F(ThemeServiceTest, ATickSliderMovesOneMarkPerKeyAndReadsItsValueInWords)
{
    TickSlider slider(1, 0, 3, 1, QStringLiteral("Largest size"), 4);
    slider.setValueText([](double value) { return QStringList{"0", "1 MB", "100 MB", "Any size"}.value(int(value)); });
    QSlider *knob = slider.slider();
    struct Case {
        int key;
        double value;
    };
    const Case cases[] = {{Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2},
                          {Qt::Key_Home, 0}, {Qt::Key_Up, 1}, {Qt::Key_End, 3}, {Qt::Key_Down, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(knob, Qt::Key(c.key));
        EXPECT_EQ(slider.value(), c.value);
    }
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(knob);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Largest size"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("100 MB"));
    QAccessibleValueInterface *value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 2);
    EXPECT_EQ(value->maximumValue().toDouble(), 3);
    EXPECT_EQ(value->minimumStepSize().toDouble(), 1);
    QSignalSpy written(&slider, &TickSlider::valueChanged);
    value->setCurrentValue(0.8); // a tool sets a value between marks: it snaps
    EXPECT_EQ(slider.value(), 1);
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("1 MB"));
}

// --- resize drag strip ------------------------------------------------------------------------

TEST(ResizeDragStripTest, DistancesAreAlongTheAxisWithDownAndRightPositive)
{
    using Axis = ResizeDragStrip::Axis;
    const struct {
        Axis axis;
        QPointF from, to;
        qreal distance;
    } cases[] = {
        {Axis::vertical, {100, 100}, {100, 130}, 30},    {Axis::vertical, {100, 100}, {100, 70}, -30},
        {Axis::horizontal, {100, 100}, {130, 100}, 30},  {Axis::horizontal, {100, 100}, {70, 140}, -30},
        {Axis::vertical, {100, 100}, {400, 100}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResizeDragStrip::position(c.axis, c.to) - ResizeDragStrip::position(c.axis, c.from), c.distance);
}

struct StripRecorder {
    QList<qreal> distances;
    int ended = 0;
    ResizeDragStrip *make(ResizeDragStrip::Axis axis, QWidget *parent)
    {
        return new ResizeDragStrip(
            axis, [this](qreal distance) { distances << distance; }, [this] { ++ended; }, parent);
    }
};

TEST(ResizeDragStripTest, ReportsTheTotalDistanceOfADragInBothAxes)
{
    QWidget window;
    window.resize(300, 300);
    StripRecorder horizontal, vertical;
    ResizeDragStrip *across = horizontal.make(ResizeDragStrip::Axis::horizontal, &window);
    across->setGeometry(100, 0, 6, 300);
    ResizeDragStrip *down = vertical.make(ResizeDragStrip::Axis::vertical, &window);
    down->setGeometry(0, 100, 300, 6);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(across->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(down->cursor().shape(), Qt::SizeVerCursor);

    // A stray release, and a move without a press, report nothing.
    QTest::mouseRelease(across, Qt::LeftButton, {}, QPoint(3, 50));
    QTest::mouseMove(across, QPoint(4, 50));
    EXPECT_TRUE(horizontal.distances.isEmpty());
    EXPECT_EQ(horizontal.ended, 0);

    QTest::mousePress(across, Qt::LeftButton, {}, QPoint(3, 50));
    QTest::mouseMove(across, QPoint(13, 50));
    QTest::mouseMove(across, QPoint(33, 70));
    QTest::mouseRelease(across, Qt::LeftButton, {}, QPoint(33, 70));
    EXPECT_EQ(horizontal.distances, (QList<qreal>{10, 30})) << "totals since the press, not steps";
    EXPECT_EQ(horizontal.ended, 1);
    QTest::mouseRelease(across, Qt::LeftButton, {}, QPoint(33, 70));
    EXPECT_EQ(horizontal.ended, 1) << "one end per press";

    QTest::mousePress(down, Qt::LeftButton, {}, QPoint(150, 3));
    QTest::mouseMove(down, QPoint(150, 33));
    QTest::mouseMove(down, QPoint(150, -27));
    QTest::mouseRelease(down, Qt::LeftButton, {}, QPoint(150, -27));
    EXPECT_EQ(vertical.distances, (QList<qreal>{30, -30}));
    EXPECT_EQ(vertical.ended, 1);

    across->setAxis(ResizeDragStrip::Axis::vertical);
    EXPECT_EQ(across->cursor().shape(), Qt::SizeVerCursor);
}

TEST(ResizeDragStripTest, TheDistanceDoesNotChangeWhenTheStripMoves)
{
    QWidget window;
    window.resize(300, 100);
    StripRecorder recorder;
    ResizeDragStrip *strip = recorder.make(ResizeDragStrip::Axis::horizontal, &window);
    strip->setGeometry(100, 0, 6, 100);
    const auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        const QPointF local = strip->mapFromGlobal(global);
        QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &event);
    };
    send(QEvent::MouseButtonPress, {103, 50}, Qt::LeftButton);
    strip->move(130, 0); // the owner follows the drag
    send(QEvent::MouseMove, {133, 50}, Qt::LeftButton);
    strip->move(160, 0);
    send(QEvent::MouseMove, {163, 50}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {163, 50}, Qt::NoButton);
    EXPECT_EQ(recorder.distances, (QList<qreal>{30, 60}));
    EXPECT_EQ(recorder.ended, 1);
}

// --- scroll edge fade -------------------------------------------------------------------------

TEST(ScrollEdgeFadeTest, EdgesFadeOnlyWhileContentLiesBeyondThem)
{
    using Flags = ScrollEdgeFade::Flags;
    const struct {
        const char *name;
        double offset, visible, content;
        Flags flags;
    } cases[] = {
        {"narrower content", 0, 200, 150, {false, false}},
        {"at the start", 0, 200, 600, {false, true}},
        {"scrolled by 4", 4, 200, 600, {false, true}},
        {"scrolled by 4.5", 4.5, 200, 600, {true, true}},
        {"6 left on the right", 394, 200, 600, {true, false}},
        {"7 left on the right", 393, 200, 600, {true, true}},
        {"at the end", 400, 200, 600, {true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Flags flags = ScrollEdgeFade::flagsFor(c.offset, c.visible, c.content);
        EXPECT_EQ(flags.leading, c.flags.leading);
        EXPECT_EQ(flags.trailing, c.flags.trailing);
    }
}

TEST(ScrollEdgeFadeTest, TheMaskIsClearOnlyAtAFadingEdge)
{
    const auto alphaAt = [](const QLinearGradient &gradient, double at) {
        for (const auto &[position, color] : gradient.stops())
            if (qFuzzyCompare(position + 1, at + 1))
                return color.alpha();
        return -1;
    };
    const QLinearGradient both = ScrollEdgeFade::mask({true, true}, 20, 200);
    EXPECT_EQ(alphaAt(both, 0), 0);
    EXPECT_EQ(alphaAt(both, 0.1), 255) << "opaque 20 px in";
    EXPECT_EQ(alphaAt(both, 0.9), 255);
    EXPECT_EQ(alphaAt(both, 1), 0);
    const QLinearGradient left = ScrollEdgeFade::mask({true, false}, 20, 200, 150);
    EXPECT_EQ(alphaAt(left, 0), 0);
    EXPECT_EQ(alphaAt(left, 1), 255);
    EXPECT_EQ(left.start(), QPointF(150, 0)) << "laid where the viewport shows the content";
    EXPECT_EQ(left.finalStop(), QPointF(350, 0));
}

TEST(ScrollEdgeFadeTest, FollowsTheScrollBarAndTheContentWidth)
{
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFrameShape(QFrame::NoFrame);
    struct Blue : QWidget {
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x0000ff)); }
    };
    auto *content = new Blue;
    content->setFixedSize(600, 30);
    area.setWidget(content);
    area.resize(200, 30);
    auto *fade = new ScrollEdgeFade(&area, 20);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.horizontalScrollBar();
    ASSERT_EQ(bar->maximum(), 400);

    EXPECT_EQ(fade->flags(), (ScrollEdgeFade::Flags{false, true}));
    EXPECT_TRUE(fade->effect()->isEnabled());
    // What the window shows: the content to a clear edge, fading out towards a fading one.
    const auto blueness = [&](int x) {
        area.viewport()->update();
        QTest::qWait(50);
        const QImage shown = area.screen()->grabWindow(area.winId()).toImage();
        return shown.pixelColor(x, 15).blue() - shown.pixelColor(x, 15).red();
    };
    EXPECT_EQ(blueness(0), 255);
    EXPECT_EQ(blueness(100), 255) << "opaque away from the edges";
    EXPECT_NEAR(blueness(190), 128, 16) << "half way through the 20 px fade";
    EXPECT_LT(blueness(199), 20);
    bar->setValue(100);
    EXPECT_LT(blueness(0), 20) << "the scrolled content fades on the left";
    EXPECT_NEAR(blueness(10), 128, 16);
    EXPECT_NEAR(blueness(190), 128, 16);
    EXPECT_LT(blueness(0), 20);
    EXPECT_EQ(blueness(100), 255);
    bar->setValue(4);
    EXPECT_EQ(fade->flags(), (ScrollEdgeFade::Flags{false, true}));
    bar->setValue(5);
    EXPECT_EQ(fade->flags(), (ScrollEdgeFade::Flags{true, true}));
    bar->setValue(394);
    EXPECT_EQ(fade->flags(), (ScrollEdgeFade::Flags{true, false}));
    bar->setValue(393);
    EXPECT_EQ(fade->flags(), (ScrollEdgeFade::Flags{true, true}));

    content->setFixedSize(150, 30); // the range shrinks to nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(fade->flags(), (ScrollEdgeFade::Flags{false, false}));
    EXPECT_FALSE(fade->effect()->isEnabled()) << "nothing to fade";
    EXPECT_EQ(fade->effect()->parent(), content) << "a scroll area's moving widget carries the mask";

    // A view that draws its own viewport gets the mask there.
    QAbstractScrollArea drawn;
    const ScrollEdgeFade *own = new ScrollEdgeFade(&drawn, 20);
    EXPECT_EQ(own->effect()->parent(), drawn.viewport());
}

} // namespace

// Choosing, clamping and saving a browser window's frame, without a display.

#include "app/WindowFrame.h"
#include "app/widgets/WindowAccessor.h"
#include "app/AppState.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace windowFrame;

// Visible frames as the two screens report them: under a top panel of 25 px.
const QRect kSmall(0, 25, 1280, 775);
const QRect kLarge(0, 25, 2560, 1415);

TEST(WindowFrameTest, TextRoundTripsAndRejectsOtherText)
{
    EXPECT_EQ(toString(QRect(-12, 30, 1240, 735)), QStringLiteral("{{-12, 30}, {1240, 735}}"));
    EXPECT_EQ(fromString(QStringLiteral("{{-12, 30}, {1240, 735}}")), QRect(-12, 30, 1240, 735));
    EXPECT_EQ(fromString(QStringLiteral("{{10.4,20.6},{500.5,400}}")), QRect(10, 21, 501, 400));
    for (const char *bad : {"", "garbage", "{{1, 2}, {3}}", "{1, 2, 3, 4}", "{{a, 2}, {3, 4}}"})
        EXPECT_EQ(fromString(QLatin1String(bad)), std::nullopt) << bad;
}

TEST(WindowFrameTest, ChoosesTheStoredFrameOrTheCentredDefault)
{
    struct Row {
        const char *name;
        std::optional<QString> stored;
        QList<QRect> screens;
        std::optional<QRect> primary;
        bool positions;
        std::optional<QRect> expected;
    };
    const QRect defaultSmall(20, 45, 1240, 735);
    const QRect defaultLarge(560, 286, 1440, 892);
    const std::vector<Row> rows = {
        {"nothing stored, 1280 x 775", std::nullopt, {kSmall}, kSmall, true, defaultSmall},
        {"nothing stored, 2560 x 1415", std::nullopt, {kLarge}, kLarge, true, defaultLarge},
        {"a valid stored frame", QStringLiteral("{{100, 120}, {800, 600}}"), {kSmall}, kSmall, true, QRect(100, 120, 800, 600)},
        {"400 wide", QStringLiteral("{{100, 120}, {400, 600}}"), {kSmall}, kSmall, true, defaultSmall},
        {"350 high", QStringLiteral("{{100, 120}, {800, 350}}"), {kSmall}, kSmall, true, defaultSmall},
        {"on no attached screen", QStringLiteral("{{3000, 120}, {800, 600}}"), {kSmall}, kSmall, true, defaultSmall},
        {"on the second screen", QStringLiteral("{{3000, 120}, {800, 600}}"), {kSmall, kLarge.translated(1280, 0)}, kSmall, true,
         QRect(3000, 120, 800, 600)},
        {"unreadable", QStringLiteral("{{1, 2}"), {kSmall}, kSmall, true, defaultSmall},
        {"no primary screen", std::nullopt, {}, std::nullopt, true, std::nullopt},
        // Where windows cannot place themselves the position means nothing: the size counts.
        {"positions unsupported, off screen", QStringLiteral("{{3000, 120}, {800, 600}}"), {kSmall}, kSmall, false,
         QRect(3000, 120, 800, 600)},
        {"positions unsupported, too small", QStringLiteral("{{0, 0}, {400, 600}}"), {kSmall}, kSmall, false, defaultSmall},
    };
    for (const Row &row : rows) {
        platform::MemoryDefaultsStore defaults;
        if (row.stored)
            defaults.setString(lastFrameKey(), *row.stored);
        EXPECT_EQ(restoredFrame(defaults, row.screens, row.primary, row.positions), row.expected) << row.name;
    }
}

TEST(WindowFrameTest, CascadesFromTheReferenceAndClampsAtTheRightAndBottomEdges)
{
    // What openbox draws around a client: a 1 px border, a title bar above, a handle below.
    const QMargins decorations(1, 23, 1, 5);
    struct Row {
        const char *name;
        QRect frame;
        QRect reference;
        std::optional<QRect> visible;
        QMargins margins;
        QRect expected;
    };
    const std::vector<Row> rows = {
        {"inside", QRect(20, 45, 1000, 600), QRect(20, 45, 1000, 600), kSmall, {}, QRect(44, 69, 1000, 600)},
        {"default frame on 1280 x 775 passes the right edge", QRect(20, 45, 1240, 735), QRect(20, 45, 1240, 735), kSmall,
         {}, QRect(0, 25, 1240, 735)},
        {"passes the bottom only", QRect(0, 0, 600, 700), QRect(10, 90, 600, 700), kSmall, {}, QRect(0, 25, 600, 700)},
        {"ends on the last row", QRect(0, 0, 600, 700), QRect(10, 76, 600, 700), kSmall, {}, QRect(34, 100, 600, 700)},
        {"sticks out left and at the top: stays", QRect(0, 0, 600, 400), QRect(-200, -100, 600, 400), kSmall, {},
         QRect(-176, -76, 600, 400)},
        {"on the large screen", QRect(560, 286, 1440, 892), QRect(560, 286, 1440, 892), kLarge, {}, QRect(584, 310, 1440, 892)},
        {"no screen", QRect(0, 0, 1240, 735), QRect(100, 100, 1240, 735), std::nullopt, {}, QRect(124, 124, 1240, 735)},
        // Decorated: the title bar starts at the corner, so the client lies below it.
        {"decorated, inside", QRect(20, 45, 1000, 600), QRect(20, 45, 1000, 600), kSmall, decorations,
         QRect(44, 69, 1000, 600)},
        {"decorated, passes the right edge", QRect(20, 45, 1240, 735), QRect(20, 45, 1240, 735), kSmall, decorations,
         QRect(1, 48, 1240, 735)},
        {"decorated, the client ends on the last row but the handle passes it", QRect(0, 0, 600, 700),
         QRect(10, 76, 600, 700), kSmall, decorations, QRect(1, 48, 600, 700)},
        {"decorated, the border passes the right edge", QRect(0, 0, 600, 400), QRect(656, 100, 600, 400), kSmall,
         decorations, QRect(1, 48, 600, 400)},
        {"decorated, the border ends on the last column", QRect(0, 0, 600, 400), QRect(655, 100, 600, 400), kSmall,
         decorations, QRect(679, 124, 600, 400)},
    };
    for (const Row &row : rows) {
        const QRect placed = clampToScreen(cascaded(row.frame, row.reference), row.visible, row.margins);
        EXPECT_EQ(placed, row.expected) << row.name;
        // Whatever moved lies wholly on the visible frame, title bar included.
        if (row.visible && placed != cascaded(row.frame, row.reference)) {
            EXPECT_TRUE(row.visible->contains(placed.marginsAdded(row.margins).topLeft())) << row.name;
        }
    }
}

// A 1280 × 720 screen at twice the scale is 640 × 360 logical pixels, less a panel: the minimum
// gives way to the visible frame and the decorations, so the whole window fits on it.
TEST(WindowFrameTest, TheMinimumFitsTheScreensVisibleFrame)
{
    struct Row {
        const char *name;
        std::optional<QRect> visible;
        QMargins margins;
        QSize expected;
    };
    const std::vector<Row> rows = {
        {"no screen", std::nullopt, {}, {480, 360}},
        {"a roomy screen", QRect(0, 0, 1920, 1050), {1, 30, 1, 1}, {480, 360}},
        {"2x on 1280 x 720 with a panel", QRect(0, 16, 640, 344), {0, 28, 0, 0}, {480, 316}},
        {"2x with side decorations", QRect(0, 0, 640, 360), {4, 28, 4, 4}, {480, 328}},
        {"a screen narrower than the minimum", QRect(0, 0, 400, 600), {2, 20, 2, 2}, {396, 360}},
        {"a screen too small to be usable", QRect(0, 0, 90, 60), {0, 20, 0, 0}, {100, 100}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(minimumSize(row.visible, row.margins), row.expected) << row.name;
}

TEST(WindowFrameTest, SavesOnlyAnOrdinaryWindowOfUsableSize)
{
    struct Row {
        const char *name;
        SaveCheck check;
        bool expected;
    };
    const auto check = [](QSize client, QRect frame, std::optional<QRect> screen = kSmall) {
        SaveCheck c;
        c.clientSize = client;
        c.frameGeometry = frame;
        c.screen = screen;
        return c;
    };
    SaveCheck hidden = check({800, 600}, {0, 0, 800, 630});
    hidden.visible = false;
    SaveCheck maximized = check({800, 600}, {0, 0, 800, 630});
    maximized.maximizedOrFullScreen = true;
    const std::vector<Row> rows = {
        {"ordinary", check({800, 600}, {0, 25, 800, 630}), true},
        {"hidden", hidden, false},
        {"maximized or full screen", maximized, false},
        {"client 479 wide", check({479, 600}, {0, 25, 479, 630}), false},
        {"client 359 high", check({800, 359}, {0, 25, 800, 389}), false},
        {"client exactly the minimum", check({480, 360}, {0, 25, 480, 390}), true},
        {"full height, narrow", check({600, 745}, {0, 25, 600, 775}), false},
        {"within 2 px of the height", check({600, 743}, {0, 25, 600, 773}), false},
        {"3 px short of the height", check({600, 742}, {0, 25, 600, 772}), true},
        {"within 2 px of the width", check({1278, 600}, {0, 25, 1278, 630}), false},
        {"on no screen", check({3000, 2000}, {0, 0, 3000, 2030}, std::nullopt), true},
        {"large screen, default frame", check({1440, 892}, {560, 286, 1440, 922}, kLarge), true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(shouldSave(row.check), row.expected) << row.name;
}

/// A shown window with its tracking view over an in-memory store holding `stored`.
class TrackedWindowTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;

    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        WindowAccessor::TrackingView::setPositionsSupportedForTesting(std::nullopt);
        const QList<WindowEntry *> entries = WindowRegistry::shared().windows();
        for (const WindowEntry *entry : entries)
            WindowRegistry::shared().unregister(entry->id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
};

TEST_F(TrackedWindowTest, WithoutPositionsOnlyTheSizeIsRestored)
{
    // Wayland: the stored position lies on no screen and still the size comes back.
    defaults.setString(lastFrameKey(), QStringLiteral("{{5000, 5000}, {640, 400}}"));
    WindowAccessor::TrackingView::setPositionsSupportedForTesting(false);
    AppState state;
    QWidget widget;
    new WindowAccessor::TrackingView(&widget, &state);
    widget.show();
    EXPECT_EQ(widget.size(), QSize(640, 400));
    EXPECT_LT(widget.x(), 5000);
    EXPECT_EQ(widget.minimumSize(), QSize(480, 360));
    EXPECT_EQ(state.windowContentWidth, 640);
    EXPECT_EQ(state.layoutMode(), LayoutMode::rail);
}

TEST_F(TrackedWindowTest, ResizesReportTheContentWidth)
{
    WindowAccessor::TrackingView::setPositionsSupportedForTesting(true);
    AppState state;
    QWidget widget;
    new WindowAccessor::TrackingView(&widget, &state);
    widget.show();
    const QRect expected = defaultFrame(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(widget.geometry(), expected);
    for (const int width : {559, 560, 719, 720, 999, 1000}) {
        widget.resize(width, 500);
        EXPECT_EQ(state.windowContentWidth, width);
        EXPECT_EQ(state.layoutMode(), layoutModes::forContentWidth(width)) << width;
    }
}

TEST_F(TrackedWindowTest, ReappliesTheFrameOnlyOverAShrinkToTheMinimum)
{
    WindowAccessor::TrackingView::setPositionsSupportedForTesting(true);
    const QRect stored(100, 120, 800, 600);
    struct Row {
        const char *name;
        QSize shrunkTo;   ///< the size the window gets after it settled
        bool dragging;    ///< still being resized when the re-apply is due
        QSize expected;
    };
    const Row rows[] = {
        {"shrunk to the minimum by the platform", QSize(480, 360), false, stored.size()},
        {"resized by someone", QSize(600, 400), false, QSize(600, 400)},
        {"dragged to the minimum, still dragging", QSize(480, 360), true, QSize(480, 360)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        defaults.setString(lastFrameKey(), toString(stored)); // the rows before saved their own
        QWidget widget;
        new WindowAccessor::TrackingView(&widget, nullptr);
        QElapsedTimer clock;
        clock.start();
        widget.show();
        ASSERT_EQ(widget.geometry(), stored);
        QTest::qWait(400);
        widget.resize(row.shrunkTo);
        // A drag sends resizes until well after the re-apply is due (0.95 s after showing); in
        // between the window measures the minimum.
        while (row.dragging && clock.elapsed() < 1300 && widget.size() == row.shrunkTo) {
            widget.resize(row.shrunkTo + QSize(1, 1));
            widget.resize(row.shrunkTo);
            QTest::qWait(40);
        }
        QTest::qWait(int(std::max<qint64>(0, 1400 - clock.elapsed())));
        EXPECT_EQ(widget.size(), row.expected);
        WindowRegistry::shared().unregister(WindowRegistry::shared().windows().constLast()->id());
    }
}

} // namespace
} // namespace wf::test

// Where the Drawer's panel, button and hint go, as tables of frames.

#include "drawer/DrawerPlacement.h"

#include "support/RecordingDrawerWindows.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using drawerPlacement::Side;

const QRect kVisible(0, 32, 1920, 1048);

TEST(DrawerPlacement, TheDockedPanelIsTheWidthAnd40AsTallAsTheVisibleFrame)
{
    EXPECT_EQ(drawerPlacement::dockedFrame(kVisible, 360, Side::right), QRect(1520, 32, 400, 1048));
    EXPECT_EQ(drawerPlacement::dockedFrame(kVisible, 360, Side::left), QRect(0, 32, 400, 1048));
    EXPECT_EQ(drawerPlacement::dockedFrame(QRect(1920, 0, 1280, 690), 500, Side::right), QRect(2660, 0, 540, 690));
}

TEST(DrawerPlacement, TheButtonSitsAtTheEdgeKeptHalfAButtonInside)
{
    struct Case {
        const char *name;
        Side side;
        bool slim;
        double size;
        std::optional<double> position;
        QRect expected;
    };
    const Case cases[] = {
        {"centred, right", Side::right, false, 36, std::nullopt, QRect(1844, 518, 76, 76)},
        {"centred, left", Side::left, false, 36, std::nullopt, QRect(0, 518, 76, 76)},
        {"a quarter up from the bottom", Side::right, false, 36, 0.25, QRect(1844, 780, 76, 76)},
        {"past the top: the button half its size below it", Side::right, false, 36, 1.7, QRect(1844, 12, 76, 76)},
        {"the very top", Side::right, false, 36, 1.0, QRect(1844, 12, 76, 76)},
        {"the very bottom", Side::right, false, 64, 0.0, QRect(1816, 996, 104, 104)},
        {"the slim tab, centred", Side::right, true, 36, std::nullopt, QRect(1730, 510, 190, 92)},
        {"the slim tab at the top: its 52 inside", Side::left, true, 36, 1.0, QRect(0, 12, 190, 92)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rectText(drawerPlacement::buttonFrame(kVisible, c.side, c.slim, c.size, c.position)), rectText(c.expected));
    }
}

TEST(DrawerPlacement, TheAnchorIsTheButtonsCentreBelowTheVisibleTopLess20)
{
    EXPECT_DOUBLE_EQ(drawerPlacement::railAnchor(kVisible, QRect(1844, 518, 76, 76)), 556 - 32 - 20.0);
    EXPECT_DOUBLE_EQ(drawerPlacement::railAnchor(kVisible, QRect(1844, 12, 76, 76)), -2.0) << "the top clamp";
}

TEST(DrawerPlacement, EnoughOfAWindowIs120By120OnOneScreen)
{
    const QList<DrawerScreen> screens{{QStringLiteral("A"), QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)},
                                      {QStringLiteral("B"), QRect(1000, 0, 800, 600), QRect(1000, 20, 800, 580)}};
    struct Case {
        const char *name;
        QRectF frame;
        bool enough;
    };
    const Case cases[] = {
        {"inside A", QRectF(10, 10, 400, 600), true},
        {"120 × 120 in A's corner", QRectF(880, 680, 400, 400), true},
        {"119 wide in A", QRectF(881, 100, 119, 300), false},
        {"across both, 100 on each", QRectF(900, 100, 200, 300), false},
        {"above B's visible top", QRectF(1100, -300, 300, 419), false},
        {"120 into B's visible frame", QRectF(1100, -300, 300, 440), true},
        {"off every screen", QRectF(5000, 5000, 400, 600), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawerPlacement::showsEnough(c.frame, screens), c.enough);
    }
    EXPECT_FALSE(drawerPlacement::showsEnough(QRectF(0, 0, 400, 400), {})) << "no screens";
}

TEST(DrawerPlacement, MovingTheButtonStoresItsPositionFromTheBottom)
{
    struct Case {
        const char *name;
        double centre;
        QRect visible;
        double expected;
    };
    const Case cases[] = {
        {"the middle", 556, kVisible, 0.5},
        {"above the visible top", -200, kVisible, 1.0},
        {"below the bottom", 2000, kVisible, 0.0},
        {"a quarter up", 32 + 786, kVisible, 0.25},
        {"no height", 100, QRect(0, 32, 1920, 0), 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(drawerPlacement::buttonPositionFor(c.centre, c.visible), c.expected);
    }
    // The grab keeps the pointer's offset from the centre.
    EXPECT_DOUBLE_EQ(drawerPlacement::draggedCentre(300, 290, 280), 290);
    EXPECT_DOUBLE_EQ(drawerPlacement::draggedCentre(250, 290, 280), 240);
}

TEST(DrawerPlacement, TheHintOverlapsTheButtonsPaddingAndIsCentredOnIt)
{
    const QRect button(1844, 518, 76, 76);
    EXPECT_EQ(drawerPlacement::hintOrigin(button, QSize(200, 80), Side::right), QPoint(1844 + 22 - 200, 516));
    EXPECT_EQ(drawerPlacement::hintOrigin(QRect(0, 518, 76, 76), QSize(200, 80), Side::left), QPoint(76 - 22, 516));
}

} // namespace
} // namespace wf::test

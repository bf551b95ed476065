// The outline of the active side of a split: its strokes, their strength on each side and
// under a theme, its geometry through resizes, and clicks passing through it.

#include "ui/ControlColors.h"
#include "ui/ThemeTestSupport.h"
#include "window/widgets/ActivePaneOutline.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

namespace wf::test {
namespace {

class ActivePaneOutlineTest : public ThemeServiceTest
{
protected:
    void useSystemLook(bool dark)
    {
        ThemeService::shared().apply(std::nullopt);
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), dark ? 2 : 1);
        ThemeService::shared().applyAppearance();
        ASSERT_EQ(ThemeService::shared().colorScheme(), dark ? ColorScheme::dark : ColorScheme::light);
    }
};

/// What the outline paints, on a clear picture.
QImage painted(ActivePaneOutline &outline)
{
    QImage image(outline.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    outline.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int alphaOf(qreal opacity)
{
    return qRound(opacity * 255);
}

TEST_F(ActivePaneOutlineTest, RingAndHaloTakeTheAccentAtTheStrengthOfTheSideInForce)
{
    ActivePaneOutline outline;
    outline.resize(120, 80);
    outline.show();
    struct Case {
        const char *name;
        std::function<void()> use;
        ActivePaneOutline::Strength strength;
    };
    const Case cases[] = {
        {"system light", [&] { useSystemLook(false); }, {0.9, 0.14}},
        {"system dark", [&] { useSystemLook(true); }, {0.6, 0.08}},
        {"a light theme", [&] { ThemeService::shared().apply(theme("paper")); }, {0.9, 0.14}},
        {"a dark theme", [&] { ThemeService::shared().apply(theme("nightshade")); }, {0.6, 0.08}},
        {"back to system light", [&] { useSystemLook(false); }, {0.9, 0.14}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.use(); // the same outline recolours: nothing is made again
        const QColor accent = ThemeService::shared().current()
                                  ? ThemeService::shared().colors()->accent
                                  : SystemColors::accent.in(ThemeService::shared().colorScheme());
        EXPECT_EQ(outline.ringColor().rgb(), accent.rgb());
        EXPECT_EQ(outline.haloColor().rgb(), accent.rgb());
        EXPECT_NEAR(outline.ringColor().alphaF(), c.strength.ring, 0.01);
        EXPECT_NEAR(outline.haloColor().alphaF(), c.strength.halo, 0.01);

        // The ring covers the left edge's first pixel; the halo, 1 px inside, the fourth alone.
        const QImage image = painted(outline);
        const int y = image.height() / 2;
        const QColor ring = image.pixelColor(0, y);
        EXPECT_NEAR(ring.alpha(), alphaOf(c.strength.ring), 3);
        EXPECT_NEAR(image.pixelColor(3, y).alpha(), alphaOf(c.strength.halo), 3);
        EXPECT_NEAR(ring.red(), accent.red(), 3);
        EXPECT_NEAR(ring.blue(), accent.blue(), 3);
        EXPECT_EQ(image.pixelColor(5, y).alpha(), 0) << "nothing beyond the halo";
        EXPECT_EQ(image.pixelColor(60, 40).alpha(), 0) << "no fill";
    }
}

TEST_F(ActivePaneOutlineTest, TheHaloStaysOnePixelInsideThroughEveryResize)
{
    ActivePaneOutline outline;
    outline.show();
    const struct {
        QSize size;
        QRectF halo;
    } cases[] = {
        {{200, 100}, {1, 1, 198, 98}},
        {{3, 50}, {1, 1, 1, 48}},
        {{2, 2}, {1, 1, 0, 0}},
        {{1, 40}, {1, 1, 0, 38}},
        {{1, 1}, {1, 1, 0, 0}},
        {{640, 480}, {1, 1, 638, 478}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
        outline.resize(c.size);
        EXPECT_EQ(outline.haloRect(), c.halo) << "at once, before any event";
        QCoreApplication::processEvents();
        EXPECT_EQ(outline.haloRect(), c.halo);
        painted(outline); // paints at any size, down to nothing
    }
    EXPECT_EQ(ActivePaneOutline::haloRect(QSizeF(0, 0)), QRectF(1, 1, 0, 0));
}

TEST_F(ActivePaneOutlineTest, ClicksDragsAndHoversReachTheWidgetsBelow)
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new QPushButton(QStringLiteral("Below"), &window);
    button->setGeometry(20, 20, 260, 160);
    auto *outline = new ActivePaneOutline(&window);
    outline->setGeometry(window.rect());
    outline->raise();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &QPushButton::clicked);

    const QPoint centre = button->geometry().center();
    EXPECT_EQ(window.childAt(centre), button);
    QTest::mouseMove(window.windowHandle(), centre);
    EXPECT_TRUE(waitUntil([&] { return button->underMouse(); })) << "the hover reaches the button";
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicks.count(), 1);
    // On the ring itself, where it covers the button's edge.
    button->setGeometry(window.rect());
    outline->raise();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(0, 100));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(outline->testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
} // namespace wf::test

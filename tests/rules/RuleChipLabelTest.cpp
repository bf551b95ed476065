// The rule chips: their capsules' colours, the focus ring from the keyboard, and what a screen
// reader is told.

#include "rules/widgets/RuleChipLabel.h"

#include "model/SystemColors.h"
#include "support/TestSupport.h"
#include "ui/ControlColors.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Draws single chips over white and compares chosen pixels with computed colours, within a
// tolerance for smoothed edges. Size differences show which parts of a chip take up room, and
// accessible interfaces show what a screen reader gets. Only the focus ring test needs a shown,
// active window; the others work on chips that are never shown.
QImage onWhite(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The colour of a translucent paint over white, channel by channel. At an opacity of 0.13 a
// channel of 100 gives 13 + 221.85, which rounds to 235.
QColor blended(const QColor &over, double opacity)
{
    const auto mix = [&](int channel) { return int(std::lround(channel * opacity + 255 * (1 - opacity))); };
    return QColor(mix(over.red()), mix(over.green()), mix(over.blue()));
}

// The slack applies to each channel separately and includes its limit, so a difference of exactly
// 4 still passes.
bool near(const QColor &a, const QColor &b, int slack = 4)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
        && std::abs(a.blue() - b.blue()) <= slack;
}

} // namespace

TEST(RuleChipLabel, CapsuleColours)
{
    const QColor accent = ControlColors::accent();
    const QColor orange = SystemColors::orange.in(ControlColors::scheme());
    struct Case {
        const char *name;
        RuleChipLabel::Look look;
        QColor fill;
        std::optional<QColor> edge;
    };
    // The plain and the outlined chip have the same fill and differ only in the edge, so the edge
    // colour is checked where one is expected.
    const Case cases[] = {
        {"plain", {QStringLiteral("Kind"), {}, {}, false, true, false}, blended(accent, 0.13), std::nullopt},
        {"prominent", {QStringLiteral("Move"), {}, {}, true, false, false}, accent, std::nullopt},
        {"outlined", {QStringLiteral("Folder missing"), {}, {}, false, false, true}, blended(accent, 0.13), orange},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RuleChipLabel chip(c.look);
        chip.resize(chip.sizeHint());
        const QImage image = onWhite(chip);
        // The capsule's left end, inside its rounding and before the text: x = 2 (ring room) + 5.
        const int midY = chip.height() / 2;
        EXPECT_TRUE(near(image.pixelColor(8, midY), c.fill)) << image.pixelColor(8, midY).name().toStdString();
        if (c.edge) {
            // Sampled at the middle of the top edge, below the 2 px kept for the ring. The line is
            // thin and smoothed, hence the wide slack of 40.
            EXPECT_TRUE(near(image.pixelColor(chip.width() / 2, 2), *c.edge, 40));
        }
        EXPECT_EQ(chip.focusPolicy(), Qt::StrongFocus);
    }
}

TEST(RuleChipLabel, TintDotWinsOverTheSymbol)
{
    RuleChipLabel withSymbol({QStringLiteral("Red"), QStringLiteral("tag.fill"), {}, false, false, false});
    RuleChipLabel withDot({QStringLiteral("Red"), QStringLiteral("tag.fill"), QColor(Qt::red), false, false, false});
    RuleChipLabel bare({QStringLiteral("Red"), {}, {}, false, false, false});
    // The dot (8) and the symbol (10) each take their width and a gap of 5.
    EXPECT_EQ(withSymbol.sizeHint().width() - bare.sizeHint().width(), 15);
    EXPECT_EQ(withDot.sizeHint().width() - bare.sizeHint().width(), 13);
    withDot.resize(withDot.sizeHint());
    const QImage image = onWhite(withDot);
    // The middle of the dot: 2 for the ring's room, 10 up to the dot and half of its width of 8.
    EXPECT_TRUE(near(image.pixelColor(2 + 10 + 4, withDot.height() / 2), QColor(Qt::red), 30));
}

TEST(RuleChipLabel, KeyboardFocusDrawsTheRing)
{
    QWidget window;
    // Comes first in the focus order, so activating the window does not have to put the focus on
    // the chip under test.
    auto *before = new RuleValueChipLabel(QStringLiteral("Images"), {}, true, &window);
    auto *chip = new RulePlusLabel(QStringLiteral("Add Condition"), &window);
    before->move(0, 0);
    chip->move(100, 0);
    window.resize(200, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    const QColor accent = ControlColors::accent();
    EXPECT_FALSE(near(onWhite(*chip).pixelColor(14, 0), accent, 30)) << "no ring unfocused";
    // The reason matters: the ring belongs to focus that comes from the keyboard, and Tab is such
    // a reason.
    chip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return chip->hasFocus(); }));
    EXPECT_TRUE(near(onWhite(*chip).pixelColor(14, 0), accent, 60)) << "a 2 px ring on the top edge";
}

TEST(RuleChipLabel, ScreenReadersReadAButtonByItsText)
{
    RuleChipLabel chip({QStringLiteral("Kind is Images"), {}, {}, false, true, false});
    RuleEllipsisLabel more(QStringLiteral("More"));
    // Neither chip has a menu attached, so both report a plain button and not a menu button.
    for (QWidget *widget : std::initializer_list<QWidget *>{&chip, &more}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&chip)->text(QAccessible::Name), QStringLiteral("Kind is Images"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&more)->text(QAccessible::Name), QStringLiteral("More"));
}

// The framing pieces of the rules sheets, drawn for real and read back pixel by pixel.

#include "rules/ShortDelay.h"
#include "rules/widgets/RuleBadge.h"
#include "rules/widgets/RuleCapsule.h"
#include "rules/widgets/RuleCard.h"
#include "rules/widgets/RulesPageHeader.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "rules/widgets/SheetTextButton.h"

#include "model/SystemColors.h"
#include "rules/FolderRule.h"
#include "support/TestSupport.h"
#include "ui/ControlColors.h"

#include <QtCore/QLocale>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "rules/RulesTestSupport.h"

using namespace wf;
using test::ruleWith;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;

namespace {

// The colour `over` at `opacity` on an opaque white ground, as the painter blends it.
QColor blended(const QColor &over, double opacity)
{
    const auto mix = [&](int channel) { return int(std::lround(channel * opacity + 255 * (1 - opacity))); };
    return QColor(mix(over.red()), mix(over.green()), mix(over.blue()));
}

::testing::AssertionResult near(const QColor &seen, const QColor &wanted, int slack = 3)
{
    if (std::abs(seen.red() - wanted.red()) <= slack && std::abs(seen.green() - wanted.green()) <= slack
        && std::abs(seen.blue() - wanted.blue()) <= slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "saw " << seen.name().toStdString() << ", wanted " << wanted.name().toStdString();
}

// The widget drawn on white, as an image of device pixel ratio 1.
QImage onWhite(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}


} // namespace

TEST(RulesChrome, CardLooks)
{
    const QColor orange = SystemColors::orange.in(ControlColors::scheme());
    struct Case {
        const char *name;
        bool highlighted;
        bool warning;
        QColor color;
        double fill;
        double border;
        int line;
    };
    const Case cases[] = {
        {"plain", false, false, ControlColors::primary(), 0.045, 0.08, 1},
        {"highlighted", true, false, ControlColors::accent(), 0.08, 0.55, 2},
        {"warning", false, true, orange, 0.12, 0.35, 1},
        {"warning wins over highlighted", true, true, orange, 0.12, 0.35, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RuleCard card;
        card.resize(120, 60);
        card.setHighlighted(c.highlighted);
        card.setWarning(c.warning);
        const QImage image = onWhite(card);
        const QColor ink = c.color;
        // The ink's own alpha (the theme's text is partly clear) multiplies the card's.
        const double inkAlpha = ink.alphaF();
        EXPECT_TRUE(near(image.pixelColor(60, 30), blended(ink, c.fill * inkAlpha))) << "fill";
        // Mid top edge: the line, with its width inside the edge.
        const QColor border = blended(ink, c.border * inkAlpha);
        EXPECT_TRUE(near(image.pixelColor(60, 0), border, 12)) << "line";
        if (c.line == 2)
            EXPECT_FALSE(near(image.pixelColor(60, 1), blended(ink, c.fill * inkAlpha), 1)) << "a 1.5 px line reaches the second row";
        else
            EXPECT_TRUE(near(image.pixelColor(60, 1), blended(ink, c.fill * inkAlpha))) << "a 1 px line stays on the first row";
    }
}

TEST(RulesChrome, BadgeColours)
{
    const ColorScheme side = ControlColors::scheme();
    const Condition old = Condition::olderThan(30, FolderRule::DateBasis::added);
    const Condition large = Condition::largerThan(100);
    struct Case {
        const char *name;
        FolderRule rule;
        bool missing;
        bool dimmed;
        QColor color;
        const char *symbol;
    };
    const Case cases[] = {
        {"trash", ruleWith({}, Action::of(Action::Type::trash)), false, false, SystemColors::red.in(side), "trash.fill"},
        {"by age", ruleWith({old}, Action::moveToSubfolder(QStringLiteral("Old"))), false, false, SystemColors::gray.in(side), "clock.fill"},
        {"by size", ruleWith({large}, Action::moveToSubfolder(QStringLiteral("Big"))), false, false, SystemColors::purple.in(side),
         "externaldrive.fill"},
        {"other", ruleWith({}, Action::addTag(QStringLiteral("Red"))), false, false, ControlColors::accent(), "tag.fill"},
        {"missing", ruleWith({}, Action::of(Action::Type::trash)), true, false, SystemColors::orange.in(side),
         "exclamationmark.triangle.fill"},
        {"dimmed", ruleWith({}, Action::of(Action::Type::trash)), false, true, SystemColors::red.in(side), "trash.fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RuleBadge badge;
        badge.setRule(c.rule);
        badge.setMissing(c.missing);
        badge.setDimmed(c.dimmed);
        EXPECT_EQ(badge.size(), QSize(28, 28));
        EXPECT_EQ(badge.symbolShown(), QString::fromLatin1(c.symbol));
        const QImage image = onWhite(badge);
        // Near a corner, inside the rounding and clear of the symbol.
        EXPECT_TRUE(near(image.pixelColor(4, 14), blended(c.color, c.dimmed ? 0.35 : 1)));
        EXPECT_TRUE(near(image.pixelColor(0, 0), Qt::white, 20)) << "rounded corner";
    }
}

TEST(RulesChrome, CountBadgeGroupsDigits)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    RuleCountBadge badge(1234);
    EXPECT_EQ(badge.text(), QStringLiteral("1,234"));
    badge.adjustSize();
    const QImage image = onWhite(badge);
    EXPECT_TRUE(near(image.pixelColor(badge.width() / 2, 0), blended(ControlColors::accent(), 0.15), 40)
                || near(image.pixelColor(badge.width() / 2, 1), blended(ControlColors::accent(), 0.15), 6));
}

TEST(RulesChrome, OnlyTheDestructiveRoleIsRed)
{
    const QColor red = SystemColors::red.in(ControlColors::scheme());
    using Role = SheetTextButton::Role;
    for (const Role role : {Role::none, Role::cancel, Role::destructive}) {
        SCOPED_TRACE(int(role));
        SheetTextButton button(QStringLiteral("Delete Rule"), role);
        button.resize(button.sizeHint());
        EXPECT_EQ(button.textColor() == red, role == Role::destructive);
        // Drawn: some pixel of the title is red exactly when the role is destructive.
        const QImage image = onWhite(button);
        bool sawRed = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                sawRed = sawRed || (pixel.red() > 200 && pixel.green() < 120 && pixel.blue() < 120);
            }
        EXPECT_EQ(sawRed, role == Role::destructive);
    }
}

TEST(RulesChrome, EscapeOnAPageRunsBackOnce)
{
    QWidget page;
    int backs = 0;
    auto *header = new RulesPageHeader(QStringLiteral("Edit Rule"), QStringLiteral("Rules"), [&] { ++backs; }, &page);
    header->setGeometry(0, 0, 400, 30);
    page.resize(400, 200);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(test::waitUntil([&] { return page.isActiveWindow(); }));
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
    header->backButton()->click();
    EXPECT_EQ(backs, 2);
    // A header that is not shown leaves Escape alone.
    header->hide();
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(backs, 2);
}

TEST(RulesChrome, ShortDelayRunsAfterAQuarterSecondOrWhenCancelled)
{
    auto clock = std::make_shared<platform::ManualTimeSource>();
    int runs = 0;
    const std::unique_ptr<ShortDelay> waited = ShortDelay::after(clock, [&] { ++runs; });
    clock->advanceBy(std::chrono::milliseconds(249));
    EXPECT_EQ(runs, 0);
    clock->advanceBy(std::chrono::milliseconds(1));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(waited->isPending());

    const std::unique_ptr<ShortDelay> cut = ShortDelay::after(clock, [&] { ++runs; });
    cut->cancel();
    EXPECT_EQ(runs, 2) << "a cancelled wait still runs its step";
    clock->advanceBy(std::chrono::seconds(1));
    cut->cancel();
    EXPECT_EQ(runs, 2) << "and only once";
}

TEST(RulesChrome, NoteCardOnItsTone)
{
    const QColor tone = SystemColors::orange.in(ControlColors::scheme());
    auto *button = new QPushButton(QStringLiteral("Choose…"));
    RuleNoteCard note(QStringLiteral("The folder this rule moves to is gone."), tone, button);
    note.resize(360, note.sizeHint().height());
    const QImage image = onWhite(note);
    EXPECT_TRUE(near(image.pixelColor(6, note.height() / 2), blended(tone, 0.13)));
    EXPECT_EQ(button->parentWidget(), &note);
    EXPECT_GT(button->geometry().left(), 200) << "the trailing control sits at the right";
}

TEST(RulesChrome, SheetHeaderSymbolTitleAndAWrappingSubtitle)
{
    const QString subtitle = QStringLiteral("Rules tidy a folder as files arrive: each one moves, tags or renames what it "
                                            "finds, and asks first unless you let it.");
    RulesSheetHeader header(QStringLiteral("Folder Rules"), subtitle);
    const QList<QLabel *> labels = header.findChildren<QLabel *>();
    QLabel *title = nullptr;
    QLabel *words = nullptr;
    for (QLabel *label : labels) {
        if (label->text() == QStringLiteral("Folder Rules"))
            title = label;
        else if (label->text() == subtitle)
            words = label;
    }
    ASSERT_TRUE(title && words);
    EXPECT_EQ(title->font().pixelSize(), 15);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(words->font().pixelSize(), 12);
    EXPECT_EQ(words->palette().color(QPalette::WindowText), ControlColors::secondary());

    // Narrow, the subtitle takes more lines and the header grows to show them all.
    header.resize(600, header.heightForWidth(600));
    const int wide = header.height();
    header.resize(260, header.heightForWidth(260));
    EXPECT_GT(header.height(), wide);
    header.show();
    QCoreApplication::processEvents();
    EXPECT_GE(words->height(), words->heightForWidth(words->width())) << "never cut";
    EXPECT_EQ(words->geometry().left(), 34 + 12) << "after the symbol's 34 px column and the 12 px gap";

    // The symbol, in accent, centred in its column.
    const QImage image = onWhite(header);
    bool sawAccent = false;
    for (int y = 0; y < image.height() && !sawAccent; ++y)
        for (int x = 0; x < 34 && !sawAccent; ++x)
            sawAccent = bool(near(image.pixelColor(x, y), ControlColors::accent(), 30));
    EXPECT_TRUE(sawAccent);
}

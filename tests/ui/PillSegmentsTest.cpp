/*
 * Drives a PillSegments control with simulated clicks and keys and checks what it reports, draws
 * and tells assistive tools. The central rule is that a press emits picked with the option's value
 * and leaves selection() alone; the highlight moves once the owner calls setSelection. Each test
 * builds the same three options through one fixture helper and reaches single segments by index: 0
 * is Plain, 1 is Secure, 2 is the disabled Legacy.
 */
#include "ThemeTestSupport.h"

#include "ui/ControlColors.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/PillSegments.h"

#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace wf;
using test::ThemeServiceTest;

namespace {

class PillSegmentsTest : public ThemeServiceTest
{
protected:
    /// Plain, Secure (with a symbol) and a disabled Legacy, Plain chosen, shown and laid out.
    std::unique_ptr<PillSegments> control(QVariant selection = QStringLiteral("plain"))
    {
        auto made = std::make_unique<PillSegments>(
            QList<PillSegments::Option>{{QStringLiteral("plain"), QStringLiteral("Plain"), QString()},
                                        {QStringLiteral("secure"), QStringLiteral("Secure"), QStringLiteral("lock.fill")},
                                        {QStringLiteral("legacy"), QStringLiteral("Legacy"), QString(), false}},
            selection);
        made->setAccessibleName(QStringLiteral("Encryption"));
        made->show();
        // EXPECT and not ASSERT, since gtest's ASSERT macros need a function returning void. Later
        // reads of geometry and focus depend on a window that is up and laid out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
    // The cast is unchecked: it holds as long as each entry of segments() is a PillSegment. The
    // index must be 0 to 2 for the control built here.
    static PillSegment *segment(PillSegments &pill, int at) { return static_cast<PillSegment *>(pill.segments().at(at)); }
};

TEST_F(PillSegmentsTest, PressingWritesTheValueEvenWhenChosenAndTheOwnerMovesTheHighlight)
{
    auto pill = control();
    QSignalSpy picked(pill.get(), &PillSegments::picked);
    QTest::mouseClick(segment(*pill, 0), Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1) << "the chosen segment writes its value again";
    EXPECT_EQ(picked.at(0).at(0), QVariant(QStringLiteral("plain")));

    // Dereferencing needs a highlight to exist, which holds here because Plain is an option and is
    // still chosen. The copy is taken before the move so that the later comparison can prove the
    // capsule left its old place.
    const QRectF before = *pill->highlightRect();
    QTest::mouseClick(segment(*pill, 1), Qt::LeftButton);
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(1).at(0), QVariant(QStringLiteral("secure")));
    EXPECT_EQ(pill->selection(), QVariant(QStringLiteral("plain"))) << "the value is the owner's";
    EXPECT_TRUE(segment(*pill, 0)->isChecked());
    EXPECT_FALSE(segment(*pill, 1)->isChecked()) << "a press alone checks nothing";

    pill->setSelection(QStringLiteral("secure"));
    EXPECT_TRUE(pill->isSliding()) << "a value set from outside slides too";
    EXPECT_TRUE(segment(*pill, 1)->isChecked());
    // During the slide the highlight lies between two segments, so its rectangle is compared with
    // the segment's geometry once the slide is over.
    ASSERT_TRUE(test::waitUntil([&] { return !pill->isSliding(); }));
    EXPECT_EQ(*pill->highlightRect(), QRectF(segment(*pill, 1)->geometry()));
    EXPECT_NE(*pill->highlightRect(), before);
    EXPECT_EQ(segment(*pill, 1)->labelFont().weight(), QFont::DemiBold);
    EXPECT_EQ(segment(*pill, 0)->labelFont().weight(), QFont::Normal);
}

TEST_F(PillSegmentsTest, ADisabledSegmentIsDimmedAndCannotBeChosen)
{
    auto pill = control();
    QSignalSpy picked(pill.get(), &PillSegments::picked);
    EXPECT_DOUBLE_EQ(segment(*pill, 2)->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(segment(*pill, 1)->opacity(), 1.0);
    QTest::mouseClick(segment(*pill, 2), Qt::LeftButton);
    EXPECT_EQ(picked.count(), 0);
    QTest::mouseClick(segment(*pill, 1), Qt::LeftButton);
    EXPECT_EQ(picked.count(), 1) << "the others stay pressable";
}

TEST_F(PillSegmentsTest, AValueOfNoOptionHighlightsNothing)
{
    auto pill = control(QStringLiteral("other"));
    EXPECT_FALSE(pill->highlightRect());
    for (ChoiceButton *each : pill->segments()) {
        EXPECT_FALSE(each->isChecked());
        EXPECT_EQ(static_cast<PillSegment *>(each)->labelFont().weight(), QFont::Normal);
        EXPECT_EQ(static_cast<PillSegment *>(each)->labelColor(), ControlColors::secondary());
    }
    EXPECT_EQ(segment(*pill, 0)->focusPolicy(), Qt::StrongFocus) << "Tab still reaches the first enabled segment";
}

TEST_F(PillSegmentsTest, ItIsAsWideAsItsSegmentsAndASymbolAddsOnlyItsOwnWidth)
{
    auto pill = control();
    // Measured with the segment's own font: Plain is chosen, hence demibold, and the normal weight
    // could give another advance. The bound adds the padding on both sides and two pixels of
    // slack.
    const int plain = QFontMetrics(segment(*pill, 0)->labelFont()).horizontalAdvance(QStringLiteral("Plain"));
    EXPECT_LE(segment(*pill, 0)->sizeHint().width(), plain + 2 * PillSegments::kSidePadding + 2)
        << "no symbol, no leading gap";
    EXPECT_EQ(segment(*pill, 0)->height(), PillSegments::kHeight);
    int width = 2 * PillSegments::kPadding + 2 * PillSegments::kSpacing;
    for (ChoiceButton *each : pill->segments())
        width += each->sizeHint().width();
    EXPECT_EQ(pill->sizeHint().width(), width);

    // With no segments there are no gaps either; counting gaps as segments minus one would give -1
    // and make the hint too narrow.
    PillSegments empty({}, QVariant());
    EXPECT_EQ(empty.sizeHint(), QSize(2 * PillSegments::kPadding, PillSegments::kHeight + 2 * PillSegments::kPadding))
        << "an empty list is the padded capsule alone";
    EXPECT_FALSE(empty.highlightRect());
}

TEST_F(PillSegmentsTest, TheChosenCapsuleIsWeakerInTheDarkAndAThemeChangeRecoloursAtOnce)
{
    EXPECT_DOUBLE_EQ(PillSegments::highlightTint(ColorScheme::dark), 0.16);
    EXPECT_DOUBLE_EQ(PillSegments::highlightTint(ColorScheme::light), 0.22);
    // Both chips are filled for the dark side so that the tint alone differs; a chip without a
    // colour has its tint as alpha there, so 0.16 is compared with 0.22.
    EXPECT_LT(GlassChip{PillSegments::highlightTint(ColorScheme::dark)}.fillColor(ColorScheme::dark).alphaF(),
              GlassChip{PillSegments::highlightTint(ColorScheme::light)}.fillColor(ColorScheme::dark).alphaF());

    use("paper");
    auto pill = control();
    const QColor before = segment(*pill, 0)->labelColor();
    EXPECT_EQ(before, ThemeService::shared().colors()->text);
    use("nightshade", ColorScheme::dark);
    EXPECT_EQ(segment(*pill, 0)->labelColor(), ThemeService::shared().colors()->text);
    EXPECT_NE(segment(*pill, 0)->labelColor(), before);
    EXPECT_EQ(segment(*pill, 1)->labelColor(), ThemeService::shared().colors()->textSecondary);
}

TEST_F(PillSegmentsTest, KeysMoveAndChooseAndAssistiveToolsSeeARadioGroup)
{
    auto pill = control();
    // Plays the owner: each picked value is written straight back. Without it selection() would
    // stay at plain, as after the clicks in the first test.
    QObject::connect(pill.get(), &PillSegments::picked, pill.get(), [&](const QVariant &value) { pill->setSelection(value); });
    EXPECT_EQ(segment(*pill, 0)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(segment(*pill, 1)->focusPolicy(), Qt::ClickFocus) << "Tab enters at the chosen segment only";
    segment(*pill, 0)->setFocus();
    QTest::keyClick(segment(*pill, 0), Qt::Key_Right);
    EXPECT_EQ(pill->selection(), QVariant(QStringLiteral("secure")));
    EXPECT_TRUE(segment(*pill, 1)->hasFocus());
    // From index 1, Right passes the disabled 2 and wraps to 0; Left from 0 wraps past 2 the other
    // way and lands on 1 again.
    QTest::keyClick(segment(*pill, 1), Qt::Key_Right);
    EXPECT_EQ(pill->selection(), QVariant(QStringLiteral("plain"))) << "the disabled one is stepped over, wrapping";
    QTest::keyClick(segment(*pill, 0), Qt::Key_Left);
    EXPECT_EQ(pill->selection(), QVariant(QStringLiteral("secure")));
    // Created after the arrow keys, so its count starts at zero and the one signal comes from
    // Space, pressed on the segment that is already chosen.
    QSignalSpy picked(pill.get(), &PillSegments::picked);
    QTest::keyClick(segment(*pill, 1), Qt::Key_Space);
    EXPECT_EQ(picked.count(), 1) << "Space chooses";

    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(pill.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Encryption"));
    QAccessibleInterface *secure = QAccessible::queryAccessibleInterface(segment(*pill, 1));
    EXPECT_EQ(secure->role(), QAccessible::RadioButton);
    EXPECT_EQ(secure->text(QAccessible::Name), QStringLiteral("Secure"));
    EXPECT_TRUE(secure->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(segment(*pill, 0))->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(segment(*pill, 2))->state().disabled);
}

} // namespace

/*
 * Drives a capsule control of adjoining segments with real mouse clicks, synthetic hover events
 * and grabbed pictures. A click moves the highlight at once and starts a slide, and the selection
 * with its signal follows only when the slide is over, so the tests tell displayed() from
 * selection(). A selection set from code skips the slide. The fixture applies one theme and builds
 * a shown control, and tests about writes wait past the slide before they count signals. The
 * spring curve is checked separately as a plain function of time.
 */
#include "PixelTestSupport.h"
#include "ThemeTestSupport.h"

#include "ui/widgets/CapsuleSegments.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QVBoxLayout>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace wf;
using test::ThemeServiceTest;

namespace {

// Serves as the label callback for the controls here, so an option's text is also its visible and
// accessible name.
QString labelOf(const QVariant &value)
{
    return value.toString();
}

class CapsuleSegmentsTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        // Applied after the base set-up, so that the colour and lightness checks below read pixels
        // drawn in a known theme.
        ThemeService::shared().apply(theme("paper"));
    }

    /// A shown control over list, grid and columns with list selected.
    std::unique_ptr<CapsuleSegments> control()
    {
        auto made = std::make_unique<CapsuleSegments>(QVariantList{QStringLiteral("list"), QStringLiteral("grid"), QStringLiteral("columns")},
                                                      QStringLiteral("list"), labelOf);
        made->show();
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT returns without a value and so
        // can't be used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }

    static void click(CapsuleSegment *segment) { QTest::mouseClick(segment, Qt::LeftButton); }
    // Waits 150 ms longer than the slide, so a write due at its end has had time to arrive.
    // Without this margin a test that expects no write, or only one, could pass too early.
    static void settle() { QTest::qWait(CapsuleSegments::kSlideMilliseconds + 150); }
};

TEST_F(CapsuleSegmentsTest, ClickingTheHighlightedSegmentWritesNothing)
{
    const auto segments = control();
    QSignalSpy written(segments.get(), &CapsuleSegments::selectionChanged);
    // Segment 0 is list, the option the control starts with, so this click asks for no change.
    click(segments->segments()[0]);
    EXPECT_FALSE(segments->isSliding());
    settle();
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(segments->selection(), QStringLiteral("list"));
}

TEST_F(CapsuleSegmentsTest, TwoQuickPicksSlideToTheSecondAndWriteOnlyIt)
{
    const auto segments = control();
    const QList<CapsuleSegment *> parts = segments->segments();
    QSignalSpy written(segments.get(), &CapsuleSegments::selectionChanged);

    click(parts[1]);
    EXPECT_TRUE(segments->isSliding());
    EXPECT_EQ(segments->displayed(), QStringLiteral("grid")) << "the highlight moves at once";
    EXPECT_EQ(segments->selection(), QStringLiteral("list")) << "the selection waits for the slide";
    // Short on purpose: the second click has to land while the first slide still runs. Had that
    // slide ended, grid would be written as well and the count below would be two.
    QTest::qWait(20);
    click(parts[2]);
    EXPECT_EQ(segments->displayed(), QStringLiteral("columns"));
    EXPECT_TRUE(parts[2]->isActive());
    EXPECT_FALSE(parts[1]->isActive());

    // Waits for the first write, then settles once more. Stopping at the first write would miss a
    // late second one for grid.
    ASSERT_TRUE(test::waitUntil([&] { return written.count() > 0; }, 3000));
    settle();
    ASSERT_EQ(written.count(), 1);
    // The first index picks the emission and the second its argument, so this is the value sent
    // with the only signal.
    EXPECT_EQ(written.first().first(), QStringLiteral("columns"));
    EXPECT_EQ(segments->selection(), QStringLiteral("columns"));
    EXPECT_FALSE(segments->isSliding());
    // At rest the highlight matches the segment's geometry exactly, which also shows that the
    // spring leaves no remainder behind.
    EXPECT_EQ(segments->highlightRect(), QRectF(parts[2]->geometry()));
}

TEST_F(CapsuleSegmentsTest, AnOutsideChangeMovesTheHighlightWithoutTheSpring)
{
    const auto segments = control();
    const QList<CapsuleSegment *> parts = segments->segments();
    segments->setSelection(QStringLiteral("grid"));
    // Checked directly after the call with no wait between, so the highlight has to be in place
    // when setSelection returns.
    EXPECT_FALSE(segments->isSliding());
    EXPECT_EQ(segments->displayed(), QStringLiteral("grid"));
    EXPECT_EQ(segments->highlightRect(), QRectF(parts[1]->geometry()));

    // The highlight is drawn there in the theme's selection colour, and gone from the first.
    const QImage image = segments->grab().toImage();
    const auto sample = [&](CapsuleSegment *segment) {
        const QRect at = segment->geometry();
        // Reads near the left edge at mid height, where the segment's fill shows rather than the
        // middle of its label.
        return image.pixelColor(at.left() + 4, at.center().y());
    };
    EXPECT_EQ(sample(parts[1]), ThemeService::shared().colors()->selection);
    EXPECT_NE(sample(parts[0]), ThemeService::shared().colors()->selection);

    // A pick after an outside change slides from where the highlight is.
    QSignalSpy written(segments.get(), &CapsuleSegments::selectionChanged);
    // The spy is made after setSelection, so it counts this click alone. Grid is already
    // highlighted, so the click must neither slide nor write.
    click(parts[1]);
    EXPECT_FALSE(segments->isSliding()) << "already highlighted";
    settle();
    EXPECT_EQ(written.count(), 0);
}

TEST_F(CapsuleSegmentsTest, BadgesShowOnlyForCountsOfOneOrMore)
{
    const QVariantList options{QStringLiteral("zero"), QStringLiteral("negative"), QStringLiteral("none"), QStringLiteral("three")};
    // Covers each kind of answer: zero, a negative count, no count at all and a real count. Only
    // three, at index 3, may give a badge.
    const auto badge = [](const QVariant &value) -> std::optional<int> {
        const QString name = value.toString();
        if (name == u"zero")
            return 0;
        if (name == u"negative")
            return -1;
        if (name == u"three")
            return 3;
        return std::nullopt;
    };
    CapsuleSegments withBadges(options, options[0], labelOf, badge);
    // Differs from the control above only in having no badge callback, so a difference in size
    // between the two comes from the badge.
    CapsuleSegments without(options, options[0], labelOf);
    for (int i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(options[i].toString().toStdString());
        CapsuleSegment *segment = withBadges.segments()[i];
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(segment);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_EQ(accessible->text(QAccessible::Name), options[i].toString());
        const bool shown = i == 3;
        // The count is exposed as the button's accessible value, apart from its name. A hidden
        // badge leaves the value empty instead of reading 0 or -1.
        EXPECT_EQ(accessible->text(QAccessible::Value), shown ? QStringLiteral("3") : QString());
        // A badge takes room only when it is shown.
        if (shown)
            EXPECT_GT(segment->sizeHint().width(), without.segments()[i]->sizeHint().width() + 16);
        else
            EXPECT_EQ(segment->sizeHint(), without.segments()[i]->sizeHint());
    }
}

TEST_F(CapsuleSegmentsTest, SegmentsShareTheWidthOnlyWhenAskedTo)
{
    const QVariantList options{QStringLiteral("a"), QStringLiteral("longer label"), QStringLiteral("c")};
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "regular");
        // The last argument decides whether the segments stretch to the width on offer. Here it is
        // false, so the control keeps its natural width.
        CapsuleSegments natural(options, options[0], labelOf, {}, compact, false);
        int segmentsWidth = 0;
        for (CapsuleSegment *segment : natural.segments())
            segmentsWidth += segment->sizeHint().width();
        const int padding = compact ? 2 : 3;
        // The width is the segments, the padding at both ends and 2 px between neighbours. Three
        // regular segments add 6 + 4 = 10 px to their own widths, and compact ones 4 + 4 = 8 px.
        EXPECT_EQ(natural.sizeHint().width(), segmentsWidth + 2 * padding + 2 * (int(options.size()) - 1));
        EXPECT_EQ(natural.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *filling = new CapsuleSegments(options, options[0], labelOf, {}, compact, true);
        // Adding it to the layout makes host its parent, so it is destroyed with host at the end
        // of each round.
        layout->addWidget(filling);
        host.resize(600, 60);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(filling->width(), 600);
        const QList<CapsuleSegment *> parts = filling->segments();
        int total = 0;
        for (CapsuleSegment *segment : parts) {
            // One pixel of difference is allowed because whole pixels can't always be shared
            // evenly: the regular control has 600 - 6 - 4 = 590 px for three segments, about 196.7
            // each.
            EXPECT_NEAR(segment->width(), parts[0]->width(), 1);
            total += segment->width();
        }
        // The rounding must not lose or add a pixel: the segments, gaps and padding together still
        // make exactly 600.
        EXPECT_EQ(total + 2 * padding + 2 * (int(parts.size()) - 1), 600);
    }
}

TEST_F(CapsuleSegmentsTest, InactiveTextIsFainterUntilHovered)
{
    const auto segments = control();
    CapsuleSegment *inactive = segments->segments()[2];
    // The darkest pixel of the text: paper's text is dark on a light track.
    const auto darkest = [&] {
        const QImage image = inactive->grab().toImage();
        // Starts at the lightest value, so a picture without a visible pixel gives 255.
        // Transparent pixels are skipped because their colour says nothing about the text.
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 0)
                    least = std::min(least, image.pixelColor(x, y).lightness());
        return least;
    };
    QEvent leave(QEvent::Leave); // the pointer may rest over the new window
    QCoreApplication::sendEvent(inactive, &leave);
    const int resting = darkest();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(inactive, &enter);
    // Stops here if the event did not register as a hover, since the comparison below would then
    // compare two resting pictures.
    ASSERT_TRUE(inactive->isHovered());
    const int hovered = darkest();
    // A lower lightness is a darker pixel, so on this theme stronger text gives the smaller
    // number.
    EXPECT_LT(hovered, resting) << "full opacity on hover";
    QCoreApplication::sendEvent(inactive, &leave);
    EXPECT_EQ(darkest(), resting);
}

// A disabled control, here inside a disabled row, is drawn faded whole over what lies behind
// it, answers no hover, and says so to assistive tools.
TEST_F(CapsuleSegmentsTest, ADisabledControlIsDrawnFadedAndReadsAsDisabled)
{
    QWidget row;
    auto *layout = new QVBoxLayout(&row);
    auto *segments = new CapsuleSegments(QVariantList{QStringLiteral("list"), QStringLiteral("grid")},
                                         QStringLiteral("list"), labelOf, {}, false, false, &row);
    layout->addWidget(segments);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    CapsuleSegment *inactive = segments->segments()[1];
    QEvent enter(QEvent::Enter);
    // The hover begins while the control is enabled and no leave event follows, so the later
    // pictures show what disabling does to a segment that was hovered.
    QCoreApplication::sendEvent(inactive, &enter);
    // No focus ring over the pixel read: disabling takes the focus away.
    if (QWidget *focused = row.focusWidget())
        focused->clearFocus();

    // Inside the highlight, clear of its text; and a corner outside the rounded track.
    const auto pixels = [&] {
        // Delivers pending layout requests first, so the highlight's position and the grabbed
        // picture belong to the same layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRectF highlight = segments->highlightRect();
        const QPoint inside(int(highlight.left()) + 3, int(highlight.center().y()));
        const QImage image = segments->grab().toImage();
        return std::pair{image.pixelColor(inside), image.pixelColor(0, 0)};
    };
    const auto [enabledFill, enabledBehind] = pixels();
    EXPECT_TRUE(test::near(enabledFill, ThemeService::shared().colors()->selection, 3));
    const QImage enabledHover = inactive->grab().toImage();

    // Disables the row and not the control itself. Qt passes the state down to children, and the
    // control has to react to that.
    row.setEnabled(false);
    const auto [disabledFill, disabledBehind] = pixels();
    EXPECT_TRUE(test::near(disabledBehind, enabledBehind));
    QColor faded = enabledFill;
    // The expected colour is the enabled fill at 0.4 laid over the background. A channel of 200
    // over 100 would give 0.4 × 200 + 0.6 × 100 = 140.
    faded.setAlphaF(0.4);
    EXPECT_TRUE(test::near(disabledFill, test::over(faded, disabledBehind), 4)) << "the highlight at 0.4";
    // The picture taken under the hover must not survive disabling.
    EXPECT_NE(inactive->grab().toImage(), enabledHover);

    for (QWidget *widget : {static_cast<QWidget *>(segments->segments()[0]), static_cast<QWidget *>(inactive)}) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(accessible);
        EXPECT_TRUE(accessible->state().disabled);
    }
    row.setEnabled(true);
    EXPECT_TRUE(test::near(pixels().first, enabledFill)) << "enabled again, drawn as before";
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(inactive)->state().disabled);
}

TEST(CapsuleSpringTest, TheSpringStartsAtRestOvershootsAndSettlesWithinTheSlide)
{
    EXPECT_EQ(CapsuleSegments::springProgress(0), 0);
    // The argument is in seconds, so after 50 ms the highlight must have covered more than 0.3 of
    // its way.
    EXPECT_GT(CapsuleSegments::springProgress(0.05), 0.3);
    double peak = 0;
    // Samples the curve every 5 ms over its first 0.3 s to find the peak. For a damped spring the
    // overshoot is exp(-π × 0.85 / √(1 - 0.85²)), about 0.006, so the peak is expected near 1.006,
    // between the two bounds below.
    for (double t = 0; t < 0.3; t += 0.005)
        peak = std::max(peak, CapsuleSegments::springProgress(t));
    EXPECT_GT(peak, 1.0) << "damping 0.85 overshoots a little";
    EXPECT_LT(peak, 1.01);
    // When the slide's time is up the curve may be off by 0.002 at most, which is 0.2 px on a way
    // of 100 px, so ending the slide there makes no visible jump.
    EXPECT_NEAR(CapsuleSegments::springProgress(CapsuleSegments::kSlideMilliseconds / 1000.0), 1.0, 0.002);
}

} // namespace

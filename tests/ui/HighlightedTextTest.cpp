/*
 * Checks that highlightedText marks the matches of a term at the right offsets and in the right
 * colours, that an image view keeps refusing drops, and that styled text too wide for its
 * rectangle loses its tail. Calls without a colour are compared with calls that pass one: both
 * must give the same ranges, but only the second sets a foreground for the whole text. The colour
 * test changes the shared ThemeService midway, so its system-look checks have to come before the
 * theme is applied.
 */
#include "ThemeTestSupport.h"

#include "ui/HighlightedText.h"
#include "model/SystemColors.h"
#include "ui/widgets/InertImageView.h"

#include <QtGui/QPainter>

using namespace wf;
using namespace wf::test;

namespace {

using Ranges = QList<std::pair<int, int>>;

// The index counts format ranges, not characters: for "an" in "Banana", 1 is the match at offset
// 3. QList::at needs the range to exist, so callers rely on the term having matched.
QColor backgroundOf(const StyledText &text, int index)
{
    return text.formats.at(index).format.background().color();
}

} // namespace

class HighlightedTexts : public ThemeServiceTest
{
};

TEST_F(HighlightedTexts, MarksEveryOccurrenceOnceInBothVariants)
{
    struct Case {
        const char *name;
        QString text;
        QString term;
        Ranges expected;
    };
    // A search resumes after the end of a match, so "aa" in "aaaa" gives offsets 0 and 2, not 1.
    // U+0130 lower-cases to two code units: offsets taken from a lower-cased copy would put
    // "report" at 7, while in the original text three letters and a space put it at 4.
    const Case cases[] = {
        {"a term of only spaces", QStringLiteral("Banana"), QStringLiteral("   "), {}},
        {"an empty term", QStringLiteral("Banana"), QString(), {}},
        {"two matches in Banana", QStringLiteral("Banana"), QStringLiteral("an"), {{1, 2}, {3, 2}}},
        {"no overlapping match", QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2}, {2, 2}}},
        {"case-insensitive", QStringLiteral("Q3 report.pdf"), QStringLiteral("REPORT"), {{3, 6}}},
        {"the term trimmed", QStringLiteral("Q3 report.pdf"), QStringLiteral(" report\n"), {{3, 6}}},
        {"no match", QStringLiteral("Q3 report.pdf"), QStringLiteral("memo"), {}},
        {"a name whose lower case is longer", QStringLiteral("\u0130\u0130\u0130 report.pdf"),
         QStringLiteral("report"), {{4, 6}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StyledText declarative = highlightedText(c.text, c.term);
        const StyledText cells = highlightedText(c.text, c.term, QColor(Qt::darkGreen));
        EXPECT_EQ(declarative.text, c.text);
        EXPECT_EQ(cells.text, c.text);
        EXPECT_EQ(declarative.backgroundRanges(), c.expected);
        EXPECT_EQ(cells.backgroundRanges(), c.expected);
        EXPECT_EQ(cells.foreground, QColor(Qt::darkGreen)) << "the whole text keeps the given colour";
        EXPECT_FALSE(declarative.foreground.isValid());
    }
}

TEST_F(HighlightedTexts, TintsFollowTheVariantAndTheTheme)
{
    QColor systemAccent = SystemColors::accent.in(ColorScheme::light);
    systemAccent.setAlphaF(0.35f);

    const StyledText plain = highlightedText(QStringLiteral("Banana"), QStringLiteral("an"), Qt::black);
    ASSERT_EQ(plain.formats.size(), 2);
    EXPECT_EQ(backgroundOf(plain, 0), systemAccent) << "the system accent under the system look";
    EXPECT_FALSE(plain.formats[0].format.hasProperty(QTextFormat::ForegroundBrush)) << "the match keeps the given colour";

    const StyledText rows = highlightedText(QStringLiteral("Banana"), QStringLiteral("an"));
    EXPECT_EQ(backgroundOf(rows, 1), systemAccent);
    EXPECT_EQ(rows.formats[1].format.foreground().color(), SystemColors::text.in(ColorScheme::light));

    ThemeService::shared().apply(theme("nightshade"));
    const ThemeColors colors = *ThemeService::shared().colors();
    QColor themeAccent = colors.accent;
    themeAccent.setAlphaF(0.35f);
    // If the two accents were equal, the next expectation would hold even with the theme ignored.
    ASSERT_NE(themeAccent, systemAccent);
    EXPECT_EQ(backgroundOf(highlightedText(QStringLiteral("Banana"), QStringLiteral("an"), Qt::white), 0), themeAccent);
    const StyledText themed = highlightedText(QStringLiteral("Banana"), QStringLiteral("an"));
    // Without a given colour the match mixes two sources: the background from the system accent in
    // the theme's scheme, the text from the theme's own colours.
    QColor schemeAccent = SystemColors::accent.in(ThemeService::shared().colorScheme());
    schemeAccent.setAlphaF(0.35f);
    EXPECT_EQ(backgroundOf(themed, 0), schemeAccent) << "the declarative variant keeps the system accent";
    EXPECT_EQ(themed.formats[0].format.foreground().color(), colors.text);
}

TEST(InertImageView, NeverAcceptsDrops)
{
    InertImageView view;
    EXPECT_FALSE(view.acceptDrops());
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    view.setImage(image);
    EXPECT_FALSE(view.acceptDrops());
    EXPECT_FALSE(view.pixmap().isNull());
}

TEST(StyledTexts, ANarrowLineIsCutAtItsTailWithGlyphsIncluded)
{
    QImage glyph(9, 9, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::blue);
    StyledText text;
    text.font.setPixelSize(12);
    text.foreground = Qt::black;
    text.append(QStringLiteral("A fairly long name.txt"));
    text.append(QStringLiteral(" "));
    text.appendGlyph(glyph);
    const double natural = styledTextWidth(text);

    // The 20 spare pixels leave room for the whole text, so the returned width must equal the
    // measured one.
    QImage wide(int(natural) + 20, 20, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::white);
    QPainter widePainter(&wide);
    EXPECT_NEAR(paintStyledText(widePainter, QRectF(0, 0, wide.width(), 20), text), natural, 0.5);
    widePainter.end();
    // The glyph is 9 pixels wide and is appended last, so a point 4 pixels before the natural end
    // lies inside it.
    EXPECT_EQ(wide.pixelColor(int(natural) - 4, 10), QColor(Qt::blue)) << "the glyph at the end when it fits";

    QImage narrow(60, 20, QImage::Format_ARGB32_Premultiplied);
    narrow.fill(Qt::white);
    QPainter narrowPainter(&narrow);
    const double drawn = paintStyledText(narrowPainter, QRectF(0, 0, 60, 20), text);
    narrowPainter.end();
    EXPECT_LE(drawn, 60);
    for (int x = 0; x < narrow.width(); ++x)
        for (int y = 0; y < narrow.height(); ++y)
            ASSERT_NE(narrow.pixelColor(x, y), QColor(Qt::blue)) << "the glyph was cut with the tail";
}

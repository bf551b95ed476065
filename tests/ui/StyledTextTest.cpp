#include "ui/StyledText.h"

#include <QtGui/QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf;

namespace {

QString lineText(const StyledLine &line)
{
    QString text;
    for (const StyledLine::Piece &piece : line.pieces)
        text += piece.text;
    return text;
}

StyledText plain(const QString &text)
{
    StyledText styled;
    styled.text = text;
    styled.font.setPixelSize(12);
    styled.option = truncatingTextOption(Qt::AlignHCenter);
    return styled;
}

} // namespace

TEST(StyledTextLines, WrapAtWordsAndCutTheLastLine)
{
    const QFontMetricsF metrics(plain({}).font);
    const double twoWords = std::max(metrics.horizontalAdvance(QStringLiteral("alpha beta")),
                                     metrics.horizontalAdvance(QStringLiteral("gamma delta"))) + 2;
    ASSERT_LT(twoWords, metrics.horizontalAdvance(QStringLiteral("alpha beta gamma")));
    struct Case {
        const char *name;
        QString text;
        double width;
        int maxLines;
        QStringList lines;
        bool lastElided;
    };
    const Case cases[] = {
        {"fits on one line", QStringLiteral("alpha"), 200, 2, {QStringLiteral("alpha")}, false},
        {"two lines, the break's space dropped", QStringLiteral("alpha beta gamma delta"), twoWords, 2,
         {QStringLiteral("alpha beta"), QStringLiteral("gamma delta")}, false},
        {"more than two lines cut at the second", QStringLiteral("alpha beta gamma delta alpha beta"), twoWords, 2,
         {QStringLiteral("alpha beta")}, true},
        {"one line allowed", QStringLiteral("alpha beta gamma delta"), twoWords, 1, {}, true},
        {"empty", QString(), 50, 2, {QString()}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<StyledLine> lines = layoutStyledLines(plain(c.text), c.width, c.maxLines);
        ASSERT_LE(lines.size(), c.maxLines);
        ASSERT_GE(lines.size(), 1);
        for (qsizetype at = 0; at < c.lines.size(); ++at)
            EXPECT_EQ(lineText(lines[at]), c.lines[at]) << "line " << at;
        EXPECT_EQ(lines.back().elided, c.lastElided);
        for (const StyledLine &line : lines)
            EXPECT_LE(line.natural, c.width + 0.01);
    }

    // A word too long for a line breaks inside it rather than running out of the frame.
    const QString word = QStringLiteral("supercalifragilisticexpialidocious");
    const QList<StyledLine> broken = layoutStyledLines(plain(word), metrics.horizontalAdvance(word) / 2 + 4, 2);
    ASSERT_EQ(broken.size(), 2);
    EXPECT_EQ(lineText(broken[0]) + lineText(broken[1]), word);
}

// A word broken across two lines leaves no letter alone on either: the break moves back so
// that each line keeps three characters of it at least; breaks between words stay.
TEST(StyledTextLines, AWordBrokenAcrossLinesLeavesNoLetterAlone)
{
    const QFontMetricsF metrics(plain({}).font);
    const auto width = [&](const char *text) { return metrics.horizontalAdvance(QString::fromUtf8(text)) + 0.5; };
    struct Case {
        const char *name;
        QString text;
        double width;
        QStringList lines;
    };
    const Case cases[] = {
        {"one letter would be left", QStringLiteral("Téléchargements"), width("Téléchargement"),
         {QStringLiteral("Téléchargeme"), QStringLiteral("nts")}},
        {"two letters would be left", QStringLiteral("Téléchargements"), width("Téléchargemen"),
         {QStringLiteral("Téléchargeme"), QStringLiteral("nts")}},
        {"three letters are enough", QStringLiteral("Téléchargements"), width("Téléchargeme"),
         {QStringLiteral("Téléchargeme"), QStringLiteral("nts")}},
        {"a mark stays on its letter", QStringLiteral("Téléchargemente\u0301s"), width("Téléchargemente\u0301"),
         {QStringLiteral("Téléchargemen"), QStringLiteral("te\u0301s")}},
        {"the word after a space", QStringLiteral("old Téléchargements"), width("old Téléchargement"),
         {QStringLiteral("old"), QStringLiteral("Téléchargements")}},
        {"a break after a hyphen stays", QStringLiteral("Jahres-abschlussberichte"), width("Jahres-abschlussbericht"),
         {QStringLiteral("Jahres-"), QStringLiteral("abschlussberichte")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<StyledLine> lines = layoutStyledLines(plain(c.text), c.width, 3);
        QStringList texts;
        for (const StyledLine &line : lines)
            texts << lineText(line);
        EXPECT_EQ(texts, c.lines);
    }
}

TEST(StyledTextLines, RangesAndGlyphsFollowTheirCharactersAcrossTheBreak)
{
    StyledText text = plain(QStringLiteral("alpha beta gamma delta"));
    QTextCharFormat mark;
    mark.setBackground(Qt::yellow);
    text.formats.append({6, 10, mark}); // "beta gamma"
    QImage glyph(9, 9, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::red);
    text.appendGlyph(glyph);
    const QFontMetricsF metrics(text.font);
    const double width = std::max(metrics.horizontalAdvance(QStringLiteral("alpha beta")),
                                  metrics.horizontalAdvance(QStringLiteral("gamma delta")) + 12) + 2;
    const QList<StyledLine> lines = layoutStyledLines(text, width, 2);
    ASSERT_EQ(lines.size(), 2);
    const auto marked = [](const StyledLine &line) {
        QString out;
        for (const StyledLine::Piece &piece : line.pieces)
            if (piece.background.style() != Qt::NoBrush)
                out += piece.text;
        return out;
    };
    EXPECT_EQ(marked(lines[0]), QStringLiteral("beta"));
    EXPECT_EQ(marked(lines[1]), QStringLiteral("gamma"));
    EXPECT_FALSE(lines[1].pieces.back().glyph.isNull()) << "the glyph ends the second line";
}

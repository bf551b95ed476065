// Titles cut in the middle between whole words, with the rules that fall back to Qt's cut.
#include "ui/WordElision.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>

#include <gtest/gtest.h>

using namespace wf;

namespace {

QFontMetricsF metrics()
{
    QFont font;
    font.setPixelSize(12);
    return QFontMetricsF(font);
}

} // namespace

TEST(WordElision, CutsBetweenWholeWordsKeepingTheMostThatFits)
{
    const QFontMetricsF m = metrics();
    // The wide middle word never fits beside another: what fits is told by the width alone.
    const QString title = QStringLiteral("Search in WWWWWWWWWWWW Downloads");
    const auto width = [&](const char *text) { return m.horizontalAdvance(QString::fromUtf8(text)); };
    struct Case {
        const char *name;
        QString text;
        double width;
        QString expected; ///< empty: Qt's cut in the middle
    };
    const Case cases[] = {
        {"whole when it fits", title, width("Search in WWWWWWWWWWWW Downloads"), title},
        {"drops the words that make room, keeping the most", title, width("Search in … Downloads") + 0.5,
         QStringLiteral("Search in … Downloads")},
        {"keeps one word each side at the least", title, width("Search … Downloads") + 0.5,
         QStringLiteral("Search … Downloads")},
        {"too narrow for a word each side", title, width("Search … Downloads") - 1, {}},
        {"a single word", QStringLiteral("Téléchargements"), width("Téléchar"), {}},
        {"a cut that would leave most of the room empty", QStringLiteral("A Supercalifragilisticexpialidocious B"),
         width("A Supercalifragilisticexpialidoc"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = elidedAtWordsInMiddle(c.text, m, c.width);
        const QString expected = c.expected.isEmpty() ? m.elidedText(c.text, Qt::ElideMiddle, c.width) : c.expected;
        EXPECT_EQ(shown, expected);
        EXPECT_LE(m.horizontalAdvance(shown), c.width);
    }
}

TEST(WordElision, CutsAtTheEndAfterAWholeWord)
{
    const QFontMetricsF m = metrics();
    const auto width = [&](const char *text) { return m.horizontalAdvance(QString::fromUtf8(text)); };
    struct Case {
        const char *name;
        QString text;
        double width;
        QString expected; ///< empty: Qt's cut at the end
    };
    const QString subtitle = QStringLiteral("On this Computer");
    const Case cases[] = {
        {"whole when it fits", subtitle, width("On this Computer"), subtitle},
        {"the words that fit, then the ellipsis", subtitle, width("On this Comp…"), QStringLiteral("On this…")},
        {"one word at the least", subtitle, width("On t…") + 0.5, QStringLiteral("On…")},
        {"a cut that would leave most of the room empty", QStringLiteral("A Supercalifragilisticexpialidocious"),
         width("A Supercalifragilis…"), {}},
        {"a single word", QStringLiteral("Téléchargements"), width("Téléchar"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = elidedAtWordEnd(c.text, m, c.width);
        const QString expected = c.expected.isEmpty() ? m.elidedText(c.text, Qt::ElideRight, c.width) : c.expected;
        EXPECT_EQ(shown, expected);
        EXPECT_LE(m.horizontalAdvance(shown), c.width);
    }
}

// A text wrapped to a number of lines: the last line allowed is cut after a whole word.
#include "ui/widgets/LineLimitedLabel.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>

#include <gtest/gtest.h>

using namespace wf;

TEST(LineLimitedLabel, TheLastLineEndsAfterAWholeWord)
{
    const QString text = QStringLiteral("Copies of installed packages that apt keeps. Only an administrator can remove them.");
    QFont font;
    font.setPixelSize(12);
    for (const int width : {120, 150, 180, 210}) {
        SCOPED_TRACE(width);
        LineLimitedLabel whole(text, 0, {});
        whole.setFont(font);
        ASSERT_GT(whole.linesAt(width).size(), 2) << "the text needs a third line here";
        LineLimitedLabel label(text, 2, {});
        label.setFont(font);
        const QStringList lines = label.linesAt(width);
        ASSERT_EQ(lines.size(), 2);
        const QString last = lines.last();
        ASSERT_TRUE(last.endsWith(QChar(0x2026))) << last.toStdString();
        // What comes before the ellipsis ends where a word of the text ends.
        const QString shown = (lines.first() + u' ' + last.chopped(1)).simplified();
        ASSERT_TRUE(text.startsWith(shown)) << shown.toStdString();
        const QChar next = text.at(shown.size());
        EXPECT_TRUE(next.isSpace()) << "cut inside a word: " << last.toStdString();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(last), width);
    }
}

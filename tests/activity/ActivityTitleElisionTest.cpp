// Activity titles cut to their room by whole parts: the quoted name gives way first.

#include "activity/widgets/ActivityTitleElision.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>

#include <gtest/gtest.h>

using namespace wf;

TEST(ActivityTitleElision, AQuotedNameGivesWayBeforeItsSizeAndPlace)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const QString title = QStringLiteral("Copied \u201Cbig1g-with-a-long-name.bin\u201D (1.07 GB) to k \u203A dst");
    const QString kept = QStringLiteral("\u201D (1.07 GB) to k \u203A dst");
    const qreal whole = metrics.horizontalAdvance(title);
    struct Case {
        const char *what;
        qreal width;
        bool nameCut;  ///< the name loses letters, the rest stays whole
        bool endCut;   ///< too little room even for a cut name: cut at the end
    };
    const Case cases[] = {
        {"room for all", whole + 1, false, false},
        {"a little short", whole - metrics.horizontalAdvance(QStringLiteral("long-name")), true, false},
        {"far too short", metrics.horizontalAdvance(QStringLiteral("Copied \u201C")) + 4, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = activityTitleElided(title, metrics, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        if (!c.nameCut && !c.endCut) {
            EXPECT_EQ(shown, title);
            continue;
        }
        EXPECT_TRUE(shown.contains(u'\u2026')) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(kept), c.nameCut) << shown.toStdString();
        if (c.nameCut) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Copied \u201Cbig"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral(".bin\u201D"))) << "the name's end stays: " << shown.toStdString();
        }
    }
    // A title that names nothing in quotes is cut at its end, as before.
    const QString plain = QStringLiteral("Copied 3 files (12 MB) to Documents");
    EXPECT_EQ(activityTitleElided(plain, metrics, 60), metrics.elidedText(plain, Qt::ElideRight, 60));
}

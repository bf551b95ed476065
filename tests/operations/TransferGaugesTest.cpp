// The island's progress ring, round button, the rows' progress track and the throughput
// sparkline, sampled from grab() images.

#include "operations/widgets/ThroughputSparkline.h"
#include "operations/widgets/TransferGauges.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QEnterEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

const QString kReview = QStringLiteral(WF_BINARY_DIR "/review/transfer-gauges");

QImage shot(QWidget &widget, const char *name)
{
    // Rendered on transparency, without a window background, so alpha shows what is drawn.
    QDir().mkpath(kReview);
    QImage drawn(widget.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    widget.render(&drawn, {}, {}, QWidget::DrawChildren);
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    image.save(kReview + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
    return image;
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

QList<ThroughputSample> rates(std::initializer_list<qint64> values)
{
    QList<ThroughputSample> made;
    for (qint64 value : values)
        made.append(ThroughputSample{QDateTime(), value});
    return made;
}

TEST(TransferRing, ArcRunsClockwiseFromTheTopToTheProgress)
{
    ThemeService::shared().apply(std::nullopt);
    const QColor tint(0, 0, 255);
    // The top middle lies on the ring; the right and left middles a quarter and three
    // quarters of the way round.
    const int mid = TransferRing::kSize / 2;
    const int top = 1;
    const int right = TransferRing::kSize - 2;
    const int left = 1;
    struct Case {
        const char *name;
        double progress;
        bool top, right, left; ///< where the full arc is drawn
    };
    const Case cases[] = {
        {"ring-0", 0, false, false, false},
        {"ring-quarter", 0.25, true, true, false},
        {"ring-half", 0.5, true, true, false},
        {"ring-full", 1, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransferRing ring(QStringLiteral("arrow.right"), tint);
        ring.setProgress(c.progress);
        const QImage image = shot(ring, c.name);
        const int trackAlpha = qRound(0.22 * 255);
        const auto drawn = [&](int x, int y) { return alphaAt(image, x, y) > trackAlpha + 60; };
        const auto trackOnly = [&](int x, int y) {
            return alphaAt(image, x, y) > 10 && alphaAt(image, x, y) <= trackAlpha + 20;
        };
        EXPECT_EQ(drawn(mid, top), c.top);
        EXPECT_EQ(drawn(right, mid), c.right);
        EXPECT_EQ(drawn(left, mid), c.left);
        if (!c.top) {
            EXPECT_TRUE(trackOnly(mid, top)) << alphaAt(image, mid, top);
        }
        if (!c.left) {
            EXPECT_TRUE(trackOnly(left, mid)) << alphaAt(image, left, mid);
        }
    }
}

TEST(TransferRing, IndeterminateShowsOnlyTheSpinner)
{
    const QColor tint(0, 0, 255);
    TransferRing ring(QStringLiteral("arrow.right"), tint);
    ring.setProgress(0.5);
    const QImage withSymbol = shot(ring, "ring-symbol");
    ring.setIndeterminate(true);
    const QImage spinning = shot(ring, "ring-indeterminate");
    const int mid = TransferRing::kSize / 2;
    bool symbolDrawn = false;
    for (int dx = -3; dx <= 3; ++dx)
        symbolDrawn = symbolDrawn || alphaAt(withSymbol, mid + dx, mid) > 0;
    if (!symbolDrawn)
        GTEST_SKIP() << "no icon theme draws the symbol here";
    for (int dx = -3; dx <= 3; ++dx) {
        EXPECT_EQ(alphaAt(spinning, mid + dx, mid), 0) << dx; // the spinner's middle is empty
        EXPECT_EQ(alphaAt(spinning, mid + dx, 1), 0) << dx;   // and no track
    }
}

TEST(IslandCircleButton, FillStrengthensOnHoverAndSymbolFollowsTheTheme)
{
    ThemeService::shared().apply(std::nullopt);
    IslandCircleButton button(QStringLiteral("xmark"), QStringLiteral("Cancel"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Cancel"));
    const QColor text = SystemColors::text.in(ControlColors::scheme());
    EXPECT_EQ(button.symbolColor(), text);

    const int mid = IslandCircleButton::kSize / 2;
    const QImage rest = shot(button, "circle-rest");
    // The corner lies outside the circle; a point inside but off the symbol shows the fill.
    EXPECT_EQ(alphaAt(rest, 0, 0), 0);
    EXPECT_NEAR(alphaAt(rest, mid, 3), qRound(text.alphaF() * 0.08 * 255), 2);

    QEnterEvent enter(QPointF(mid, mid), QPointF(mid, mid), QPointF(mid, mid));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    const QImage hovered = shot(button, "circle-hover");
    EXPECT_NEAR(alphaAt(hovered, mid, 3), qRound(text.alphaF() * 0.16 * 255), 2);

    // A tint colours the symbol only; the fill stays the text colour.
    IslandCircleButton tinted(QStringLiteral("xmark"), QStringLiteral("Cancel"), QColor(255, 0, 0));
    EXPECT_EQ(tinted.symbolColor(), QColor(255, 0, 0));
    EXPECT_EQ(tinted.fillColor().rgb(), text.rgb());

    // Under a theme the symbol takes the theme's text colour.
    for (const char *name : {"paper", "nightshade"}) {
        ThemeService::shared().apply(*AppTheme::named(QString::fromLatin1(name)));
        const QColor themed = ThemeService::shared().colors()->text;
        EXPECT_EQ(button.symbolColor(), themed) << name;
        EXPECT_EQ(button.fillColor().rgb(), themed.rgb()) << name;
    }
    ThemeService::shared().apply(std::nullopt);

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(mid, mid));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ProgressTrack, FillIsAtLeastThreePixelsAndCappedAtTheWidth)
{
    ProgressTrack track;
    track.resize(200, track.sizeHint().height());
    EXPECT_EQ(track.height(), 6);
    const struct {
        double progress;
        double width;
    } cases[] = {{0, 3}, {0.001, 3}, {0.5, 100}, {1, 200}, {1.7, 200}, {-1, 3}};
    for (const auto &c : cases) {
        track.setProgress(c.progress);
        EXPECT_DOUBLE_EQ(track.fillWidth(), c.width) << c.progress;
    }

    track.setProgress(0.5);
    const QImage image = shot(track, "track-half");
    EXPECT_EQ(alphaAt(image, 50, 1), 0);  // the gap above
    EXPECT_EQ(image.pixelColor(50, 4).rgb(), ControlColors::accent().rgb());
    EXPECT_NE(image.pixelColor(150, 4).rgb(), ControlColors::accent().rgb());
    EXPECT_GT(alphaAt(image, 150, 4), 0); // the track itself

    // Progress is Σdone / Σtotal, capped, and 0 without totals.
    FileTransferOperation op;
    EXPECT_EQ(ProgressTrack::progressOf(op), 0);
    FileTransferItem quarter;
    quarter.totalBytes = 100;
    quarter.bytesTransferred = 25;
    op.items = {quarter, quarter};
    EXPECT_DOUBLE_EQ(ProgressTrack::progressOf(op), 0.25);
    op.items[0].bytesTransferred = 400;
    EXPECT_DOUBLE_EQ(ProgressTrack::progressOf(op), 1);
}

TEST(ThroughputSparkline, PeakAndBaselineRowsDoNotDependOnTheScale)
{
    const QColor tint(0, 0, 255);
    constexpr int kWidth = 120;
    constexpr int kHeight = 46;
    const auto render = [&](const QList<ThroughputSample> &samples, const char *name, bool plain = false) {
        ThroughputSparkline line(tint, kHeight, plain);
        line.resize(kWidth, 10);
        EXPECT_EQ(line.height(), kHeight);
        line.setSamples(samples);
        return shot(line, name);
    };
    /// The topmost row where column x is drawn in the tint (blue well above the others).
    const auto topOfLine = [](const QImage &image, int x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.alpha() > 150)
                return y;
        }
        return -1;
    };

    for (const auto &[samples, name] : {std::pair{rates({}), "spark-0"}, std::pair{rates({500}), "spark-1"}}) {
        SCOPED_TRACE(name);
        const QImage image = render(samples, name, true);
        // Only the baseline: a faint line on the last row, nothing above it.
        EXPECT_GT(alphaAt(image, kWidth / 2, kHeight - 1), 0);
        EXPECT_EQ(alphaAt(image, kWidth / 2, kHeight - 2), 0);
        EXPECT_EQ(alphaAt(image, kWidth / 2, kHeight / 2), 0);
    }

    // Two samples make a line; the backing fills the box when not plain.
    const QImage two = render(rates({0, 100}), "spark-2");
    EXPECT_GT(alphaAt(two, kWidth / 2, 2), 0);
    EXPECT_NEAR(topOfLine(two, kWidth - 1), kHeight - kHeight / 1.15, 1.5);

    // All-zero samples lie on the bottom edge.
    const QList<QPointF> zero = ThroughputSparkline::linePoints(rates({0, 0, 0}), kWidth, kHeight);
    ASSERT_EQ(zero.size(), 3);
    for (const QPointF &point : zero)
        EXPECT_DOUBLE_EQ(point.y(), kHeight);
    EXPECT_DOUBLE_EQ(zero.at(1).x(), kWidth / 2.0);
    EXPECT_DOUBLE_EQ(zero.at(2).x(), kWidth);
    const QImage flat = render(rates({0, 0, 0}), "spark-zero", true);
    const int flatTop = topOfLine(flat, kWidth / 2);
    EXPECT_TRUE(flatTop < 0 || flatTop >= kHeight - 1) << "nothing above the bottom edge: " << flatTop;

    // The peak sits at h / 1.15 from the bottom whatever the scale.
    for (qint64 peak : {qint64(10), qint64(1'000'000)}) {
        const QList<QPointF> points = ThroughputSparkline::linePoints(rates({0, peak, peak / 2}), kWidth, kHeight);
        EXPECT_NEAR(kHeight - points.at(1).y(), kHeight / 1.15, 1e-9) << peak;
    }
    const QImage small = render(rates({0, 10, 10, 5}), "spark-10");
    const QImage large = render(rates({0, 1'000'000, 1'000'000, 500'000}), "spark-1M");
    const int peakColumn = kWidth / 2;
    EXPECT_GE(topOfLine(small, peakColumn), 0);
    EXPECT_EQ(topOfLine(small, peakColumn), topOfLine(large, peakColumn));
    EXPECT_NEAR(topOfLine(small, peakColumn), kHeight - kHeight / 1.15, 1.5);
}

} // namespace
} // namespace wf::test

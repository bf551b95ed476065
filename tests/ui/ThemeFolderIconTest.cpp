/*
 * Tests how the theme service recolours folder icons, with the folder icon of the installed icon
 * theme as the reference. Cache keys tell a reused tint from a new one: copies of a QImage share a
 * key, while separately made images differ. The first test feeds in variants of the folder that
 * should be tinted or refused, under the system look and under themes. The second lets worker
 * threads ask for tints while the main thread switches themes, then compares what they got with
 * tints made beforehand.
 */
#include "ThemeTestSupport.h"

#include "model/icons/FolderCustomization.h"
#include "platform/IconThemeLookup.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QPainter>

#include <atomic>
#include <thread>
#include <vector>

using namespace wf;
using test::ThemeServiceTest;

namespace {

IconImage folderIcon()
{
    const std::optional<IconImage> icon = IconImage::fromTheme(QStringLiteral("folder"));
    return icon.value_or(IconImage());
}

/// The folder icon as the analysis sees it: 24 pixels a side.
QImage folderAt24()
{
    // Size and pixel format both count: the tests use this as a rendition that matches the stock
    // folder byte for byte.
    return platform::IconThemeLookup::render(folderIcon().file, 24).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

/// The average colour of an image's opaque pixels.
QColor averageOpaque(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) < 250)
                continue;
            r += qRed(pixel), g += qGreen(pixel), b += qBlue(pixel), ++n;
        }
    }
    // With no pixel opaque enough the result is an invalid colour, and the division by zero is
    // avoided.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

class ThemeFolderIconTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        // The base must run first, since it installs the defaults store and desktop that the
        // service works on. A skip here keeps the test body from running, but TearDown still runs.
        ThemeServiceTest::SetUp();
        if (folderIcon().isNull())
            GTEST_SKIP() << "no installed icon theme has a folder icon";
    }
};

TEST_F(ThemeFolderIconTest, FolderLikeIconsGetTheAccentAndOthersNothing)
{
    const IconImage folder = folderIcon();
    EXPECT_EQ(ThemeService::tintedFolderIcon(), folder) << "plain under the system look";
    EXPECT_EQ(ThemeService::tintedFolderLikeIcon(folder), std::nullopt) << "nothing under the system look";

    ThemeService::shared().apply(*AppTheme::named(QStringLiteral("nightshade")));
    const IconImage tinted = ThemeService::tintedFolderIcon();
    ASSERT_FALSE(tinted.isNull());
    EXPECT_NE(tinted, folder);
    EXPECT_EQ(tinted.image.cacheKey(), ThemeService::tintedFolderIcon().image.cacheKey()) << "made once per theme";
    const QColor tint = averageOpaque(tinted.image);
    // On Qt's hue scale of 0 to 1 the accent #bd93f9 lies at about 0.735, so hues from roughly
    // 0.655 to 0.815 pass.
    EXPECT_NEAR(tint.hueF(), QColor(0xbd93f9).hueF(), 0.08) << "drawn in the purple accent";

    // The folder itself, as its file and as an identical rendition: the cached tint.
    const std::optional<IconImage> ofFile = ThemeService::tintedFolderLikeIcon(folder);
    ASSERT_TRUE(ofFile);
    EXPECT_EQ(ofFile->image.cacheKey(), tinted.image.cacheKey());
    const std::optional<IconImage> ofCopy = ThemeService::tintedFolderLikeIcon(IconImage(folderAt24()));
    ASSERT_TRUE(ofCopy);
    EXPECT_EQ(ofCopy->image.cacheKey(), tinted.image.cacheKey());

    // One pixel nudged: no longer byte-identical, still folder-hued, so a fresh tint.
    QImage nudged = folderAt24();
    bool changed = false;
    for (int y = 0; y < nudged.height() && !changed; ++y) {
        for (int x = 0; x < nudged.width() && !changed; ++x) {
            const QColor pixel = nudged.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                // Flipping the lowest bit always changes the value and stays within 0 to 255: 200
                // becomes 201 and 201 becomes 200. A fully opaque pixel is chosen because
                // premultiplied storage would round the others.
                nudged.setPixelColor(x, y, QColor(pixel.red(), pixel.green(), pixel.blue() ^ 1));
                changed = true;
            }
        }
    }
    ASSERT_TRUE(changed);
    const std::optional<IconImage> fresh = ThemeService::tintedFolderLikeIcon(IconImage(nudged));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->image.cacheKey(), tinted.image.cacheKey());
    EXPECT_EQ(fresh->image.size(), nudged.size()) << "the icon itself tinted, not the cached folder";
    EXPECT_NEAR(averageOpaque(fresh->image).hueF(), QColor(0xbd93f9).hueF(), 0.08);

    // A grey folder, and one whose right half is grey: not folder-hued.
    QImage grey = folderAt24().convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop greys anything, so its left half keeps the folder's own colours.
    QImage half = grey.copy();
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = grey.pixel(x, y);
            const int level = qGray(pixel);
            const QRgb flat = qRgba(level, level, level, qAlpha(pixel));
            grey.setPixel(x, y, flat);
            if (x >= grey.width() / 2)
                half.setPixel(x, y, flat);
        }
    }
    EXPECT_EQ(ThemeService::tintedFolderLikeIcon(IconImage(grey)), std::nullopt);
    EXPECT_EQ(ThemeService::tintedFolderLikeIcon(IconImage(half)), std::nullopt);
    EXPECT_EQ(ThemeService::tintedFolderLikeIcon(IconImage(QImage())), std::nullopt) << "an icon that cannot be drawn";
    // None of the lookups above, tinted or refused, may add another analysis of the stock folder.
    EXPECT_EQ(ThemeService::referenceAnalysisCountForTesting(), 1);

    ThemeService::shared().apply(*AppTheme::named(QStringLiteral("paper")));
    const IconImage blue = ThemeService::tintedFolderIcon();
    EXPECT_NE(blue.image.cacheKey(), tinted.image.cacheKey()) << "another theme, another tint";
    EXPECT_EQ(ThemeService::referenceAnalysisCountForTesting(), 1) << "the stock folder is analysed once";
}

TEST_F(ThemeFolderIconTest, ThreadsSeeOnlyThemesThatWereInForce)
{
    const char *const ids[] = {"nightshade", "paper", "ciruela"};
    // The tint each theme gives, made before the race.
    QList<QImage> tints;
    for (const char *id : ids) {
        ThemeService::shared().apply(*AppTheme::named(QLatin1String(id)));
        tints.append(ThemeService::tintedFolderIcon().image);
    }
    ThemeService::shared().apply(std::nullopt);
    const IconImage plain = folderIcon();

    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    // One list for each worker, allocated before any thread starts: no two threads write to the
    // same list, and the main thread reads them only after the joins, so no lock is needed.
    std::vector<QList<IconImage>> seen(4);
    for (size_t n = 0; n < seen.size(); ++n) {
        workers.emplace_back([&, n] {
            ++started;
            // At least one round each, however late the thread gets to run.
            do {
                seen[n].append(ThemeService::tintedFolderIcon());
                if (std::optional<IconImage> like = ThemeService::tintedFolderLikeIcon(plain))
                    seen[n].append(*like);
                (void)ThemeService::shared().colors();
            } while (!stop.load());
        });
    }
    // On a busy machine the switches below could all be over before a thread runs.
    while (started.load() < int(seen.size()))
        std::this_thread::yield();
    // The themes repeat every 3 rounds and the system look comes in every 4, so it follows each
    // theme in turn: nightshade in round 0, paper in round 4, ciruela in round 8.
    for (int round = 0; round < 60; ++round) {
        ThemeService::shared().apply(*AppTheme::named(QLatin1String(ids[round % 3])));
        if (round % 4 == 0)
            ThemeService::shared().apply(std::nullopt);
    }
    stop = true;
    for (std::thread &worker : workers)
        worker.join();

    QSet<qint64> checked;
    int results = 0;
    for (const QList<IconImage> &list : seen) {
        for (const IconImage &icon : list) {
            ++results;
            // The plain icon is a valid answer, as the system look was also in force at times. An
            // image already compared is skipped by its key.
            if (icon == plain || checked.contains(icon.image.cacheKey()))
                continue;
            // Compares pixels, not keys, so a tint made afresh for the same theme still matches.
            EXPECT_TRUE(tints.contains(icon.image)) << "a tint of no theme in force";
            checked.insert(icon.image.cacheKey());
        }
    }
    EXPECT_GT(results, 0);
}

} // namespace

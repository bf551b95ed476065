#include "model/cloud/CloudProvidersService.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

QImage filled(const QColor &color, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

TEST(ProviderGlyph, IconsWithoutUsableInkGiveNone)
{
    struct Case {
        const char *name;
        QImage image;
    };
    const Case cases[] = {
        {"null", QImage()},
        {"fully transparent", filled(Qt::transparent)},
        {"all black", filled(Qt::black)},
        {"all white", filled(Qt::white)},
        {"black on 4% of it", [] {
             QImage image = filled(Qt::white, 100);
             image.fill(Qt::white);
             for (int x = 0; x < 100; ++x)
                 for (int y = 0; y < 4; ++y)
                     image.setPixel(x, y, qRgb(0, 0, 0));
             return image;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(CloudProvidersService::templateGlyph(c.image, 64)) << c.name;
}

TEST(ProviderGlyph, InkBecomesAlphaOverBlack)
{
    // Half of the icon white, the other half in rows of test colours, one colour per row.
    struct Row {
        const char *name;
        QRgb color; ///< unpremultiplied
        int alpha;
    };
    const Row rows[] = {
        {"black", qRgba(0, 0, 0, 255), 255},
        {"red", qRgba(255, 0, 0, 255), 255},
        {"green", qRgba(0, 255, 0, 255), 255},
        {"blue", qRgba(0, 0, 255, 255), 255},
        {"yellow", qRgba(255, 255, 0, 255), 255},
        {"mid grey", qRgba(128, 128, 128, 255), 255},
        {"light grey fades", qRgba(230, 230, 230, 255), 83},
        {"near white drops out", qRgba(245, 245, 245, 255), 0},
        {"half-transparent black keeps its alpha", qRgba(0, 0, 0, 128), 128},
        {"transparent stays", qRgba(0, 0, 0, 0), 0},
    };
    QImage icon = filled(Qt::white);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        for (int x = 0; x < 32; ++x)
            icon.setPixel(x, i, qPremultiply(rows[i].color));
    }
    const std::optional<QImage> glyph = CloudProvidersService::templateGlyph(icon, 64);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size(), QSize(64, 64));
    EXPECT_DOUBLE_EQ(glyph->devicePixelRatio(), 4.0);
    EXPECT_EQ(glyph->format(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const QRgb pixel = glyph->pixel(5, i);
        EXPECT_EQ(qAlpha(pixel), rows[i].alpha) << rows[i].name;
        EXPECT_EQ(qRed(pixel) | qGreen(pixel) | qBlue(pixel), 0) << rows[i].name;
    }
    EXPECT_EQ(qAlpha(glyph->pixel(40, 3)), 0) << "opaque white";
}

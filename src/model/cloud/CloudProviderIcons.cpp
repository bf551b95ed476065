// The looks of cloud-storage providers: the provider application's icon for its domain
// folders, the document types it opens, and a small monochrome glyph for the sidebar.

#include "model/cloud/CloudProvidersService.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

namespace {

// A glyph needs some ink but not a filled square: below or above these shares of inked pixels
// the icon makes no usable template.
constexpr double kMinInkRatio = 0.05;
constexpr double kMaxInkRatio = 0.85;
// The side, in device-independent pixels, at which the sidebar shows a glyph.
constexpr int kGlyphPoints = 16;

} // namespace

std::optional<QImage> CloudProvidersService::templateGlyph(const QImage &image, int pixels)
{
    if (image.isNull() || pixels <= 0)
        return std::nullopt;
    QImage glyph(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (glyph.isNull())
        return std::nullopt;
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, pixels, pixels), image);
    }

    // Dark or strongly coloured parts become solid ink, light and grey parts fade out; the ink
    // is kept as alpha over black so that a view can tint it like any other symbol.
    qsizetype inked = 0;
    for (int y = 0; y < pixels; ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        for (int x = 0; x < pixels; ++x) {
            const QRgb pixel = line[x];
            const double a = qAlpha(pixel) / 255.0;
            if (a == 0)
                continue;
            const double r = qRed(pixel) / 255.0 / a;
            const double g = qGreen(pixel) / 255.0 / a;
            const double b = qBlue(pixel) / 255.0 / a;
            const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const double chroma = std::max({r, g, b}) - std::min({r, g, b});
            const double ink = std::max((1 - luminance) / 0.3, chroma / 0.3);
            const double coverage = ink >= 1 ? 1 : ink < 0.25 ? 0 : ink;
            const double alpha = coverage * a;
            line[x] = qRgba(0, 0, 0, int(alpha * 255));
            if (alpha > 0.5)
                ++inked;
        }
    }
    const double ratio = double(inked) / (double(pixels) * pixels);
    if (!(ratio > kMinInkRatio && ratio < kMaxInkRatio))
        return std::nullopt;
    glyph.setDevicePixelRatio(double(pixels) / kGlyphPoints);
    return glyph;
}

} // namespace wf

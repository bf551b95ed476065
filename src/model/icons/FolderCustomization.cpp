/*
 * Stores a folder's chosen emoji or symbol as a small JSON object in an extended attribute, and
 * paints the custom icon from it. Reading runs from glyph() through readAttribute() to
 * parseGlyph(); writing runs from setGlyph() through encodeGlyph() to writeAttribute() and then
 * drops the cached icon. customIcon() joins the glyph with the item's colour tag, and
 * composeIcon() lays the glyph over a folder tinted in that colour. The attribute calls follow
 * links. Glyph and shadow sizes are shares of the target rectangle, so the drawing scales with it.
 */
#include "model/icons/FolderCustomization.h"

#include "model/icons/FileIcons.h"
#include "model/icons/FileTags.h"
#include "platform/ExtendedAttributes.h"
#include "platform/IconThemeLookup.h"
#include "platform/Paths.h"
#include "platform/SymbolNames.h"
#include "model/icons/ModelTheme.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace wf::FolderCustomization {

namespace {

using platform::ExtendedAttributes;

/// The emoji's shadow: black at this opacity, blurred by this share of the width and moved
/// down by this share.
constexpr qreal kShadowAlpha = 0.22;
constexpr qreal kShadowBlur = 0.018;
constexpr qreal kShadowOffset = 0.008;
// Shares of the width: in a rectangle 512 wide the emoji font is 236 pixels and the symbol is
// asked for at 215.
constexpr qreal kEmojiSize = 0.46;
constexpr qreal kSymbolSize = 0.42;
/// The glyph's centre, as a share of the height from the top.
constexpr qreal kGlyphCentre = 0.55;

/// JSON string escaping as the attribute's format has it: the usual escapes, "/" as "\/",
/// other control characters as \u00XX, everything else (non-ASCII included) as raw UTF-8.
void appendJsonString(QByteArray &out, const QString &text)
{
    out.append('"');
    // Going byte by byte is sound because every byte of a multi-byte UTF-8 character is 0x80 or
    // above and so matches none of the cases.
    for (const char byte : text.toUtf8()) {
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (static_cast<unsigned char>(byte) < 0x20)
                out.append("\\u00").append(QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0'));
            else
                out.append(byte);
        }
    }
    out.append('"');
}

std::optional<QByteArray> nativePathOf(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return platform::nativePath(path);
}

/// The smallest rectangle holding every pixel that is not fully transparent.
QRect opaqueBounds(const QImage &image)
{
    // The bounds start inside out, so the first visible pixel sets all four, and `right` still at
    // -1 means there was none. Both corners are inclusive: a single visible pixel gives a 1 by 1
    // rectangle.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading pixels as QRgb needs a 32-bit ARGB image; premultiplied or not makes no
        // difference to the alpha.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

/// A black copy of the layer's alpha at `opacity`, blurred by a Gaussian of `radius` / 2
/// standard deviation (how a shadow's blur radius is usually understood).
QImage shadowOf(const QImage &layer, qreal radius, qreal opacity)
{
    const int width = layer.width();
    const int height = layer.height();
    // The lower limit keeps a zero radius from dividing by zero in the kernel. Three standard
    // deviations each way hold nearly all of the curve: a width of 512 gives a radius of 9.216, a
    // sigma of 4.608, a reach of 14 and 29 weights.
    const qreal sigma = std::max<qreal>(radius / 2, 0.1);
    const int reach = int(std::ceil(sigma * 3));
    std::vector<float> kernel(std::size_t(2 * reach + 1));
    float total = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[std::size_t(i + reach)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        total += kernel[std::size_t(i + reach)];
    }
    // The weights must add up to 1, or the blur would lighten or darken the shadow as a whole.
    for (float &weight : kernel)
        weight /= total;

    std::vector<float> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * width + x] = float(qAlpha(line[x])) / 255.f;
    }
    std::vector<float> pass(alpha.size());
    // One pass along a single axis. A Gaussian separates into a horizontal and a vertical pass, so
    // 29 weights cost 58 samples a pixel instead of 841. Pixels beyond the edge count as
    // transparent, so the shadow fades there.
    auto blur = [&](const std::vector<float> &from, std::vector<float> &to, int dx, int dy) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0;
                for (int i = -reach; i <= reach; ++i) {
                    const int sx = x + i * dx;
                    const int sy = y + i * dy;
                    if (sx >= 0 && sx < width && sy >= 0 && sy < height)
                        sum += kernel[std::size_t(i + reach)] * from[std::size_t(sy) * width + sx];
                }
                to[std::size_t(y) * width + x] = sum;
            }
        }
    };
    // `from` and `to` must be different buffers, since each result reads neighbours that would
    // already be overwritten. The second pass leaves the final alpha in `alpha`.
    blur(alpha, pass, 1, 0);
    blur(pass, alpha, 0, 1);

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        // With black, the premultiplied and plain colour values are the same, so only the alpha
        // has to be worked out.
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(0, 0, 0, qBound(0, qRound(alpha[std::size_t(y) * width + x] * opacity * 255), 255));
    }
    return shadow;
}

void drawEmoji(QPainter &painter, const QString &text, const QRectF &rect, const QPointF &centre)
{
    QFont font = QGuiApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Color Emoji")});
    // QFont accepts only pixel sizes above zero, which a very small rectangle would otherwise
    // round down to.
    font.setPixelSize(std::max(1, qRound(kEmojiSize * rect.width())));

    // The text is drawn on a layer of its own so that its shadow can be made from it.
    QImage layer(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show up in both the text layer and its
    // shadow.
    layer.fill(Qt::transparent);
    QPainter onLayer(&layer);
    onLayer.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    onLayer.setFont(font);
    onLayer.setPen(Qt::black);
    // Measured against the layer, so that the size fits the device the text is drawn on.
    const QSizeF size = QFontMetricsF(font, &layer).size(Qt::TextSingleLine, text);
    // `centre` is in the painter's coordinates; taking off the rectangle's corner moves it into
    // the layer's, which start at zero.
    const QPointF topLeft = centre - rect.topLeft() - QPointF(size.width() / 2, size.height() / 2);
    onLayer.drawText(QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    // Painting has to be finished before shadowOf() reads the layer's pixels.
    onLayer.end();

    const QImage shadow = shadowOf(layer, kShadowBlur * rect.width(), kShadowAlpha);
    // The shadow goes down first, slightly lower, so that the emoji covers it. At a width of 512
    // it is moved by about 4 pixels.
    painter.drawImage(rect.topLeft() + QPointF(0, kShadowOffset * rect.width()), shadow);
    painter.drawImage(rect.topLeft(), layer);
}

void drawSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QPointF &centre)
{
    const QString icon = platform::SymbolNames::themeIconName(name);
    // A name without a theme icon draws nothing, and the folder stays as it is.
    if (icon.isEmpty())
        return;
    QImage image = platform::IconThemeLookup::shared().image(icon, qRound(kSymbolSize * rect.width()));
    if (image.isNull())
        return;
    {
        // SourceAtop replaces the colour but keeps the icon's own alpha, so its shape and soft
        // edges survive. The inner scope ends this painter before the pixels are read below.
        QPainter whiten(&image);
        whiten.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        whiten.fillRect(image.rect(), Qt::white);
    }
    // A theme icon sits in a padded square, not always in its middle; the symbol's own
    // bounds are its visible pixels, and those are what is centred.
    const QRect bounds = opaqueBounds(image);
    if (bounds.isEmpty())
        return;
    const QImage symbol = image.copy(bounds);
    // Dividing by 2.0 keeps the half pixel: a symbol 15 wide starts 7.5 to the left of the centre.
    painter.drawImage(centre - QPointF(symbol.width() / 2.0, symbol.height() / 2.0), symbol);
}

} // namespace

std::optional<Glyph> parseGlyph(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The emoji wins when both keys are usable. A value that is empty or not a string falls
    // through, so {"emoji":"","sym":"star"} gives the symbol "star".
    if (const QJsonValue emoji = object.value(QLatin1StringView("emoji")); emoji.isString() && !emoji.toString().isEmpty())
        return Glyph::emoji(emoji.toString());
    if (const QJsonValue symbol = object.value(QLatin1StringView("sym")); symbol.isString() && !symbol.toString().isEmpty())
        return Glyph::symbol(symbol.toString());
    return std::nullopt;
}

QByteArray encodeGlyph(const QString &value, bool isSymbol)
{
    // QJsonDocument leaves "/" unescaped, which the attribute's format does not.
    QByteArray out = isSymbol ? QByteArray("{\"sym\":") : QByteArray("{\"emoji\":");
    // The value "a/b" as a symbol gives {"sym":"a\/b"}, which parseGlyph() reads back as "a/b". An
    // empty value can be encoded, but parses as no glyph.
    appendJsonString(out, value);
    out.append('}');
    return out;
}

std::optional<QByteArray> readAttribute(const QString &path)
{
    const std::optional<QByteArray> native = nativePathOf(path);
    if (!native)
        return std::nullopt;
    const auto value = ExtendedAttributes::shared().valueFollowingLinks(*native, QByteArray(kAttributeName));
    // An attribute that is present but empty counts as absent, so callers have one case to handle.
    if (!value || value->isEmpty())
        return std::nullopt;
    return *value;
}

bool writeAttribute(const QByteArray &bytes, const QString &path)
{
    // This and removeAttribute() leave the icon cache alone; a caller that uses them directly has
    // to call FileIcons::invalidate() itself, as setGlyph() does.
    const std::optional<QByteArray> native = nativePathOf(path);
    return native
        && ExtendedAttributes::shared()
               .setValue(*native, QByteArray(kAttributeName), bytes, ExtendedAttributes::Links::follow)
               .has_value();
}

bool removeAttribute(const QString &path)
{
    const std::optional<QByteArray> native = nativePathOf(path);
    if (!native)
        return false;
    const auto removed = ExtendedAttributes::shared().remove(*native, QByteArray(kAttributeName), ExtendedAttributes::Links::follow);
    // ENODATA means the attribute was not there, which is the state asked for, so removing twice
    // succeeds both times.
    return removed.has_value() || removed.error() == ENODATA;
}

std::optional<Glyph> glyph(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readAttribute(*path);
    return bytes ? parseGlyph(*bytes) : std::nullopt;
}

bool setGlyph(const QString &value, bool isSymbol, const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || !writeAttribute(encodeGlyph(value, isSymbol), *path))
        return false;
    // Only after a successful write: a refused one changes nothing, so the cached icon still
    // holds.
    FileIcons::invalidate(url);
    return true;
}

std::optional<QColor> tintColor(const QUrl &url)
{
    const QSet<FileTags::TagColor> colors = FileTags::colorTags(url);
    // The set has no order of its own. Going through allCases() makes the choice stable for an
    // item with several colour tags: the first colour in that order tints the folder.
    for (const FileTags::TagColor color : allCases<FileTags::TagColor>()) {
        if (colors.contains(color))
            return ModelTheme::shared().tagColor(color);
    }
    return std::nullopt;
}

std::optional<QImage> customIcon(const QUrl &url)
{
    const std::optional<Glyph> found = glyph(url);
    const std::optional<QColor> tint = tintColor(url);
    // No result means the item has no custom look, and the caller falls back to another icon.
    // Either part alone is enough to compose one.
    if (!found && !tint)
        return std::nullopt;
    return composeIcon(found, tint);
}

QImage genericFolderIcon()
{
    // The theme is asked once, and the answer is kept for the life of the process, the transparent
    // stand-by below included. That square keeps composeIcon() working without a theme folder: the
    // glyph is then drawn on nothing.
    static const QImage icon = [] {
        QImage folder = platform::IconThemeLookup::shared().image(QStringLiteral("folder"), kIconPixels);
        if (folder.isNull()) {
            folder = QImage(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
            folder.fill(Qt::transparent);
        }
        return folder;
    }();
    return icon;
}

QImage composeIcon(const std::optional<Glyph> &glyph, const std::optional<QColor> &tint)
{
    const QImage folder = tint ? tinted(genericFolderIcon(), *tint) : genericFolderIcon();
    QImage canvas(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, kIconPixels, kIconPixels);
    // Drawing into the square scales the folder, so the theme may answer with an image of another
    // size.
    painter.drawImage(square, folder);
    if (glyph)
        drawGlyph(painter, *glyph, square);
    painter.end();
    // Set after painting on purpose. With the ratio already on the canvas, the painter would work
    // in logical units and a square of kIconPixels would reach beyond the image.
    canvas.setDevicePixelRatio(kIconDevicePixelRatio);
    return canvas;
}

QImage tinted(const QImage &image, const QColor &color)
{
    if (image.isNull() || !color.isValid())
        return image;
    const QColor rgb = color.toRgb();
    const float tint[3] = {float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF())};
    constexpr float weights[3] = {0.2126f, 0.7152f, 0.0722f};

    // The plain format gives true colour values at translucent pixels; premultiplied ones would
    // look darker than they are and be tinted wrongly. Alpha is carried over unchanged.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            const float source[3] = {qRed(pixel) / 255.f, qGreen(pixel) / 255.f, qBlue(pixel) / 255.f};
            // The weights add up to 1, so grey stays between 0 and 1 and the source's own hue is
            // dropped.
            const float grey = weights[0] * source[0] + weights[1] * source[1] + weights[2] * source[2];
            float mapped[3];
            // Dark greys run from black to the tint and light ones from the tint to white, meeting
            // at 0.5, so the folder's shading survives. For a tint channel of 0.8, grey 0.25 gives
            // 0.4, 0.5 gives 0.8 and 0.75 gives 0.9.
            for (int c = 0; c < 3; ++c)
                mapped[c] = grey < 0.5f ? 2 * grey * tint[c] : 1 - 2 * (1 - grey) * (1 - tint[c]);
            const float level = weights[0] * mapped[0] + weights[1] * mapped[1] + weights[2] * mapped[2];
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                // Moves each channel 15 percent further from the pixel's brightness, then darkens
                // it by 0.06. A channel of 0.8 at level 0.5 gives 0.785, stored as 200; white
                // becomes 240. Black falls to -0.06, which is why the result is clamped.
                const float saturated = level + 1.15f * (mapped[c] - level) - 0.06f;
                channel[c] = qBound(0, qRound(saturated * 255), 255);
            }
            line[x] = qRgba(channel[0], channel[1], channel[2], qAlpha(pixel));
        }
    }
    out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

void drawGlyph(QPainter &painter, const Glyph &glyph, const QRectF &rect)
{
    // Slightly below the middle: at a height of 512 the centre lies 281.6 from the top.
    const QPointF centre(rect.center().x(), rect.top() + kGlyphCentre * rect.height());
    // Saved and restored so that nothing the glyph drawing sets on the painter reaches the caller.
    painter.save();
    if (glyph.kind == Glyph::Kind::emoji)
        drawEmoji(painter, glyph.text, rect, centre);
    else
        drawSymbol(painter, glyph.text, rect, centre);
    painter.restore();
}

} // namespace wf::FolderCustomization

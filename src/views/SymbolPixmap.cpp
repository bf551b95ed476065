#include "views/SymbolPixmap.h"

#include "model/icons/IconImage.h"
#include "platform/IconThemeLookup.h"
#include "platform/SymbolNames.h"
#include "platform/ThreadPools.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

int pixelsOf(int points, double ratio)
{
    return std::max(1, int(std::lround(points * ratio)));
}

/// A down arrow with a stem, `pixels` square, in black.
QImage stemmedDownArrow(int pixels)
{
    QImage arrow(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = std::max(1.2, pixels * 0.12);
    painter.setPen(QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double margin = pixels * 0.14 + stroke / 2;
    const double centre = pixels / 2.0;
    const double tip = pixels - margin;
    const double head = pixels * 0.32;
    painter.drawLine(QPointF(centre, margin), QPointF(centre, tip));
    const QPointF wings[] = {QPointF(centre - head, tip - head), QPointF(centre, tip), QPointF(centre + head, tip - head)};
    painter.drawPolyline(wings, 3);
    return arrow;
}

/// The symbol's silhouette at `pixels`, null when no theme draws it.
QImage themeImage(const QString &symbol, int pixels)
{
    platform::IconThemeLookup &lookup = platform::IconThemeLookup::shared();
    // No theme has a pop-up button's up and down marks as one icon: the marks both themes have
    // are drawn one over the other, so the pair reads at the small sizes it is drawn at.
    if (symbol == u"chevron.up.chevron.down") {
        const QImage up = lookup.image(QStringLiteral("pan-up-symbolic"), pixels);
        const QImage down = lookup.image(QStringLiteral("pan-down-symbolic"), pixels);
        if (up.isNull() || down.isNull())
            return {};
        QImage both(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF square(0, 0, pixels, pixels);
        painter.drawImage(square.translated(0, -0.25 * pixels), up);
        painter.drawImage(square.translated(0, 0.25 * pixels), down);
        return both;
    }
    // Neither theme has a down arrow with a stem: their "arrow-down" is a chevron, which reads
    // as a menu. The arrow is drawn here, a stem and a head in one stroke.
    if (symbol == u"arrow.down")
        return stemmedDownArrow(pixels);
    return lookup.image(platform::SymbolNames::themeIconName(symbol), pixels);
}

} // namespace

void prepareSymbol(const QString &symbol, int points, double ratio)
{
    static QSet<QString> asked;
    const QString name = platform::SymbolNames::themeIconName(symbol);
    const int pixels = pixelsOf(points, ratio);
    const QString key = name + u'@' + QString::number(pixels);
    if (name.isEmpty() || asked.size() > 256 || asked.contains(key))
        return;
    asked.insert(key);
    // The renditions are kept by file and size: the paint's own lookup finds this one.
    platform::ThreadPools::userInitiated()->start([name, pixels] { platform::IconThemeLookup::shared().image(name, pixels); });
}

QPixmap symbolPixmap(const QString &symbol, int points, const QColor &color, double ratio, bool bold)
{
    // Lists draw the same few symbols in a few colours on every row, and a rendition parses the
    // SVG, so renditions are kept; the themes drawn from never change while the app runs.
    static QHash<QString, QPixmap> cache;
    const int pixels = pixelsOf(points, ratio);
    const QString key = symbol + u'#' + QString::number(pixels) + u'#' + QString::number(quint64(color.rgba64()), 16) + u'#'
                        + QString::number(ratio) + (bold ? QStringLiteral("#b") : QString());
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    if (cache.size() > 1024)
        cache.clear();
    QImage image = themeImage(symbol, pixels);
    if (image.isNull()) {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bold) {
        // The silhouette laid over itself a little to each side: thin strokes widen and at
        // small sizes stop fading into the background.
        QImage heavier(image.size(), QImage::Format_ARGB32_Premultiplied);
        heavier.fill(Qt::transparent);
        QPainter layering(&heavier);
        layering.setRenderHint(QPainter::SmoothPixmapTransform);
        const double step = 0.3 * ratio;
        for (const QPointF offset : {QPointF(-step, 0), QPointF(step, 0), QPointF(0, 0)})
            layering.drawImage(offset, image);
        layering.end();
        image = heavier;
    }
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return *cache.insert(key, pixmap);
}

QPixmap cellIconPixmap(const IconImage &icon, double size, double ratio)
{
    static QHash<QString, QPixmap> cache;
    const int pixels = std::max(1, int(std::lround(size * ratio)));
    const QString source = icon.isFile() ? icon.file : QStringLiteral("image:%1").arg(icon.image.cacheKey());
    const QString key = source + u'#' + QString::number(pixels) + u'#' + QString::number(ratio);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    if (cache.size() > 512)
        cache.clear();
    const QImage image = icon.isFile()
                             ? platform::IconThemeLookup::render(icon.file, pixels)
                             : icon.image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return *cache.insert(key, pixmap);
}

} // namespace wf

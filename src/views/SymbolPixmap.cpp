#include "views/SymbolPixmap.h"

#include "platform/IconThemeLookup.h"
#include "platform/SymbolNames.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

namespace wf {

QPixmap symbolPixmap(const QString &symbol, int points, const QColor &color, double ratio)
{
    const int pixels = std::max(1, int(std::lround(points * ratio)));
    QImage image = platform::IconThemeLookup::shared().image(platform::SymbolNames::themeIconName(symbol), pixels);
    if (image.isNull()) {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace wf

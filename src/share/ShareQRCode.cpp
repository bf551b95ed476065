#include "share/ShareQRCode.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <qrencode.h>

#include <memory>

namespace wf {

std::optional<QImage> shareQRImage(const QUrl &url, int side, const QImage &icon)
{
    const QByteArray text = url.toString(QUrl::FullyEncoded).toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char *>(text.constData()), 0, QR_ECLEVEL_H),
        &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    // The code's own quiet zone of four modules on each side.
    constexpr int kQuiet = 4;
    const int modules = code->width + 2 * kQuiet;
    const int scale = side / modules;
    if (scale < 1)
        return std::nullopt;

    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int origin = (side - scale * code->width) / 2;
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        const unsigned char *row = code->data + y * code->width;
        for (int x = 0; x < code->width; ++x) {
            if (row[x] & 1)
                painter.fillRect(origin + x * scale, origin + y * scale, scale, scale, Qt::black);
        }
    }

    const qreal badge = 0.26 * side;
    const QRectF badgeRect((side - badge) / 2, (side - badge) / 2, badge, badge);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(badgeRect, 0.22 * badge, 0.22 * badge);
    painter.fillPath(rounded, Qt::white);
    if (!icon.isNull()) {
        const qreal inner = 0.82 * badge;
        const QRectF iconRect((side - inner) / 2, (side - inner) / 2, inner, inner);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(iconRect, icon);
    }
    return image;
}

} // namespace wf

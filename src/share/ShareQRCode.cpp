#include "share/ShareQRCode.h"

#include "platform/SharedLibrary.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <qrencode.h>

#include <memory>
#include <optional>

namespace wf {

namespace {

// The soname of libqrencode 4, the package built against (no macro of its header says it).
constexpr const char *kLibQrencode = "libqrencode.so.4";

/// The two libqrencode functions a code is drawn with, found in the library when the first code
/// is drawn rather than linked: most launches show none. Any thread.
struct LibQrencode {
    decltype(&::QRcode_encodeData) encodeData = nullptr;
    decltype(&::QRcode_free) free = nullptr;

    /// The functions, the library loaded on the first call (once); nothing when it or one of
    /// the functions cannot be found.
    static const LibQrencode *get()
    {
        static const std::optional<LibQrencode> lib = []() -> std::optional<LibQrencode> {
            namespace SharedLibrary = platform::SharedLibrary;
            void *library = SharedLibrary::open(kLibQrencode);
            LibQrencode found;
            if (!library || !SharedLibrary::resolve(library, "QRcode_encodeData", found.encodeData)
                || !SharedLibrary::resolve(library, "QRcode_free", found.free))
                return std::nullopt;
            return found;
        }();
        return lib ? &*lib : nullptr;
    }
};

} // namespace

std::optional<QImage> shareQRImage(const QUrl &url, int side, const QImage &icon)
{
    // Without the library no code is drawn, as for an address too long for one.
    const LibQrencode *lib = LibQrencode::get();
    if (!lib)
        return std::nullopt;
    const QByteArray text = url.toString(QUrl::FullyEncoded).toUtf8();
    const std::unique_ptr<QRcode, decltype(lib->free)> code(
        lib->encodeData(int(text.size()), reinterpret_cast<const unsigned char *>(text.constData()), 0, QR_ECLEVEL_H), lib->free);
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

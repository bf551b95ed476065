#include "ImageFile.h"

#include "FileSystemCalls.h"
#include "Paths.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImageReader>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf::platform {

namespace {

std::optional<QImage> readImage(QIODevice *device, qint64 limitBytes, bool applyOrientation, int maxLongSide)
{
    QImageReader reader(device);
    reader.setAutoTransform(applyOrientation);
    // Our own limit decides; Qt's default one (256 MB) would refuse a large photo first.
    reader.setAllocationLimit(int(std::min<qint64>(limitBytes / (1024 * 1024) + 1, std::numeric_limits<int>::max())));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    const QImage::Format format = reader.imageFormat();
    const int depth = format == QImage::Format_Invalid ? 32 : std::max(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    const qint64 bytes = qint64(size.width()) * qint64(size.height()) * (depth / 8);
    if (bytes > limitBytes)
        return std::nullopt;
    const int longSide = std::max(size.width(), size.height());
    if (maxLongSide > 0 && longSide > maxLongSide) {
        // The reader's size is the stored one, before any orientation turns it; scaling by the
        // long side is the same either way.
        const double factor = double(maxLongSide) / longSide;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * factor))),
                                   std::max(1, int(std::lround(size.height() * factor)))));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    // The declared size is what was checked; a decoder that made more than it declared is not
    // trusted either.
    if (image.sizeInBytes() > limitBytes)
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> readImageFile(const QString &path, qint64 limitBytes, bool applyOrientation, int maxLongSide)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return std::nullopt;
    const auto fd = openRegularFile(*native);
    if (!fd)
        return std::nullopt;
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return std::nullopt;
    }
    return readImage(&file, limitBytes, applyOrientation, maxLongSide);
}

std::optional<QImage> readImageData(const QByteArray &bytes, qint64 limitBytes, bool applyOrientation, int maxLongSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readImage(&buffer, limitBytes, applyOrientation, maxLongSide);
}

} // namespace wf::platform

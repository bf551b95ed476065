#include "ThumbnailCache.h"

#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "views/CellDecorations.h"

#include <QtCore/QFile>
#include <QtGui/QImageReader>

#include <QCoro/QCoroFuture>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

std::shared_ptr<ThumbnailCache> &slot()
{
    static std::shared_ptr<ThumbnailCache> cache;
    return cache;
}

/// Reads the image at `path` decoded at no more than `pixels` on its longer side. Only a
/// regular file is read (a FIFO could block for ever), through its own bytes.
QImage readScaled(const QString &path, int pixels)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return {};
    const int fd = ::open(native->constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // JPEG decodes at a smaller size for less; other readers would scale after decoding
    // anyway, and scale a palette image into black, so those are scaled here from 32 bits.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > pixels || full.height() > pixels) && reader.format() == "jpeg")
        reader.setScaledSize(full.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > pixels || image.height() > pixels))
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

ThumbnailCache &ThumbnailCache::shared()
{
    if (!slot())
        slot() = std::make_shared<ThumbnailCache>();
    return *slot();
}

void ThumbnailCache::setShared(std::shared_ptr<ThumbnailCache> cache)
{
    slot() = std::move(cache);
}

QCoro::Task<std::optional<QImage>> ThumbnailCache::thumbnail(QUrl url, double size, std::optional<double> scale, bool)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        co_return std::nullopt;
    const int pixels = std::max(1, int(std::floor(size * scale.value_or(screenScale()))));
    QFuture<QImage> future =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [file = *path, pixels] { return readScaled(file, pixels); });
    co_await QFuture<void>(future);
    if (future.isCanceled() || future.resultCount() == 0 || future.result().isNull())
        co_return std::nullopt;
    co_return future.result();
}

} // namespace wf

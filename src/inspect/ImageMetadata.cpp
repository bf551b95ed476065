#include "inspect/ImageMetadata.h"

#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtGui/QImageReader>

#include <sys/stat.h>

#include <algorithm>

namespace wf {

namespace {

QMutex readerLock;
ImageMetadata::Reader &testReader()
{
    static ImageMetadata::Reader reader;
    return reader;
}

} // namespace

std::optional<ImageMetadata> ImageMetadata::read(const QUrl &url)
{
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return std::nullopt;
    const QString &path = *local;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    const QSize size = reader.size();
    // A format whose header names no size still is an image: it has no pixel size to show.
    return ImageMetadata{std::max(0, size.width()), std::max(0, size.height())};
}

QFuture<std::optional<ImageMetadata>> ImageMetadata::load(const QUrl &url)
{
    Reader reader;
    {
        QMutexLocker locked(&readerLock);
        reader = testReader();
    }
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url, reader = std::move(reader)] {
        return reader ? reader(url) : read(url);
    });
}

void ImageMetadata::setReaderForTesting(Reader reader)
{
    QMutexLocker locked(&readerLock);
    testReader() = std::move(reader);
}

} // namespace wf

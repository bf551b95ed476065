#pragma once

#include "platform/CancelToken.h"
#include "platform/ThumbnailerRunner.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace wf::platform {

/// One thumbnail to make: the file, its type (read by name and content) and the pixels of
/// the box the picture must fit.
struct ThumbnailJob {
    QString path;
    QString mimeType;
    int pixels = 0;
};

/// Decodes the image file at `path` fitted to `pixels` on its longer side: only a regular file
/// (a FIFO could block for ever), EXIF orientation applied, a JPEG decoded at a reduced scale,
/// no decoder allowed more than 128 MiB. A damaged JPEG gives what could be read (its lower
/// rows grey), as the desktop shows it. Null when nothing could be decoded. Any thread;
/// blocks on disk.
QImage readThumbnailImage(const QString &path, int pixels);

/// Makes thumbnails of files, the first way that applies: Qt's image readers in this process
/// for the raster types they know; else the desktop's installed thumbnailers for the type or
/// its nearest parent; else `pdftoppm` for a PDF; else none, and the file keeps its icon.
/// Replaceable (tests script one).
class ThumbnailGenerator
{
public:
    virtual ~ThumbnailGenerator() = default;

    static std::shared_ptr<ThumbnailGenerator> shared();
    /// Replaces the shared instance; null goes back to a built-in one.
    static void setShared(std::shared_ptr<ThumbnailGenerator> generator);

    /// The thumbnail of `job`, or none. Blocking steps (decoding, reading the list of
    /// thumbnailers) run on `pool`; outside programs are awaited on the calling thread, which
    /// must run an event loop (the GUI thread).
    virtual QCoro::Task<std::optional<QImage>> generate(ThumbnailJob job, QThreadPool *pool, CancelToken token);

    /// Whether this process decodes the type itself (raster types Qt's readers list). Any thread.
    static bool decodesInProcess(const QString &mimeType);

private:
    std::mutex m_mutex;
    std::optional<QList<ThumbnailerRunner::Thumbnailer>> m_thumbnailers; ///< read at first need
};

} // namespace wf::platform

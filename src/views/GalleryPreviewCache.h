#pragma once

#include "model/FileItem.h"
#include "views/ImageMemory.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wf {

/// The gallery's large pictures, one per file version. Photos that Qt decodes are read at
/// most kMaxPixelSize on the long side, upright, on the user-initiated pool; every other file
/// gets ThumbnailCache's 512-point thumbnail; a phone item is first downloaded through its
/// session into the private scratch folder, and that copy is removed once it has served. Two
/// requests for one version share one load, and no load is cancelled. Pictures are kept up
/// to kMaxImages and kMaxPixelBytes, least recently used out first, and let go on memory
/// pressure; a file that gave none is tried again next time. GUI thread; the shared instance
/// is replaceable (tests start from an empty one).
class GalleryPreviewCache
{
public:
    static constexpr int kMaxImages = 60;
    static constexpr qint64 kMaxPixelBytes = 256ll * 1024 * 1024;
    static constexpr int kMaxPixelSize = 1600;
    static constexpr qint64 kDecodeLimitBytes = 128ll * 1024 * 1024;
    static constexpr double kThumbnailSize = 512;

    GalleryPreviewCache();
    ~GalleryPreviewCache();
    GalleryPreviewCache(const GalleryPreviewCache &) = delete;
    GalleryPreviewCache &operator=(const GalleryPreviewCache &) = delete;

    static GalleryPreviewCache &shared();
    /// Replaces the shared instance; null goes back to a fresh built-in one on next use.
    static void setShared(std::shared_ptr<GalleryPreviewCache> cache);

    /// "path#mtime#size" from what the listing read (no disk access): seconds since 1970 in
    /// the shortest exact form with a point, bytes; "0.0" and "-1" when unknown, and always for
    /// items that are not local files; for a local file then "#device:inode" where the item
    /// reader found it under its name (listedIdentities::keyPart()).
    static QString key(const FileItem &item);
    /// Whether the URL is a local file whose name's extension has an image type. Pure.
    static bool isImage(const QUrl &url);
    /// A picture at most `maxPixelSize` on the long side, never enlarged, upright, under the
    /// decoding limit; none when the file cannot be read so. Any thread; blocks on disk.
    static std::optional<QImage> downsample(const QString &path, int maxPixelSize);

    /// The kept picture of a key, marked as just used.
    std::optional<QImage> cached(const QString &key) { return m_images.find(key); }
    bool holds(const QString &key) const { return m_images.contains(key); }
    bool isLoading(const QString &key) const { return m_inflight.contains(key); }

    /// The picture of `item`: a kept one at once, else the running load's, else a new load's.
    QCoro::Task<std::optional<QImage>> image(FileItem item);

    // For tests and the benchmark.
    int loadsStarted() const { return m_loadsStarted; }
    qsizetype imageCount() const { return m_images.count(); }
    qint64 pixelBytes() const { return m_images.pixelBytes(); }

private:
    QCoro::Task<std::optional<QImage>> load(QUrl url, bool image);
    QCoro::Task<std::optional<QImage>> loadDownloaded(QUrl url);
    QCoro::Task<std::optional<QImage>> loadLocal(QUrl url, bool image, QString removeAfter);

    ImageMemory<QString> m_images{kMaxImages, kMaxPixelBytes};
    QHash<QString, std::shared_ptr<QPromise<std::optional<QImage>>>> m_inflight;
    int m_loadsStarted = 0;
    QObject m_context; ///< receives the memory-pressure signal; dies with the cache
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace wf

#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace wf {

struct FileItem;

/// Recently shown thumbnails, so that rows scrolling back into view get theirs at once. Bounded
/// by an estimate of the memory its images take: a store that leaves more than kHighWater
/// bytes removes the least recently used entries until at most kLowWater remain. Emptied when
/// the system reports memory pressure. Process-wide; GUI thread only.
class ThumbnailMemo
{
public:
    static constexpr qint64 kHighWater = 201'326'592; ///< 192 MiB
    static constexpr qint64 kLowWater = 150'994'944;  ///< 144 MiB

    struct Entry {
        QImage image;
        qint64 cost = 0;
        qint64 used = 0; ///< the tick of the store or of the last hit
    };

    /// path # size bucket (a multiple of 32, at least 32) # modification time # size in bytes
    /// (-1 when unknown), then # device : inode where the item reader found the file under its
    /// name: a touched file, another file under the name or another bucket never finds an old
    /// thumbnail.
    static QString key(const FileItem &item, double size);
    /// The image for a key, marking it as just used; none on a miss.
    static std::optional<QImage> image(const QString &key);
    /// Puts an image under a key, replacing what was there, and prunes when over the high mark.
    /// The first store starts watching memory pressure.
    static void store(const QImage &image, const QString &key);
    static void removeAll();

    /// 4 bytes a pixel, at least 4.
    static qint64 cost(const QImage &image);
    static qint64 totalCost();
    static qsizetype count();
    static bool contains(const QString &key);
};

} // namespace wf

#pragma once

#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wf {

/// Renders the content thumbnails of files for the cells. The shared instance is replaceable
/// (tests script one). GUI thread for the calls; decoding runs on the user-initiated pool.
// TODO(stand-in): PDFs, videos and device items, a cache of its own and the gate that lets
// urgent requests go first; only image files are read, and every other file gives none.
class ThumbnailCache
{
public:
    virtual ~ThumbnailCache() = default;

    static ThumbnailCache &shared();
    /// Replaces the shared instance; null goes back to the built-in one.
    static void setShared(std::shared_ptr<ThumbnailCache> cache);

    /// The thumbnail of the file at `url`, fitting `size` × `scale` pixels (the screen's
    /// scale when none is given), or none when the file cannot be previewed. `urgent` asks for
    /// it ahead of others.
    virtual QCoro::Task<std::optional<QImage>> thumbnail(QUrl url, double size, std::optional<double> scale = {},
                                                         bool urgent = false);
};

} // namespace wf

#pragma once

#include "platform/CancelToken.h"
#include "platform/ThumbnailStore.h"
#include "views/ImageMemory.h"
#include "views/ThumbnailGate.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <list>
#include <memory>
#include <optional>

class QThreadPool;

namespace wf {

namespace platform {
class ThumbnailGenerator;
}

/// Turns a file and a display size into a thumbnail, for every view that shows one. It keeps
/// what it made in memory (200 images and 128 MiB of pixels at most, least recently used out
/// first), remembers 200 file versions that gave none, shares thumbnails with the desktop's
/// thumbnail folder (`platform::ThumbnailStore`), and has new ones made by
/// `platform::ThumbnailGenerator`, at most `ThumbnailGate::slots()` at once, the focused pane's
/// first. Items of a connected phone or tablet come from its photo session instead.
///
/// The maps live on the GUI thread; every disk touch runs on the user-initiated pool, and for
/// files under a network mount on a one-thread queue of their own, so that a hung share holds
/// one thread and never the GUI thread or the local files' thumbnails. Callers on the GUI
/// thread; the shared instance is replaceable (tests script one).
class ThumbnailCache
{
public:
    /// A thumbnail's identity: the URL's path as the URL holds it, the size bucket, the file
    /// version ("<mtime>-<size>") and which file the path led to (its device and inode: two
    /// files of one size and date that swapped names are still two); for phone items {the
    /// absolute URL, 0, "device"}.
    struct Key {
        QString path;
        int bucket = 0;
        QString stamp;
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    static constexpr int kMaxEntries = 200;
    static constexpr qint64 kMaxPixelBytes = 128ll * 1024 * 1024;
    /// Files on a network mount larger than this give none (camera raw files excepted).
    static constexpr qint64 kNetworkSizeLimit = 20ll * 1024 * 1024;

    /// `generator` and `gate` default to the shared ones; `store` to the desktop's folder as
    /// the environment names it now.
    explicit ThumbnailCache(std::shared_ptr<platform::ThumbnailGenerator> generator = {}, ThumbnailGate *gate = nullptr,
                            std::optional<platform::ThumbnailStore> store = std::nullopt);
    virtual ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache &) = delete;
    ThumbnailCache &operator=(const ThumbnailCache &) = delete;

    static ThumbnailCache &shared();
    /// Replaces the shared instance; null goes back to a built-in one.
    static void setShared(std::shared_ptr<ThumbnailCache> cache);

    /// The thumbnail of the file at `url` fitting `size` points × `scale` (the screen's scale
    /// when none is given), or none; never an error. `priority` defaults to high for the
    /// focused pane's folder (isInFocusedPaneFolder()). A request whose `token` is cancelled
    /// by the time it could start making the thumbnail answers none and remembers nothing.
    virtual QCoro::Task<std::optional<QImage>> thumbnail(QUrl url, double size, std::optional<double> scale = {},
                                                         std::optional<ThumbnailPriority> priority = {},
                                                         platform::CancelToken token = {});

    /// The size rounded up to a multiple of 32, at least 32. Pure.
    static int bucket(double size);
    /// "<seconds since 1970, shortest exact form with a point>-<bytes>"; "0.0" and "-1" for
    /// what is unknown. Pure.
    static QString stamp(std::optional<double> modified, std::optional<qint64> size);
    /// Seconds since 1970 in the shortest form that reads back exactly, always with a point;
    /// "0.0" when unknown. Pure.
    static QString secondsText(std::optional<double> seconds);

    // What the memory holds, for tests and the benchmark.
    int imageCount() const { return int(m_images.count()); }
    qint64 pixelBytes() const { return m_images.pixelBytes(); }
    bool holdsImage(const Key &key) const { return m_images.contains(key); }
    bool holdsFailure(const Key &key) const { return m_failed.contains(key); }
    const platform::ThumbnailStore &store() const { return m_store; }

private:
    struct Pending {
        QPromise<QImage> promise;
        QList<platform::CancelToken> tokens;
        bool allCancelled() const;
    };
    struct Status;

    QCoro::Task<std::optional<QImage>> deviceThumbnail(QUrl url);
    QCoro::Task<QImage> make(Key key, QUrl url, QString path, std::shared_ptr<const Status> status, int pixels,
                             std::optional<ThumbnailPriority> priority, QThreadPool *pool,
                             std::shared_ptr<Pending> pending);
    std::optional<QImage> cached(const Key &key);
    void storeImage(const Key &key, const QImage &image);
    void recordFailure(const Key &key);
    void removeImages();
    ThumbnailGate &gate() const;

    std::shared_ptr<platform::ThumbnailGenerator> m_generator;
    ThumbnailGate *m_gate;
    platform::ThumbnailStore m_store;
    ImageMemory<Key> m_images{kMaxEntries, kMaxPixelBytes};
    QSet<Key> m_failed;
    std::list<Key> m_failedOrder;
    QHash<Key, std::shared_ptr<Pending>> m_pending;
    QObject m_context; ///< receives the memory-pressure signal; dies with the cache
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

size_t qHash(const ThumbnailCache::Key &key, size_t seed = 0);

} // namespace wf

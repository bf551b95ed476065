#include "views/ThumbnailCache.h"

#include "devices/DevicePhotosSession.h"
#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "platform/FileSystemCalls.h"
#include "platform/FileUri.h"
#include "platform/MemoryPressureMonitor.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/ThumbnailGenerator.h"
#include "views/CellDecorations.h"
#include "views/FocusedPaneBrowser.h"

#include <QtCore/QMimeDatabase>

#include <QCoro/QCoroFuture>

#include <charconv>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

const QString kDeviceScheme = QStringLiteral("wrenfold-device");
const QString kCameraRaw = QStringLiteral("image/x-dcraw");
constexpr qint64 kTypeSniffBytes = 4096;

std::shared_ptr<ThumbnailCache> &slot()
{
    static std::shared_ptr<ThumbnailCache> cache;
    return cache;
}

/// The queue of reads under network mounts: one thread, so a share that stops answering
/// holds it and nothing else. Lives as long as the process (a hung thread cannot be joined).
QThreadPool *networkQueue()
{
    static QThreadPool *queue = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return queue;
}

} // namespace

/// What one status read of the file found.
struct ThumbnailCache::Status {
    bool readable = false;
    bool regular = false;
    double modified = 0;       ///< seconds since 1970, with the nanoseconds
    qint64 modifiedSeconds = 0;
    qint64 size = -1;
    quint64 device = 0;
    quint64 inode = 0;
    bool cameraRaw = false;    ///< told from the name alone
};

size_t qHash(const ThumbnailCache::Key &key, size_t seed)
{
    return qHashMulti(seed, key.path, key.bucket, key.stamp, key.device, key.inode);
}

bool ThumbnailCache::Pending::allCancelled() const
{
    return std::ranges::all_of(tokens, [](const platform::CancelToken &token) { return token.isCancelled(); });
}

ThumbnailCache::ThumbnailCache(std::shared_ptr<platform::ThumbnailGenerator> generator, ThumbnailGate *gate,
                               std::optional<platform::ThumbnailStore> store)
    : m_generator(std::move(generator))
    , m_gate(gate)
    , m_store(store ? std::move(*store) : platform::ThumbnailStore())
{
    QObject::connect(&platform::MemoryPressureMonitor::shared(), &platform::MemoryPressureMonitor::pressure, &m_context,
                     [this](platform::MemoryPressureMonitor::Level) { removeImages(); });
}

ThumbnailCache::~ThumbnailCache()
{
    // Requests still waiting for a key in the making resume with none.
    for (const std::shared_ptr<Pending> &pending : std::as_const(m_pending))
        pending->promise.finish();
}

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

int ThumbnailCache::bucket(double size)
{
    if (!std::isfinite(size) || size <= 32)
        return 32;
    return int(std::ceil(size / 32)) * 32;
}

QString ThumbnailCache::secondsText(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return QStringLiteral("0.0");
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, *seconds, std::chars_format::fixed);
    QString result = QString::fromLatin1(text, written.ptr - text);
    if (!result.contains(u'.'))
        result += QStringLiteral(".0");
    return result;
}

QString ThumbnailCache::stamp(std::optional<double> modified, std::optional<qint64> size)
{
    return secondsText(modified) + u'-' + QString::number(size.value_or(-1));
}

ThumbnailGate &ThumbnailCache::gate() const
{
    return m_gate ? *m_gate : ThumbnailGate::shared();
}

std::optional<QImage> ThumbnailCache::cached(const Key &key)
{
    return m_images.find(key);
}

void ThumbnailCache::storeImage(const Key &key, const QImage &image)
{
    m_images.insert(key, image);
}

void ThumbnailCache::recordFailure(const Key &key)
{
    if (m_failed.contains(key))
        return;
    m_failed.insert(key);
    m_failedOrder.push_back(key);
    while (m_failedOrder.size() > size_t(kMaxEntries)) {
        m_failed.remove(m_failedOrder.front());
        m_failedOrder.pop_front();
    }
}

void ThumbnailCache::removeImages()
{
    m_images.clear();
}

QCoro::Task<std::optional<QImage>> ThumbnailCache::deviceThumbnail(QUrl url)
{
    const Key key{url.toString(QUrl::FullyEncoded), 0, QStringLiteral("device"), 0, 0};
    if (std::optional<QImage> hit = cached(key))
        co_return hit;
    if (m_failed.contains(key) || url.host().isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<DevicePhotosSession> session = MobileDeviceService::shared().photosSession(url.host());
    if (!session)
        co_return std::nullopt;
    const std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QImage>> asking = session->thumbnail(url);
    std::optional<QImage> image = co_await asking;
    if (alive.expired() || !image || image->isNull())
        co_return std::nullopt;
    // One image serves every size, at the device's own pixels.
    image->setDevicePixelRatio(1);
    storeImage(key, *image);
    co_return image;
}

QCoro::Task<std::optional<QImage>> ThumbnailCache::thumbnail(QUrl url, double size, std::optional<double> scale,
                                                             std::optional<ThumbnailPriority> priority,
                                                             platform::CancelToken token)
{
    if (url.scheme() == kDeviceScheme)
    {
        QCoro::Task<std::optional<QImage>> device = deviceThumbnail(url);
        co_return co_await device;
    }
    const std::optional<QString> path = platform::localPath(url);
    // Items on servers have nothing here to make a thumbnail from.
    if (!path || m_store.holds(*path))
        co_return std::nullopt;
    const int bucketSize = bucket(size);
    const double factor = scale.value_or(screenScale());
    const int pixels = std::max(1, int(std::ceil(bucketSize * (std::isfinite(factor) && factor > 0 ? factor : 1.0))));

    // Where the mount table alone says the file is on a share, its reads queue apart.
    const std::optional<QString> mount = MountTable::shared().networkMountPoint(url);
    const bool network = mount && *mount != MountTable::normalizedPath(*path);
    QThreadPool *pool = network ? networkQueue() : platform::ThreadPools::userInitiated();

    QFuture<Status> statusRead = platform::ThreadPools::run(pool, [file = *path] {
        Status status;
        const std::optional<QByteArray> native = platform::nativePath(file);
        struct stat info {};
        if (native && ::stat(native->constData(), &info) == 0) {
            status.readable = true;
            status.regular = S_ISREG(info.st_mode);
            status.modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
            status.modifiedSeconds = info.st_mtim.tv_sec;
            status.size = info.st_size;
            status.device = quint64(info.st_dev);
            status.inode = quint64(info.st_ino);
        }
        const QMimeType byName = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
        status.cameraRaw = byName.inherits(kCameraRaw);
        return status;
    });
    const std::weak_ptr<bool> alive = m_alive;
    QFuture<void> statusDone(statusRead);
    co_await statusDone;
    if (alive.expired() || statusRead.resultCount() == 0 || token.isCancelled())
        co_return std::nullopt;
    auto status = std::make_shared<const Status>(statusRead.result());
    const Key key{url.path(QUrl::FullyEncoded), bucketSize,
                  status->readable ? stamp(status->modified, status->size) : stamp(std::nullopt, std::nullopt),
                  status->device, status->inode};

    if (std::optional<QImage> hit = cached(key))
        co_return hit;
    if (network && status->readable && status->size > kNetworkSizeLimit && !status->cameraRaw)
        co_return std::nullopt;
    if (m_failed.contains(key))
        co_return std::nullopt;

    // A key already in the making is waited for, not made twice: cells scrolled back ask again.
    if (const auto running = m_pending.find(key); running != m_pending.end()) {
        std::shared_ptr<Pending> pending = *running;
        pending->tokens.append(token);
        QFuture<QImage> result = pending->promise.future();
        QFuture<void> resultDone(result);
        co_await resultDone;
        if (alive.expired() || token.isCancelled() || result.resultCount() == 0 || result.result().isNull())
            co_return std::nullopt;
        co_return result.result();
    }
    auto pending = std::make_shared<Pending>();
    pending->tokens.append(token);
    pending->promise.start();
    m_pending.insert(key, pending);
    QCoro::Task<QImage> making = make(key, url, *path, status, pixels, priority, pool, pending);
    const QImage image = co_await making;
    if (!alive.expired() && m_pending.value(key) == pending)
        m_pending.remove(key);
    pending->promise.addResult(image);
    pending->promise.finish();
    if (image.isNull() || token.isCancelled())
        co_return std::nullopt;
    co_return image;
}

QCoro::Task<QImage> ThumbnailCache::make(Key key, QUrl url, QString path, std::shared_ptr<const Status> status,
                                         int pixels, std::optional<ThumbnailPriority> priority, QThreadPool *pool,
                                         std::shared_ptr<Pending> pending)
{
    const std::weak_ptr<bool> alive = m_alive;
    const bool shared = status->readable && platform::ThumbnailStore::folderFor(pixels).has_value();
    platform::ThumbnailSubject subject{path, platform::glibFileUri(path), status->modifiedSeconds, status->size, {}, status->inode};

    struct Found {
        QString mimeType;
        QImage stored;
        bool failedBefore = false;
    };
    QFuture<Found> lookup = platform::ThreadPools::run(pool, [store = m_store, subject, shared, pixels, status] {
        Found found;
        if (!status->regular)
            return found;
        // The type from the name and the first bytes, read through the name's own bytes.
        QByteArray head;
        if (const std::optional<QByteArray> native = platform::nativePath(subject.path)) {
            if (const std::expected<int, int> fd = platform::openRegularFile(*native)) {
                head.resize(kTypeSniffBytes);
                const ssize_t n = ::read(*fd, head.data(), size_t(head.size()));
                head.resize(n > 0 ? qsizetype(n) : 0);
                ::close(*fd);
            }
        }
        found.mimeType = QMimeDatabase().mimeTypeForFileNameAndData(platform::displayText(subject.path), head).name();
        if (!shared)
            return found;
        if (std::optional<QImage> stored = store.read(subject, pixels))
            found.stored = *stored;
        else
            found.failedBefore = store.hasFailure(subject);
        return found;
    });
    QFuture<void> lookupDone(lookup);
    co_await lookupDone;
    if (alive.expired() || lookup.resultCount() == 0)
        co_return QImage();
    const Found found = lookup.result();
    if (!found.stored.isNull()) {
        storeImage(key, found.stored);
        co_return found.stored;
    }
    if (!status->regular || found.failedBefore) {
        recordFailure(key);
        co_return QImage();
    }
    subject.mimeType = found.mimeType;

    const ThumbnailPriority order =
        priority.value_or(isInFocusedPaneFolder(url) ? ThumbnailPriority::high : ThumbnailPriority::low);
    ThumbnailGate *gate = &this->gate();
    QCoro::Task<> entering = gate->enter(order);
    co_await entering;
    if (alive.expired()) {
        gate->leave();
        co_return QImage();
    }
    if (pending->allCancelled()) {
        gate->leave();
        co_return QImage();
    }
    // Made at the shared folder's box, so that what is stored serves other programs too.
    const std::optional<platform::ThumbnailStore::Folder> folder = platform::ThumbnailStore::folderFor(pixels);
    const int made = folder ? folder->box : pixels;
    platform::CancelToken work;
    std::shared_ptr<platform::ThumbnailGenerator> maker = m_generator ? m_generator : platform::ThumbnailGenerator::shared();
    const platform::ThumbnailJob job{path, found.mimeType, made};
    QCoro::Task<std::optional<QImage>> generating = maker->generate(job, pool, work);
    std::optional<QImage> image = co_await generating;
    gate->leave();
    if (alive.expired())
        co_return QImage();
    if (!image || image->isNull()) {
        recordFailure(key);
        if (shared)
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [store = m_store, subject] { store.recordFailure(subject); });
        co_return QImage();
    }
    if (shared)
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                   [store = m_store, subject, stored = *image, pixels] { store.write(subject, stored, pixels); });
    QImage answer = *image;
    if (answer.width() > pixels || answer.height() > pixels)
        answer = answer.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    storeImage(key, answer);
    co_return answer;
}

} // namespace wf

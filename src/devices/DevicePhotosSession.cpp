#include "devices/DevicePhotosSession.h"

#include "devices/DeviceLog.h"
#include "inspect/ImageMetadata.h"
#include "model/MobileDeviceService.h"
#include "platform/ContentTypes.h"
#include "platform/Delay.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "remote/AwaitedResult.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <QCoro/QCoroFuture>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

using namespace std::chrono_literals;

namespace wf {

namespace {

constexpr auto kPollStep = 100ms;
constexpr int kCameraWaits = 100;
constexpr int kCatalogWaits = 1200;
// About 5 s of a device answering "locked" before the pane says so: a phone that is being
// unlocked, or asks "Trust", answers so for a moment too.
constexpr int kLockedChecks = 51;
constexpr auto kLockPollInterval = 2s;
// Where a JPEG keeps its Exif: in the first segments, well inside the first mebibyte.
constexpr qint64 kLocationBytes = 1 << 20;

template <typename T>
RemoteSession::Result<T> ready(std::expected<T, RemoteError> answer)
{
    return QtFuture::makeReadyFuture(std::move(answer));
}

RemoteSession::Result<void> readyFailure(const RemoteError &error)
{
    QPromise<std::expected<void, RemoteError>> promise;
    promise.start();
    promise.addResult(std::unexpected(error));
    promise.finish();
    return promise.future();
}

RemoteError deviceError(const DeviceError &error)
{
    return RemoteError::device(error);
}

QString percentDecoded(const QString &path)
{
    return QUrl::fromPercentEncoding(path.toUtf8());
}

// Starts a coroutine whose answer a promise hands on; it keeps running after its Task goes.
template <typename T>
QCoro::Task<> fulfil(QCoro::Task<std::expected<T, RemoteError>> task, std::shared_ptr<QPromise<std::expected<T, RemoteError>>> promise)
{
    std::expected<T, RemoteError> answer = co_await std::move(task);
    promise->addResult(std::move(answer));
    promise->finish();
}

template <typename T>
RemoteSession::Result<T> started(QCoro::Task<std::expected<T, RemoteError>> task)
{
    auto promise = std::make_shared<QPromise<std::expected<T, RemoteError>>>();
    promise->start();
    RemoteSession::Result<T> future = promise->future();
    fulfil(std::move(task), promise);
    return future;
}

// Copies `from` into `to` under a hidden partial name beside it, flushed, then renamed over
// whatever file is there: the target is never half-written, and never removed first.
std::expected<void, RemoteError> placeCopy(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    const QString partial = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".wfpart");
    const QByteArray partialName = QFile::encodeName(partial);
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::unexpected(RemoteError::localFile(errno, from));
    ::unlink(partialName.constData());
    const int out = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return std::unexpected(RemoteError::localFile(error, to));
    }
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                error = errno;
            break;
        }
        for (ssize_t written = 0; written < got && !error;) {
            const ssize_t put = ::write(out, buffer + written, size_t(got - written));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                written += put;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    if (::close(out) != 0 && !error)
        error = errno;
    if (!error && ::rename(partialName.constData(), QFile::encodeName(to).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(partialName.constData());
        return std::unexpected(RemoteError::localFile(error, to));
    }
    return {};
}

bool isPhotoType(const QString &type, const QString &name)
{
    static const QStringList types = {QStringLiteral("image/jpeg"), QStringLiteral("image/heic"), QStringLiteral("image/heif"),
                                      QStringLiteral("image/png"), QStringLiteral("image/tiff"), QStringLiteral("image/x-adobe-dng")};
    if (types.contains(type))
        return true;
    static const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"), QStringLiteral("heif"),
                                           QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("dng")};
    return extensions.contains(platform::ContentTypes::pathExtension(name).toString().toLower());
}

} // namespace

std::optional<PhotoCoordinate> PhotoCoordinate::fromGPSText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("([+-]?\\d+(?:\\.\\d+)?)\\s*([NSEW])?"));
    QList<double> values;
    for (auto match = number.globalMatch(text); match.hasNext() && values.size() < 2;) {
        const QRegularExpressionMatch found = match.next();
        bool ok = false;
        double value = found.captured(1).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        const QString letter = found.captured(2);
        if (letter == QLatin1String("S") || letter == QLatin1String("W"))
            value = -std::fabs(value);
        values.append(value);
    }
    if (values.size() != 2)
        return std::nullopt;
    const PhotoCoordinate coordinate {values[0], values[1]};
    if (std::fabs(coordinate.latitude) > 90 || std::fabs(coordinate.longitude) > 180
        || (coordinate.latitude == 0 && coordinate.longitude == 0))
        return std::nullopt;
    return coordinate;
}

size_t qHash(const PhotoCoordinate &coordinate, size_t seed) noexcept
{
    return qHashMulti(seed, coordinate.latitude, coordinate.longitude);
}

struct DevicePhotosSession::PendingDownload {
    QPromise<std::expected<QUrl, RemoteError>> promise;
    QFuture<std::expected<QUrl, RemoteError>> future;
    QList<std::function<void(qint64)>> progress;
    qint64 size = 0;
    QString partial;
    QString target;
    platform::CancelToken cancel; // the first caller's: the one transfer stops with it

    void finish(std::expected<QUrl, RemoteError> answer)
    {
        promise.addResult(std::move(answer));
        promise.finish();
    }
};

struct DevicePhotosSession::PendingDelete {
    QPromise<std::expected<void, RemoteError>> promise;

    void finish(std::expected<void, RemoteError> answer)
    {
        promise.addResult(std::move(answer));
        promise.finish();
    }
};

struct DevicePhotosSession::PendingThumbnail {
    QPromise<std::optional<QImage>> promise;
    QFuture<std::optional<QImage>> future;

    void finish(std::optional<QImage> image)
    {
        promise.addResult(std::move(image));
        promise.finish();
    }
};

DevicePhotosSession::DevicePhotosSession(const QString &udid, std::shared_ptr<platform::TimeSource> time)
    : m_udid(udid)
    , m_time(time ? std::move(time) : platform::TimeSource::system())
    , m_thumbnails(kThumbnailsKept)
{
}

DevicePhotosSession::~DevicePhotosSession()
{
    // Nobody is left waiting on a session that goes.
    cameraRemoved();
}

QString DevicePhotosSession::temporaryFolder() const
{
    return platform::cacheDir() + QStringLiteral("/Wrenfold-device-") + m_udid.toLower();
}

namespace {

// Only regular files this user owns are removed; a link or someone else's file stays, and so
// does the folder around it.
bool removeOwnFiles(const QByteArray &folder)
{
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return false;
    bool empty = true;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            empty = false;
            continue;
        }
        if (S_ISDIR(info.st_mode) && info.st_uid == ::getuid()) {
            if (!removeOwnFiles(path) || ::rmdir(path.constData()) != 0)
                empty = false;
        } else if (S_ISREG(info.st_mode) && info.st_uid == ::getuid()) {
            if (::unlink(path.constData()) != 0)
                empty = false;
        } else {
            empty = false;
        }
    }
    ::closedir(listing);
    return empty;
}

} // namespace

void DevicePhotosSession::removeStaleTemporaryFolders()
{
    const QDir cache(platform::cacheDir());
    for (const QString &name : cache.entryList({QStringLiteral("Wrenfold-device-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        removeOwnTree(cache.filePath(name));
}

bool DevicePhotosSession::removeOwnTree(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return removeOwnFiles(path) && ::rmdir(path.constData()) == 0;
}

bool DevicePhotosSession::hasTemporaryCopy(const QString &requested) const
{
    const platform::CameraFile *found = lookUp(requested);
    const auto copy = m_downloaded.constFind(found ? pathFor(*found) : requested);
    return copy != m_downloaded.cend() && QFileInfo(*copy).isFile();
}

QUrl DevicePhotosSession::itemURL(const QString &path) const
{
    const QByteArray encoded = QUrl::toPercentEncoding(path, "/!$&'()*+,;=:@~");
    QUrl url(QStringLiteral("wrenfold-device://") + m_udid.toLower() + QString::fromLatin1(encoded), QUrl::StrictMode);
    if (!url.isValid())
        url = QUrl(QStringLiteral("wrenfold-device://") + m_udid.toLower() + QStringLiteral("/photos"));
    return url;
}

QString DevicePhotosSession::pathFor(const platform::CameraFile &file) const
{
    const QString folder = file.folderName.isEmpty() ? QStringLiteral("Roll") : file.folderName;
    const QString name = file.name.isEmpty() ? QStringLiteral("Photo") : file.name;
    return QStringLiteral("/photos/") + folder + u'/' + name;
}

void DevicePhotosSession::attach(std::shared_ptr<platform::CameraDevice> camera)
{
    if (!camera)
        return;
    if (m_camera && m_camera != camera)
        cameraRemoved();
    m_camera = std::move(camera);
    ++m_generation;
    m_catalogReady = false;
    m_opening = false;
    m_sessionError.reset();
    const platform::CameraInfo info = m_camera->info();
    qCInfo(lcDevice).nospace().noquote() << "attach camera " << (info.model.isEmpty() ? QStringLiteral("?") : info.model)
                                         << " restricted=" << m_lastOpenLocked << " open=" << m_camera->hasOpenSession();
    updateLockPoll();
}

void DevicePhotosSession::cameraRemoved()
{
    m_camera.reset();
    ++m_generation;
    m_catalogReady = false;
    m_opening = false;
    m_lockPoll.reset();
    wakeCatalogWait();
    // The camera will never answer these: each ends now.
    const auto downloads = std::exchange(m_downloads, {});
    for (const std::shared_ptr<PendingDownload> &pending : downloads)
        pending->finish(std::unexpected(deviceError(DeviceError::disconnected())));
    const auto deletes = std::exchange(m_deletes, {});
    for (const std::shared_ptr<PendingDelete> &pending : deletes)
        pending->finish(std::unexpected(deviceError(DeviceError::disconnected())));
    const auto thumbnails = std::exchange(m_thumbnailWaiters, {});
    for (const std::shared_ptr<PendingThumbnail> &pending : thumbnails)
        pending->finish(std::nullopt);
}

bool DevicePhotosSession::canDeleteOneFile() const
{
    return m_camera && m_camera->canDeleteOneFile();
}

RemoteError DevicePhotosSession::failure(const platform::CameraError &error)
{
    switch (error.kind) {
    case platform::CameraError::Kind::removed:
        cameraRemoved();
        return deviceError(DeviceError::disconnected());
    case platform::CameraError::Kind::locked: return deviceError(DeviceError::locked());
    case platform::CameraError::Kind::notSupported: return RemoteError::deviceFramework(QStringLiteral("not supported"));
    case platform::CameraError::Kind::failed: return RemoteError::deviceFramework(error.text);
    }
    return RemoteError::deviceFramework(error.text);
}

const platform::CameraFile *DevicePhotosSession::lookUp(const QString &path) const
{
    if (const auto found = m_files.constFind(path); found != m_files.cend())
        return &*found;
    const QString decoded = percentDecoded(path);
    if (decoded != path) {
        if (const auto found = m_files.constFind(decoded); found != m_files.cend())
            return &*found;
    }
    return nullptr;
}

// ---- Opening and the catalog ------------------------------------------------------------

void DevicePhotosSession::requestOpen()
{
    if (!m_camera || m_opening)
        return;
    m_opening = true;
    const quint64 generation = m_generation;
    platform::whenFinished(m_camera->openSession(), this,
                           [this, generation](const std::expected<void, platform::CameraError> &answer) { opened(generation, answer); });
}

void DevicePhotosSession::opened(quint64 generation, const std::expected<void, platform::CameraError> &answer)
{
    if (generation != m_generation)
        return;
    m_opening = false;
    qCInfo(lcDevice).noquote() << "session opened error=" + (answer ? QStringLiteral("none") : answer.error().description());
    if (!answer) {
        if (answer.error().kind == platform::CameraError::Kind::removed) {
            cameraRemoved();
            return;
        }
        m_lastOpenLocked = answer.error().kind == platform::CameraError::Kind::locked;
        m_sessionError = answer.error();
        return;
    }
    m_lastOpenLocked = false;
    // An open that succeeds is the device unlocked and trusting this computer.
    if (m_lockPoll) {
        m_lockPoll.reset();
        m_sessionError.reset();
        markLocked(false);
    }
    platform::whenFinished(m_camera->mediaFiles(), this,
                           [this, generation](const std::expected<QList<platform::CameraFile>, platform::CameraError> &files) {
                               catalogued(generation, files);
                           });
}

void DevicePhotosSession::catalogued(quint64 generation, const std::expected<QList<platform::CameraFile>, platform::CameraError> &answer)
{
    if (generation != m_generation)
        return;
    if (!answer) {
        if (answer.error().kind == platform::CameraError::Kind::removed) {
            cameraRemoved();
            return;
        }
        m_sessionError = answer.error();
        return;
    }
    m_catalog = *answer;
    m_catalogReady = true;
    qCInfo(lcDevice).nospace() << "catalog ready: " << m_catalog.size() << " media files";
    wakeCatalogWait();
}

QCoro::Task<std::expected<void, RemoteError>> DevicePhotosSession::catalog()
{
    const QPointer<DevicePhotosSession> self(this);
    const std::shared_ptr<platform::TimeSource> time = m_time;
    int lockedChecks = 0;
    for (int sleeps = 0;; ++sleeps) {
        if (sleeps == kCatalogWaits) {
            qCCritical(lcDevice) << "catalog timeout";
            co_return std::unexpected(deviceError(DeviceError::catalogTimeout()));
        }
        if (!m_camera)
            co_return std::unexpected(deviceError(DeviceError::disconnected()));
        if (m_catalogReady) {
            markLocked(false);
            co_return {};
        }
        if (m_sessionError) {
            if (m_sessionError->kind != platform::CameraError::Kind::locked)
                co_return std::unexpected(deviceError(DeviceError::sessionFailed(m_sessionError->description())));
            if (++lockedChecks == kLockedChecks) {
                markLocked(true);
                co_return std::unexpected(deviceError(DeviceError::locked()));
            }
        }
        // A catalog that arrives between checks is taken at once, without a sleep counted.
        auto wake = std::make_shared<QPromise<void>>();
        wake->start();
        m_catalogWake = wake;
        auto slept = std::make_shared<bool>(false);
        std::unique_ptr<platform::Timer> timer = time->makeTimer();
        timer->start(kPollStep, [wake, slept] {
            *slept = true;
            if (!wake->future().isFinished())
                wake->finish();
        });
        co_await wake->future();
        if (!self)
            co_return std::unexpected(RemoteError::cancelled());
        if (m_catalogWake == wake)
            m_catalogWake.reset();
        if (!*slept)
            --sleeps;
    }
}

void DevicePhotosSession::wakeCatalogWait()
{
    if (const std::shared_ptr<QPromise<void>> wake = std::exchange(m_catalogWake, nullptr); wake && !wake->future().isFinished())
        wake->finish();
}

QCoro::Task<std::expected<QList<FileItem>, RemoteError>> DevicePhotosSession::listing()
{
    const QPointer<DevicePhotosSession> self(this);
    const std::shared_ptr<platform::TimeSource> time = m_time;
    for (int sleeps = 0; !m_camera; ++sleeps) {
        if (sleeps == kCameraWaits) {
            qCCritical(lcDevice) << "list: no camera";
            co_return std::unexpected(deviceError(DeviceError::disconnected()));
        }
        co_await platform::delay(time, kPollStep);
        if (!self)
            co_return std::unexpected(RemoteError::cancelled());
    }
    qCInfo(lcDevice).nospace() << "list restricted=" << m_lastOpenLocked << " open=" << m_camera->hasOpenSession()
                               << " ready=" << m_catalogReady << " media=" << (m_catalogReady ? m_catalog.size() : -1);
    if (m_catalogReady && !m_camera->hasOpenSession() && m_catalog.isEmpty())
        m_catalogReady = false;
    if (!m_catalogReady) {
        if (!m_camera->hasOpenSession() || m_sessionError) {
            m_sessionError.reset();
            requestOpen();
        }
        QCoro::Task<std::expected<void, RemoteError>> waiting = catalog();
        const std::expected<void, RemoteError> ready = co_await std::move(waiting);
        if (!self)
            co_return std::unexpected(RemoteError::cancelled());
        if (!ready)
            co_return std::unexpected(ready.error());
    }
    co_return records();
}

QList<FileItem> DevicePhotosSession::records()
{
    m_files.clear();
    m_coordinates.clear();
    QList<FileItem> items;
    for (const platform::CameraFile &file : std::as_const(m_catalog)) {
        if ((!file.folderName.isEmpty() && !platform::isSafeChildName(file.folderName))
            || (!file.name.isEmpty() && !platform::isSafeChildName(file.name))) {
            qCWarning(lcDevice) << "left out a camera file whose name cannot be a file name, length" << file.name.size()
                                << "in a folder of length" << file.folderName.size();
            continue;
        }
        const QString path = pathFor(file);
        if (m_files.contains(path)) {
            qCWarning(lcDevice) << "left out a second camera file at one path, name length" << file.name.size();
            continue;
        }
        m_files.insert(path, file);
        FileItem item;
        item.url = itemURL(path);
        item.name = file.name.isEmpty() ? QStringLiteral("Photo") : file.name;
        item.isDirectory = false;
        item.size = file.size;
        if (!file.mimeType.isEmpty() && file.mimeType != QLatin1String("application/octet-stream"))
            item.utType = file.mimeType;
        else if (const std::optional<QString> type = platform::ContentTypes::typeForFileName(item.name))
            item.utType = *type;
        if (file.date.isValid()) {
            item.modifiedDate = file.date;
            item.createdDate = file.date;
            item.dateAdded = file.date;
        }
        if (const auto known = m_locations.constFind(item.url); known != m_locations.cend() && *known)
            m_coordinates.insert(item.url, **known);
        items.append(item);
    }
    qCInfo(lcDevice).nospace() << "listed " << items.size() << " items, " << m_coordinates.size() << " with a location";
    return items;
}

DevicePhotosSession::Result<QList<FileItem>> DevicePhotosSession::list(const QString &)
{
    return started(listing());
}

// ---- Simple answers -----------------------------------------------------------------------

DevicePhotosSession::Result<std::optional<qint64>> DevicePhotosSession::size(const QString &path)
{
    if (const platform::CameraFile *file = lookUp(path))
        return ready<std::optional<qint64>>(std::optional<qint64>(file->size));
    return ready<std::optional<qint64>>(std::unexpected(deviceError(DeviceError::notFound())));
}

QFuture<std::optional<QDateTime>> DevicePhotosSession::modificationDate(const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<QDateTime>());
}

QFuture<void> DevicePhotosSession::setModificationDate(const QDateTime &, const QString &)
{
    return QtFuture::makeReadyFuture();
}

QFuture<bool> DevicePhotosSession::isFolder(const QString &)
{
    return QtFuture::makeReadyFuture(false);
}

DevicePhotosSession::Result<void> DevicePhotosSession::upload(const QUrl &, const QString &, const TransferOptions &)
{
    return readyFailure(deviceError(DeviceError::readOnly()));
}

DevicePhotosSession::Result<void> DevicePhotosSession::upload(const QUrl &, const QString &, qint64, const TransferOptions &)
{
    return readyFailure(deviceError(DeviceError::readOnly()));
}

DevicePhotosSession::Result<void> DevicePhotosSession::setPermissions(int, const QString &)
{
    return readyFailure(RemoteError::deviceFramework(QStringLiteral("not supported")));
}

DevicePhotosSession::Result<void> DevicePhotosSession::makeFolder(const QString &)
{
    return readyFailure(deviceError(DeviceError::readOnly()));
}

DevicePhotosSession::Result<void> DevicePhotosSession::rename(const QString &, const QString &)
{
    return readyFailure(deviceError(DeviceError::readOnly()));
}

DevicePhotosSession::Result<void> DevicePhotosSession::replace(const QString &, const QString &)
{
    return readyFailure(deviceError(DeviceError::readOnly()));
}

QFuture<std::optional<QString>> DevicePhotosSession::homePath()
{
    return QtFuture::makeReadyFuture(std::optional<QString>());
}

QFuture<std::optional<int>> DevicePhotosSession::permissions(const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<int>());
}

// ---- Downloads ----------------------------------------------------------------------------

DevicePhotosSession::Result<QUrl> DevicePhotosSession::download(const QString &requested, const TransferOptions &options)
{
    if (!m_camera)
        return ready<QUrl>(std::unexpected(deviceError(DeviceError::disconnected())));
    const platform::CameraFile *found = lookUp(requested);
    if (!found)
        return ready<QUrl>(std::unexpected(deviceError(DeviceError::notFound())));
    const platform::CameraFile file = *found;
    const QString path = pathFor(file);

    if (const auto copy = m_downloaded.constFind(path); copy != m_downloaded.cend()) {
        if (QFileInfo(*copy).isFile()) {
            if (options.progress)
                options.progress(file.size);
            return ready<QUrl>(QUrl::fromLocalFile(*copy));
        }
        m_downloaded.remove(path);
    }
    // A second caller of a file on its way shares its one transfer.
    if (const auto pending = m_downloads.constFind(path); pending != m_downloads.cend()) {
        if (options.progress)
            (*pending)->progress.append(options.progress);
        return (*pending)->future;
    }

    const QString folderPath = path.section(u'/', 0, -2);
    const QString folder = temporaryFolder() + u'/' + QString(folderPath).replace(u'/', u'_');
    // The session's own folder is private from its first moment.
    QDir().mkpath(platform::cacheDir());
    const QByteArray own = QFile::encodeName(temporaryFolder());
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return ready<QUrl>(std::unexpected(RemoteError::localFile(errno, temporaryFolder())));
    if (!QDir().mkpath(folder))
        return ready<QUrl>(std::unexpected(RemoteError::localFile(EACCES, folder)));
    const QString name = file.name.isEmpty() ? QStringLiteral("Photo") : file.name;

    auto pending = std::make_shared<PendingDownload>();
    pending->promise.start();
    pending->future = pending->promise.future();
    pending->size = file.size;
    pending->target = folder + u'/' + name;
    pending->partial = folder + QStringLiteral("/.") + name + QStringLiteral(".wfpart");
    if (options.progress)
        pending->progress.append(options.progress);
    pending->cancel = options.cancel;
    QFile::remove(pending->partial);
    m_downloads.insert(path, pending);
    ++m_cameraDownloads;
    platform::whenFinished(m_camera->download(file, pending->partial, options.cancel), this,
                           [this, path, pending](const std::expected<void, platform::CameraError> &answer) {
                               downloaded(path, pending, answer);
                           });
    return pending->future;
}

void DevicePhotosSession::downloaded(const QString &path, const std::shared_ptr<PendingDownload> &pending,
                                     const std::expected<void, platform::CameraError> &answer)
{
    // Ended already: the camera went away meanwhile.
    if (m_downloads.value(path) != pending) {
        QFile::remove(pending->partial);
        return;
    }
    m_downloads.remove(path);
    if (!answer) {
        QFile::remove(pending->partial);
        const RemoteError error = failure(answer.error());
        pending->finish(std::unexpected(pending->cancel.isCancelled() ? RemoteError::cancelled() : error));
        return;
    }
    if (::rename(QFile::encodeName(pending->partial).constData(), QFile::encodeName(pending->target).constData()) != 0) {
        const int error = errno;
        QFile::remove(pending->partial);
        pending->finish(std::unexpected(RemoteError::localFile(error, pending->target)));
        return;
    }
    m_downloaded.insert(path, pending->target);
    for (const auto &progress : std::as_const(pending->progress))
        progress(pending->size);
    pending->finish(QUrl::fromLocalFile(pending->target));
}

void DevicePhotosSession::discardTemporaryCopy(const QString &requested)
{
    const platform::CameraFile *found = lookUp(requested);
    const QString path = found ? pathFor(*found) : requested;
    // Unlinking a large video can take a while on a busy disk: not on the GUI thread.
    if (const QString copy = m_downloaded.take(path); !copy.isEmpty())
        platform::ThreadPools::run(platform::ThreadPools::utility(), [copy] { QFile::remove(copy); });
}

DevicePhotosSession::Result<void> DevicePhotosSession::download(const QString &path, const QUrl &localFile, qint64,
                                                                const TransferOptions &options)
{
    return started(intoLocalFile(path, localFile.toLocalFile(), options));
}

QCoro::Task<std::expected<void, RemoteError>> DevicePhotosSession::intoLocalFile(QString path, QString target,
                                                                                  TransferOptions options)
{
    QFuture<std::expected<QUrl, RemoteError>> copying = download(path, options);
    QCoro::Task<std::expected<QUrl, RemoteError>> waiting = awaitedResult(copying);
    const std::expected<QUrl, RemoteError> copy = co_await std::move(waiting);
    if (!copy)
        co_return std::unexpected(copy.error());
    struct stat there {};
    if (::lstat(QFile::encodeName(target).constData(), &there) == 0 && S_ISDIR(there.st_mode))
        co_return std::unexpected(RemoteError::alreadyExists(target));
    const QString from = copy->toLocalFile();
    QFuture<std::expected<void, RemoteError>> placing =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [from, target] { return placeCopy(from, target); });
    co_await QFuture<void>(placing);
    co_return placing.result();
}

// ---- Deleting -----------------------------------------------------------------------------

DevicePhotosSession::Result<void> DevicePhotosSession::remove(const QString &requested, bool)
{
    if (!m_camera)
        return readyFailure(deviceError(DeviceError::disconnected()));
    const platform::CameraFile *found = lookUp(requested);
    if (!found)
        return readyFailure(deviceError(DeviceError::notFound()));
    const platform::CameraFile file = *found;
    const QString path = pathFor(file);
    auto pending = std::make_shared<PendingDelete>();
    pending->promise.start();
    Result<void> future = pending->promise.future();
    m_deletes.append(pending);
    platform::whenFinished(m_camera->remove(file), this,
                           [this, path, file, pending](const std::expected<void, platform::CameraError> &answer) {
                               if (!m_deletes.removeOne(pending))
                                   return;
                               if (!answer) {
                                   pending->finish(std::unexpected(failure(answer.error())));
                                   return;
                               }
                               // Out of the catalog too: the next listing is built from it, and would
                               // show the photo again.
                               m_catalog.removeIf([&](const platform::CameraFile &listed) { return pathFor(listed) == path; });
                               m_files.remove(path);
                               if (const QString copy = m_downloaded.take(path); !copy.isEmpty())
                                   QFile::remove(copy);
                               m_thumbnails.remove(path);
                               qCInfo(lcDevice).noquote() << "deleted" << (file.name.isEmpty() ? QStringLiteral("?") : file.name);
                               pending->finish({});
                           });
    return future;
}

// ---- Thumbnails ---------------------------------------------------------------------------

QCoro::Task<std::optional<QImage>> DevicePhotosSession::thumbnail(QUrl url)
{
    const platform::CameraFile *found = lookUp(url.path(QUrl::FullyEncoded));
    if (!found)
        found = lookUp(url.path());
    if (!found || !m_camera)
        co_return std::nullopt;
    const platform::CameraFile file = *found;
    const QString path = pathFor(file);
    if (const QImage *held = m_thumbnails.object(path))
        co_return *held;

    std::shared_ptr<PendingThumbnail> pending = m_thumbnailWaiters.value(path);
    if (!pending) {
        pending = std::make_shared<PendingThumbnail>();
        pending->promise.start();
        pending->future = pending->promise.future();
        m_thumbnailWaiters.insert(path, pending);
        platform::whenFinished(m_camera->thumbnail(file), this,
                               [this, path, pending](const std::expected<QImage, platform::CameraError> &answer) {
                                   if (m_thumbnailWaiters.value(path) != pending)
                                       return;
                                   m_thumbnailWaiters.remove(path);
                                   if (!answer) {
                                       if (answer.error().kind == platform::CameraError::Kind::removed)
                                           cameraRemoved();
                                       pending->finish(std::nullopt);
                                       return;
                                   }
                                   m_thumbnails.insert(path, new QImage(*answer));
                                   pending->finish(*answer);
                               });
    }
    const QFuture<std::optional<QImage>> future = pending->future;
    co_await QFuture<void>(future);
    if (future.resultCount() == 0)
        co_return std::nullopt;
    co_return future.result();
}

// ---- Locations ----------------------------------------------------------------------------

QCoro::Task<> DevicePhotosSession::readLocations(QList<QUrl> urls)
{
    for (const QUrl &url : urls) {
        QCoro::Task<> reading = readLocation(url);
        co_await std::move(reading);
    }
}

namespace {

// The position written in a photo's Exif, read from a local copy of (the start of) it.
std::optional<QString> locationIn(const QString &path)
{
    const std::optional<ImageMetadata> metadata = ImageMetadata::read(QUrl::fromLocalFile(path));
    return metadata ? metadata->locationText : std::nullopt;
}

bool keepsExifFurtherIn(const QString &type, const QString &name)
{
    const QString extension = platform::ContentTypes::pathExtension(name).toString().toLower();
    return type == QLatin1String("image/heic") || type == QLatin1String("image/heif") || extension == QLatin1String("heic")
        || extension == QLatin1String("heif");
}

} // namespace

QCoro::Task<> DevicePhotosSession::readLocation(QUrl url)
{
    const QPointer<DevicePhotosSession> self(this);
    if (m_locations.contains(url) || !m_camera)
        co_return;
    const platform::CameraFile *found = lookUp(url.path());
    if (!found)
        co_return;
    const platform::CameraFile file = *found;
    const QString path = pathFor(file);
    m_locations.insert(url, std::nullopt);
    if (!isPhotoType(file.mimeType, file.name))
        co_return;

    std::optional<QString> text;
    bool readWhole = keepsExifFurtherIn(file.mimeType, file.name);
    QFuture<std::expected<QByteArray, platform::CameraError>> reading = m_camera->readStart(file, kLocationBytes);
    co_await QFuture<void>(reading);
    if (!self)
        co_return;
    if (reading.resultCount() > 0) {
        const std::expected<QByteArray, platform::CameraError> start = reading.result();
        if (start) {
            // A private scratch copy, named like the photo so that its reader knows the type.
            const QString scratch = temporaryFolder() + QStringLiteral("/.location-") + (file.name.isEmpty() ? QStringLiteral("Photo") : file.name);
            QDir().mkpath(platform::cacheDir());
            ::mkdir(QFile::encodeName(temporaryFolder()).constData(), 0700);
            QFuture<std::optional<QString>> parsing =
                platform::ThreadPools::run(platform::ThreadPools::utility(), [scratch, bytes = *start]() -> std::optional<QString> {
                    QFile out(scratch);
                    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        return std::nullopt;
                    out.write(bytes);
                    out.close();
                    std::optional<QString> found = locationIn(scratch);
                    QFile::remove(scratch);
                    return found;
                });
            co_await QFuture<void>(parsing);
            if (!self)
                co_return;
            text = parsing.resultCount() > 0 ? parsing.result() : std::nullopt;
        } else if (start.error().kind == platform::CameraError::Kind::notSupported) {
            readWhole = true;
        } else {
            failure(start.error());
            co_return;
        }
    }
    if (!text && readWhole) {
        // The temporary copy, which a later import or preview reuses.
        QFuture<std::expected<QUrl, RemoteError>> copying = download(path);
        QCoro::Task<std::expected<QUrl, RemoteError>> waiting = awaitedResult(copying);
        const std::expected<QUrl, RemoteError> copy = co_await std::move(waiting);
        if (!self || !copy)
            co_return;
        QFuture<std::optional<QString>> parsing =
            platform::ThreadPools::run(platform::ThreadPools::utility(), [local = copy->toLocalFile()] { return locationIn(local); });
        co_await QFuture<void>(parsing);
        if (!self)
            co_return;
        text = parsing.resultCount() > 0 ? parsing.result() : std::nullopt;
    }
    const std::optional<PhotoCoordinate> coordinate = text ? PhotoCoordinate::fromGPSText(*text) : std::nullopt;
    m_locations.insert(url, coordinate);
    if (coordinate)
        m_coordinates.insert(url, *coordinate);
}

// ---- Lock state ---------------------------------------------------------------------------

void DevicePhotosSession::markLocked(bool locked)
{
    MobileDeviceService &service = MobileDeviceService::shared();
    std::optional<MobileDevice> record = service.device(m_udid);
    if (record && record->isLocked != locked) {
        qCInfo(lcDevice).noquote() << (locked ? "locked" : "unlocked");
        record->isLocked = locked;
        service.update(*record);
        service.reloadTabs(m_udid);
    }
    updateLockPoll();
}

void DevicePhotosSession::updateLockPoll()
{
    const std::optional<MobileDevice> record = MobileDeviceService::shared().device(m_udid);
    if (!m_camera || !record || !record->isLocked) {
        m_lockPoll.reset();
        return;
    }
    if (m_lockPoll)
        return;
    m_lockPoll = m_time->makeTimer();
    m_lockPoll->start(kLockPollInterval, [this] { lockPollTick(); });
}

void DevicePhotosSession::lockPollTick()
{
    // Every 2 s the camera is opened again, until an open succeeds (opened() ends this).
    requestOpen();
    if (m_lockPoll)
        m_lockPoll->start(kLockPollInterval, [this] { lockPollTick(); });
}

// ---- Close --------------------------------------------------------------------------------

QFuture<void> DevicePhotosSession::close()
{
    if (m_camera) {
        m_camera->closeSession();
        m_catalogReady = false;
        qCInfo(lcDevice) << "session closed";
    }
    const QByteArray folder = QFile::encodeName(temporaryFolder());
    if (removeOwnFiles(folder))
        ::rmdir(folder.constData());
    return QtFuture::makeReadyFuture();
}

} // namespace wf

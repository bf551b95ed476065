// Downloads and removals of downloads: members of ICloudStatusService.

#include "model/cloud/ICloudStatusService.h"

#include "model/BulkDirectoryReader.h"
#include "platform/Delay.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QPointer>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

using platform::CancelToken;
using platform::CloudDownloadingStatus;
using platform::CloudProbe;
using platform::CloudValues;
using platform::ThreadPools::run;
using platform::ThreadPools::userInitiated;
using namespace std::chrono_literals;

namespace {

// One read when a file's content is forced down.
constexpr std::size_t kReadChunk = 4 * 1024 * 1024;
// Smallest change of a file's fraction that is published, besides reaching the end.
constexpr double kProgressStep = 0.01;
// A placeholder's real file is looked for this often, this many times (about 2 minutes).
constexpr auto kPlaceholderPollInterval = 500ms;
constexpr int kPlaceholderPolls = 240;
// A single removal is checked this often; it is issued again after some checks, a few times.
constexpr auto kEvictionCheckInterval = 1500ms;
constexpr int kChecksPerAttempt = 4;
constexpr int kAttempts = 5;
// After evicting a folder's files, the time given to the system before a forced rescan.
constexpr auto kRecursiveSettleTime = 6s;
// Regular files evicted at most by one folder's removal.
constexpr qsizetype kChildFileLimit = 5000;


// Forces a file's content down by reading it through, publishing the fraction read at least
// every kProgressStep. Only a regular file is read (a link, a FIFO or a device never is);
// every failure just ends the reading.
void readThrough(const QString &path, const CancelToken &token, const std::function<void(double)> &publish)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    if (!native || ::lstat(native->constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    CloudProbe::shared().startDownloading(*native);
    const qint64 size = qint64(st.st_size);

    const int fd = ::open(native->constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return;
    }
    std::vector<char> buffer(kReadChunk);
    qint64 done = 0;
    double published = 0.0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || token.isCancelled())
            break;
        done += n;
        const double fraction = size >= 1 ? std::min(double(done) / double(size), 1.0) : 0.0;
        if (fraction == 1.0 || fraction - published >= kProgressStep) {
            publish(fraction);
            published = fraction;
        }
    }
    ::close(fd);
}

// Whether an eviction took effect: a synced item "not downloaded", any other item a stub.
bool evictionTookEffect(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return false;
    CloudProbe &probe = CloudProbe::shared();
    const std::optional<CloudValues> values = probe.cloudValues(*native);
    if (values && values->isUbiquitous == true)
        return values->downloadingStatus == CloudDownloadingStatus::notDownloaded;
    return platform::existsWithoutFollowingLinks(path) && probe.isDataless(*native) == true;
}

void evict(const QString &path)
{
    if (const std::optional<QByteArray> native = platform::nativePath(path))
        CloudProbe::shared().evict(*native);
}

} // namespace

void ICloudStatusService::download(const QUrl &url, bool recursive, std::function<void()> completion)
{
    const QString key = pathKey(url);
    if (key.isEmpty() || m_downloading.contains(key))
        return;
    m_downloading.insert(key, 0.0);
    m_downloadTokens.insert(key, CancelToken());
    Q_EMIT downloadingChanged();
    bumpVersion();

    QStringList paths;
    if (recursive) {
        const QString prefix = key == u"/" ? key : key + QLatin1Char('/');
        for (const QString &path : std::as_const(m_evictedPaths)) {
            if (path.size() > prefix.size() && path.startsWith(prefix))
                paths.append(path);
        }
        // A folder's path sorts before the paths inside it.
        std::sort(paths.begin(), paths.end());
    } else {
        paths.append(key);
    }
    // Started at the next turn, so that the completion never runs inside this call.
    QPointer<ICloudStatusService> self(this);
    QMetaObject::invokeMethod(this, [self, key, paths, completion = std::move(completion)]() mutable {
        if (self)
            self->runDownload(key, paths, std::move(completion));
    }, Qt::QueuedConnection);
}

// The coroutines below await only named futures and tasks: GCC 12 destroys some temporaries
// of a co_await expression twice.

QCoro::Task<void> ICloudStatusService::runDownload(QString key, QStringList paths, std::function<void()> completion)
{
    QPointer<ICloudStatusService> self(this);
    const std::shared_ptr<platform::TimeSource> time = m_time;
    const CancelToken token = m_downloadTokens.value(key);
    const qsizetype count = paths.size();

    for (qsizetype i = 0; i < count; ++i) {
        if (token.isCancelled())
            break;
        const QString path = paths.at(i);
        const QUrl url = platform::fileUrl(path);
        const std::optional<QUrl> target = placeholderTarget(url);
        if (target) {
            // The system replaces a placeholder by its real file; wait for that to appear.
            const QString targetPath = pathKey(*target);
            QFuture<void> started = run(userInitiated(), [path] {
                if (const std::optional<QByteArray> native = platform::nativePath(path))
                    CloudProbe::shared().startDownloading(*native);
            });
            co_await started;
            for (int check = 1; check <= kPlaceholderPolls; ++check) {
                QFuture<bool> arrival = run(userInitiated(), [targetPath] { return platform::existsWithoutFollowingLinks(targetPath); });
                const bool arrived = co_await arrival;
                if (!self)
                    co_return;
                if (arrived || check == kPlaceholderPolls)
                    break;
                QCoro::Task<> pause = platform::delay(time, kPlaceholderPollInterval);
                co_await pause;
                if (!self)
                    co_return;
            }
        } else {
            const double base = double(i) / double(count);
            const double span = 1.0 / double(count);
            QFuture<void> read = run(userInitiated(), [self, key, path, token, base, span] {
                readThrough(path, token, [&](double fraction) {
                    const double value = base + fraction * span;
                    postToGui([self, key, token, value] {
                        if (self && self->m_downloadTokens.value(key) == token)
                            self->setProgress(key, value);
                    });
                });
            });
            co_await read;
            if (!self)
                co_return;
        }
        QFuture<bool> check = run(userInitiated(), [url] { return isDownloaded(url); });
        const bool downloaded = co_await check;
        if (!self)
            co_return;
        if (downloaded)
            markLocal(url);
    }
    finishDownload(key, completion);
}

void ICloudStatusService::setProgress(const QString &key, double fraction)
{
    auto it = m_downloading.find(key);
    if (it == m_downloading.end() || *it == fraction)
        return;
    *it = fraction;
    Q_EMIT downloadingChanged();
}

void ICloudStatusService::finishDownload(const QString &key, const std::function<void()> &completion)
{
    m_downloading.remove(key);
    m_downloadTokens.remove(key);
    Q_EMIT downloadingChanged();
    if (m_cancelled.remove(key))
        Q_EMIT cancelledChanged();
    bumpVersion();
    if (completion)
        completion();
}

void ICloudStatusService::cancelDownload(const QUrl &url)
{
    const QString key = pathKey(url);
    if (!m_downloading.contains(key) || m_externalDownloads.contains(key))
        return;
    m_downloadTokens.value(key).cancel();
    if (!m_cancelled.contains(key)) {
        m_cancelled.insert(key);
        Q_EMIT cancelledChanged();
    }
}

namespace {
std::function<void(const QUrl &)> &opener()
{
    static std::function<void(const QUrl &)> open;
    return open;
}
} // namespace

void ICloudStatusService::setOpener(std::function<void(const QUrl &)> open)
{
    opener() = std::move(open);
}

void ICloudStatusService::downloadThenOpen(const QUrl &url)
{
    const QUrl target = placeholderTarget(url).value_or(url);
    download(url, false, [target] {
        if (const auto &open = opener())
            open(target);
    });
}

void ICloudStatusService::removeDownload(const QUrl &url, bool recursive)
{
    const QString key = pathKey(url);
    if (key.isEmpty())
        return;
    m_confirmedLocal.remove(key);
    m_confirmedEvicted.insert(key, now());
    m_evictedPaths.insert(key);
    if (!m_evicting.contains(key)) {
        m_evicting.insert(key);
        Q_EMIT evictingChanged();
    }
    bumpVersion();

    // Nothing can take effect where the probe cannot evict: fail now rather than check for 30 s.
    if (!CloudProbe::shared().supportsEviction()) {
        finishRemoveDownload(key, false);
        return;
    }
    runRemoval(key, platform::fileUrl(key), recursive);
}

QCoro::Task<void> ICloudStatusService::runRemoval(QString key, QUrl url, bool recursive)
{
    QPointer<ICloudStatusService> self(this);
    const std::shared_ptr<platform::TimeSource> time = m_time;

    if (recursive) {
        // The folder is walked off the GUI thread: provider folders are often network mounts.
        QFuture<void> evicted = run(userInitiated(), [url] {
            for (const QUrl &child : childFiles(url))
                evict(pathKey(child));
        });
        co_await evicted;
        if (!self)
            co_return;
        QCoro::Task<> settle = platform::delay(time, kRecursiveSettleTime);
        co_await settle;
        if (!self)
            co_return;
        if (m_evicting.remove(key))
            Q_EMIT evictingChanged();
        refresh(true);
        co_return;
    }

    QFuture<void> first = run(userInitiated(), [key] { evict(key); });
    co_await first;
    bool evicted = false;
    int attempt = 0;
    int check = 0;
    for (;;) {
        if (!self)
            co_return;
        QCoro::Task<> pause = platform::delay(time, kEvictionCheckInterval);
        co_await pause;
        if (!self)
            co_return;
        QFuture<bool> test = run(userInitiated(), [key] { return evictionTookEffect(key); });
        evicted = co_await test;
        if (!self)
            co_return;
        if (evicted)
            break;
        if (++check < kChecksPerAttempt)
            continue;
        if (++attempt == kAttempts)
            break;
        QFuture<void> again = run(userInitiated(), [key] { evict(key); });
        co_await again;
        check = 0;
    }
    finishRemoveDownload(key, evicted);
}

void ICloudStatusService::finishRemoveDownload(const QString &key, bool succeeded)
{
    if (m_evicting.remove(key))
        Q_EMIT evictingChanged();
    if (!succeeded) {
        m_confirmedEvicted.remove(key);
        m_evictedPaths.remove(key);
    }
    bumpVersion();
}

QList<QUrl> ICloudStatusService::childFiles(const QUrl &folder)
{
    const QString root = pathKey(folder);
    if (root.isEmpty())
        return {};
    QList<QUrl> files;
    BulkDirectoryReader reader;
    BulkDirectoryReader::WalkOptions options;
    options.skipHidden = true;
    (void)reader.walkWithPaths(root, options, [&](const std::string &inside, const BulkDirectoryReader::Entry &entry) {
        if (entry.type != BulkDirectoryReader::Type::Regular)
            return true;
        QString path = root == u"/" ? QString() : root;
        if (!inside.empty())
            path += QLatin1Char('/') + platform::pathFromNative(inside.data(), qsizetype(inside.size()));
        path += QLatin1Char('/') + platform::pathFromNative(entry.name.data(), qsizetype(entry.name.size()));
        files.append(platform::fileUrl(path));
        return files.size() < kChildFileLimit;
    });
    return files;
}

} // namespace wf

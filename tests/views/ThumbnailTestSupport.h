#pragma once

#include "platform/Paths.h"
#include "platform/ThumbnailGenerator.h"
#include "support/TestSupport.h"
#include "views/ThumbnailCache.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <QCoro/QCoroFuture>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <set>

namespace wf::test {

/// A generator that counts its calls and answers a plain square of the asked pixels, or none
/// for the paths it is told fail; with `hold` set, every call waits until release().
class CountingGenerator : public platform::ThumbnailGenerator
{
public:
    int calls = 0;
    QList<platform::ThumbnailJob> jobs;
    std::set<QString> failing;
    bool hold = false;

    QCoro::Task<std::optional<QImage>> generate(platform::ThumbnailJob job, QThreadPool *, platform::CancelToken) override
    {
        ++calls;
        jobs.append(job);
        if (hold) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            m_held.append(gate);
            QFuture<void> released = gate->future();
            co_await released;
        }
        if (failing.contains(job.path))
            co_return std::nullopt;
        QImage image(job.pixels, job.pixels, QImage::Format_ARGB32);
        image.fill(QColor(40, 120, 200));
        co_return image;
    }

    int held() const { return int(m_held.size()); }
    void release()
    {
        for (const auto &gate : std::exchange(m_held, {}))
            gate->finish();
    }

private:
    QList<std::shared_ptr<QPromise<void>>> m_held;
};

/// Answers thumbnail requests when the test says so.
class ScriptedThumbnailCache : public ThumbnailCache
{
public:
    struct Request {
        QUrl url;
        double size = 0;
        std::shared_ptr<QPromise<QImage>> promise;
    };
    QList<Request> requests;

    QCoro::Task<std::optional<QImage>> thumbnail(QUrl url, double size, std::optional<double>,
                                                 std::optional<ThumbnailPriority>, platform::CancelToken) override
    {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        requests.append({url, size, promise});
        QFuture<QImage> future = promise->future();
        QFuture<void> done(future);
        co_await done;
        if (future.resultCount() == 0)
            co_return std::nullopt;
        co_return future.result();
    }

    void answer(qsizetype at, const QImage &image)
    {
        requests[at].promise->addResult(image);
        requests[at].promise->finish();
    }
};

/// The key the cache files `path` under for `bucket`, from the file's status now.
inline ThumbnailCache::Key cacheKey(const QString &path, int bucket)
{
    struct stat info {};
    if (::stat(platform::nativePath(path)->constData(), &info) != 0)
        return {platform::fileUrl(path).path(QUrl::FullyEncoded), bucket, ThumbnailCache::stamp(std::nullopt, std::nullopt), 0, 0};
    const double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
    return {platform::fileUrl(path).path(QUrl::FullyEncoded), bucket, ThumbnailCache::stamp(modified, info.st_size),
            quint64(info.st_dev), quint64(info.st_ino)};
}

/// Removes a file by its own bytes: QTemporaryDir cannot remove a name that is not UTF-8.
inline void removeByBytes(const QString &path)
{
    if (const std::optional<QByteArray> native = platform::nativePath(path))
        ::unlink(native->constData());
}

/// A request run to its end: the answer once it came.
struct Answer {
    bool done = false;
    std::optional<QImage> image;
};

inline std::shared_ptr<Answer> ask(ThumbnailCache &cache, const QString &path, double size, double scale = 1.0,
                                   std::optional<ThumbnailPriority> priority = ThumbnailPriority::high,
                                   platform::CancelToken token = {})
{
    auto answer = std::make_shared<Answer>();
    [](ThumbnailCache &cache, QUrl url, double size, double scale, std::optional<ThumbnailPriority> priority,
       platform::CancelToken token, std::shared_ptr<Answer> answer) -> QCoro::Task<> {
        QCoro::Task<std::optional<QImage>> asking = cache.thumbnail(url, size, scale, priority, token);
        answer->image = co_await asking;
        answer->done = true;
    }(cache, platform::fileUrl(path), size, scale, priority, token, answer);
    return answer;
}

/// Asks and waits for the answer (at most `timeoutMs`).
inline std::optional<QImage> thumbnailOf(ThumbnailCache &cache, const QString &path, double size, double scale = 1.0,
                                         int timeoutMs = 20000)
{
    const std::shared_ptr<Answer> answer = ask(cache, path, size, scale);
    waitUntil([&] { return answer->done; }, timeoutMs);
    return answer->image;
}

/// The longest time the GUI thread spent on the CPU in one pass of its event loop, while
/// waiting for `done`: what a person would feel as a stall, whatever else loads the machine.
inline double longestGuiTurnCpuMs(const std::function<bool()> &done, int timeoutMs)
{
    const auto cpuMs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    };
    QElapsedTimer total;
    total.start();
    double longest = 0;
    while (!done() && total.elapsed() < timeoutMs) {
        const double before = cpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, cpuMs() - before);
        ::usleep(1000);
    }
    return longest;
}

} // namespace wf::test

#include "sidebar/FileIconLookup.h"

#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QMutex>
#include <QtCore/QPromise>

#include <deque>
#include <vector>

namespace wf {

namespace {

FileIconMaker &maker()
{
    static FileIconMaker installed;
    return installed;
}

IconImage madeIcon(const QUrl &standardized, const FileIconMaker &make)
{
    FileIcons::MadeIcon made = make(standardized, false, std::nullopt);
    if (made.cacheable)
        FileIcons::storeIcon(made.icon, standardized);
    return made.icon;
}

FileIconMaker currentMaker()
{
    return maker() ? maker() : FileIconMaker(&FileIcons::makeIcon);
}

struct PendingIcon {
    QUrl url;
    FileIconMaker make;
    QPromise<IconImage> promise;
};

// Missed icons are made by a few drainers that take them in batches. A pool task for each
// icon spent more time waking threads and fighting over the cache's lock than making icons:
// a start page or a folder tree asks for thousands at once.
struct IconQueue {
    static constexpr int kMaxDrainers = 2;
    static constexpr qsizetype kBatch = 64;
    QMutex mutex;
    std::deque<PendingIcon> pending;
    int drainers = 0;
};

IconQueue &iconQueue()
{
    static IconQueue queue;
    return queue;
}

void drainIcons()
{
    IconQueue &queue = iconQueue();
    std::vector<PendingIcon> batch;
    for (;;) {
        {
            const QMutexLocker lock(&queue.mutex);
            if (queue.pending.empty()) {
                --queue.drainers;
                return;
            }
            const qsizetype count = std::min<qsizetype>(IconQueue::kBatch, qsizetype(queue.pending.size()));
            for (qsizetype i = 0; i < count; ++i) {
                batch.push_back(std::move(queue.pending.front()));
                queue.pending.pop_front();
            }
        }
        for (PendingIcon &item : batch) {
            item.promise.addResult(madeIcon(item.url, item.make));
            item.promise.finish();
        }
        batch.clear();
    }
}

} // namespace

QFuture<IconImage> fileIcon(const QUrl &url)
{
    const QUrl standardized = platform::canonicalUrl(url);
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(standardized))
        return QtFuture::makeReadyFuture(std::move(*cached));
    PendingIcon item{standardized, currentMaker(), QPromise<IconImage>()};
    item.promise.start();
    QFuture<IconImage> future = item.promise.future();
    IconQueue &queue = iconQueue();
    bool startDrainer = false;
    {
        const QMutexLocker lock(&queue.mutex);
        queue.pending.push_back(std::move(item));
        startDrainer = queue.drainers < IconQueue::kMaxDrainers;
        if (startDrainer)
            ++queue.drainers;
    }
    if (startDrainer)
        platform::ThreadPools::userInitiated()->start(&drainIcons);
    return future;
}

IconImage fileIconNow(const QUrl &url)
{
    const QUrl standardized = platform::canonicalUrl(url);
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(standardized))
        return std::move(*cached);
    return madeIcon(standardized, currentMaker());
}

void setFileIconMakerForTesting(FileIconMaker make)
{
    maker() = std::move(make);
}

} // namespace wf

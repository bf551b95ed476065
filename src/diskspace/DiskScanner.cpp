/*
 * Measures a folder tree with several threads and reports it through a handle that may be
 * destroyed at any time. A shared job holds a queue of folders: each worker takes one, reads it
 * without the queue lock, adds nodes from its own arena and queues the subfolders it found. A
 * watcher thread sends progress and, once the last worker has left, finishes the tree and posts
 * the result to the handle's thread. Each thread holds the job by shared pointer, so nothing has
 * to be joined. A plain measurement runs the same worker code on the caller's thread, without
 * handle or watcher.
 */
#include "DiskScanner.h"

#include "model/BulkDirectoryReader.h"
#include "platform/Paths.h"

#include <QtCore/QDir>

#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace wf {

namespace {

using Clock = std::chrono::steady_clock;

// 1 MiB. Pending folders wait in a heap-allocated queue rather than in recursive calls, so a
// deeper tree needs no more stack.
constexpr std::size_t kThreadStack = 1024 * 1024;

using FolderHook = std::shared_ptr<const std::function<void(const QString &)>>;

// Copied by each worker before it runs, so that a test may set it again while a cancelled
// scan's workers are still on their way out.
std::mutex folderHookLock;
FolderHook folderHook;
// Lets scans without a hook skip the mutex for every folder.
std::atomic<bool> hasFolderHook = false;

// The returned shared pointer keeps the function alive while it runs, even if another one is set
// meanwhile.
FolderHook beforeFolderHook()
{
    if (!hasFolderHook.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard locker(folderHookLock);
    return folderHook;
}

// A file with several links, counted once per scan. The inode alone repeats across btrfs
// subvolumes, which have devices of their own.
struct LinkKey {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const LinkKey &) const = default;
};
struct LinkKeyHash {
    std::size_t operator()(const LinkKey &key) const { return std::hash<std::uint64_t>()(key.inode * 0x9E3779B97F4A7C15ull ^ key.device); }
};

// The thread is detached, so whatever the body needs must be kept alive by its own captures; scans
// capture the job's shared pointer. Returns false if no thread could be created, in which case the
// body never runs.
bool startThread(std::function<void()> body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kThreadStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // pthread_create passes a single pointer, so the body moves to the heap. The new thread owns
    // and frees it; if creation fails, it is freed here.
    auto *owned = new std::function<void()>(std::move(body));
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, [](void *argument) -> void * {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()> *>(argument));
        (*run)();
        return nullptr;
    }, owned);
    pthread_attr_destroy(&attributes);
    if (failed)
        delete owned;
    return !failed;
}

QString textOf(const std::string &bytes)
{
    return platform::pathFromNative(bytes.data(), qsizetype(bytes.size()));
}

// Gives an empty string when there is no native form; prepare then treats the root as one that
// cannot be scanned.
std::string bytesOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native ? std::string(native->constData(), std::size_t(native->size())) : std::string();
}

std::string lastComponent(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return path == "/" || slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// State shared by the workers, the watcher and the handle. The fields are grouped by the mutex
// that guards them; those before the first mutex, apart from the result being filled, are set up
// before any thread starts and only read afterwards.
struct DiskScanJob {
    struct Work {
        DiskNode *node;
        std::string relative; ///< from the root, "." for the root itself
        DiskNode *top;        ///< the folder directly in the root this one lies in; none for the root
    };

    std::string rootPath;
    // Folders are opened relative to this descriptor; it stays open until the last holder of the
    // job lets go.
    int rootFd = -1;
    // 0 when the kernel reported no mount ID; device numbers are compared instead.
    std::uint64_t rootMount = 0;
    std::uint64_t rootDevice = 0;
    // Absolute native paths, matched whole.
    std::set<std::string> excluding;
    int workerCount = 1;
    Clock::time_point started = Clock::now();
    std::shared_ptr<DiskScanResult> result = std::make_shared<DiskScanResult>();

    // The stack of folders still to read.
    std::mutex condMutex;
    std::condition_variable cond;
    std::vector<Work> queue;
    // Folders queued or being read, starting at 1 for the root. An empty queue alone does not mean
    // the end, since a busy worker may still add to it.
    qint64 outstanding = 1;
    bool cancelled = false;
    std::atomic<bool> cancelFlag{false}; ///< the same, read between entries without the lock
    platform::CancelToken token;          ///< a measurement's caller's; never cancelled for a scan
    bool skipHidden = false;              ///< leave dot-entries out and never enter dot-folders

    // Running totals; never held together with condMutex, never across a system call.
    std::mutex statsMutex;
    qint64 bytes = 0;
    qint64 items = 0;
    // Bytes read below each folder directly in the root. The root's loose files are in `bytes`
    // only.
    std::unordered_map<const DiskNode *, qint64> byTop;
    qint64 skippedCount = 0;
    QList<QUrl> skipped;
    std::unordered_set<LinkKey, LinkKeyHash> seenLinks;

    // The workers still running, watched by the thread that sends progress and finishes.
    std::mutex doneMutex;
    std::condition_variable doneCond;
    int running = 0;

    // Where events go; cleared by the handle as it goes, so nothing reaches a destroyed one.
    std::mutex receiverMutex;
    DiskScan *receiver = nullptr;

    bool prepare(const QUrl &root, const QSet<QString> &excludedPaths);

    bool stopping() const { return cancelFlag.load(std::memory_order_relaxed) || token.isCancelled(); }

    ~DiskScanJob()
    {
        if (rootFd >= 0)
            ::close(rootFd);
    }

    // `cancelled` changes under the mutex so that a worker between checking its condition and
    // falling asleep cannot miss the wake-up. The atomic flag reaches workers in the middle of a
    // folder, who do not hold that mutex.
    void cancel()
    {
        {
            const std::lock_guard lock(condMutex);
            cancelled = true;
        }
        cancelFlag = true;
        cond.notify_all();
    }

    // Safe to call while workers run: a top folder's name is written before the folder can appear
    // in byTop, and it does not change afterwards.
    DiskScanner::Progress snapshot()
    {
        DiskScanner::Progress progress;
        const std::lock_guard lock(statsMutex);
        progress.bytes = bytes;
        progress.items = items;
        for (const auto &[top, topBytes] : byTop)
            progress.byTopLevel.insert(textOf(top->name), topBytes);
        return progress;
    }

    // The lock is held until the event is queued, so the handle cannot be destroyed in between. If
    // it goes later, Qt discards events still waiting for it, and `target` is never used after its
    // end.
    void post(std::function<void(DiskScan *)> deliver)
    {
        const std::lock_guard lock(receiverMutex);
        if (!receiver)
            return;
        DiskScan *target = receiver;
        QMetaObject::invokeMethod(target, [target, deliver = std::move(deliver)] { deliver(target); }, Qt::QueuedConnection);
    }
    void postProgress(const DiskScanner::Progress &progress)
    {
        post([progress](DiskScan *scan) { Q_EMIT scan->progress(progress); });
    }
    void postFinished()
    {
        post([result = result](DiskScan *scan) { Q_EMIT scan->finished(result); });
    }

    // The list stops at kMaxSkippedURLs while the count goes on. The URL is built before the lock
    // is taken, as that walks the parent chain and need not hold up other workers.
    void markSkipped(DiskNode *node)
    {
        node->unreadable = true;
        const QUrl url = node->url();
        const std::lock_guard lock(statsMutex);
        ++skippedCount;
        if (skipped.size() < DiskScanResult::kMaxSkippedURLs)
            skipped.append(url);
    }

    // Opens a folder below the root, refusing anything that leaves the tree: a link, a mount,
    // "..". -errno on failure.
    int openFolder(const std::string &relative) const
    {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        // A link in the path fails with ELOOP and a mount crossing with EXDEV, which read takes as
        // a folder that left the tree.
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
        // Bounded, so that constant renaming cannot hold a worker forever; after eight tries the
        // caller gets -EAGAIN and marks the folder skipped.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const long fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
            if (fd >= 0)
                return int(fd);
            if (errno == EAGAIN || errno == EINTR)
                continue; // a rename raced the lookup: the kernel asks for another try
            if (errno != ENOSYS)
                return -errno;
            // Avoids a doubled slash: root "/" with "usr" gives "/usr", root "/data" gives
            // "/data/usr".
            const std::string path = relative == "." ? rootPath : rootPath + (rootPath == "/" ? "" : "/") + relative;
            const int opened = ::open(path.c_str(), int(how.flags));
            return opened >= 0 ? opened : -errno;
        }
        return -EAGAIN;
    }

    // Reads one folder and returns its subfolders for the caller to queue. The node belongs to
    // this worker alone meanwhile, so it is filled without a lock; the shared totals are gathered
    // locally and added in one go at the end.
    std::vector<Work> read(BulkDirectoryReader &reader, DiskNodeArena &arena, const Work &work)
    {
        DiskNode *const node = work.node;
        const std::string absolute = work.relative == "." ? rootPath
                                                          : rootPath + (rootPath == "/" ? "" : "/") + work.relative;
        if (const FolderHook hook = beforeFolderHook())
            (*hook)(textOf(absolute));
        // Checked before opening, so an excluded folder is not read. Its own blocks were already
        // counted when its parent was read.
        if (excluding.contains(absolute)) {
            markSkipped(node);
            return {};
        }
        const int fd = openFolder(work.relative);
        if (fd < 0) {
            // Changed into a link or another mount, or gone, since it was listed: not unreadable,
            // just no longer part of this tree.
            if (fd == -ELOOP || fd == -ENOTDIR || fd == -ENOENT || fd == -EXDEV)
                node->gone = true;
            else
                markSkipped(node);
            return {};
        }
        const BulkDirectoryReader::Folder folder(fd);

        qint64 folderBytes = 0;
        qint64 folderItems = 0;
        std::vector<Work> found;
        const auto result = reader.read(fd, [&](const BulkDirectoryReader::Entry &entry) {
            // Returning false ends the reading of this folder; returning true moves on to the next
            // entry.
            if (stopping())
                return false;
            if (skipHidden && entry.isHidden())
                return true;
            ++folderItems;
            if (entry.type == BulkDirectoryReader::Type::Directory) {
                const bool otherMount = rootMount ? entry.mountID != rootMount : entry.device != rootDevice;
                if (otherMount)
                    return true; // an item, never opened, nothing of it added
                DiskNode *child = arena.make();
                child->name = entry.name;
                child->isDirectory = true;
                child->modified = entry.modified;
                child->accessed = entry.accessed;
                child->parent = node;
                // The folder's own blocks, from its entry here: counted even when it cannot be read.
                child->looseSize = qint64(entry.allocSize);
                child->looseApparent = qint64(entry.dataSize);
                folderBytes += qint64(entry.allocSize);
                node->children.push_back(child);
                // `top` is inherited downwards. Reading the root finds "docs" with itself as top;
                // reading "docs" finds "docs/old", whose top is still "docs".
                found.push_back(Work{child, work.relative == "." ? entry.name : work.relative + '/' + entry.name,
                                     work.top ? work.top : child});
                return true;
            }
            qint64 size = qint64(entry.allocSize);
            qint64 apparent = qint64(entry.dataSize);
            if (entry.linkCount > 1) {
                // Links to one file may turn up in different workers' folders, so the set is
                // shared. Of two links to a 5000000-byte file, whichever is met first gets a node
                // with the full size; the other counts as one loose file of 0 bytes.
                const std::lock_guard lock(statsMutex);
                if (!seenLinks.insert(LinkKey{entry.device, entry.fileID}).second)
                    size = apparent = 0;
            }
            folderBytes += size;
            if (size < DiskNode::kNodeThreshold) {
                node->looseSize += size;
                node->looseApparent += apparent;
                node->looseCount += 1;
                return true;
            }
            DiskNode *child = arena.make();
            child->name = entry.name;
            child->modified = entry.modified;
            child->accessed = entry.accessed;
            child->parent = node;
            child->size = size;
            child->apparentSize = apparent;
            child->fileCount = 1;
            node->children.push_back(child);
            return true;
        });
        // A folder that failed after yielding some entries keeps them and is not reported as
        // skipped.
        if (!result && folderItems == 0)
            markSkipped(node);

        const std::lock_guard lock(statsMutex);
        bytes += folderBytes;
        items += folderItems;
        // The root's work has no top. A top folder's own blocks are found while reading the root,
        // so they go into `bytes` but not into its byTop entry.
        if (work.top)
            byTop[work.top] += folderBytes;
        return found;
    }

    // One worker's life, from making its arena to signing off in `running`. The queue lock is
    // released only while a folder is being read.
    void work()
    {
        BulkDirectoryReader reader;
        reader.setKeepFolderSizes(true);
        DiskNodeArena *arena = nullptr;
        {
            // The list of arenas is shared, so adding to it needs the lock. The arena itself does
            // not: only this worker makes nodes in it, and its address survives growth of the
            // list.
            const std::lock_guard lock(statsMutex);
            result->arenas.push_back(std::make_unique<DiskNodeArena>(result.get()));
            arena = result->arenas.back().get();
        }
        std::unique_lock lock(condMutex);
        for (;;) {
            cond.wait(lock, [&] { return cancelled || !queue.empty() || outstanding == 0; });
            // Without a cancellation, waking to an empty queue means outstanding reached 0: no
            // folder is left and none can still appear.
            if (cancelled || token.isCancelled() || queue.empty())
                break;
            // Taking the newest folder goes deep before wide, which tends to keep the queue short.
            Work next = std::move(queue.back());
            queue.pop_back();
            lock.unlock();
            std::vector<Work> found = read(reader, *arena, next);
            lock.lock();
            // The folder just read goes and its subfolders come: a root with three folders turns 1
            // into 3, and a folder without any subtracts 1. Counting and queueing share one locked
            // stretch, so no other worker sees 0 too early.
            outstanding += qint64(found.size()) - 1;
            for (Work &item : found)
                queue.push_back(std::move(item));
            // Wakes all waiters, for new work and for the end of the scan alike.
            cond.notify_all();
        }
        lock.unlock();
        cond.notify_all();
        {
            const std::lock_guard done(doneMutex);
            --running;
        }
        doneCond.notify_all();
    }

    // Sends progress every interval until the workers are done, then finishes the tree.
    void watch()
    {
        Clock::time_point next = started + DiskScanner::kProgressInterval;
        for (;;) {
            {
                std::unique_lock lock(doneMutex);
                // True only when the last worker has left; a timeout gives false and leads to a
                // progress report.
                if (doneCond.wait_until(lock, next, [&] { return running == 0; }))
                    break;
            }
            postProgress(snapshot());
            next += DiskScanner::kProgressInterval;
            // After a delay longer than an interval, the missed reports are dropped instead of
            // being sent in a burst.
            if (const Clock::time_point now = Clock::now(); next < now)
                next = now + DiskScanner::kProgressInterval;
        }
        // No worker touches the tree any more, so it needs no lock. A cancelled scan comes through
        // here too and delivers what was read so far.
        finishDiskTree(result->root);
        {
            const std::lock_guard lock(statsMutex);
            result->skipped = skipped;
            result->skippedCount = skippedCount;
        }
        result->duration = std::chrono::duration<double>(Clock::now() - started).count();
        // A last report with the complete totals, queued ahead of `finished` so that it arrives
        // first.
        postProgress(snapshot());
        postFinished();
    }
};

// Clears the receiver before cancelling, so no further event is queued for this object. It does
// not wait for the threads; they end on their own and the last one frees the job.
DiskScan::~DiskScan()
{
    {
        const std::lock_guard lock(m_job->receiverMutex);
        m_job->receiver = nullptr;
    }
    m_job->cancel();
}

void DiskScan::cancel()
{
    m_job->cancel();
}

// Sets a job up over `root`: its root node, descriptor and mount, and the root's work. False for
// a root that cannot be scanned (missing, no folder, a link — never followed — or closed to us):
// the root is then marked as such a result says.
bool DiskScanJob::prepare(const QUrl &root, const QSet<QString> &excludedPaths)
{
    const QString path = QDir::cleanPath(platform::localPathOrEmpty(root));
    rootPath = bytesOf(path);
    // Cleaned like the root path, so that the exact comparison in read can match.
    for (const QString &excludedPath : excludedPaths) {
        for (const QString &alternative : DiskScanner::firmlinkAlternatives(QDir::cleanPath(excludedPath)))
            excluding.insert(bytesOf(alternative));
    }
    result->rootPath = rootPath;
    result->arenas.push_back(std::make_unique<DiskNodeArena>(result.get()));
    DiskNode *rootNode = result->arenas.front()->make();
    rootNode->name = lastComponent(rootPath);
    rootNode->isDirectory = true;
    result->root = rootNode;

    struct statx status {};
    // The order matters: an empty path is never examined, and `status` is read only after statx
    // succeeded.
    const bool examined = !rootPath.empty()
        && ::statx(AT_FDCWD, rootPath.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_BLOCKS | STATX_SIZE | STATX_MNT_ID, &status) == 0
        && S_ISDIR(status.stx_mode);
    if (examined)
        rootFd = ::open(rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!examined || rootFd < 0) {
        rootNode->unreadable = true;
        result->skipped = {platform::fileUrl(path)};
        result->skippedCount = 1;
        result->duration = 0;
        return false;
    }
    rootMount = (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0;
    rootDevice = makedev(status.stx_dev_major, status.stx_dev_minor);
    // statx counts blocks in units of 512 bytes: 8 blocks are 4096 bytes. The root has no parent
    // entry to supply its own size, so it is added here.
    rootNode->looseSize = qint64(status.stx_blocks) * 512;
    rootNode->looseApparent = qint64(status.stx_size);
    bytes = rootNode->looseSize;
    queue.push_back(Work{rootNode, ".", nullptr});
    return true;
}

// Returns before the scan is done. Events are queued to the handle's thread, so a caller on that
// thread can still connect its signals after this returns, even when the root was refused at once.
std::unique_ptr<DiskScan> DiskScanner::scan(const QUrl &root, const QSet<QString> &excluding, int workers)
{
    std::unique_ptr<DiskScan> handle(new DiskScan);
    auto job = std::make_shared<DiskScanJob>();
    handle->m_job = job;
    job->receiver = handle.get();
    job->workerCount = std::max(workers, 1);
    if (!job->prepare(root, excluding)) {
        job->postFinished(); // at once, with no thread and no progress
        return handle;
    }
    DiskScanResult &result = *job->result;
    DiskNode *rootNode = result.root;

    // The watcher first: once it runs, whatever the workers read is finished and sent.
    job->running = job->workerCount;
    if (!startThread([job] { job->watch(); })) {
        rootNode->unreadable = true;
        result.skipped = {rootNode->url()};
        result.skippedCount = 1;
        job->postFinished();
        return handle;
    }
    int started = 0;
    for (int i = 0; i < job->workerCount && startThread([job] { job->work(); }); ++i)
        ++started;
    // Workers that never started cannot sign off, so they are taken off here: with 3 of 4 started,
    // `running` loses 1. Otherwise the watcher would wait forever. Marking the root comes first,
    // while the watcher is still held back.
    if (started < job->workerCount) {
        if (started == 0) // nothing will read the root
            job->markSkipped(rootNode);
        {
            const std::lock_guard lock(job->doneMutex);
            job->running -= job->workerCount - started;
        }
        job->doneCond.notify_all();
    }
    return handle;
}

// Blocks until done. The job can live on the stack because no other thread holds it. Gives 0 for a
// root that cannot be scanned, and the sum so far if the token is cancelled midway.
qint64 DiskScanner::measure(const QUrl &folder, const platform::CancelToken &token, bool skipHidden)
{
    DiskScanJob job;
    job.token = token;
    job.skipHidden = skipHidden;
    if (!job.prepare(folder, {}))
        return 0;
    // work() subtracts itself at the end, so it must be counted in beforehand.
    job.running = 1;
    job.work();
    finishDiskTree(job.result->root);
    return job.result->root->size;
}

QString DiskScanner::displayPath(const QString &path)
{
    return path;
}

// The path itself is the only spelling here; callers loop over the list all the same.
QStringList DiskScanner::firmlinkAlternatives(const QString &path)
{
    return {path};
}

QUrl DiskScanner::scanRoot(const QUrl &url)
{
    return url;
}

QSet<QString> DiskScanner::containerExclusions(const QString &home)
{
    return {home + QStringLiteral("/Library/Containers"), home + QStringLiteral("/Library/Group Containers")};
}

// An empty function removes the hook. The flag is stored last, with release order, so a worker
// that sees it set also finds the hook in place.
void DiskScanner::setBeforeFolderHookForTesting(std::function<void(const QString &path)> hook)
{
    std::lock_guard locker(folderHookLock);
    folderHook = hook ? std::make_shared<const std::function<void(const QString &)>>(std::move(hook)) : nullptr;
    hasFolderHook.store(folderHook != nullptr, std::memory_order_release);
}

} // namespace wf

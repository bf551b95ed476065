/*
 * Walks folder trees into a FileIndex with a pool of threads that share one state record under one
 * lock. walk() turns the scope's roots into work items; each thread then loops: next() hands out a
 * folder, list() reads and flags its entries without the lock, and add() appends the rows and
 * stacks the subfolders with the lock held. The walk is over when the stack is empty and no thread
 * still has a folder in hand. list() can also be called outside a walk, and sample() picks rows
 * from an existing index without touching the disk.
 */
#include "search/IndexCrawler.h"

#include "model/BulkDirectoryReader.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QSet>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

WF_DEFINE_LOG(lcCrawler, "index.crawler")

namespace wf {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kThreadStack = 0x100000; // 1 MiB: a walk thread holds one listing at a time

// Listing threads read the hook without a lock, so it has to be set while no listing runs.
std::function<void(const QByteArray &)> &beforeListHook()
{
    static std::function<void(const QByteArray &)> hook;
    return hook;
}

IndexScope::EntryKind kindOf(BulkDirectoryReader::Type type)
{
    using Type = BulkDirectoryReader::Type;
    switch (type) {
    case Type::Regular: return IndexScope::EntryKind::file;
    case Type::Directory: return IndexScope::EntryKind::directory;
    case Type::Symlink: return IndexScope::EntryKind::symlink;
    default: return IndexScope::EntryKind::other;
    }
}

/// The walk's threads yield to everything else: the lowest CPU share a person's own programs
/// leave over, and the lowest best-effort disk priority.
void lowerThread()
{
    // On Linux, PRIO_PROCESS with a thread id changes that one thread, so the rest of the program
    // keeps its priority. A refusal is only logged and the walk goes on.
    const pid_t thread = pid_t(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, id_t(thread), 10) != 0)
        qCDebug(lcCrawler) << "setpriority refused:" << errno;
    constexpr int whoProcess = 1;     // IOPRIO_WHO_PROCESS: one thread id
    constexpr int classBestEffort = 2; // IOPRIO_CLASS_BE
    constexpr int classShift = 13;
    // The class sits above bit 13 and the level below it: (2 << 13) | 7 = 16391, where 7 is the
    // lowest of the levels 0 to 7.
    if (::syscall(SYS_ioprio_set, whoProcess, thread, (classBestEffort << classShift) | 7) != 0)
        qCDebug(lcCrawler) << "ioprio_set refused:" << errno;
}

QByteArray childPath(const QByteArray &folder, const std::string &name)
{
    QByteArray path;
    path.reserve(folder.size() + 1 + qsizetype(name.size()));
    // "/" and "usr" must give "/usr", not "//usr": the result is compared byte for byte with the
    // roots and the unreachable mount points.
    if (folder != "/")
        path += folder;
    path += '/';
    path.append(name.data(), qsizetype(name.size()));
    return path;
}

struct Work {
    FileIndex::Row row = FileIndex::none;
    QByteArray path;
    quint64 device = 0;
};

/// The state all threads of one walk share; every field is guarded by `lock`.
struct Walk {
    std::mutex lock;
    std::condition_variable condition;
    FileIndex index;
    std::vector<Work> pending; // a stack: the walk goes deep first, which keeps it short
    // Folders handed out by next() whose entries are not yet added. Such a folder may still push
    // new work, so an empty stack alone does not end the walk.
    int active = 0;
    bool stopped = false; // the index cannot take another row
    // This and `progress` refer to the caller's functions, which stay valid because walk() joins
    // its threads before it returns.
    const std::function<bool()> &isCancelled;
    const std::function<void(const FileIndex &)> &progress;
    double progressInterval = 0;
    Clock::time_point reportedAt = Clock::now();
    QSet<QByteArray> roots; // every root of the scope, as bytes
    QSet<QByteArray> unreachable; // mount points that may hang: never looked at
    bool includesEverything = false;
    IndexCrawler::Priority priority = IndexCrawler::Priority::normal;

    Walk(const std::function<bool()> &cancelled, const std::function<void(const FileIndex &)> &report)
        : isCancelled(cancelled), progress(report)
    {
    }

    // Call with the lock held: `stopped` is a plain bool.
    bool cancelled() const { return stopped || (isCancelled && isCancelled()); }

    /// The next folder to list, or none when the walk is over.
    std::optional<Work> next()
    {
        std::unique_lock guard(lock);
        for (;;) {
            if (cancelled()) {
                // Dropping the queue and waking the others lets sleeping threads reach this test
                // and leave too.
                pending.clear();
                condition.notify_all();
                return std::nullopt;
            }
            if (!pending.empty()) {
                Work work = std::move(pending.back());
                pending.pop_back();
                // Counted under the same lock as the pop, so no other thread can see an empty
                // stack and zero active folders while this one is in hand.
                ++active;
                return work;
            }
            // Nothing is queued and nobody can queue more, so the thread ends.
            if (active == 0)
                return std::nullopt;
            // Another thread is still listing and may push subfolders; work() wakes the sleepers
            // after each folder.
            condition.wait(guard);
        }
    }

    /// Adds a listed folder's entries under its row, in listing order, and queues the
    /// subfolders that may be entered.
    void add(const Work &folder, const std::vector<IndexCrawler::Listed> &entries)
    {
        for (const IndexCrawler::Listed &entry : entries) {
            quint8 flags = entry.flags;
            QByteArray path;
            // Only a folder that the scope's rules let in passes this test. Setting `skipped`
            // below makes the same test fail further down, which is what keeps the folder off the
            // stack.
            if ((flags & FileIndex::walkedMask) == FileIndex::directory) {
                path = childPath(folder.path, entry.name);
                // Another volume, or a root of its own: kept as a row and never entered
                // here. Marked, so that a search there walks it instead of finding nothing.
                if (entry.device != folder.device || roots.contains(path))
                    flags |= FileIndex::skipped;
            }
            const FileIndex::Row row = index.append(QByteArrayView(entry.name.data(), qsizetype(entry.name.size())),
                                                    folder.row, flags, entry.size, entry.modified);
            // Entries added before this point stay in the index; the rest of this folder and all
            // queued folders are given up.
            if (row == FileIndex::none) {
                qCWarning(lcCrawler) << "the index is full; the walk stops";
                stopped = true;
                return;
            }
            index.link(row, folder.row);
            // The folder's device can stand for the subfolder's: an entry with a different one was
            // marked skipped above.
            if ((flags & FileIndex::walkedMask) == FileIndex::directory)
                pending.push_back(Work{row, std::move(path), folder.device});
        }
    }

    void work()
    {
        if (priority == IndexCrawler::Priority::utility)
            lowerThread();
        // One reader for each thread, reused for every folder it lists, so listings can run side
        // by side.
        BulkDirectoryReader reader;
        while (std::optional<Work> folder = next()) {
            // A folder that cannot be opened counts as empty: its row stays without children.
            const std::optional<std::vector<IndexCrawler::Listed>> entries =
                IndexCrawler::list(folder->path, includesEverything, reader, unreachable);
            // Taken only after the listing, so threads wait for the disk in parallel and queue up
            // just for the index.
            std::lock_guard guard(lock);
            // After a cancel the folder in hand is still added; only a full index makes its
            // entries useless.
            if (entries && !stopped)
                add(*folder, *entries);
            // Must follow add() under the same lock. Lowered earlier, a waiting thread could find
            // no work and no active folder, and leave before the subfolders appear.
            --active;
            if (progress && Clock::now() - reportedAt >= std::chrono::duration<double>(progressInterval) && !cancelled()) {
                progress(FileIndex(index));
                // Read again after the report, so that the time spent in a slow one does not count
                // towards the next interval.
                reportedAt = Clock::now();
            }
            // Wakes everyone: this folder may have queued work for several threads, or it was the
            // last one and all of them can leave.
            condition.notify_all();
        }
    }
};

// Gives Walk::work() the plain function signature that pthread_create() needs.
void *threadMain(void *walk)
{
    static_cast<Walk *>(walk)->work();
    return nullptr;
}

} // namespace

FileIndex IndexCrawler::walk(const IndexScope &scope, int threads, const std::function<bool()> &isCancelled,
                             double progressInterval, const std::function<void(const FileIndex &)> &progress,
                             Priority priority)
{
    Walk walk(isCancelled, progress);
    walk.progressInterval = progressInterval;
    walk.includesEverything = scope.includesEverything;
    walk.priority = priority;
    walk.unreachable = unreachableMountPoints();
    // The set is complete before any thread starts. With roots /a and /a/b, the walk of /a then
    // marks b as skipped, and b is walked from its own entry on the stack.
    for (const QString &root : scope.roots) {
        if (const std::optional<QByteArray> bytes = platform::nativePath(root))
            walk.roots.insert(*bytes);
    }
    for (const QString &root : scope.roots) {
        const std::optional<QByteArray> bytes = platform::nativePath(root);
        struct stat status {};
        // A root that cannot be expressed as bytes, does not exist or is not a folder gets no row.
        // stat() follows links, so a root may be a link to a folder.
        if (!bytes || ::stat(bytes->constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const FileIndex::Row row = walk.index.addRoot(root);
        if (row != FileIndex::none)
            walk.pending.push_back(Work{row, *bytes, quint64(status.st_dev)});
    }
    // The stack is consumed from its end: put the first root there, so it is walked first.
    std::reverse(walk.pending.begin(), walk.pending.end());

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kThreadStack);
    std::vector<pthread_t> started;
    // Asks for at least one thread. If creation fails part-way, the walk runs with those already
    // started.
    for (int i = 0; i < std::max(threads, 1); ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, threadMain, &walk) != 0)
            break;
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    if (started.empty())
        walk.work(); // no thread to be had: walk on the caller's
    // The threads use `walk`, a local of this function, so they must all have ended before it goes
    // away. After this the index can be touched without the lock.
    for (const pthread_t thread : started)
        pthread_join(thread, nullptr);

    walk.index.trim();
    // The explicit move is needed: a member of a local is not moved on return by itself, and the
    // whole index would be copied.
    return std::move(walk.index);
}

QSet<QByteArray> IndexCrawler::unreachableMountPoints()
{
    QSet<QByteArray> points;
    for (const MountEntry &entry : MountTable::shared().entries()) {
        // Judged by the file system type alone; looking at the mount point itself could block on a
        // server that is gone.
        if (!VolumeTraits::mayBeRemote(entry.fileSystemType))
            continue;
        if (const std::optional<QByteArray> bytes = platform::nativePath(MountTable::normalizedPath(entry.mountPoint)))
            points.insert(*bytes);
    }
    return points;
}

// Works in three passes: read the raw entries, judge them all by the scope's rules, then move out
// the ones that are kept. None means the folder could not be opened, while an empty folder gives
// an empty list.
std::optional<std::vector<IndexCrawler::Listed>> IndexCrawler::list(const QByteArray &path, bool includesEverything,
                                                                    BulkDirectoryReader &reader,
                                                                    const QSet<QByteArray> &unreachable)
{
    if (beforeListHook())
        beforeListHook()(path);
    BulkDirectoryReader::Folder folder(::open(path.constData(), BulkDirectoryReader::kOpenFlags));
    if (folder.fd() < 0)
        return std::nullopt;
    struct Raw {
        Listed listed;
        IndexScope::EntryKind kind = IndexScope::EntryKind::other;
    };
    std::vector<Raw> raw;
    // Tells whether this folder is the direct parent of such a mount point: "/mnt/share" concerns
    // only "/mnt", and "/share", whose slash is at 0, only "/". Other folders can take the faster
    // bulk read.
    const bool holdsUnreachable = std::any_of(unreachable.begin(), unreachable.end(), [&](const QByteArray &point) {
        const qsizetype slash = point.lastIndexOf('/');
        return slash >= 0 && (slash == 0 ? path == "/" : point.left(slash) == path);
    });
    if (!holdsUnreachable) {
        // A read that fails part-way ends the folder with what it gave.
        (void)reader.read(folder.fd(), [&](const BulkDirectoryReader::Entry &entry) {
            Raw &next = raw.emplace_back();
            next.listed.name = entry.name;
            next.kind = kindOf(entry.type);
            next.listed.size = next.kind == IndexScope::EntryKind::directory ? 0 : qint64(entry.dataSize);
            next.listed.modified = entry.modified
                ? qint64(std::chrono::duration_cast<std::chrono::seconds>(entry.modified->time_since_epoch()).count())
                : 0;
            next.listed.device = entry.device;
            return true;
        });
    } else {
        // A status read of a dead share's mount point waits for its server: read the names,
        // and look at every entry but those.
        (void)reader.readNames(folder.fd(), [&](std::string_view name, unsigned char) {
            Raw &next = raw.emplace_back();
            next.listed.name.assign(name);
            // Tested before statx(), since that call is the one that could hang.
            if (unreachable.contains(childPath(path, next.listed.name))) {
                next.kind = IndexScope::EntryKind::directory;
                // It differs from the parent's device, so add() flags the row as skipped.
                next.listed.device = ~quint64(0); // another device: never entered
                return true;
            }
            struct statx status {};
            // Resolves the name against the open folder, describes a link itself and not its
            // target, and does not set off an automount.
            if (::statx(folder.fd(), next.listed.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                        STATX_TYPE | STATX_SIZE | STATX_MTIME, &status) != 0) {
                raw.pop_back(); // gone since the listing
                return true;
            }
            next.kind = S_ISDIR(status.stx_mode) ? IndexScope::EntryKind::directory
                : S_ISLNK(status.stx_mode)       ? IndexScope::EntryKind::symlink
                : S_ISREG(status.stx_mode)       ? IndexScope::EntryKind::file
                                                 : IndexScope::EntryKind::other;
            next.listed.size = next.kind == IndexScope::EntryKind::directory ? 0 : qint64(status.stx_size);
            next.listed.modified = status.stx_mtime.tv_sec;
            // Joined into one number so that it can be compared with the st_dev that walk() stored
            // for the root.
            next.listed.device = makedev(status.stx_dev_major, status.stx_dev_minor);
            return true;
        });
    }

    // Filled on the first question and kept for this folder, so "build" and "dist" side by side
    // cost one scan of the names, and a folder with no such entry costs none.
    std::optional<bool> project;
    const std::function<bool()> isProject = [&] {
        if (!project) {
            project = std::any_of(raw.begin(), raw.end(), [](const Raw &entry) {
                return IndexScope::isProjectMarker(QByteArrayView(entry.listed.name.data(), qsizetype(entry.listed.name.size())));
            });
        }
        return *project;
    };
    // Every entry is judged before any name moves out: the project test reads them all.
    std::vector<std::optional<quint8>> flags;
    flags.reserve(raw.size());
    for (const Raw &entry : raw) {
        const QByteArrayView name(entry.listed.name.data(), qsizetype(entry.listed.name.size()));
        flags.push_back(IndexScope::entryFlags(path, name, entry.kind, includesEverything, isProject));
    }
    std::vector<Listed> listed;
    listed.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // No flags means that the entry gets no row at all; a skipped folder does have flags and
        // is kept.
        if (!flags[i])
            continue;
        raw[i].listed.flags = *flags[i];
        listed.push_back(std::move(raw[i].listed));
    }
    return listed;
}

std::optional<std::vector<IndexCrawler::Listed>> IndexCrawler::list(const QString &path, const QStringList &roots,
                                                                    bool includesEverything, BulkDirectoryReader &reader)
{
    Q_UNUSED(roots); // no rule here depends on them on Linux (see IndexScope::entryFlags())
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    if (!bytes)
        return std::nullopt;
    // No unreachable mount points are passed here, so each entry is read in the normal way.
    return list(*bytes, includesEverything, reader);
}

// Makes one pass over the rows, feeding a fixed-size heap for the newest folders and a reservoir
// for an even pick from all of them.
QList<FileIndex::Row> IndexCrawler::sample(const FileIndex &index, int recent, int random)
{
    using Entry = std::pair<quint32, FileIndex::Row>; // (modified, row)
    const std::size_t wantRecent = std::size_t(std::max(recent, 0));
    const std::size_t wantRandom = std::size_t(std::max(random, 0));
    std::vector<Entry> heap; // a min-heap by time once full
    heap.reserve(wantRecent);
    std::vector<FileIndex::Row> reservoir;
    reservoir.reserve(wantRandom);
    // Seeded from the row count alone, which makes the pick repeatable. The lowest bit is forced
    // on because the xorshift steps below would never leave a state of zero.
    quint64 state = (quint64(index.count()) * 0x9e3779b97f4a7c15ULL) | 1;
    quint64 seen = 0;

    // Restores the heap after its front was replaced: times 5, 9, 7 with the 5 replaced by 8 give
    // 8, 9, 7, and swapping with the smaller child gives 7, 9, 8.
    const auto siftDown = [&] {
        std::size_t at = 0;
        for (;;) {
            const std::size_t left = 2 * at + 1;
            const std::size_t right = left + 1;
            std::size_t smallest = at;
            if (left < heap.size() && heap[left].first < heap[smallest].first)
                smallest = left;
            if (right < heap.size() && heap[right].first < heap[smallest].first)
                smallest = right;
            if (smallest == at)
                return;
            std::swap(heap[at], heap[smallest]);
            at = smallest;
        }
    };
    // With "greater" as the order, the standard heap keeps the oldest time at the front, where it
    // is the next to be thrown out.
    const auto greaterTime = [](const Entry &a, const Entry &b) { return a.first > b.first; };

    for (FileIndex::Row row = 0; row < index.count(); ++row) {
        constexpr quint8 mask = FileIndex::walkedMask | FileIndex::removed;
        // Leaves out files, links, skipped and removed folders, and roots, which have no parent.
        if ((quint8(index.flags[row]) & mask) != FileIndex::directory || index.parents[row] == FileIndex::none)
            continue;
        const quint32 time = index.modified[row];
        if (wantRecent > 0) {
            if (heap.size() < wantRecent) {
                heap.emplace_back(time, row);
                // Heap order matters only once the list is full. With fewer folders than wanted,
                // all of them are kept as they came.
                if (heap.size() == wantRecent)
                    std::make_heap(heap.begin(), heap.end(), greaterTime);
            } else if (time > heap.front().first) {
                // The oldest kept folder makes way for a newer one; on equal times the earlier row
                // stays.
                heap.front() = {time, row};
                siftDown();
            }
        }
        ++seen;
        if (seen <= wantRandom) {
            reservoir.push_back(row);
        } else if (wantRandom > 0) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Each later row gets a place with a chance of about wantRandom / seen: for 10 wanted
            // and 40 seen, the slot lies in 0 to 39 and the row enters if it is below 10, one time
            // in four.
            const quint64 slot = state % seen;
            if (slot < wantRandom)
                reservoir[slot] = row;
        }
    }
    // A folder may be in both picks, so the result can hold fewer rows than recent + random.
    QSet<FileIndex::Row> rows(reservoir.begin(), reservoir.end());
    for (const Entry &entry : heap)
        rows.insert(entry.second);
    QList<FileIndex::Row> list(rows.begin(), rows.end());
    // The iteration order of a QSet may change from run to run; sorting gives the same list each
    // time.
    std::sort(list.begin(), list.end());
    return list;
}

void IndexCrawler::lowerThisThread()
{
    lowerThread();
}

void IndexCrawler::setBeforeListHookForTesting(std::function<void(const QByteArray &path)> hook)
{
    beforeListHook() = std::move(hook);
}

} // namespace wf

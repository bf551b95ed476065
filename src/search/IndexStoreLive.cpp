// Keeping the file-name index current while the app runs: the sources of changes, the batches
// that list changed folders again, the folder sweep and the sample check.
//
// Linux gives an ordinary program no way to follow a whole disk or to replay what changed while
// it was not running, so changes come from three sources: fanotify marks on the roots' file
// systems where the process may (root), else inotify watches on the roots, the user folders and
// the recently visited folders; and everywhere a sweep that compares every walked folder's date
// with its row, at the start (the catch-up), every 10 minutes and after lost events.

#include "search/IndexStore.h"

#include "model/BulkDirectoryReader.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "search/IndexCrawler.h"
#include "search/WholeDiskEvents.h"
#include "model/RecentFolders.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <mutex>
#include <thread>

WF_DEFINE_LOG(lcIndexLive, "index.live")

namespace wf {

namespace {

using namespace std::chrono_literals;
using Row = FileIndex::Row;

constexpr auto kBatchLatency = 1s;
constexpr auto kSweepPeriod = 10min;
constexpr qint64 kSettleSeconds = 2;
constexpr qint64 kSampleSettleSeconds = 10;
constexpr int kSampleRecent = 1024;
constexpr int kSampleRandom = 256;
constexpr qint64 kCompactAbove = 10'000;
constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

std::optional<struct statx> statusOf(const QByteArray &path, int *error = nullptr)
{
    const std::expected<struct statx, int> status = platform::FileSystemCalls::shared().statx(path, kStatFlags, STATX_TYPE | STATX_MTIME);
    if (!status) {
        if (error)
            *error = status.error();
        return std::nullopt;
    }
    return *status;
}

quint32 storedTime(const struct statx &status)
{
    return quint32(std::clamp<qint64>(status.stx_mtime.tv_sec, 0, 0xffffffffLL));
}

QByteArray childPath(const QByteArray &folder, const std::string &name)
{
    QByteArray path = folder == "/" ? QByteArray() : folder;
    path += '/';
    path.append(name.data(), qsizetype(name.size()));
    return path;
}

/// The mount points of file systems that may hang (network, FUSE), from the mount table alone.
QStringList hangingMountPoints()
{
    QStringList points;
    for (const MountEntry &entry : MountTable::shared().entries()) {
        if (VolumeTraits::mayBeRemote(entry.fileSystemType))
            points.append(MountTable::normalizedPath(entry.mountPoint));
    }
    return points;
}

bool liesUnder(const QString &path, const QStringList &points)
{
    return std::any_of(points.begin(), points.end(), [&](const QString &point) { return platform::isSameOrInside(path, point); });
}

/// The walked folders of `index` whose date differs from their row, whose row time is not
/// older than `recentFrom`, or that are gone, in row order: one status read each, spread over
/// several threads that yield to everything else. Folders on file systems that may hang are
/// never looked at.
QList<QByteArray> sweepFolders(const FileIndex &index, qint64 recentFrom, const QStringList &hanging)
{
    QList<Row> rows;
    for (Row row = 0; row < index.count(); ++row) {
        if ((quint8(index.flags[row]) & (FileIndex::walkedMask | FileIndex::removed)) == FileIndex::directory)
            rows.append(row);
    }
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::vector<QList<QByteArray>> found(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    const qsizetype step = (rows.size() + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            IndexCrawler::lowerThisThread();
            for (qsizetype i = t * step; i < std::min(rows.size(), (t + 1) * step); ++i) {
                const Row row = rows[i];
                const QString path = index.path(row);
                if (!hanging.isEmpty() && liesUnder(path, hanging))
                    continue;
                const std::optional<QByteArray> bytes = platform::nativePath(path);
                if (!bytes)
                    continue;
                int error = 0;
                const std::optional<struct statx> status = statusOf(*bytes, &error);
                const bool changed = status ? !S_ISDIR(status->stx_mode) || storedTime(*status) != index.modified[row]
                                                  || qint64(index.modified[row]) >= recentFrom
                                            : error == ENOENT || error == ENOTDIR;
                if (changed)
                    found[std::size_t(t)].append(*bytes);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    QList<QByteArray> all;
    for (const QList<QByteArray> &part : found)
        all += part;
    return all;
}

/// Whether a sampled folder is gone, or changed (before `cutoff`) without the index knowing.
bool isSampleStale(const FileIndex &index, qint64 cutoff)
{
    for (const Row row : IndexCrawler::sample(index, kSampleRecent, kSampleRandom)) {
        const std::optional<QByteArray> path = platform::nativePath(index.path(row));
        const std::optional<struct statx> status = path ? statusOf(*path) : std::nullopt;
        if (!status)
            return true;
        if (status->stx_mtime.tv_sec < cutoff && storedTime(*status) != index.modified[row])
            return true;
    }
    return false;
}

} // namespace

/// How the sources, on threads of their own, reach the store: through its event loop, and not
/// at all once the store let go.
struct IndexStore::Relay {
    std::mutex lock;
    IndexStore *target = nullptr;

    void post(std::function<void(IndexStore &)> call)
    {
        std::lock_guard guard(lock);
        if (IndexStore *store = target)
            QMetaObject::invokeMethod(store, [store, call = std::move(call)] { call(*store); }, Qt::QueuedConnection);
    }
    void release()
    {
        std::lock_guard guard(lock);
        target = nullptr;
    }
};

void IndexStore::startStream()
{
    stopStream();
    QStringList existing;
    for (const QString &root : m_scope.roots) {
        if (platform::existsWithoutFollowingLinks(root))
            existing.append(root);
    }
    m_relay = std::make_shared<Relay>();
    m_relay->target = this;
    if (!existing.isEmpty() && m_options.wholeDisks) {
        std::weak_ptr<Relay> relay = m_relay;
        m_wholeDisks = WholeDiskEvents::start(existing, [relay](const QList<QByteArray> &folders, bool lost) {
            if (const std::shared_ptr<Relay> to = relay.lock()) {
                to->post([folders, lost](IndexStore &store) {
                    QList<Change> changes;
                    for (const QByteArray &folder : folders)
                        changes.append({platform::pathFromNative(folder), 0});
                    store.deliverChanges(changes);
                    if (lost)
                        store.overflowed();
                });
            }
        });
        if (m_wholeDisks)
            m_liveSource = LiveSource::wholeDisks;
    }
    if (!existing.isEmpty() && !m_wholeDisks) {
        m_liveSource = LiveSource::watchedFolders;
        updateWatches();
        if (m_watches.empty())
            m_liveSource = LiveSource::none;
        // The set follows the recent folders as they are visited.
        m_recentFolders = connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
            if (key == QLatin1StringView(kRecentFoldersKey) && m_liveSource == LiveSource::watchedFolders)
                updateWatches();
        });
    }
    qCDebug(lcIndexLive) << "live updates from" << int(m_liveSource) << "over" << existing;
    m_streamRunning = true;
    if (!m_sweepTimer)
        m_sweepTimer = m_options.time->makeTimer();
    m_sweepTimer->start(kSweepPeriod, [this] { sweepNow(); });
    // Without any source the index is as current as the sweeps make it.
    if (m_liveSource == LiveSource::none && m_state == State::catchingUp)
        report(State::ready);
    if (m_state == State::catchingUp || m_state == State::ready)
        sweepNow();
}

void IndexStore::stopStream()
{
    m_streamRunning = false;
    if (m_relay) {
        m_relay->release();
        m_relay.reset();
    }
    m_wholeDisks.reset();
    m_watches.clear();
    disconnect(m_recentFolders);
    m_recentFolders = {};
    if (m_sweepTimer)
        m_sweepTimer->stop();
    m_liveSource = LiveSource::none;
}

QStringList IndexStore::watchedFolders() const
{
    QStringList folders;
    for (const auto &[path, watch] : m_watches)
        folders.append(path);
    return folders;
}

void IndexStore::updateWatches()
{
    // Folders the index has walked: a watch elsewhere would only report what it cannot list.
    const auto walked = [this](const QString &path) {
        const std::optional<Row> row = m_index.row(path);
        return row && (quint8(m_index.flags[*row]) & FileIndex::walkedMask) == FileIndex::directory;
    };
    QStringList targets;
    const auto add = [&](const QString &path) {
        if (targets.size() < m_options.watchLimit && !targets.contains(path))
            targets.append(path);
    };
    for (const QString &root : m_scope.roots) {
        if (platform::existsWithoutFollowingLinks(root))
            add(root);
    }
    for (const platform::UserFolder &folder : platform::userFolders()) {
        const bool inRoot = std::any_of(m_scope.roots.begin(), m_scope.roots.end(),
                                        [&](const QString &root) { return platform::isSameOrInside(folder.path, root); });
        if (inRoot && walked(folder.path))
            add(folder.path);
    }
    const QStringList hanging = hangingMountPoints();
    const bool initial = m_watches.empty();
    for (const RecentFolderVisit &visit : recentFolderVisits(36'500)) {
        const std::optional<QString> path = platform::localPath(visit.url);
        if (path && walked(*path) && !liesUnder(*path, hanging))
            add(*path);
    }

    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (targets.contains(it->first))
            ++it;
        else
            it = m_watches.erase(it); // the watch is released
    }
    QList<Change> listNow;
    std::weak_ptr<Relay> relay = m_relay;
    for (const QString &path : targets) {
        if (m_watches.count(path))
            continue;
        auto watch = platform::FolderEventSource::shared().addWatch(path, [relay, path](platform::FolderEventSource::Event event) {
            const std::shared_ptr<Relay> to = relay.lock();
            if (!to)
                return;
            to->post([path, event](IndexStore &store) {
                switch (event) {
                case platform::FolderEventSource::Event::changed: store.deliverChanges({{path, 0}}); break;
                case platform::FolderEventSource::Event::watchEnded:
                    store.deliverChanges({{platform::deletingLastPathComponent(path), 0}});
                    break;
                case platform::FolderEventSource::Event::overflowed: store.overflowed(); break;
                }
            });
        });
        if (!watch) {
            qCDebug(lcIndexLive) << "no watch on" << path << ":" << watch.error().description;
            continue;
        }
        m_watches.emplace(path, std::move(*watch));
        if (!initial)
            listNow.append({path, 0}); // a folder watched from now on is listed at once
    }
    if (!listNow.isEmpty())
        deliverChanges(listNow);
}

void IndexStore::overflowed()
{
    // Events of any folder may be lost: the watched folders are listed again, and the sweep
    // finds what changed elsewhere.
    QList<Change> all;
    for (const QString &path : watchedFolders())
        all.append({path, 0});
    deliverChanges(all);
    sweepNow();
}

void IndexStore::deliverChanges(const QList<Change> &changes)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, changes] { deliverChanges(changes); }, Qt::QueuedConnection);
        return;
    }
    if (changes.isEmpty())
        return;
    m_pending += changes;
    if (!m_batchTimer)
        m_batchTimer = m_options.time->makeTimer();
    if (!m_batchTimer->isActive())
        m_batchTimer->start(kBatchLatency, [this] { takePending(); });
}

void IndexStore::takePending()
{
    const QList<Change> batch = std::exchange(m_pending, {});
    apply(batch, false);
}

bool IndexStore::mayHang(const QString &path) const
{
    return liesUnder(path, hangingMountPoints());
}

void IndexStore::apply(const QList<Change> &batch, bool historyDone)
{
    if (m_state == State::stopped || !m_streamRunning)
        return;
    QStringList order;
    QHash<QString, bool> recursive;
    for (const Change &change : batch) {
        QString path = change.path;
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        if (!recursive.contains(path))
            order.append(path);
        recursive[path] = recursive.value(path) || (change.flags & mustScan);
    }
    if (!order.isEmpty()) {
        const qint64 countBefore = m_index.count();
        const qint64 removedBefore = m_index.removedCount;
        m_rescanChanged = false;
        m_listedThisBatch.clear();
        m_settling.clear();
        // A folder that is a root row of its own is not entered from the root around it, as
        // the walk does; a root that only lies inside another (added later, not yet walked on
        // its own) stays a folder of the outer one.
        m_rootBytes.clear();
        for (const Row root : std::as_const(m_index.roots)) {
            if (m_index.isLive(root))
                m_rootBytes.insert(m_index.nameBytes(root));
        }
        const QStringList hanging = hangingMountPoints();
        m_unreachable = IndexCrawler::unreachableMountPoints();
        BulkDirectoryReader reader;
        for (const QString &path : std::as_const(order)) {
            // The mount table decides before anything touches the path: a dead share would
            // hold the store, and every search's snapshot with it.
            if (!hanging.isEmpty() && liesUnder(path, hanging))
                continue;
            const std::optional<FileIndex::Nearest> nearest = m_index.nearestRow(path);
            if (!nearest)
                continue; // under no root
            const quint8 flags = quint8(m_index.flags[nearest->row]);
            if ((flags & FileIndex::skipped) || !(flags & FileIndex::directory))
                continue; // not walked, a mount point among them
            if (nearest->complete) {
                if (const std::optional<QByteArray> bytes = platform::nativePath(path))
                    rescan(nearest->row, *bytes, recursive.value(path), reader);
            } else if (const std::optional<QByteArray> bytes = platform::nativePath(m_index.path(nearest->row))) {
                // Listing the nearest folder the index has finds the new one and walks it.
                rescan(nearest->row, *bytes, false, reader);
            }
        }
        if (m_index.removedCount > kCompactAbove && qint64(m_index.count()) / 4 < m_index.removedCount)
            m_index = m_index.compacted();
        ++m_batchesApplied;
        if (m_rescanChanged || m_index.count() != countBefore || m_index.removedCount != removedBefore) {
            ++m_lastEventID; // one more batch of changes applied
            // Searches shown look again only when the batch touched their scope.
            m_publishedFolders = order;
            noteChange();
        }
        QList<Change> again;
        for (const QString &path : std::as_const(m_settling))
            again.append({path, 0});
        deliverChanges(again);
    }
    if (historyDone)
        endCatchUp();
}

void IndexStore::rescan(Row row, const QByteArray &path, bool recursive, BulkDirectoryReader &reader)
{
    // Each folder is listed once per batch (once more when it is wanted with everything below).
    if (const auto done = m_listedThisBatch.constFind(row); done != m_listedThisBatch.cend() && (*done || !recursive))
        return;
    m_listedThisBatch.insert(row, recursive);
    const auto gone = [&] {
        // A folder that exists but cannot be opened keeps its rows; a root row is never
        // removed here.
        if (m_index.parents[row] != FileIndex::none && !statusOf(path)) {
            m_index.remove(row);
            m_rescanChanged = true;
        }
    };
    const std::optional<struct statx> status = statusOf(path);
    if (!status)
        return gone();
    ++m_foldersListed;
    const std::optional<std::vector<IndexCrawler::Listed>> listed =
        IndexCrawler::list(path, m_scope.includesEverything, reader, m_unreachable);
    if (!listed)
        return gone();
    if (m_index.parents[row] != FileIndex::none && m_index.modified[row] != storedTime(*status)) {
        m_index.update(row, m_index.size(row), status->stx_mtime.tv_sec);
        m_rescanChanged = true;
    }
    // A folder nothing watches that is being written (a copy into a watched folder lands in a
    // new folder of its own) is listed again by the next batch, until it settles.
    if (m_liveSource != LiveSource::wholeDisks && !m_watches.count(platform::pathFromNative(path))) {
        const qint64 now = m_options.wallClock().toSecsSinceEpoch();
        if (status->stx_mtime.tv_sec >= now - kSettleSeconds && status->stx_mtime.tv_sec <= now + 1)
            m_settling.append(platform::pathFromNative(path));
    }
    const quint64 device = makedev(status->stx_dev_major, status->stx_dev_minor);
    // By the name's bytes: two names that differ only in their composition are two files.
    QHash<QByteArray, Row> known;
    for (const Row child : m_index.children(row))
        known.insert(m_index.nameBytes(child), child);
    for (const IndexCrawler::Listed &entry : *listed) {
        const QByteArray name(entry.name.data(), qsizetype(entry.name.size()));
        const QByteArray entryPath = childPath(path, entry.name);
        quint8 flags = entry.flags;
        // As the walk marks them: another volume, or a root of its own, is not entered.
        if ((flags & FileIndex::walkedMask) == FileIndex::directory && (entry.device != device || m_rootBytes.contains(entryPath)))
            flags |= FileIndex::skipped;
        const bool descend = (flags & FileIndex::walkedMask) == FileIndex::directory;
        if (const auto it = known.find(name); it != known.end()) {
            const Row existing = *it;
            known.erase(it);
            if (quint8(m_index.flags[existing]) == flags) {
                if (m_index.size(existing) != (descend ? 0 : entry.size) || m_index.modified[existing] != quint32(std::clamp<qint64>(entry.modified, 0, 0xffffffffLL))) {
                    m_index.update(existing, entry.size, entry.modified);
                    m_rescanChanged = true;
                }
                if (recursive && descend)
                    rescan(existing, entryPath, true, reader);
                continue;
            }
            m_index.remove(existing); // a folder that became a file, a link, another volume …
        }
        const Row added = m_index.append(name, row, flags, entry.size, entry.modified);
        if (added == FileIndex::none)
            break; // the index is full
        m_index.link(added, row);
        m_rescanChanged = true;
        if (descend)
            rescan(added, entryPath, true, reader);
    }
    for (const Row vanished : std::as_const(known)) {
        m_index.remove(vanished);
        m_rescanChanged = true;
    }
}

void IndexStore::sweepNow()
{
    if (m_state == State::stopped || !m_streamRunning)
        return;
    sweep();
}

QCoro::Task<> IndexStore::sweep()
{
    if (m_sweeping) {
        m_sweepAgain = true;
        co_return;
    }
    const QPointer<IndexStore> self(this);
    m_sweeping = true;
    const qint64 generation = m_generation;
    const std::shared_ptr<const FileIndex> index = std::make_shared<const FileIndex>(m_index);
    const qint64 recentFrom = m_previousSweepStart - kSettleSeconds;
    const qint64 startedAt = m_options.wallClock().toSecsSinceEpoch();
    QFuture<QList<QByteArray>> looking = platform::ThreadPools::run(
        platform::ThreadPools::utility(), [index, recentFrom, hanging = hangingMountPoints()] { return sweepFolders(*index, recentFrom, hanging); });
    const QList<QByteArray> changed = co_await looking;
    if (!self)
        co_return;
    m_sweeping = false;
    ++m_sweepsEnded;
    if (generation == m_generation && m_streamRunning && m_state != State::stopped) {
        m_previousSweepStart = startedAt;
        QList<Change> changes;
        changes.reserve(changed.size());
        for (const QByteArray &path : changed)
            changes.append({platform::pathFromNative(path), 0});
        // The end of the first sweep is the end of the catch-up.
        apply(changes, true);
        if (m_sweepTimer && m_streamRunning)
            m_sweepTimer->start(kSweepPeriod, [this] { sweepNow(); });
    }
    if (std::exchange(m_sweepAgain, false) && m_streamRunning)
        sweep();
}

void IndexStore::endCatchUp()
{
    if (m_state != State::catchingUp || m_walksUnderWay > 0)
        return;
    report(State::ready);
    if (std::exchange(m_sampleOwed, false))
        checkSample(m_generation);
}

QCoro::Task<> IndexStore::checkSample(qint64 generation)
{
    if (generation != m_generation || m_state != State::ready)
        co_return;
    const QPointer<IndexStore> self(this);
    const std::shared_ptr<const FileIndex> index = std::make_shared<const FileIndex>(m_index);
    const qint64 cutoff = m_options.wallClock().toSecsSinceEpoch() - kSampleSettleSeconds;
    QFuture<bool> checking =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [index, cutoff] { return isSampleStale(*index, cutoff); });
    const bool stale = co_await checking;
    if (!self || !stale || generation != m_generation)
        co_return;
    qCInfo(lcIndexLive) << "the saved index missed changes; it is walked again";
    QCoro::Task<> refreshing = walk();
    co_await refreshing;
}

} // namespace wf

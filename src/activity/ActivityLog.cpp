#include "activity/ActivityLog.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityStore.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "model/icons/FileTags.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/DistributedNotices.h"
#include "platform/FileSystemCalls.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

namespace wf {

namespace {
const QString kActivityPagePath = QStringLiteral("/__wrenfold__/Activity");
const QString kRetentionKey = QStringLiteral("Wrenfold.settings.activityRetentionDays");
} // namespace

void ActivityLog::installFileModelHooks()
{
    FileTags::setChangeRecorder([](const QList<ActivityItem> &changed) { log(ActivityKind::tags, changed); });
}

bool ActivityLog::isActivityURL(const QUrl &url)
{
    return wf::isActivityURL(url);
}

QUrl ActivityLog::activityURL()
{
    return platform::fileUrl(kActivityPagePath);
}

QUrl ActivityLog::activityURL(const QUrl &folder)
{
    const QString path = platform::localPathOrEmpty(folder);
    QString tail = path == QStringLiteral("/") ? QString() : path;
    while (tail.endsWith(u'/'))
        tail.chop(1);
    return platform::fileUrl(kActivityPagePath + tail);
}

std::optional<QString> ActivityLog::folderPath(const QUrl &inActivityURL)
{
    const QString path = platform::canonicalPath(inActivityURL.isLocalFile() ? platform::localPathOrEmpty(inActivityURL)
                                                                              : inActivityURL.path());
    if (!path.startsWith(kActivityPagePath + QLatin1Char('/')))
        return std::nullopt;
    return path.mid(kActivityPagePath.size());
}

int ActivityLog::retentionDays()
{
    return platform::DefaultsStore::shared().intValue(kRetentionKey).value_or(0) == 365 ? 365 : 30;
}

// ---- recording and undo --------------------------------------------------------------------

namespace {

std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 microsecondsSince1970()
{
    if (const std::function<qint64()> &clock = testClock())
        return clock();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QDateTime retentionCutOff()
{
    return QDateTime::currentDateTimeUtc().addSecs(-qint64(ActivityLog::retentionDays()) * 86'400);
}

ActivityQuery recentQuery()
{
    ActivityQuery query;
    query.limit = ActivityLog::kRecentCount;
    return query;
}

/// The facts of a path on the local disk, not following a link; nothing for a path on a file
/// system that may be remote (a network or FUSE mount, whose far end may hang the GUI thread;
/// `mounts` decides without touching the path) or one that cannot be read.
std::optional<struct statx> localStatus(const std::optional<QString> &path, const std::vector<MountEntry> &mounts)
{
    if (!path || !path->startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (const MountEntry *holding = MountTable::entryHolding(mounts, *path);
        holding && VolumeTraits::mayBeRemote(holding->fileSystemType))
        return std::nullopt;
    const std::optional<QByteArray> native = platform::nativePath(*path);
    if (!native)
        return std::nullopt;
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW,
                                                                  STATX_TYPE | STATX_MTIME | STATX_SIZE | STATX_INO);
    return status ? std::optional<struct statx>(*status) : std::nullopt;
}

} // namespace

namespace {
ActivityLog *g_shared = nullptr;
}

ActivityLog &ActivityLog::shared()
{
    if (!g_shared)
        g_shared = new ActivityLog(std::make_unique<ActivityStore>(ActivityStore::defaultURL())); // never released
    return *g_shared;
}

ActivityLog *ActivityLog::existing() { return g_shared; }

ActivityLog::ActivityLog(std::unique_ptr<ActivityStore> store)
    : m_store(std::move(store))
{
    m_store->prune(retentionCutOff(), kMostKept);
    // The store opens on its writer thread: what it holds is read once the open has ended,
    // and again once a damaged file was set aside and its new one written.
    connect(m_store.get(), &ActivityStore::opened, this, &ActivityLog::historyOpened);
    connect(m_store.get(), &ActivityStore::damagedFileKept, this, [this] {
        platform::whenFinished(m_store->writesDrained(), this, [this] {
            readBack(false);
            raiseRevision();
        });
    });
    connect(m_store.get(), &ActivityStore::renumbered, this, &ActivityLog::handleRenumbered);
    platform::DistributedNotices::shared().observe(kChangeNotice, this, [this](const std::optional<QString> &object) {
        handleChangeNotice(object);
    });
}

ActivityLog::~ActivityLog() = default;

void ActivityLog::readBack(bool keepShown)
{
    // Ids go on from the largest stored, so that a clock set back, or the other process
    // recording in the same microsecond, never reuses one.
    m_lastID = std::max(m_lastID, m_store->reader().largestID());
    QList<ActivityEntry> recent = m_store->entries(recentQuery());
    if (keepShown) {
        // Recorded while the file was not yet read: their saves may still be queued.
        for (const ActivityEntry &shown : std::as_const(m_recent)) {
            const auto stored = std::find_if(recent.begin(), recent.end(), [&](const ActivityEntry &e) { return e.id == shown.id; });
            if (stored != recent.end())
                *stored = shown;
            else
                recent.append(shown);
        }
        std::sort(recent.begin(), recent.end(), [](const ActivityEntry &a, const ActivityEntry &b) { return a.id > b.id; });
        if (recent.size() > kRecentCount)
            recent.resize(kRecentCount);
    }
    if (recent != m_recent) {
        m_recent = std::move(recent);
        Q_EMIT recentChanged();
    }
}

void ActivityLog::historyOpened()
{
    if (m_historyRead)
        return;
    m_historyRead = true;
    readBack(true);
    raiseRevision();
}

void ActivityLog::raiseRevision()
{
    ++m_revision;
    Q_EMIT revisionChanged(m_revision);
}

void ActivityLog::postChangeNotice()
{
    platform::DistributedNotices::shared().post(kChangeNotice, QString::number(QCoreApplication::applicationPid()));
}

void ActivityLog::handleChangeNotice(const std::optional<QString> &object)
{
    if (object && *object == QString::number(QCoreApplication::applicationPid()))
        return;
    reload();
}

void ActivityLog::reload()
{
    // Until the open has ended there is nothing to read, and its end reads back anyway: the
    // window never waits for a lock another process holds.
    if (!m_store->isOpen())
        return;
    // A few rows: the one read that waits for this process's writer on the GUI thread.
    m_store->waitForWrites();
    readBack();
    raiseRevision();
}

void ActivityLog::handleRenumbered(qint64 oldID, qint64 newID)
{
    m_lastID = std::max(m_lastID, newID);
    bool changed = false;
    for (ActivityEntry &shown : m_recent) {
        if (shown.id == oldID) {
            shown.id = newID;
            changed = true;
        }
        if (shown.undoes == oldID) {
            shown.undoes = newID;
            changed = true;
        }
        if (shown.undoneBy == oldID) {
            shown.undoneBy = newID;
            changed = true;
        }
    }
    if (changed) {
        std::sort(m_recent.begin(), m_recent.end(), [](const ActivityEntry &a, const ActivityEntry &b) { return a.id > b.id; });
        // Read back from the file under its new id already, it is shown once.
        m_recent.erase(std::unique(m_recent.begin(), m_recent.end(), [](const ActivityEntry &a, const ActivityEntry &b) {
                           return a.id == b.id;
                       }), m_recent.end());
        Q_EMIT recentChanged();
    }
    if (m_lastUndone && m_lastUndone->id == oldID) {
        m_lastUndone->id = newID;
        Q_EMIT lastUndoneChanged();
    }
    raiseRevision();
}

std::optional<ActivityEntry> ActivityLog::undoableEntryMoving(const QList<std::pair<QString, QString>> &moves) const
{
    if (moves.isEmpty())
        return std::nullopt;
    for (const ActivityEntry &entry : m_recent) {
        if (entry.undoneBy || entry.status == ActivityStatus::undone)
            continue;
        const bool movedAll = std::ranges::all_of(moves, [&entry](const std::pair<QString, QString> &move) {
            return std::ranges::any_of(entry.items, [&move](const ActivityItem &item) {
                return !item.failed && item.from == move.first && item.to == move.second;
            });
        });
        if (movedAll)
            return entry;
    }
    return std::nullopt;
}

void ActivityLog::setLastUndone(const std::optional<ActivityEntry> &entry)
{
    if (entry == m_lastUndone)
        return;
    m_lastUndone = entry;
    Q_EMIT lastUndoneChanged();
}

void ActivityLog::lookUpItems(QList<ActivityItem> &items)
{
    const qsizetype count = std::min<qsizetype>(items.size(), kLookedUpItems);
    if (count == 0)
        return;
    const std::vector<MountEntry> mounts = MountTable::shared().entries(); // cached: no read per item
    for (qsizetype i = 0; i < count; ++i) {
        ActivityItem &item = items[i];
        if (const std::optional<struct statx> status = localStatus(item.to, mounts)) {
            if (!item.folder)
                item.folder = S_ISDIR(status->stx_mode);
            if (!item.modified) {
                item.modified = double(status->stx_mtime.tv_sec) + double(status->stx_mtime.tv_nsec) / 1e9;
                // A folder's own length is not what it holds: only a size its actor measured
                // stands for it.
                if (!S_ISDIR(status->stx_mode))
                    item.size = qint64(status->stx_size);
            }
            // Every item looked up keeps its identity: an undo checks that the file it is
            // about to touch is still the one the action left there.
            if (!item.fileID) {
                item.fileID = quint64(status->stx_ino);
                item.device = quint64(makedev(status->stx_dev_major, status->stx_dev_minor));
            }
        } else if (!item.folder) {
            if (const std::optional<struct statx> source = localStatus(item.from, mounts))
                item.folder = S_ISDIR(source->stx_mode);
        }
    }
}

void ActivityLog::log(ActivityKind kind, const QList<ActivityItem> &items, const std::optional<QString> &place)
{
    if (items.isEmpty())
        return;
    // The context is the caller's at the moment of the call, whichever thread builds the entry.
    const ActivityContext context = ActivityContext::current();
    auto submitBuilt = [kind, items, place, context] {
        ActivityEntry entry;
        entry.date = QDateTime::currentDateTimeUtc();
        entry.kind = kind;
        entry.actor = context.actor;
        entry.items = items;
        entry.place = place;
        entry.undoes = context.undoes;
        entry.reason = context.reason;
        entry.status = entry.derivedStatus();
        submit(std::move(entry), context.group);
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        submitBuilt();
        return;
    }
    QMetaObject::invokeMethod(app, submitBuilt, Qt::QueuedConnection);
}

void ActivityLog::submit(ActivityEntry entry, const std::shared_ptr<Group> &group)
{
    if (group && !group->committed)
        group->drafts.append(std::move(entry));
    else
        record(std::move(entry));
}

ActivityEntry ActivityLog::record(ActivityEntry entry)
{
    ActivityLog &log = shared();
    if (!log.m_recording)
        return entry;
    entry.id = std::max(microsecondsSince1970(), log.m_lastID + 1);
    log.m_lastID = entry.id;
    lookUpItems(entry.items);
    log.m_store->saveNew(entry);
    log.m_recent.prepend(entry);
    if (log.m_recent.size() > kRecentCount)
        log.m_recent.resize(kRecentCount);

    if (entry.undoes && !log.markUndone(*entry.undoes, entry)) {
        // Neither shown nor stored yet: its save may still be queued.
        const qint64 undone = *entry.undoes;
        const ActivityEntry by = entry;
        QPointer<ActivityLog> self(&log);
        platform::whenFinished(log.m_store->writesDrained(), &log, [self, undone, by] {
            if (self && self->markUndone(undone, by))
                Q_EMIT self->recentChanged();
        });
    }
    Q_EMIT log.recentChanged();
    log.raiseRevision();
    postChangeNotice();
    return entry;
}

bool ActivityLog::markPutBack(ActivityEntry &undone, const ActivityEntry &by)
{
    // Only an undo that says it ended part-way (items of its own failed or cut short); one that
    // left items the person chose to keep undoes the entry.
    if (by.failedItems() == 0 && by.cancelledItems() == 0)
        return false;
    // What the undo took back: each of its items that went through names, as where it came
    // from, where the action had left the file.
    QSet<QString> taken;
    for (const ActivityItem &item : by.items) {
        if (!item.failed && !item.cancelled && item.from)
            taken.insert(*item.from);
    }
    QList<qsizetype> backNow;
    qsizetype left = 0;
    for (qsizetype i = 0; i < undone.items.size(); ++i) {
        const ActivityItem &item = undone.items.at(i);
        if (item.failed || item.putBack || !item.to)
            continue;
        if (taken.contains(*item.to))
            backNow.append(i);
        else
            ++left;
    }
    // An undo that matched none of the items (a kind whose undo names its files otherwise)
    // or took all that were left undoes the entry.
    if (backNow.isEmpty() || left == 0)
        return false;
    for (const qsizetype i : std::as_const(backNow))
        undone.items[i].putBack = true;
    return true;
}

bool ActivityLog::markUndone(qint64 undoneID, const ActivityEntry &by)
{
    const auto shown = std::find_if(m_recent.begin(), m_recent.end(),
                                    [undoneID](const ActivityEntry &earlier) { return earlier.id == undoneID; });
    std::optional<ActivityEntry> undone = shown != m_recent.end() ? std::optional(*shown) : m_store->entry(undoneID);
    if (!undone)
        return false;
    if (!markPutBack(*undone, by)) {
        undone->status = ActivityStatus::undone;
        undone->undoneBy = by.id;
    }
    m_store->save(*undone);
    if (shown != m_recent.end())
        *shown = *undone;
    if (undone->undoes)
        clearPutBack(*undone, by);
    raiseRevision();
    postChangeNotice();
    return true;
}

void ActivityLog::clearPutBack(const ActivityEntry &undo, const ActivityEntry &by)
{
    const qint64 firstID = *undo.undoes;
    const auto shown = std::find_if(m_recent.begin(), m_recent.end(), [firstID](const ActivityEntry &e) { return e.id == firstID; });
    std::optional<ActivityEntry> first = shown != m_recent.end() ? std::optional(*shown) : m_store->entry(firstID);
    if (!first)
        return;
    // Where `by` took each item it did again: where the first action had left it.
    QSet<QString> again;
    for (const ActivityItem &item : by.items) {
        if (!item.failed && !item.cancelled.value_or(false) && item.to)
            again.insert(*item.to);
    }
    bool changed = false;
    for (ActivityItem &item : first->items) {
        if (item.putBack.value_or(false) && item.to && again.contains(*item.to)) {
            item.putBack.reset();
            changed = true;
        }
    }
    if (!changed)
        return;
    m_store->save(*first);
    if (shown != m_recent.end())
        *shown = *first;
}

bool ActivityLog::mergeRetry(qint64 entryID, const QList<ActivityItem> &items)
{
    ActivityLog &log = shared();
    // The read sees only what the writer has committed: a save of this entry still queued
    // (its first save, an earlier retry's merge, an undo mark) would be overwritten by a
    // merge onto the older row, and recent() would show whichever copy the writer's pace
    // picked. A few rows, once per retried operation.
    log.m_store->waitForWrites();
    std::optional<ActivityEntry> stored = log.m_store->entry(entryID);
    if (!stored) {
        // A history that cannot be written keeps the entry only in recent().
        const auto shown = std::find_if(log.m_recent.cbegin(), log.m_recent.cend(),
                                        [entryID](const ActivityEntry &entry) { return entry.id == entryID; });
        if (shown == log.m_recent.cend())
            return false;
        stored = *shown;
    }
    QList<ActivityItem> retried = items;
    lookUpItems(retried);
    for (const ActivityItem &item : std::as_const(retried)) {
        if (item.cancelled.value_or(false) || !item.from)
            continue;
        const auto failed = std::find_if(stored->items.begin(), stored->items.end(), [&item](const ActivityItem &earlier) {
            return earlier.from == item.from && earlier.failed.has_value();
        });
        if (failed != stored->items.end())
            *failed = item;
    }
    stored->status = stored->derivedStatus();
    saveChanged(*stored);
    return true;
}

void ActivityLog::saveChanged(const ActivityEntry &entry)
{
    ActivityLog &log = shared();
    log.m_store->save(entry);
    const auto shown = std::find_if(log.m_recent.begin(), log.m_recent.end(), [&entry](const ActivityEntry &e) { return e.id == entry.id; });
    if (shown != log.m_recent.end() && *shown != entry) {
        *shown = entry;
        Q_EMIT log.recentChanged();
    }
    log.raiseRevision();
    postChangeNotice();
}

QList<ActivityFileEvent> ActivityLog::fileEvents(const QUrl &file, int limit) const
{
    QList<ActivityFileEvent> events;
    if (limit <= 0)
        return events;
    QString path = platform::canonicalPath(platform::localPathOrEmpty(file));
    if (path.isEmpty())
        return events;
    const std::optional<struct statx> identity = localStatus(path, MountTable::shared().entries());
    std::optional<qint64> before;
    for (int fetches = 0; fetches < 4 * limit && events.size() < limit; ++fetches) {
        const QList<ActivityStep> found = m_store->steps(path, before, 1);
        if (found.isEmpty())
            break;
        const ActivityStep &step = found.first();
        before = step.id;
        if (fetches == 0 && identity && step.item.fileID && step.item.device
            && (*step.item.fileID != identity->stx_ino
                || *step.item.device != quint64(makedev(identity->stx_dev_major, identity->stx_dev_minor))))
            return {}; // the history of this path is an earlier file's
        if (step.undone)
            continue;
        const ActivityEntry entry = step.entry();
        events.append({step.id, step.date,
                       step.isUndo || step.kind == ActivityKind::putBack ? QStringLiteral("arrow.uturn.backward") : wf::symbol(step.kind),
                       entry.tint(), step.title(), entry.who()});
        // An undo brought the file back to this path: what came before it here is its history;
        // where the undone action had put it is not (that path's older steps are other files').
        if (movesFile(step.kind) && !step.isUndo) {
            if (step.item.from && step.item.from->startsWith(QLatin1Char('/')) && *step.item.from != path)
                path = *step.item.from;
        } else if (createsFile(step.kind)) {
            break;
        }
    }
    return events;
}

QStringList ActivityLog::earlierPaths(const QString &path, int limit) const { return earlierPaths(m_store->reader(), path, limit); }

QStringList ActivityLog::earlierPaths(ActivityStore::Reader &reader, const QString &path, int limit)
{
    QStringList paths{path};
    QString current = path;
    std::optional<qint64> before;
    for (int pass = 0; pass < limit; ++pass) {
        const QList<ActivityStep> found = reader.steps(current, before, 1);
        if (found.isEmpty())
            break;
        const ActivityStep &step = found.first();
        before = step.id;
        // Neither an undone step nor an undo is followed: the undo's `from` is where the undone
        // action had put the item, a place it left again.
        if (!step.undone && !step.isUndo && movesFile(step.kind) && step.item.from && step.item.from->startsWith(QLatin1Char('/'))
            && *step.item.from != current) {
            current = *step.item.from;
            paths.append(current);
        } else if (createsFile(step.kind)) {
            break;
        }
    }
    return paths;
}

void ActivityLog::clearHistory()
{
    m_store->reset();
    if (!m_recent.isEmpty()) {
        m_recent.clear();
        Q_EMIT recentChanged();
    }
    // Only once the deletion is written: a reader woken earlier (this process's pages, the
    // agent through the notice) would read the old history back and keep showing it.
    platform::whenFinished(m_store->writesDrained(), this, [this] {
        raiseRevision();
        postChangeNotice();
    });
}

void ActivityLog::retentionChanged()
{
    m_store->prune(retentionCutOff(), kMostKept);
    // Open pages read again once the entries beyond the window are gone.
    platform::whenFinished(m_store->writesDrained(), this, [this] { raiseRevision(); });
}

bool ActivityLog::waitForWritesAtQuit(std::chrono::milliseconds limit)
{
    return m_store->waitForWrites(limit);
}

QList<ActivityEntry> ActivityLog::entries()
{
    ActivityStore &store = shared().store();
    store.waitForWrites();
    ActivityQuery everything;
    everything.limit = std::numeric_limits<int>::max();
    QList<ActivityEntry> all = store.entries(everything);
    std::reverse(all.begin(), all.end());
    return all;
}

void ActivityLog::clearEntries()
{
    ActivityLog &log = shared();
    log.m_store->reset();
    log.m_store->waitForWrites();
    // The open has ended: what it tells comes now, not in the middle of a test.
    log.historyOpened();
    if (!log.m_recent.isEmpty()) {
        log.m_recent.clear();
        Q_EMIT log.recentChanged();
    }
}

void ActivityLog::setRecordingForTesting(bool on) { shared().m_recording = on; }

void ActivityLog::setClockForTesting(std::function<qint64()> clock) { testClock() = std::move(clock); }

QCoro::Task<> ActivityLog::grouping(std::function<QCoro::Task<>()> body)
{
    const ActivityContext outer = ActivityContext::current();
    if (outer.group && !outer.group->committed) {
        // Joins the open group; its own grouping commits it.
        QCoro::Task<> joined = body();
        co_await std::move(joined);
        co_return;
    }
    ActivityContext context = outer;
    const auto group = std::make_shared<Group>();
    context.group = group;
    std::optional<QCoro::Task<>> running;
    {
        // The body sees the group until its first wait; after that it reopens the context it
        // captured, as every coroutine that records after a wait does.
        const ActivityContext::Scope scope(context);
        running.emplace(body());
    }
    std::exception_ptr failure;
    try {
        co_await std::move(*running);
    } catch (...) {
        failure = std::current_exception();
    }
    group->commit();
    if (failure)
        std::rethrow_exception(failure);
}

bool ActivityLog::isGrouping()
{
    const std::shared_ptr<Group> &group = ActivityContext::current().group;
    return group && !group->committed;
}

void ActivityGroup::commit()
{
    committed = true;
    QList<ActivityEntry> merged;
    for (const ActivityEntry &draft : std::as_const(drafts)) {
        const auto same = std::find_if(merged.begin(), merged.end(), [&draft](const ActivityEntry &entry) {
            return entry.kind == draft.kind && entry.actor == draft.actor && entry.undoes == draft.undoes;
        });
        if (same == merged.end()) {
            merged.append(draft);
            continue;
        }
        same->items.append(draft.items);
        same->bytes = same->bytes.value_or(0) + draft.bytes.value_or(0);
        same->status = same->derivedStatus();
    }
    for (const ActivityEntry &entry : std::as_const(merged))
        ActivityLog::record(entry);
}

int ActivityEntry::failedItems() const
{
    return int(std::count_if(items.cbegin(), items.cend(), [](const ActivityItem &item) {
        return item.failed.has_value() && !item.cancelled.value_or(false);
    }));
}

int ActivityEntry::cancelledItems() const
{
    return int(std::count_if(items.cbegin(), items.cend(), [](const ActivityItem &item) { return item.cancelled.value_or(false); }));
}

ActivityStatus ActivityEntry::derivedStatus() const
{
    const int failed = failedItems();
    const int cancelled = cancelledItems();
    if (failed > 0)
        return failed == items.size() - cancelled ? ActivityStatus::failed : ActivityStatus::partial;
    return cancelled > 0 ? ActivityStatus::cancelled : ActivityStatus::done;
}

// ---- end of recording and undo -------------------------------------------------------------

} // namespace wf

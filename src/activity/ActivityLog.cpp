#include "activity/ActivityLog.h"

#include "activity/ActivityContext.h"
#include "model/icons/FileTags.h"
#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <chrono>
#include <exception>

namespace wf {

void ActivityLog::installFileModelHooks()
{
    FileTags::setChangeRecorder([](const QList<ActivityItem> &changed) { log(ActivityKind::tags, changed); });
}

bool ActivityLog::isActivityURL(const QUrl &url)
{
    return wf::isActivityURL(url);
}

QUrl ActivityLog::activityURL(const QUrl &folder)
{
    const QString path = folder.toLocalFile();
    QString tail = path == QStringLiteral("/") ? QString() : path;
    while (tail.endsWith(u'/'))
        tail.chop(1);
    return QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity") + tail);
}

// ---- recording and undo --------------------------------------------------------------------

namespace {

struct RecordedEntries {
    QMutex mutex;
    QList<ActivityEntry> entries;
};

RecordedEntries &recorded()
{
    static RecordedEntries store;
    return store;
}

qint64 microsecondsSince1970()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

ActivityLog &ActivityLog::shared()
{
    static ActivityLog *log = new ActivityLog;
    return *log;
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
    entry.id = std::max(microsecondsSince1970(), log.m_lastID + 1);
    log.m_lastID = entry.id;
    {
        RecordedEntries &store = recorded();
        QMutexLocker locker(&store.mutex);
        if (entry.undoes) {
            for (ActivityEntry &earlier : store.entries) {
                if (earlier.id == *entry.undoes) {
                    earlier.status = ActivityStatus::undone;
                    earlier.undoneBy = entry.id;
                }
            }
        }
        store.entries.append(entry);
    }
    if (entry.undoes) {
        for (ActivityEntry &earlier : log.m_recent) {
            if (earlier.id == *entry.undoes) {
                earlier.status = ActivityStatus::undone;
                earlier.undoneBy = entry.id;
            }
        }
    }
    log.m_recent.prepend(entry);
    if (log.m_recent.size() > kRecentCount)
        log.m_recent.resize(kRecentCount);
    Q_EMIT log.recentChanged();
    return entry;
}

void ActivityLog::putInRecent(const ActivityEntry &entry)
{
    for (ActivityEntry &shown : m_recent) {
        if (shown.id == entry.id) {
            shown = entry;
            return;
        }
    }
    // Newest first: it goes where its id puts it, and stays only when among the newest.
    const auto at = std::find_if(m_recent.begin(), m_recent.end(),
                                 [&entry](const ActivityEntry &shown) { return shown.id < entry.id; });
    m_recent.insert(at, entry);
    if (m_recent.size() > kRecentCount)
        m_recent.resize(kRecentCount);
}

bool ActivityLog::mergeRetry(qint64 entryID, const QList<ActivityItem> &items)
{
    ActivityEntry merged;
    {
        RecordedEntries &store = recorded();
        QMutexLocker locker(&store.mutex);
        const auto stored = std::find_if(store.entries.begin(), store.entries.end(),
                                         [entryID](const ActivityEntry &entry) { return entry.id == entryID; });
        if (stored == store.entries.end())
            return false;
        for (const ActivityItem &item : items) {
            if (item.cancelled.value_or(false) || !item.from)
                continue;
            const auto failed = std::find_if(stored->items.begin(), stored->items.end(), [&item](const ActivityItem &earlier) {
                return earlier.from == item.from && earlier.failed.has_value();
            });
            if (failed != stored->items.end())
                *failed = item;
        }
        stored->status = stored->derivedStatus();
        merged = *stored;
    }
    ActivityLog &log = shared();
    log.putInRecent(merged);
    Q_EMIT log.recentChanged();
    return true;
}

QList<ActivityEntry> ActivityLog::entries()
{
    RecordedEntries &store = recorded();
    QMutexLocker locker(&store.mutex);
    return store.entries;
}

void ActivityLog::clearEntries()
{
    {
        RecordedEntries &store = recorded();
        QMutexLocker locker(&store.mutex);
        store.entries.clear();
    }
    ActivityLog &log = shared();
    if (!log.m_recent.isEmpty()) {
        log.m_recent.clear();
        Q_EMIT log.recentChanged();
    }
}

void ActivityLog::undo(const ActivityEntry &entry)
{
    switch (entry.kind) {
    case ActivityKind::tags: {
        QList<QUrl> urls;
        QList<const ActivityItem *> items;
        for (const ActivityItem &item : entry.items) {
            if (!item.to)
                continue;
            urls.append(platform::fileUrl(*item.to));
            items.append(&item);
        }
        FileTags::editTags(urls, [&] {
            for (qsizetype i = 0; i < urls.size(); ++i) {
                // The stored bytes when the record has them: a tag that is not UTF-8 comes
                // back as it was, even after the change removed it.
                if (const ActivityItem &item = *items.at(i); item.beforeBytes)
                    FileTags::writeStoredTags(*item.beforeBytes, urls.at(i));
                else
                    FileTags::writeTagNames(FileTags::splitTagLines(item.before.value_or(QString())), urls.at(i));
            }
        });
        return;
    }
    case ActivityKind::newFolder:
    case ActivityKind::newFile:
        // TODO(stand-in): undoing a creation moves the item to the Trash once the activity
        // history undoes entries.
        return;
    default:
        // TODO(stand-in): the other kinds are undone once the activity history undoes entries.
        return;
    }
}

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

#include "activity/ActivityLog.h"

#include "model/icons/FileTags.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtCore/QUrl>

namespace wf {

bool ActivityLog::isActivityURL(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && platform::isSameOrInside(*path, QStringLiteral("/__wrenfold__/Activity"));
}

// ---- recording and undo --------------------------------------------------------------------

namespace {

struct RecordedEntries {
    QMutex mutex;
    QList<ActivityLog::Entry> entries;
};

RecordedEntries &recorded()
{
    static RecordedEntries store;
    return store;
}

void record(ActivityLog::Entry entry)
{
    RecordedEntries &store = recorded();
    QMutexLocker locker(&store.mutex);
    store.entries.append(std::move(entry));
}

} // namespace

void ActivityLog::log(ActivityKind kind, const QList<ActivityItem> &items, const std::optional<QString> &place)
{
    if (items.isEmpty())
        return;
    Entry entry{kind, items, place};
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        record(std::move(entry));
        return;
    }
    QMetaObject::invokeMethod(app, [entry = std::move(entry)]() mutable { record(std::move(entry)); },
                              Qt::QueuedConnection);
}

QList<ActivityLog::Entry> ActivityLog::entries()
{
    RecordedEntries &store = recorded();
    QMutexLocker locker(&store.mutex);
    return store.entries;
}

void ActivityLog::clearEntries()
{
    RecordedEntries &store = recorded();
    QMutexLocker locker(&store.mutex);
    store.entries.clear();
}

void ActivityLog::undo(const Entry &entry)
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

namespace {
int g_groupingDepth = 0;
} // namespace

QCoro::Task<> ActivityLog::grouping(std::function<QCoro::Task<>()> body)
{
    ++g_groupingDepth;
    QCoro::Task<> running = body();
    co_await std::move(running);
    --g_groupingDepth;
}

bool ActivityLog::isGrouping()
{
    return g_groupingDepth > 0;
}

static std::optional<QString> activityPath(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    if (const std::optional<QString> path = platform::localPath(*url))
        return path;
    return url->toString();
}

ActivityItem ActivityItem::make(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                                const std::optional<QString> &failure)
{
    ActivityItem item;
    const std::optional<QUrl> &named = destination ? destination : source;
    if (named)
        item.name = named->fileName();
    item.from = activityPath(source);
    item.to = activityPath(destination);
    // TODO(stand-in): the failure's text is kept once the stored item has room for it.
    if (failure)
        item.failed = true;
    return item;
}

// ---- end of recording and undo -------------------------------------------------------------

} // namespace wf

/*
 * Answers what recently happened to one file by walking the log's entries from newest to oldest
 * while holding a single path, the one the file had at that point in time. An entry counts when
 * one of its items ended at that path; it becomes an event with a title, tint and actor worked out
 * by the helpers below. The two kind tests then steer the walk: one swaps in the earlier path, the
 * other ends it. Nothing is cached, so each call walks the log again.
 */
#include "activity/ActivityFileEvent.h"

#include "activity/ActivityLog.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

// The item is needed as well as the entry because locking and unlocking share one kind; the item's
// `after` value tells them apart.
QString titleOf(const ActivityEntry &entry, const ActivityItem &item)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("ActivityFileEvent", text); };
    switch (entry.kind) {
    case ActivityKind::lock: return item.after == QStringLiteral("unlocked") ? tr("Unlocked") : tr("Locked");
    case ActivityKind::rename:
    case ActivityKind::batchRename:
    case ActivityKind::serverRename: return tr("Renamed");
    case ActivityKind::move:
    case ActivityKind::serverMove: return tr("Moved");
    case ActivityKind::copy: return tr("Copied");
    case ActivityKind::duplicate: return tr("Duplicated");
    case ActivityKind::trash: return tr("Moved to the Trash");
    case ActivityKind::putBack: return tr("Put back");
    case ActivityKind::tags: return tr("Tags changed");
    case ActivityKind::newFolder:
    case ActivityKind::newFile: return tr("Created");
    case ActivityKind::download:
    case ActivityKind::cloudDownload: return tr("Downloaded");
    case ActivityKind::extract: return tr("Extracted");
    case ActivityKind::compress: return tr("Compressed");
    default: return tr("Changed");
    }
}

QColor tintOf(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::lock:
    case ActivityKind::tags: return QColor(0xFF, 0x95, 0x00);
    case ActivityKind::trash:
    case ActivityKind::deleteForever: return QColor(0xFF, 0x3B, 0x30);
    case ActivityKind::newFile:
    case ActivityKind::newFolder:
    case ActivityKind::copy:
    case ActivityKind::duplicate:
    case ActivityKind::download: return QColor(0x34, 0xC7, 0x59);
    default: return QColor(0x00, 0x7A, 0xFF);
    }
}

// An unnamed rule or device gives nullopt rather than an empty string, so a caller can test for
// "no one to show" in one way.
std::optional<QString> whoOf(const ActivityActor &actor)
{
    switch (actor.which()) {
    case ActivityActor::Case::user: return QCoreApplication::translate("ActivityFileEvent", "You");
    case ActivityActor::Case::rule:
    case ActivityActor::Case::device: return actor.name().isEmpty() ? std::nullopt : std::optional<QString>(actor.name());
    case ActivityActor::Case::claude: return std::nullopt;
    }
    return std::nullopt;
}

/// Kinds after which the file had another path before: the walk goes on with it.
bool carriesFromPath(ActivityKind kind)
{
    return kind == ActivityKind::move || kind == ActivityKind::rename || kind == ActivityKind::batchRename
           || kind == ActivityKind::trash || kind == ActivityKind::putBack;
}

/// Kinds that brought the file into being: the walk ends there.
bool madeTheFile(ActivityKind kind)
{
    return kind == ActivityKind::newFile || kind == ActivityKind::newFolder || kind == ActivityKind::copy
           || kind == ActivityKind::duplicate || kind == ActivityKind::extract || kind == ActivityKind::download;
}

} // namespace

QList<ActivityFileEvent> activityFileEvents(const ActivityLog &log, const QUrl &url, int limit)
{
    QList<ActivityFileEvent> events;
    const std::optional<QString> local = platform::localPath(url);
    if (!local || limit <= 0)
        return events;
    // Both sides of the later comparison are canonical, so two spellings of one location still
    // match.
    QString path = platform::canonicalPath(*local);
    for (const ActivityEntry &entry : log.recent()) {
        // Skipped before the path can change: if a rename from a to b was undone, following it
        // would send the walk to the wrong name.
        if (entry.undoneBy)
            continue;
        // Takes the first match, so an entry yields at most one event. Failed items and those with
        // no `to` don't match.
        const auto item = std::find_if(entry.items.cbegin(), entry.items.cend(), [&](const ActivityItem &candidate) {
            return candidate.to && platform::canonicalPath(*candidate.to) == path && !candidate.failed;
        });
        if (item == entry.items.cend())
            continue;
        events.append({entry.id, entry.date, entry.symbol(), tintOf(entry.kind), titleOf(entry, *item), whoOf(entry.actor)});
        // Tested after the append, so the creating entry is itself listed. Stopping at a copy also
        // keeps the source file's history out.
        if (events.size() >= limit || madeTheFile(entry.kind))
            break;
        // With a renamed to b, then b moved to c, asking for c matches the move, sets the path to
        // b, and so finds the older rename.
        if (carriesFromPath(entry.kind) && item->from)
            path = platform::canonicalPath(*item->from);
    }
    return events;
}

} // namespace wf

namespace wf {

QList<ActivityFileEvent> ActivityLog::fileEvents(const QUrl &url, int limit) const
{
    return activityFileEvents(*this, url, limit);
}

} // namespace wf

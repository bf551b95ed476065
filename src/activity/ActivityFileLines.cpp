#include "activity/ActivityFileLines.h"

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityRowValues.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

namespace wf {

namespace {

class FileLineTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityFilesTable)
};

QString shownName(const QString &name) { return activityIsolated(platform::displayText(name)); }

bool isLocal(const std::optional<QString> &path) { return path && path->startsWith(QLatin1Char('/')); }

QString toWord()
{
    //: Activity: before the folder one file went to, when it differs from the others
    return FileLineTexts::tr("to");
}

} // namespace

QString ActivityFileDetail::text() const
{
    return folder ? lead + u' ' + activityDisplayName(*folder) : lead;
}

QString activityFailedFileLabel(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::move:
        //: Activity, Needs Attention: this file of a move failed
        return FileLineTexts::tr("Not moved");
    case ActivityKind::copy:
    case ActivityKind::duplicate:
        //: Activity, Needs Attention: this file of a copy failed
        return FileLineTexts::tr("Not copied");
    case ActivityKind::trash:
        //: Activity, Needs Attention: this file stayed where it was
        return FileLineTexts::tr("Not moved to the Trash");
    default:
        //: Activity filter: actions where nothing went through
        return FileLineTexts::tr("Failed");
    }
}

std::optional<ActivityFileDetail> activityFilesHeader(const ActivityEntry &entry)
{
    if (entry.sourceApp)
        //: Activity: the app files were pasted or dropped from, as From Windows App
        return ActivityFileDetail{FileLineTexts::tr("From %1").arg(activityDisplaySafe(*entry.sourceApp)), std::nullopt};
    switch (entry.kind) {
    case ActivityKind::trash:
    case ActivityKind::putBack:
    case ActivityKind::rename:
    case ActivityKind::batchRename:
    case ActivityKind::tags:
    case ActivityKind::lock:
        return std::nullopt;
    default:
        break;
    }
    if (entry.items.size() < 2)
        return std::nullopt;
    const std::optional<QString> source = entry.sourceFolder();
    if (!source || source == entry.placeFolder())
        return std::nullopt;
    //: Activity: where every file of an action came from, before the folder
    return ActivityFileDetail{FileLineTexts::tr("From"), source};
}

std::optional<ActivityFileDetail> activityFileDetail(const ActivityEntry &entry, const ActivityItem &item, const std::optional<QUrl> &now)
{
    if (entry.kind == ActivityKind::rename || entry.kind == ActivityKind::batchRename) {
        if (!item.from)
            return std::nullopt;
        //: Activity: a file's name before a rename
        return ActivityFileDetail{FileLineTexts::tr("was “%1”").arg(shownName(platform::lastPathComponent(*item.from))), std::nullopt};
    }
    if (entry.kind == ActivityKind::tags || entry.kind == ActivityKind::lock)
        return ActivityFileDetail{activityDisplaySafe(activityChangeValueText(item.before, entry.kind)) + QStringLiteral(" \u2192 ")
                                      + activityDisplaySafe(activityChangeValueText(item.after, entry.kind)),
                                  std::nullopt};
    if (const std::optional<QString> nowPath = now ? platform::localPath(*now) : std::nullopt;
        nowPath && (entry.kind == ActivityKind::extract || entry.items.size() == 1)
        && (!item.to || platform::lastPathComponent(*item.to) != platform::lastPathComponent(*nowPath)))
        //: Activity: the name the result has now, after a rename
        return ActivityFileDetail{FileLineTexts::tr("now “%1”").arg(shownName(platform::lastPathComponent(*nowPath))), std::nullopt};
    if (const std::optional<QString> place = entry.placeFolder(); isLocal(item.to) && place) {
        const QString folder = platform::deletingLastPathComponent(*item.to);
        if (folder != *place && !item.to->contains(QStringLiteral("/.Trash")) && !activityIsInTrash(*item.to))
            return ActivityFileDetail{toWord(), folder};
    }
    if (entry.items.size() == 1 && !entry.sourceApp && isLocal(item.from) && !item.from->contains(QStringLiteral("/.Trash"))
        && !activityIsInTrash(*item.from)) {
        const QString folder = platform::deletingLastPathComponent(*item.from);
        if (folder != u"/")
            //: Activity: before the folder a file came from
            return ActivityFileDetail{FileLineTexts::tr("from"), folder};
    }
    return std::nullopt;
}

std::optional<ActivityFileStatus> activityFileStatus(const ActivityEntry &entry, const ActivityItem &item, bool outcomes)
{
    using Tone = ActivityFileStatus::Tone;
    // Left out because the app ended, not by a Cancel: the line says why in the entry's own words.
    if (activityItemCutShort(entry, item))
        return ActivityFileStatus{QStringLiteral("exclamationmark.circle.fill"),
                                  activityDisplaySafe(item.failed.value_or(activityCutShortText())), Tone::secondary};
    if (item.cancelled.value_or(false))
        //: Activity: a file left out because the transfer was cancelled
        return ActivityFileStatus{QStringLiteral("stop.circle"), FileLineTexts::tr("Cancelled"), Tone::secondary};
    if (item.failed) {
        QSet<QString> reasons;
        for (const ActivityItem &each : entry.items) {
            if (each.failed && !each.cancelled.value_or(false))
                reasons.insert(*each.failed);
        }
        // One shared reason is told once, above the list; each line then names the file's fate.
        const QString reason = outcomes && reasons.size() == 1 ? activityFailedFileLabel(entry.kind) : activityDisplaySafe(*item.failed);
        return ActivityFileStatus{QStringLiteral("xmark.circle.fill"), reason, Tone::warning};
    }
    if (outcomes && entry.failedItems() > 0)
        //: Activity: this file of a partly failed action went through
        return ActivityFileStatus{QStringLiteral("checkmark.circle.fill"), FileLineTexts::tr("Done"), Tone::success};
    if (item.size && *item.size >= 1)
        return ActivityFileStatus{QString(), platform::formattedByteCount(*item.size), Tone::secondary};
    return std::nullopt;
}

} // namespace wf

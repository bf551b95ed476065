#include "activity/ActivityUndoCheck.h"

#include "activity/ActivityActions.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <QtCore/QTimeZone>

#include <cmath>

namespace wf {

namespace {

enum class Treatment { compared, safe, notLookedAt };

Treatment treatmentOf(ActivityKind kind)
{
    switch (ActivityActions::undoPlan(kind)) {
    case ActivityActions::UndoPlan::trashCreated:
        // Their undo sends what they made to the Trash, and an edit made since would go with it.
        return Treatment::compared;
    case ActivityActions::UndoPlan::none:
        return Treatment::notLookedAt;
    default:
        return Treatment::safe;
    }
}

} // namespace

ActivityUndoCheck ActivityUndoCheck::of(const ActivityEntry &entry)
{
    ActivityUndoCheck check;
    const Treatment treatment = treatmentOf(entry.kind);
    if (treatment == Treatment::notLookedAt)
        return check;
    for (const ActivityItem &item : entry.items) {
        if (!ActivityActions::isStillDone(item) || !item.to || !item.to->startsWith(QLatin1Char('/')))
            continue;
        const std::optional<QByteArray> native = platform::nativePath(*item.to);
        const auto status = native ? platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW,
                                                                                STATX_TYPE | STATX_MTIME | STATX_SIZE)
                                   : std::unexpected(EINVAL);
        if (!status) {
            check.missing.append(item);
            continue;
        }
        if (!item.modified || treatment == Treatment::safe) {
            check.safe.append(item);
            continue;
        }
        const double modified = double(status->stx_mtime.tv_sec) + double(status->stx_mtime.tv_nsec) / 1e9;
        const bool isFolder = S_ISDIR(status->stx_mode);
        const bool edited = std::abs(modified - *item.modified) > 1.0
            || (!isFolder && item.size && qint64(status->stx_size) != *item.size);
        if (edited)
            check.changed.append({item, QDateTime::fromMSecsSinceEpoch(qint64(std::llround(modified * 1000.0)), QTimeZone::utc())});
        else
            check.safe.append(item);
    }
    return check;
}

} // namespace wf

#include "activity/ActivityActions.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityStore.h"
#include "model/FileIdentity.h"
#include "model/MountTable.h"
#include "model/icons/FileTags.h"
#include "platform/AlertService.h"
#include "platform/CountedText.h"
#include "platform/FileFlags.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace wf::ActivityActions {

class UndoTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityActions)
};

namespace {

/// How the copier names what it has not finished: a staging folder or a partial file.
constexpr char kPartialNamePrefix[] = ".wrenfold-partial-";

QMutex testingLock;
std::function<Availability(const ActivityEntry &)> &testingAvailability()
{
    static std::function<Availability(const ActivityEntry &)> installed;
    return installed;
}

bool isLocal(const std::optional<QString> &path)
{
    return path && path->startsWith(QLatin1Char('/'));
}

bool exists(const std::optional<QString> &path)
{
    return isLocal(path) && statusOf(*path).has_value();
}

/// The item is where the action left it: something at `to`, and the same file when the item
/// knows which one it was.
bool inPlace(const ActivityItem &item)
{
    return isLocal(item.to) && isSameFile(item, *item.to);
}

bool isLocked(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return false;
    const auto flags = platform::FileFlags::shared().read(*native);
    return flags && flags->immutable;
}

/// The tags the action left on the item are still there (its stored bytes when it has them).
bool hasTagsLeftByTheAction(const ActivityItem &item)
{
    const QUrl url = platform::fileUrl(*item.to);
    if (item.afterBytes)
        return FileTags::storedTags(url) == *item.afterBytes;
    return FileTags::tagNames(url) == item.afterLines();
}

} // namespace

/// The item's file found elsewhere by its identity. A number freed by a deletion can be given
/// to a new file: one of another type than the item's is not it, nor one born after the entry,
/// nor a copy's staging folder or partial file.
std::optional<QUrl> foundByIdentity(const ActivityItem &item, const QDateTime &existedBy)
{
    if (!item.fileID || !item.device || !isLocal(item.to))
        return std::nullopt;
    const std::optional<QUrl> found = resolveVolPath(*item.device, *item.fileID, platform::fileUrl(*item.to));
    if (!found)
        return std::nullopt;
    const QString path = platform::localPathOrEmpty(*found);
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String(kPartialNamePrefix)))
            return std::nullopt;
    }
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_BTIME);
    if (!status)
        return std::nullopt;
    const bool folder = S_ISDIR(status->stx_mode);
    if (item.folder && folder != *item.folder)
        return std::nullopt;
    if (status->stx_mask & STATX_BTIME) {
        // A second's grace: the entry's date is in milliseconds, the birth in nanoseconds.
        const qint64 bornMs = qint64(status->stx_btime.tv_sec) * 1000 + status->stx_btime.tv_nsec / 1'000'000;
        if (existedBy.isValid() && bornMs > existedBy.toMSecsSinceEpoch() + 1000)
            return std::nullopt;
    } else if (platform::lastPathComponent(path) != item.name
               || (!folder && item.size && qint64(status->stx_size) != *item.size)) {
        return std::nullopt;
    }
    return found;
}

namespace {

bool moves(UndoPlan plan)
{
    return plan == UndoPlan::moveBack || plan == UndoPlan::trashCreated || plan == UndoPlan::putBackFromTrash
        || plan == UndoPlan::retrash;
}

} // namespace

UndoPlan undoPlan(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::move:
    case ActivityKind::rename:
    case ActivityKind::batchRename:
        return UndoPlan::moveBack;
    case ActivityKind::copy:
    case ActivityKind::duplicate:
    case ActivityKind::newFolder:
    case ActivityKind::newFile:
    case ActivityKind::alias:
    case ActivityKind::compress:
    case ActivityKind::extract:
        return UndoPlan::trashCreated;
    case ActivityKind::trash:
        return UndoPlan::putBackFromTrash;
    case ActivityKind::putBack:
        return UndoPlan::retrash;
    case ActivityKind::tags:
        return UndoPlan::restoreTags;
    case ActivityKind::lock:
        return UndoPlan::restoreLock;
    default:
        return UndoPlan::none;
    }
}

std::optional<struct statx> statusOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO);
    return status ? std::optional<struct statx>(*status) : std::nullopt;
}

bool isSameFile(const ActivityItem &item, const QString &path)
{
    const std::optional<struct statx> status = statusOf(path);
    if (!status)
        return false;
    if (!item.fileID || !item.device)
        return true;
    return status->stx_ino == *item.fileID && quint64(makedev(status->stx_dev_major, status->stx_dev_minor)) == *item.device;
}

bool isPathAnUndoMayTouch(const QString &path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || platform::canonicalPath(path) != path || path == u"/")
        return false;
    if (path == platform::homeFolderPath() || platform::isSameOrInside(path, platform::dataDir()))
        return false;
    for (const platform::UserFolder &folder : platform::userFolders()) {
        if (platform::canonicalPath(folder.path) == path)
            return false;
    }
    return !MountTable::shared().mountEntry(path).has_value();
}

bool isStillDone(const ActivityItem &item)
{
    return !item.failed && !item.cancelled.value_or(false) && !item.putBack.value_or(false);
}

Availability availability(const ActivityEntry &entry)
{
    std::function<Availability(const ActivityEntry &)> installed;
    {
        const QMutexLocker locked(&testingLock);
        installed = testingAvailability();
    }
    if (installed)
        return installed(entry);

    if (entry.status == ActivityStatus::undone || entry.undoneBy)
        return Availability::undone;
    const UndoPlan plan = undoPlan(entry.kind);
    if (plan == UndoPlan::none)
        return Availability::irreversible;
    // Without the capability no undo can write the attribute back: offer none.
    if (plan == UndoPlan::restoreLock && !platform::canChangeImmutableFlag())
        return Availability::irreversible;
    for (const ActivityItem &item : entry.items) {
        const std::optional<QString> &path = item.to ? item.to : item.from;
        if (!path)
            continue;
        if (!path->startsWith(QLatin1Char('/')))
            return Availability::irreversible;
        if (moves(plan) && item.to && !item.failed && !isPathAnUndoMayTouch(*item.to))
            return Availability::irreversible;
    }
    // What an undo would take back: the done items, less those an earlier undo cut short put
    // back already (they are where they came from, and the undo leaves them alone).
    QList<const ActivityItem *> checked;
    for (const ActivityItem &item : entry.items) {
        if (!isStillDone(item))
            continue;
        checked.append(&item);
        if (checked.size() == kCheckedItems)
            break;
    }
    if (checked.isEmpty())
        return Availability::nothingDone;

    bool anyInPlace = false;
    for (const ActivityItem *item : std::as_const(checked)) {
        if (!inPlace(*item))
            continue;
        anyInPlace = true;
        if (plan == UndoPlan::restoreLock) {
            if (isLocked(*item->to) == (item->after == u"locked"))
                return Availability::undoable;
        } else if (plan == UndoPlan::restoreTags) {
            if (hasTagsLeftByTheAction(*item))
                return Availability::undoable;
        } else {
            return Availability::undoable;
        }
    }
    if (anyInPlace)
        return Availability::changed;
    for (const ActivityItem *item : std::as_const(checked)) {
        if (foundByIdentity(*item, entry.date))
            return Availability::moved;
    }
    return Availability::gone;
}

void setAvailabilityForTesting(std::function<Availability(const ActivityEntry &)> availability)
{
    const QMutexLocker locked(&testingLock);
    testingAvailability() = std::move(availability);
}

QList<QUrl> existingURLs(const ActivityEntry &entry)
{
    const bool undone = entry.status == ActivityStatus::undone || entry.undoneBy;
    QList<QUrl> urls;
    const qsizetype count = std::min<qsizetype>(entry.items.size(), kShownItems);
    for (qsizetype i = 0; i < count; ++i) {
        const ActivityItem &item = entry.items.at(i);
        if (undone) {
            if (exists(item.from))
                urls.append(platform::fileUrl(*item.from));
            continue;
        }
        if (inPlace(item)) {
            urls.append(platform::fileUrl(*item.to));
        } else if (item.fileID && item.device && isLocal(item.to)) {
            if (const std::optional<QUrl> found = foundByIdentity(item, entry.date))
                urls.append(*found);
        } else if (!item.to && exists(item.from)) {
            urls.append(platform::fileUrl(*item.from));
        }
    }
    return urls;
}

QList<QUrl> retrySources(const ActivityEntry &entry)
{
    if ((entry.kind != ActivityKind::move && entry.kind != ActivityKind::copy) || !exists(entry.place))
        return {};
    QList<QUrl> sources;
    for (const ActivityItem &item : entry.items) {
        if (item.failed && exists(item.from))
            sources.append(platform::fileUrl(*item.from));
    }
    return sources;
}

void setResolved(const ActivityEntry &entry, bool resolved)
{
    // The stored entry as the store has it now: no wait for this process's writer.
    ActivityEntry changed = ActivityLog::shared().store().entry(entry.id).value_or(entry);
    changed.resolved = resolved;
    ActivityLog::saveChanged(changed);
}

void reportNotRestored(const ActivityUndoResult &result, QObject *window)
{
    const QList<ActivityNotRestored> &items = result.notRestored;
    if (items.isEmpty())
        return;
    constexpr qsizetype kListed = 8;
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    if (items.size() == 1)
        //: Alert title: an undo left one item as it was; the placeholder is its name
        alert.title = UndoTexts::tr("Couldn’t undo “%1”").arg(platform::displayText(items.first().name));
    else
        //: Alert title: an undo left several items as they were; plural-aware
        alert.title = platform::countedText("ActivityActions", "Couldn’t undo %n items", "Couldn’t undo 1 item", items.size());
    QStringList lines;
    for (qsizetype i = 0; i < std::min(items.size(), kListed); ++i)
        lines.append(QStringLiteral("• %1: %2").arg(platform::displayText(items.at(i).name), items.at(i).reason));
    if (items.size() > kListed)
        //: Alert text: the items an undo left that the list above does not name; plural-aware
        lines.append(platform::countedText("ActivityActions", "and %n more", "and 1 more", items.size() - kListed));
    alert.message = lines.join(QLatin1Char('\n'));
    alert.window = window;
    platform::AlertService::shared().show(alert, nullptr, [](int) {});
}

QString reasonGone()
{
    //: Why an undo left an item: it is no longer where the action left it
    return UndoTexts::tr("It’s no longer there");
}
QString reasonReplaced()
{
    //: Why an undo left an item: another file took its place since
    return UndoTexts::tr("Replaced since the action");
}
QString reasonFolderBlocked()
{
    //: Why an undo left an item: a file sits where its folder should be
    return UndoTexts::tr("A file is in the way of its folder");
}
QString reasonFolderNotMade(const QString &error)
{
    //: Why an undo left an item: its folder could not be made again; the placeholder is the system's reason
    return UndoTexts::tr("Its folder couldn’t be made: %1").arg(error);
}
QString reasonNotMovedBack(const QString &error)
{
    //: Why an undo left an item: the move back failed; the placeholder is the system's reason
    return UndoTexts::tr("Couldn’t move it back: %1").arg(error);
}
QString reasonNotChangedBack(const QString &error)
{
    //: Why an undo left an item: its lock could not be set back; the placeholder is the system's reason
    return UndoTexts::tr("Couldn’t change it back: %1").arg(error);
}
QString reasonChanged()
{
    //: Why an undo left an item: its tags or lock were changed again since
    return UndoTexts::tr("Changed since the action");
}
QString reasonNotHere()
{
    //: Why an undo left an item: its place is one an undo never moves or trashes
    return UndoTexts::tr("Can’t be undone here");
}

} // namespace wf::ActivityActions

namespace wf {

QString ActivityEntry::attentionExplanation() const
{
    QSet<QString> reasons;
    for (const ActivityItem &item : items) {
        if (item.failed && !item.cancelled.value_or(false))
            reasons.insert(*item.failed);
    }
    //: several different reasons
    const QString reason = reasons.size() == 1 ? activityDisplaySafe(*reasons.cbegin())
                                               : ActivityActions::UndoTexts::tr("Some files couldn’t be copied or moved.");
    const qint64 through = items.size() - failedItems() - cancelledItems();
    if (through < 1)
        return reason;
    const bool endsASentence = reason.isEmpty() || reason.endsWith(u'.') || reason.endsWith(u'!') || reason.endsWith(u'?');
    //: what did work in a partly failed action
    const QString others = platform::countedText("ActivityActions", "The other %n files went through.", "The other file went through.", through);
    return reason + (endsASentence ? QStringLiteral(" ") : QStringLiteral(". ")) + others;
}

QList<QUrl> ActivityEntry::failedSourceURLs() const
{
    QList<QUrl> urls;
    for (const ActivityItem &item : items) {
        if (item.failed && item.from && item.from->startsWith(QLatin1Char('/')) && ActivityActions::statusOf(*item.from))
            urls.append(platform::fileUrl(*item.from));
    }
    return urls;
}

std::optional<QUrl> ActivityEntry::currentLocation() const
{
    const qsizetype looked = std::min<qsizetype>(items.size(), ActivityActions::kCheckedItems);
    for (qsizetype i = 0; i < looked; ++i) {
        const ActivityItem &item = items.at(i);
        if (item.failed)
            continue;
        if (item.to && item.to->startsWith(QLatin1Char('/')) && ActivityActions::isSameFile(item, *item.to))
            continue;
        if (const std::optional<QUrl> found = ActivityActions::foundByIdentity(item, date))
            return found;
    }
    return std::nullopt;
}

} // namespace wf

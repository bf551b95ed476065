#include "operations/ActivityUndo.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityStore.h"
#include "activity/ActivityUndoClaims.h"
#include "archives/ArchiveBrowser.h"
#include "browser/WindowRegistry.h"
#include "diskspace/DiskSpaceService.h"
#include "model/FolderViewStore.h"
#include "model/icons/FileTags.h"
#include "operations/DropStaging.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/RenameOrder.h"
#include "operations/RenameToFreeName.h"
#include "operations/UndoReport.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/FileChooser.h"
#include "platform/FileFlags.h"
#include "platform/FileSystemCalls.h"
#include "platform/LineJournal.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace wf::ActivityActions {

WF_DEFINE_LOG(lcUndo, "activity.undo")

namespace {

class UndoActionTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityActions)
};

constexpr char kFileAttributesChanged[] = "Wrenfold.fileAttributesChanged";

QString moveToTrashName()
{
    //: Undo action name for moving items to Trash
    return UndoActionTexts::tr("Move to Trash");
}

ActivityNotRestored notRestored(const ActivityItem &item, QString reason)
{
    return {item.name, item.to.value_or(item.from.value_or(QString())), std::move(reason)};
}

QString errorText(int code)
{
    return platform::PosixError::fromErrno(code).description;
}

/// Why the file the item left at `path` must not be moved or trashed, or nothing when it may.
std::optional<QString> whyLeftAlone(const ActivityItem &item, const QString &path)
{
    if (!isPathAnUndoMayTouch(path))
        return reasonNotHere();
    if (!statusOf(path))
        return reasonGone();
    if (!isSameFile(item, path))
        return reasonReplaced();
    return std::nullopt;
}

/// Makes the folder `path` and every missing folder above it; the errno of the first that
/// fails.
std::optional<int> makeFolderChain(const QString &path)
{
    if (statusOf(path))
        return std::nullopt;
    const QString parent = platform::deletingLastPathComponent(path);
    if (parent != path)
        if (const std::optional<int> failed = makeFolderChain(parent))
            return failed;
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return EINVAL;
    if (::mkdir(native->constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return std::nullopt;
}

/// A pair of the way back, as the pool thread checks and moves it.
struct Pair {
    ActivityItem item;
    QString current;  ///< where the action left it
    QString original; ///< where it was
};

// An undo that renames files back journals each rename before it is tried and once it is known
// how it went, so that an undo cut short (the app killed, a crash) is recorded at the next start
// with what it did, and the rest can still be undone. "UndoJournals/<entry id>-<random>.undo"
// in the data folder; its first line names the entry and every pair of the way back:
//   {"undoes": "<id>", "items": [where the action left each], "originals": [where each was]}
// then, per rename: {"item", "from", "to"} before it, {"item", "landed"} or {"item", "done":
// false} after it; a rename to a parking name (freeing a name another item takes) carries
// "park": true before and {"item", "parked"} after. An item on another file system, which the
// transfer queue moves back, has {"item", "queued": where it goes, "at": where it is} in place
// of the outcome: cut short, the disk tells which went (gone from where it was, there where it
// went). The journal goes once the undo's record is on disk.

constexpr char kJournalSuffix[] = ".undo";

QString journalFolder()
{
    return platform::dataDir() + QStringLiteral("/UndoJournals");
}

std::function<void()> &journalLineHook()
{
    static std::function<void()> hook;
    return hook;
}

/// The journals of the undos of this process that have not been recorded yet, by entry id.
QHash<qint64, std::shared_ptr<platform::LineJournal>> &openJournals()
{
    static QHash<qint64, std::shared_ptr<platform::LineJournal>> journals;
    return journals;
}

void journal(platform::LineJournal *to, const QJsonObject &line)
{
    if (!to)
        return;
    to->append(line);
    if (journalLineHook())
        journalLineHook()();
}

std::shared_ptr<platform::LineJournal> startJournal(qint64 undoes, const QList<Pair> &pairs)
{
    QJsonArray items;
    QJsonArray originals;
    for (const Pair &pair : pairs) {
        items.append(pair.current);
        originals.append(pair.original);
    }
    const QString name = QString::number(undoes) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1String(kJournalSuffix);
    return platform::LineJournal::start(journalFolder(), name,
                                        {{QStringLiteral("undoes"), QString::number(undoes)},
                                         {QStringLiteral("items"), items},
                                         {QStringLiteral("originals"), originals}});
}

struct MoveBackOutcome {
    QList<std::pair<QString, QString>> moved; ///< (where the action left it, where it is now)
    QList<std::pair<QString, QString>> relocated; ///< (where it was, where it is now instead)
    QList<std::pair<QUrl, QUrl>> otherVolume;  ///< (where it was, where it is): for the transfer queue
    QList<ActivityNotRestored> notRestored;
};

/// Checks every pair, then moves the sound ones back in an order that frees each name before
/// it is taken. Pool thread.
MoveBackOutcome moveBackNow(const QList<Pair> &pairs, platform::LineJournal *notes)
{
    MoveBackOutcome outcome;
    QList<qsizetype> sound;
    QList<std::pair<QString, QString>> ways;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const Pair &pair = pairs.at(i);
        if (platform::canonicalPath(pair.original) != pair.original) {
            outcome.notRestored.append(notRestored(pair.item, reasonNotHere()));
            continue;
        }
        if (const std::optional<QString> why = whyLeftAlone(pair.item, pair.current)) {
            outcome.notRestored.append(notRestored(pair.item, *why));
            continue;
        }
        sound.append(i);
        ways.append({pair.current, pair.original});
    }
    QHash<qsizetype, QString> at; // where each pair's file is while the way back runs
    const QList<RenameOrder::Step> steps = RenameOrder::steps(ways, [](const QString &path) {
        return path + QStringLiteral(".wrenfold-undo-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    });
    for (const RenameOrder::Step &step : steps) {
        const Pair &pair = pairs.at(sound.at(step.pair));
        const QString from = at.value(step.pair, pair.current);
        const QString item = pair.current;
        if (step.isParking) {
            const auto parked = renameToFreeName(
                from, step.to, [&step](const QSet<QString> &tried) { return step.to + QString::number(tried.size()); },
                [notes, &item](const QString &source, const QString &target) {
                    journal(notes, {{QStringLiteral("item"), item}, {QStringLiteral("from"), source},
                                    {QStringLiteral("to"), target}, {QStringLiteral("park"), true}});
                },
                [notes, &item](const QString &, const QString &target, bool moved) {
                    if (moved)
                        journal(notes, {{QStringLiteral("item"), item}, {QStringLiteral("parked"), target}});
                });
            if (parked)
                at.insert(step.pair, *parked);
            continue;
        }
        const QString folder = platform::deletingLastPathComponent(pair.original);
        if (const std::optional<struct statx> holder = statusOf(folder)) {
            if (!S_ISDIR(holder->stx_mode)) {
                outcome.notRestored.append(notRestored(pair.item, reasonFolderBlocked()));
                continue;
            }
        } else if (const std::optional<int> failed = makeFolderChain(folder)) {
            outcome.notRestored.append(notRestored(pair.item, reasonFolderNotMade(errorText(*failed))));
            continue;
        }
        const std::expected<QString, platform::PosixError> landed =
            renameBackBeside(from, pair.original, [notes, &item](const QString &source, const QString &target) {
                journal(notes, {{QStringLiteral("item"), item}, {QStringLiteral("from"), source}, {QStringLiteral("to"), target}});
            });
        if (landed)
            journal(notes, {{QStringLiteral("item"), item}, {QStringLiteral("landed"), *landed}});
        else if (landed.error().code == EXDEV)
            journal(notes, {{QStringLiteral("item"), item}, {QStringLiteral("queued"), pair.original}, {QStringLiteral("at"), from}});
        else
            journal(notes, {{QStringLiteral("item"), item}, {QStringLiteral("done"), false}});
        if (!landed) {
            if (landed.error().code == EXDEV) {
                outcome.otherVolume.append({platform::fileUrl(pair.original), platform::fileUrl(from)});
                continue;
            }
            qCInfo(lcUndo) << "could not move" << from << "back to" << pair.original << landed.error().description;
            outcome.notRestored.append(notRestored(pair.item, reasonNotMovedBack(landed.error().description)));
            continue;
        }
        FolderViewStore::folderMoved(platform::fileUrl(pair.current), platform::fileUrl(*landed));
        outcome.moved.append({pair.current, *landed});
        if (*landed != pair.original)
            outcome.relocated.append({pair.original, *landed});
    }
    return outcome;
}

/// The items' distinct destinations that may go to the Trash; the others are named. Pool thread.
std::pair<QList<QUrl>, QList<ActivityNotRestored>> trashableDestinations(const QList<ActivityItem> &items)
{
    QList<QUrl> urls;
    QList<ActivityNotRestored> left;
    QSet<QString> seen;
    for (const ActivityItem &item : items) {
        if (!item.to || seen.contains(*item.to))
            continue;
        seen.insert(*item.to);
        if (const std::optional<QString> why = whyLeftAlone(item, *item.to))
            left.append(notRestored(item, *why));
        else
            urls.append(platform::fileUrl(*item.to));
    }
    return {urls, left};
}

QCoro::Task<ActivityUndoResult> trashDestinations(QList<ActivityItem> items, ActivityContext context)
{
    ActivityUndoResult result;
    QFuture<std::pair<QList<QUrl>, QList<ActivityNotRestored>>> checking =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [items] { return trashableDestinations(items); });
    const std::pair<QList<QUrl>, QList<ActivityNotRestored>> checked = co_await checking;
    const QList<QUrl> &urls = checked.first;
    result.notRestored = checked.second;
    if (!urls.isEmpty()) {
        QCoro::Task<int> trashing =
            ActivityContext::startedIn(context, [&urls] { return FileOperations::moveToTrash(urls, nullptr, moveToTrashName()); });
        result.count = co_await std::move(trashing);
    }
    co_return result;
}

/// The item the log of a move back keeps: where it came from now (the archive entry it was
/// extracted from; nothing for a file out of a drop staging folder) and where it is now.
ActivityItem movedBackItem(const QString &was, const QString &now)
{
    const QUrl old = platform::fileUrl(was);
    std::optional<QUrl> from = old;
    if (const std::optional<QUrl> entry = ArchiveBrowser::archiveEntryURL(old))
        from = entry;
    else if (isInTemporaryDirectory(old))
        from.reset();
    return ActivityItem::make(from, platform::fileUrl(now));
}

QCoro::Task<ActivityUndoResult> moveBack(QList<ActivityItem> items, ActivityContext context)
{
    ActivityUndoResult result;
    QList<ActivityItem> orphans;
    QList<Pair> pairs;
    for (const ActivityItem &item : items) {
        if (!item.to)
            continue;
        if (!item.from)
            orphans.append(item);
        else
            pairs.append({item, *item.to, *item.from});
    }
    if (!orphans.isEmpty()) {
        QCoro::Task<ActivityUndoResult> trashing = trashDestinations(orphans, context);
        const ActivityUndoResult trashed = co_await std::move(trashing);
        result += trashed;
    }
    if (pairs.isEmpty())
        co_return result;
    std::shared_ptr<platform::LineJournal> steps;
    if (context.undoes) {
        steps = startJournal(*context.undoes, pairs);
        if (steps)
            openJournals().insert(*context.undoes, steps);
    }
    QFuture<MoveBackOutcome> moving =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [pairs, steps] { return moveBackNow(pairs, steps.get()); });
    const MoveBackOutcome outcome = co_await moving;
    result.notRestored += outcome.notRestored;
    result.relocated += outcome.relocated;
    result.count += int(outcome.moved.size());
    std::optional<QUuid> queued;
    {
        const ActivityContext::Scope scope(context);
        if (!outcome.moved.isEmpty()) {
            bool keptFolders = true;
            QList<ActivityItem> logged;
            for (const auto &[was, now] : outcome.moved) {
                keptFolders = keptFolders && platform::deletingLastPathComponent(was) == platform::deletingLastPathComponent(now);
                logged.append(movedBackItem(was, now));
            }
            ActivityLog::log(keptFolders ? ActivityKind::rename : ActivityKind::move, logged);
        }
        // Moved to another file system, they come back the way they went: through the transfer
        // queue, whose entry records the undo when it ends; a name taken there is asked about.
        if (!outcome.otherVolume.isEmpty())
            queued = FileTransferService::shared().startMovingBack(outcome.otherVolume);
    }
    if (!queued)
        co_return result;
    // What the queue could not bring back (a full disk) is the undo's to tell, not a success.
    QCoro::Task<std::optional<FileTransferOperation>> ending = FileTransferService::shared().ended(*queued);
    const std::optional<FileTransferOperation> ended = co_await std::move(ending);
    if (!ended) {
        result.count += int(outcome.otherVolume.size());
        co_return result;
    }
    for (const FileTransferItem &item : ended->items) {
        if (item.status == FileTransferItemStatus::completed) {
            ++result.count;
            continue;
        }
        const QString path = platform::localPathOrEmpty(item.source);
        const QString reason = reasonNotMovedBack(item.error.value_or(errorText(ECANCELED)));
        result.notRestored.append({platform::lastPathComponent(path), path, reason});
    }
    co_return result;
}

QCoro::Task<ActivityUndoResult> putBackFromTrash(QList<ActivityItem> items, ActivityContext context)
{
    ActivityUndoResult result;
    QList<ActivityItem> orphans;
    QList<ActivityItem> trashed;
    for (const ActivityItem &item : items) {
        if (!item.to)
            continue;
        (item.from ? trashed : orphans).append(item);
    }
    if (!orphans.isEmpty()) {
        QCoro::Task<ActivityUndoResult> trashing = trashDestinations(orphans, context);
        const ActivityUndoResult trashed = co_await std::move(trashing);
        result += trashed;
    }
    if (trashed.isEmpty())
        co_return result;
    using Checked = std::pair<QList<std::pair<QUrl, QUrl>>, QList<ActivityNotRestored>>;
    QFuture<Checked> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [trashed] {
        Checked checked;
        for (const ActivityItem &item : trashed) {
            if (platform::canonicalPath(*item.from) != *item.from)
                checked.second.append(notRestored(item, reasonNotHere()));
            else if (!statusOf(*item.to))
                checked.second.append(notRestored(item, reasonGone()));
            else if (!isSameFile(item, *item.to))
                checked.second.append(notRestored(item, reasonReplaced()));
            else
                checked.first.append({platform::fileUrl(*item.from), platform::fileUrl(*item.to)});
        }
        return checked;
    });
    const Checked checked = co_await checking;
    result.notRestored += checked.second;
    if (checked.first.isEmpty())
        co_return result;
    // The Trash's own restore: each item that comes back loses its info file.
    QCoro::Task<FileOperations::TrashRestoreOutcome> restoring = ActivityContext::startedIn(context, [&checked] {
        return FileOperations::restoreFromTrash(checked.first, nullptr, moveToTrashName(), false);
    });
    const FileOperations::TrashRestoreOutcome restored = co_await std::move(restoring);
    result.count += int(restored.restored.size());
    QHash<QUrl, QUrl> wentBackTo; // where each item was in the Trash → where it was before
    for (const auto &[was, inTrash] : checked.first)
        wentBackTo.insert(inTrash, was);
    for (const auto &[inTrash, now] : restored.restored) {
        const QUrl wanted = wentBackTo.value(inTrash);
        if (!wanted.isEmpty() && platform::canonicalUrl(now) != wanted)
            result.relocated.append({platform::localPathOrEmpty(wanted), platform::localPathOrEmpty(now)});
    }
    for (const auto &[was, error] : restored.failed) {
        const QString path = platform::localPathOrEmpty(was);
        result.notRestored.append({platform::lastPathComponent(path), path, reasonNotMovedBack(error.description)});
    }
    co_return result;
}

QCoro::Task<ActivityUndoResult> restoreTags(QList<ActivityItem> items, ActivityContext context)
{
    ActivityUndoResult result;
    QList<QUrl> urls;
    QList<ActivityItem> restorable;
    for (const ActivityItem &item : items) {
        if (!item.to)
            continue;
        const QUrl url = platform::fileUrl(*item.to);
        if (!statusOf(*item.to)) {
            result.notRestored.append(notRestored(item, reasonGone()));
            continue;
        }
        const bool unchanged = item.afterBytes ? FileTags::storedTags(url) == *item.afterBytes : FileTags::tagNames(url) == item.afterLines();
        if (!unchanged) {
            result.notRestored.append(notRestored(item, reasonChanged()));
            continue;
        }
        urls.append(url);
        restorable.append(item);
    }
    if (urls.isEmpty())
        co_return result;
    const ActivityContext::Scope scope(context);
    FileTags::editTags(urls, [&urls, &restorable] {
        for (qsizetype i = 0; i < urls.size(); ++i) {
            // The stored bytes when the record has them: a tag that is not UTF-8 comes back as
            // it was, even after the change removed it.
            if (const ActivityItem &item = restorable.at(i); item.beforeBytes)
                FileTags::writeStoredTags(*item.beforeBytes, urls.at(i));
            else
                FileTags::writeTagNames(FileTags::splitTagLines(item.before.value_or(QString())), urls.at(i));
        }
    });
    result.count = int(urls.size());
    co_return result;
}

QCoro::Task<ActivityUndoResult> restoreLock(QList<ActivityItem> items, ActivityContext context)
{
    struct Done {
        QList<ActivityItem> changed;
        ActivityUndoResult result;
    };
    const bool capable = platform::canChangeImmutableFlag();
    QFuture<Done> writing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [items, capable] {
        Done done;
        for (const ActivityItem &item : items) {
            if (!item.to)
                continue;
            const std::optional<QByteArray> native = platform::nativePath(*item.to);
            const auto flags = native ? platform::FileFlags::shared().read(*native) : std::unexpected(EINVAL);
            if (!flags) {
                done.result.notRestored.append(notRestored(item, reasonGone()));
                continue;
            }
            if (flags->immutable != (item.after == u"locked") || !isSameFile(item, *item.to)) {
                done.result.notRestored.append(notRestored(item, reasonChanged()));
                continue;
            }
            if (!capable) {
                done.result.notRestored.append(notRestored(item, reasonNotChangedBack(errorText(EPERM))));
                continue;
            }
            const bool locked = item.before == u"locked";
            if (const auto written = platform::FileFlags::shared().setImmutable(*native, locked); !written) {
                done.result.notRestored.append(notRestored(item, reasonNotChangedBack(errorText(written.error()))));
                continue;
            }
            done.changed.append(ActivityItem::lockOf(platform::fileUrl(*item.to), locked));
        }
        return done;
    });
    Done done = co_await writing;
    done.result.count = int(done.changed.size());
    if (done.changed.isEmpty())
        co_return done.result;
    platform::NotificationCenter::shared().post(
        QString::fromLatin1(kFileAttributesChanged),
        platform::fileUrl(platform::deletingLastPathComponent(*done.changed.first().to)));
    const ActivityContext::Scope scope(context);
    ActivityLog::log(ActivityKind::lock, done.changed);
    co_return done.result;
}

/// Brings back, under its name, each item that one of `items` replaced (its `before`: where the
/// replaced item is in the Trash), once the undo has freed the name: an item the undo left in
/// place keeps what it replaced in the Trash. Only out of a Trash, never over an item. Recorded
/// as a put-back of the same undo, which a redo takes back first.
QCoro::Task<ActivityUndoResult> putBackReplaced(QList<ActivityItem> items, ActivityContext context)
{
    ActivityUndoResult result;
    QList<ActivityItem> replacing;
    for (const ActivityItem &item : items) {
        if (item.before && item.to)
            replacing.append(item);
    }
    if (replacing.isEmpty())
        co_return result;
    using Pairs = QList<std::pair<QUrl, QUrl>>;
    QFuture<Pairs> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [replacing] {
        Pairs pairs;
        for (const ActivityItem &item : replacing) {
            if (!statusOf(*item.to) && statusOf(*item.before) && activityIsInTrash(*item.before))
                pairs.append({platform::fileUrl(*item.to), platform::fileUrl(*item.before)});
        }
        return pairs;
    });
    const Pairs pairs = co_await checking;
    if (pairs.isEmpty())
        co_return result;
    QCoro::Task<FileOperations::TrashRestoreOutcome> restoring = ActivityContext::startedIn(context, [&pairs] {
        return FileOperations::restoreFromTrash(pairs, nullptr, moveToTrashName(), false);
    });
    const FileOperations::TrashRestoreOutcome restored = co_await std::move(restoring);
    for (const auto &[was, error] : restored.failed) {
        const QString path = platform::localPathOrEmpty(was);
        result.notRestored.append({platform::lastPathComponent(path), path, reasonNotMovedBack(error.description)});
    }
    co_return result;
}

} // namespace

QCoro::Task<ActivityUndoResult> perform(UndoPlan plan, QList<ActivityItem> items)
{
    // The context of the caller's grouping, taken before the first wait and reopened around
    // everything that records after one.
    const ActivityContext context = ActivityContext::current();
    switch (plan) {
    case UndoPlan::trashCreated:
    case UndoPlan::retrash:
    case UndoPlan::moveBack: {
        QCoro::Task<ActivityUndoResult> undoing = plan == UndoPlan::moveBack ? moveBack(items, context) : trashDestinations(items, context);
        ActivityUndoResult result = co_await std::move(undoing);
        // What a Replace of the action sent to the Trash comes back once its names are free.
        if (plan != UndoPlan::retrash) {
            QCoro::Task<ActivityUndoResult> restoring = putBackReplaced(items, context);
            result.notRestored += (co_await std::move(restoring)).notRestored;
        }
        co_return result;
    }
    case UndoPlan::putBackFromTrash: {
        QCoro::Task<ActivityUndoResult> restoring = putBackFromTrash(items, context);
        co_return co_await std::move(restoring);
    }
    case UndoPlan::restoreTags: {
        QCoro::Task<ActivityUndoResult> restoring = restoreTags(items, context);
        co_return co_await std::move(restoring);
    }
    case UndoPlan::restoreLock: {
        QCoro::Task<ActivityUndoResult> restoring = restoreLock(items, context);
        co_return co_await std::move(restoring);
    }
    case UndoPlan::none:
        break;
    }
    co_return ActivityUndoResult{};
}

QCoro::Task<ActivityUndoResult> undo(ActivityEntry entry, QSet<QString> skipping)
{
    const UndoPlan plan = undoPlan(entry.kind);
    if (entry.undoneBy || entry.status == ActivityStatus::undone || plan == UndoPlan::none)
        co_return ActivityUndoResult{};
    QList<ActivityItem> items;
    for (const ActivityItem &item : std::as_const(entry.items)) {
        if (isStillDone(item) && !(item.to && skipping.contains(*item.to)))
            items.append(item);
    }
    ActivityContext context = ActivityContext::current();
    context.actor = ActivityActor::user();
    context.undoes = entry.id;
    auto result = std::make_shared<ActivityUndoResult>();
    QCoro::Task<> grouping = ActivityContext::startedIn(context, [plan, items, result] {
        return ActivityLog::grouping([plan, items, result]() -> QCoro::Task<> {
            QCoro::Task<ActivityUndoResult> performing = perform(plan, items);
            *result = co_await std::move(performing);
        });
    });
    co_await std::move(grouping);
    if (const std::shared_ptr<platform::LineJournal> steps = openJournals().take(entry.id)) {
        // The journal stays until the undo's record is on disk.
        QFuture<void> drained = ActivityLog::shared().store().writesDrained();
        co_await drained;
        steps->finish();
    }
    co_return *result;
}

QCoro::Task<ActivityUndoResult> undoAll(QList<ActivityEntry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const ActivityEntry &a, const ActivityEntry &b) { return a.id > b.id; });
    const ActivityContext context = ActivityContext::current();
    ActivityUndoResult total;
    for (const ActivityEntry &entry : std::as_const(entries)) {
        if (entry.undoneBy || entry.status == ActivityStatus::undone)
            continue;
        QCoro::Task<ActivityUndoResult> undoing = ActivityContext::startedIn(context, [&entry] { return undo(entry); });
        const ActivityUndoResult result = co_await std::move(undoing);
        total += result;
    }
    co_return total;
}

QCoro::Task<> reveal(ActivityEntry entry)
{
    QFuture<QList<QUrl>> finding =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entry] { return existingURLs(entry); });
    const QList<QUrl> urls = co_await finding;
    if (urls.isEmpty()) {
        platform::beep();
        co_return;
    }
    WindowOpenerBridge::shared().reveal(urls.first());
}

QCoro::Task<> copyFailedElsewhere(ActivityEntry entry, QPointer<QObject> window)
{
    QFuture<QList<QUrl>> finding =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entry] { return entry.failedSourceURLs(); });
    const QList<QUrl> sources = co_await finding;
    if (sources.isEmpty()) {
        platform::beep();
        co_return;
    }
    platform::FileChooserOptions options;
    //: the button of the folder picker for files that were not copied
    options.acceptLabel = UndoActionTexts::tr("Copy Here");
    //: the title of the folder picker for files that were not copied
    options.title = UndoActionTexts::tr("Copy to Another Location");
    options.window = window;
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFolder(options);
    const std::optional<QUrl> folder = co_await choosing;
    if (!folder)
        co_return;
    if (entry.kind == ActivityKind::move) {
        // Folded into the move, the copies would read as moved while the originals stay where
        // they were, and its undo would move them back beside them: a copy of its own instead.
        FileTransferService::shared().start(FileTransferKind::copy, sources, *folder);
        setResolved(entry, true);
        co_return;
    }
    FileTransferService::shared().start(FileTransferKind::copy, sources, *folder, entry.id);
}

QCoro::Task<bool> retry(ActivityEntry entry)
{
    QFuture<QList<QUrl>> finding =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entry] { return retrySources(entry); });
    const QList<QUrl> sources = co_await finding;
    if (!entry.place || sources.isEmpty()) {
        platform::beep();
        co_return false;
    }
    FileTransferService::shared().start(entry.kind == ActivityKind::move ? FileTransferKind::move : FileTransferKind::copy, sources,
                                        platform::fileUrl(*entry.place), entry.id);
    co_return true;
}

namespace {

QSet<qint64> &running()
{
    static QSet<qint64> ids;
    return ids;
}

/// The stored entry once this process's queued writes are in, waited for without blocking.
QCoro::Task<std::optional<ActivityEntry>> storedAfterWrites(qint64 id)
{
    QFuture<void> drained = ActivityLog::shared().store().writesDrained();
    co_await drained;
    co_return ActivityLog::shared().store().entry(id);
}

} // namespace

const QSet<qint64> &undosInProgress() { return running(); }

void setUndoJournalLineHookForTesting(std::function<void()> hook)
{
    journalLineHook() = std::move(hook);
}

namespace {

/// What an interrupted undo's journal and the disk tell of it.
struct Interrupted {
    QString file;
    qint64 undoes = 0;
    QList<std::pair<QString, QString>> putBack; ///< (where the action left it, where it is now)
    QList<std::pair<QString, QString>> left;    ///< (where the action left it, where it was)
};

/// Reads the journals no live undo holds; a file left under a parking name goes back where the
/// action had left it, when that place is free. Pool thread; blocks on the disk.
QList<Interrupted> readInterrupted()
{
    QList<Interrupted> found;
    for (const platform::LineJournal::Left &left : platform::LineJournal::left(journalFolder(), QLatin1String(kJournalSuffix))) {
        const QJsonObject &head = left.lines.first();
        bool isNumber = false;
        const qint64 undoes = head.value(QStringLiteral("undoes")).toString().toLongLong(&isNumber);
        const QJsonArray items = head.value(QStringLiteral("items")).toArray();
        const QJsonArray originals = head.value(QStringLiteral("originals")).toArray();
        if (!isNumber || items.size() != originals.size()) {
            platform::LineJournal::remove(left.file);
            continue;
        }
        struct State {
            std::optional<QString> landed;
            std::optional<std::pair<QString, QString>> tried; ///< the last rename without an outcome
            std::optional<QString> parked;
            std::optional<std::pair<QString, QString>> queued; ///< (where it was, where it goes) through the queue
        };
        QHash<QString, State> states;
        for (qsizetype i = 1; i < left.lines.size(); ++i) {
            const QJsonObject &line = left.lines.at(i);
            State &state = states[line.value(QStringLiteral("item")).toString()];
            if (line.contains(QStringLiteral("landed"))) {
                state.landed = line.value(QStringLiteral("landed")).toString();
                state.tried.reset();
            } else if (line.contains(QStringLiteral("parked"))) {
                state.parked = line.value(QStringLiteral("parked")).toString();
                state.tried.reset();
            } else if (line.contains(QStringLiteral("queued"))) {
                state.queued = std::pair(line.value(QStringLiteral("at")).toString(), line.value(QStringLiteral("queued")).toString());
                state.tried.reset();
            } else if (line.contains(QStringLiteral("done"))) {
                state.tried.reset();
            } else if (!line.value(QStringLiteral("park")).toBool()) {
                state.tried = std::pair(line.value(QStringLiteral("from")).toString(), line.value(QStringLiteral("to")).toString());
            }
        }
        Interrupted undo{left.file, undoes, {}, {}};
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString item = items.at(i).toString();
            const QString original = originals.at(i).toString();
            const State state = states.value(item);
            std::optional<QString> landed = state.landed;
            // Cut short between a rename and its outcome line: the disk tells.
            if (!landed && state.tried && !statusOf(state.tried->first) && statusOf(state.tried->second))
                landed = state.tried->second;
            // The queue removes an item where it was only once its copy is whole where it went.
            if (!landed && state.queued && !statusOf(state.queued->first) && statusOf(state.queued->second))
                landed = state.queued->second;
            if (landed) {
                undo.putBack.append({item, *landed});
                continue;
            }
            if (state.parked && statusOf(*state.parked) && !statusOf(item))
                renameToFreeName(*state.parked, item, [](const QSet<QString> &) { return QString(); });
            undo.left.append({item, original});
        }
        found.append(undo);
    }
    return found;
}

} // namespace

QCoro::Task<int> recoverInterruptedUndos()
{
    // Once the history is open and this start's replayed writes are in.
    QFuture<void> opened = ActivityLog::shared().store().writesDrained();
    co_await opened;
    QFuture<QList<Interrupted>> reading = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [] { return readInterrupted(); });
    const QList<Interrupted> found = co_await reading;
    int recorded = 0;
    for (const Interrupted &undo : found) {
        // Its record reached the history before the end (a kill while the journal went): done.
        const QList<ActivityEntry> &recent = ActivityLog::shared().recent();
        const bool known = std::ranges::any_of(recent, [&undo](const ActivityEntry &entry) { return entry.undoes == undo.undoes; });
        if (known || undo.putBack.isEmpty()) {
            platform::LineJournal::remove(undo.file);
            continue;
        }
        qCInfo(lcUndo) << "an undo was cut short:" << undo.putBack.size() << "of" << undo.putBack.size() + undo.left.size() << "put back";
        bool keptFolders = true;
        QList<ActivityItem> items;
        for (const auto &[was, now] : undo.putBack) {
            keptFolders = keptFolders && platform::deletingLastPathComponent(was) == platform::deletingLastPathComponent(now);
            items.append(movedBackItem(was, now));
        }
        for (const auto &[was, original] : undo.left) {
            ActivityItem item = ActivityItem::make(platform::fileUrl(was), platform::fileUrl(original));
            item.cancelled = true;
            items.append(item);
        }
        ActivityContext context = ActivityContext::current();
        context.actor = ActivityActor::user();
        context.undoes = undo.undoes;
        {
            const ActivityContext::Scope scope(context);
            ActivityLog::log(keptFolders ? ActivityKind::rename : ActivityKind::move, items);
        }
        QFuture<void> drained = ActivityLog::shared().store().writesDrained();
        co_await drained;
        platform::LineJournal::remove(undo.file);
        ++recorded;
    }
    co_return recorded;
}

QCoro::Task<> undoAfterCheck(ActivityEntry entry, ConfirmUndo confirm, QPointer<QObject> window)
{
    if (running().contains(entry.id))
        co_return;
    running().insert(entry.id);
    // Leaves the set on every path.
    const auto leaving = qScopeGuard([id = entry.id] { running().remove(id); });

    QCoro::Task<std::optional<ActivityEntry>> reading = storedAfterWrites(entry.id);
    const std::optional<ActivityEntry> stored = co_await std::move(reading);
    if (stored && stored->undoneBy) {
        platform::beep();
        co_return;
    }
    // Another window of another process may be undoing it this moment: the first to claim it
    // in the history's file undoes it, the other is told and does nothing.
    const QString history = ActivityLog::shared().store().path();
    QFuture<UndoClaim> claiming =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [history, id = entry.id] { return claimUndo(history, id); });
    const UndoClaim claim = co_await claiming;
    if (claim == UndoClaim::undone) {
        platform::beep();
        co_return;
    }
    if (claim == UndoClaim::elsewhere) {
        platform::Alert alert;
        alert.title = UndoActionTexts::tr("This is being undone in another window");
        alert.window = window;
        platform::AlertService::shared().show(alert, nullptr, {});
        co_return;
    }
    // Let go once the undo is recorded, whichever way this ends.
    const auto release = qScopeGuard([history, id = entry.id, claimed = claim == UndoClaim::claimed] {
        if (claimed)
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [history, id] { releaseUndo(history, id); });
    });
    QFuture<ActivityUndoCheck> checking =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entry] { return ActivityUndoCheck::of(entry); });
    const ActivityUndoCheck check = co_await checking;
    QSet<QString> leave;
    if (check.needsAnAnswer()) {
        if (!confirm)
            co_return;
        QCoro::Task<std::optional<QSet<QString>>> asking = confirm(entry, check);
        const std::optional<QSet<QString>> answer = co_await std::move(asking);
        if (!answer)
            co_return;
        leave = *answer;
    }
    QCoro::Task<ActivityUndoResult> undoing = undo(entry, leave);
    const ActivityUndoResult result = co_await std::move(undoing);
    reportNotRestored(result, window.data());
    reportRelocated(result);
    if (result.count < 1) {
        platform::beep();
        co_return;
    }
    QCoro::Task<std::optional<ActivityEntry>> rereading = storedAfterWrites(entry.id);
    const std::optional<ActivityEntry> undone = co_await std::move(rereading);
    if (undone && !undone->undoneBy) {
        // Put back in part: the toast shows the undo's own entry, which says how far it got.
        const QList<ActivityEntry> recent = ActivityLog::shared().recent();
        const auto undo = std::ranges::find_if(recent, [id = entry.id](const ActivityEntry &shown) { return shown.undoes == id; });
        if (undo != recent.end()) {
            ActivityLog::shared().setLastUndone(*undo);
            co_return;
        }
    }
    ActivityLog::shared().setLastUndone(undone.value_or(entry));
}

QCoro::Task<> markRedone(qint64 id)
{
    QCoro::Task<std::optional<ActivityEntry>> rereading = storedAfterWrites(id);
    if (std::optional<ActivityEntry> redone = co_await std::move(rereading)) {
        redone->undoneBy.reset();
        redone->status = redone->derivedStatus();
        ActivityLog::saveChanged(*redone);
    }
}

void reportRelocated(const ActivityUndoResult &result)
{
    UndoReport report;
    for (const auto &[wanted, landed] : result.relocated)
        report.addRelocation(platform::fileUrl(wanted), platform::fileUrl(landed));
    report.show();
}

QCoro::Task<int> redo(ActivityEntry entry)
{
    if (!entry.undoneBy)
        co_return 0;
    QCoro::Task<std::optional<ActivityEntry>> reading = storedAfterWrites(*entry.undoneBy);
    const std::optional<ActivityEntry> undo = co_await std::move(reading);
    if (!undo || undo->undoneBy)
        co_return 0;
    // The undo of an action that replaced items put those back from the Trash (its latest
    // entry) once it had trashed or moved the action's items (the entry before): the put-back is
    // taken back first, so that the items find their names free again.
    std::optional<ActivityEntry> first;
    if (undo->kind == ActivityKind::putBack) {
        for (const ActivityEntry &shown : ActivityLog::shared().recent()) {
            if (shown.undoes == entry.id && shown.id < undo->id && shown.kind != ActivityKind::putBack && !shown.undoneBy
                && shown.status != ActivityStatus::undone && (!first || shown.id > first->id))
                first = shown;
        }
    }
    if (first) {
        QCoro::Task<ActivityUndoResult> retrashing = ActivityActions::undo(*undo);
        co_await std::move(retrashing);
    }
    QCoro::Task<ActivityUndoResult> undoing = ActivityActions::undo(first ? *first : *undo);
    const ActivityUndoResult undone = co_await std::move(undoing);
    reportRelocated(undone);
    const int count = undone.count;
    if (count < 1)
        co_return count;
    QCoro::Task<> restoring = markRedone(entry.id);
    co_await std::move(restoring);
    co_return count;
}

} // namespace wf::ActivityActions

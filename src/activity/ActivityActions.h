#pragma once

#include <QtCore/QDateTime>

#include "activity/ActivityAvailability.h"
#include "activity/ActivityEntry.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <optional>

namespace wf {

/// An item an undo left as it was, and why: shown to the person by reportNotRestored().
struct ActivityNotRestored {
    QString name;
    QString path;
    QString reason;

    friend bool operator==(const ActivityNotRestored &, const ActivityNotRestored &) = default;
};

/// What undoing an entry did: how many files it acted on, and each item it left as it was.
struct ActivityUndoResult {
    int count = 0;
    QList<ActivityNotRestored> notRestored;
    /// Items that came back beside their old place since its name was taken meanwhile: (the
    /// path they went back to, the path they came back at, "a copy.txt").
    QList<std::pair<QString, QString>> relocated;

    ActivityUndoResult &operator+=(const ActivityUndoResult &other)
    {
        count += other.count;
        notRestored += other.notRestored;
        relocated += other.relocated;
        return *this;
    }
};

/// What can still be done with a recorded action: whether it can be undone now (judged from
/// its files on disk), where its files are, and what a retry would queue. The undo itself,
/// reveal and retry are in operations/ActivityUndo.h, since they act through the file
/// operations.
namespace ActivityActions {

using Availability = ActivityAvailability;

/// How a kind is reversed.
enum class UndoPlan { moveBack, trashCreated, putBackFromTrash, retrash, restoreTags, restoreLock, none };

/// The plan of a kind: moves and renames go back, what was made goes to the Trash, a trash
/// comes out again, a put back goes in again, tags and locks return; deletions for good, the
/// Trash emptied and everything on a server, a device or the cloud have none. Pure.
UndoPlan undoPlan(ActivityKind kind);

/// How many of an entry's done items availability() looks at.
inline constexpr int kCheckedItems = 8;
/// How many items existingURLs() looks at.
inline constexpr int kShownItems = 50;

/// Whether an undo of its entry takes `item` back: it went through (neither failed nor cut
/// short), and no earlier undo that ended part-way put it back already. Pure.
bool isStillDone(const ActivityItem &item);

/// Whether `entry` can be undone now, from at most kCheckedItems of its done items not put
/// back already (isStillDone()): undone;
/// irreversible (no plan, a server or device path, a lock without the capability to change
/// it, or a path no undo may touch); nothingDone; undoable while some item is where the
/// action left it (the same file by its identity, links not followed; for tags and locks with
/// the state the action left); changed (tags and locks otherwise); moved when an item is
/// found elsewhere by its identity (a bounded search near its place); else gone. Reads the
/// disk, possibly for long: never on the GUI thread. Any thread.
Availability availability(const ActivityEntry &entry);
/// Replaces availability() (a counting fake); an empty function goes back to the real one.
void setAvailabilityForTesting(std::function<Availability(const ActivityEntry &)> availability);

/// The files of the entry that exist now, at most one per item of its first kShownItems: for
/// an undone entry where they came from; else where the action left them, else the file found
/// by its identity, else (an item without a destination) where it came from. Reads the disk:
/// never on the GUI thread. Any thread.
QList<QUrl> existingURLs(const ActivityEntry &entry);
/// The files a retry of a failed copy or move would queue: the sources of its failed items
/// that still exist, while its destination folder exists; none for other kinds. Reads the
/// disk: never on the GUI thread. Any thread.
QList<QUrl> retrySources(const ActivityEntry &entry);

/// Whether an undo may move or trash `path`: not "/", the home folder, an XDG user folder, a
/// mount point, the app's data folder or anything in it, nor a path that is not canonical
/// (a damaged or hand-edited history row must not send such a place to the Trash). Any thread.
bool isPathAnUndoMayTouch(const QString &path);
/// The status of a path (type and identity), links not followed; nothing when it cannot be read.
/// Any thread; blocks on disk.
std::optional<struct statx> statusOf(const QString &path);
/// Whether the file at `path` (links not followed) is still the one `item` recorded there: true
/// when the item recorded no identity. Any thread; blocks on disk.
bool isSameFile(const ActivityItem &item, const QString &path);

/// The item's file found elsewhere by its identity (a bounded search near its `to`), of its own
/// type. A number freed by a deletion can be given to a new file: where the disk keeps birth
/// times, a file born after `existedBy` (the entry's date) is not the item; where it keeps
/// none, only a file of the item's name and size is. A copy's staging or partial name is never
/// the item. Blocks on disk, possibly for long: never on the GUI thread. Any thread.
std::optional<QUrl> foundByIdentity(const ActivityItem &item, const QDateTime &existedBy = {});

/// Takes the entry out of Needs Attention (or puts it back): the stored entry as the store has it
/// now (no wait for the writer), else `entry`, saved with `resolved` set, shown in recent(),
/// revision() raised and the notice posted. GUI thread.
void setResolved(const ActivityEntry &entry, bool resolved);

/// Shows one warning alert, modal to `window`, naming the items an undo left as they were and
/// why ("Couldn’t undo “a.txt”" or "Couldn’t undo %n items"; the first 8 items, then "and %n
/// more"); nothing when it left none. GUI thread.
void reportNotRestored(const ActivityUndoResult &result, QObject *window);

/// The reasons an undo gives for an item it left alone. GUI thread (translated texts).
QString reasonGone();
QString reasonReplaced();
QString reasonFolderBlocked();
QString reasonFolderNotMade(const QString &error);
QString reasonNotMovedBack(const QString &error);
QString reasonNotChangedBack(const QString &error);
QString reasonChanged();
QString reasonNotHere();

} // namespace ActivityActions
} // namespace wf

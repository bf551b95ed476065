#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityFileEvent.h"
#include "activity/ActivityGroup.h"
#include "activity/ActivityStore.h"
#include "model/ActivityItem.h"
#include "activity/ActivityKind.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

struct ActivityFileEvent;

/// The history of what Wrenfold did to files: the recorder every subsystem reports to, and the
/// newest entries for the views. It keeps the history in the activity database
/// (ActivityStore::defaultURL()), which the app and its background agent share: each records
/// through its own log, and a change notice ("com.fenwickery.wrenfold.activity", object the
/// poster's process id) tells the other to read the newest entries again. GUI thread unless a
/// member says otherwise.
class ActivityLog : public QObject
{
    Q_OBJECT

public:
    /// The batch of one grouping().
    using Group = ActivityGroup;

    /// The process's log, made on first use on the GUI thread, never released. It returns at
    /// once: the history opens on the store's writer thread, and recent() and revision() follow
    /// once it has.
    static ActivityLog &shared();
    /// The process's log when it has been made, else nothing (at quit: no history is opened
    /// only to be closed).
    static ActivityLog *existing();
    /// Installs what the file model reports to the history through: the tag edits of
    /// FileTags. Called once at start (AppMain), and by tests that check what is recorded.
    static void installFileModelHooks();

    /// Whether a location is the Activity page ("/__wrenfold__/Activity") or lies below it.
    /// Only local file URLs count. Pure; any thread.
    static bool isActivityURL(const QUrl &url);
    /// The Activity page: "/__wrenfold__/Activity". Pure; any thread.
    static QUrl activityURL();
    /// The Activity page of a local folder: "/__wrenfold__/Activity" followed by the
    /// folder's path. Pure; any thread.
    static QUrl activityURL(const QUrl &folder);
    /// The folder a page location is about ("/__wrenfold__/Activity/home/x/Docs" gives
    /// "/home/x/Docs"); nothing for the page itself or any other location. Pure; any thread.
    static std::optional<QString> folderPath(const QUrl &inActivityURL);

    /// The name of the change notice.
    static inline const QString kChangeNotice = QStringLiteral("com.fenwickery.wrenfold.activity");
    /// How many entries recent() keeps, and how many are read back at creation and reload.
    static constexpr int kRecentCount = 50;
    /// The most actions the history keeps when it is trimmed.
    static constexpr qint64 kMostKept = 100'000;
    /// How many items of an entry are looked up on the disk.
    static constexpr int kLookedUpItems = 2000;

    /// The setting "Wrenfold.settings.activityRetentionDays": 365 keeps a year, anything else
    /// (absent included) 30 days.
    static int retentionDays();

    /// Builds an entry of `kind` for `items` with the activity context of the calling thread
    /// as it is at the call (actor, reason, undoes, open group) and records it, or adds it to
    /// the open group's drafts; does nothing when `items` is empty. Any thread: off the GUI
    /// thread the entry is built and submitted there later, and a group that has committed by
    /// then counts as absent.
    static void log(ActivityKind kind, const QList<ActivityItem> &items,
                    const std::optional<QString> &place = std::nullopt);
    /// Adds the entry to `group`'s drafts while that group is open and not committed, else
    /// records it.
    static void submit(ActivityEntry entry, const std::shared_ptr<Group> &group);
    /// Gives the entry its id (µs since 1970, above every id this process gave or the history
    /// held when it was last read; one recorded before the history's open ended is renumbered
    /// above the file's ids when it is stored, and in recent()), fills the first kLookedUpItems
    /// items' facts from the disk
    /// (not followed through links; items on a network or FUSE mount keep what they have, decided
    /// from the mount table without touching them), queues
    /// its save, puts it first in recent(), marks the entry it undoes as undone by it, and
    /// raises revision() (by two for an undo) with a change notice each time. Answers it as
    /// recorded. While recording is off (setRecordingForTesting()) it answers the entry unsaved.
    static ActivityEntry record(ActivityEntry entry);
    /// Folds the items of a retry into the entry `entryID` as stored once this process's queued
    /// writes have run (as shown, when the history cannot be written): each new item not marked cancelled
    /// and with a `from` replaces the first stored item with that `from` that carries a
    /// failure text; then the status is derived again, the entry saved, revision() raised and
    /// the notice posted. False when there is no such entry.
    static bool mergeRetry(qint64 entryID, const QList<ActivityItem> &items);
    /// Tells the app's other processes that the history changed.
    static void postChangeNotice();
    /// Saves a changed stored entry (a redo's, a resolved problem's), puts it in recent() where
    /// it is shown, raises revision() and posts the notice.
    static void saveChanged(const ActivityEntry &entry);

    /// The newest recorded entries, newest first, at most kRecentCount.
    const QList<ActivityEntry> &recent() const { return m_recent; }
    /// The newest entry of recent() that is not undone and moved each of `moves` (from, to, as
    /// canonical paths) as its items record, so that a window's undo of that step is recorded
    /// as the entry's undo; none when no such entry is at hand.
    std::optional<ActivityEntry> undoableEntryMoving(const QList<std::pair<QString, QString>> &moves) const;
    /// Rises after every change of the history, ours or another process's; views reload on it.
    qint64 revision() const { return m_revision; }
    /// The entry last undone from the history (the undo toast's and the Activity page's).
    const std::optional<ActivityEntry> &lastUndone() const { return m_lastUndone; }
    /// Sets lastUndone(); an equal value changes nothing and signals nothing.
    void setLastUndone(const std::optional<ActivityEntry> &entry);
    /// The history's database; its reads are for the GUI thread.
    ActivityStore &store() const { return *m_store; }

    /// A file's own history, newest first, at most `limit` events: the steps of its path,
    /// followed to its earlier path after a move, a trash, a put back or a rename, until the
    /// step that made it; undone steps left out; nothing when the newest step recorded another
    /// file (its identity). One step per read, 4 × `limit` reads at most; none for a limit of 0.
    /// GUI thread (small reads; the file's identity is not asked on a mount that may be remote).
    QList<ActivityFileEvent> fileEvents(const QUrl &file, int limit) const;
    /// The path, then its earlier paths newest first: followed through moves, trashes, put backs
    /// and renames that were not undone, until the step that made it; at most `limit` reads.
    /// GUI thread.
    QStringList earlierPaths(const QString &path, int limit) const;
    /// The same over any reader: a worker thread's, with its own connection.
    static QStringList earlierPaths(ActivityStore::Reader &reader, const QString &path, int limit);

    /// Clears the whole history (the settings window).
    void clearHistory();
    /// Trims the history to the retention setting as it is now (the settings window).
    void retentionChanged();
    /// Waits at most `limit` for this process's queued writes: at quit, what is left stays in
    /// the pending journal for the next start. True when everything was written.
    bool waitForWritesAtQuit(std::chrono::milliseconds limit);

    /// For tests and benchmarks: every stored entry, oldest first, once this process's
    /// writes are done.
    static QList<ActivityEntry> entries();
    /// For tests and benchmarks: clears the history and recent(), and waits until it is done.
    static void clearEntries();
    /// For tests and benchmarks: off, record() hands the entry back unsaved and not looked up.
    static void setRecordingForTesting(bool on);
    /// For tests: the clock of ids, in µs since 1970; nullptr goes back to the system clock.
    static void setClockForTesting(std::function<qint64()> clock);

    /// Runs `body` with a group open in the activity context, so that the entries submitted
    /// while it runs are merged per kind and recorded when it ends (also when it fails). A
    /// grouping begun while another's group is open joins that one. The body sees the group
    /// until its first co_await; after a wait it sees it inside a Scope opened with the
    /// context it captured first.
    static QCoro::Task<> grouping(std::function<QCoro::Task<>()> body);
    /// Whether the calling thread's activity context holds a group not yet committed.
    static bool isGrouping();

    // ---- end of recording and undo ---------------------------------------------------------

Q_SIGNALS:
    void recentChanged();
    void revisionChanged(qint64 revision);
    void lastUndoneChanged();

private:
    explicit ActivityLog(std::unique_ptr<ActivityStore> store);
    ~ActivityLog() override;
    void raiseRevision();
    /// The store's open has ended: reads what it holds, once.
    void historyOpened();
    /// Marks the entry `undoneID`, shown or stored, as undone by `by`; false when neither has it.
    bool markUndone(qint64 undoneID, const ActivityEntry &by);
    /// An undo `by` that ended part-way (some of its own items failed or were cancelled) and
    /// put back only some of `undone`'s items: those are marked put back and the entry stays
    /// undoable for the rest (true). False, changing nothing, for any other undo, one that put
    /// back all that were left, or none it can tell.
    static bool markPutBack(ActivityEntry &undone, const ActivityEntry &by);
    /// `by` undid an undo, `undo`: the items it did again are where the first action left
    /// them once more, and lose the put-back mark `undo` left on that action's entry.
    void clearPutBack(const ActivityEntry &undo, const ActivityEntry &by);
    /// Reads the newest entries and the largest stored id again; `keepShown` keeps the entries
    /// shown that the file lacks (recorded before it could be read) among them.
    void readBack(bool keepShown = false);
    void reload();
    void handleChangeNotice(const std::optional<QString> &object);
    void handleRenumbered(qint64 oldID, qint64 newID);
    static void lookUpItems(QList<ActivityItem> &items);

    std::unique_ptr<ActivityStore> m_store;
    QList<ActivityEntry> m_recent;
    qint64 m_revision = 0;
    std::optional<ActivityEntry> m_lastUndone;
    qint64 m_lastID = 0;
    bool m_recording = true;
    bool m_historyRead = false;
};

} // namespace wf

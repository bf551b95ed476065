#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityGroup.h"
#include "model/ActivityItem.h"
#include "activity/ActivityKind.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

/// The history of what Wrenfold did to files: the recorder every subsystem reports to, and the
/// newest entries for the views. GUI thread unless a member says otherwise.
class ActivityLog : public QObject
{
    Q_OBJECT

public:
    /// The batch of one grouping().
    using Group = ActivityGroup;

    /// The process's log, made on first use on the GUI thread, never released.
    static ActivityLog &shared();
    /// Installs what the file model reports to the history through: the tag edits of
    /// FileTags. Called once at start (AppMain), and by tests that check what is recorded.
    static void installFileModelHooks();

    /// Whether a location is the Activity page ("/__wrenfold__/Activity") or lies below it.
    /// Only local file URLs count. Pure; any thread.
    static bool isActivityURL(const QUrl &url);
    /// The Activity page of a local folder: "/__wrenfold__/Activity" followed by the
    /// folder's path. Pure; any thread.
    static QUrl activityURL(const QUrl &folder);

    // ---- recording and undo ----------------------------------------------------------------
    // TODO(stand-in): the activity database. Entries are kept in memory for this run only,
    // and the items' sizes and dates are not read from the disk.

    /// How many entries recent() keeps.
    static constexpr int kRecentCount = 50;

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
    /// Gives the entry its id (µs since 1970, above every id given before), marks the entry it
    /// undoes as undone by it, keeps it and puts it first in recent(). Answers it as recorded.
    static ActivityEntry record(ActivityEntry entry);
    /// Folds the items of a retry into the entry `entryID`: each new item not marked cancelled
    /// and with a `from` replaces the first stored item with that `from` that carries a
    /// failure text; then the status is derived again. False when there is no such entry.
    static bool mergeRetry(qint64 entryID, const QList<ActivityItem> &items);

    /// The newest recorded entries, newest first, at most kRecentCount.
    const QList<ActivityEntry> &recent() const { return m_recent; }

    /// The entries recorded so far, oldest first. Any thread.
    static QList<ActivityEntry> entries();
    /// Forgets every entry.
    static void clearEntries();

    /// Runs `body` with a group open in the activity context, so that the entries submitted
    /// while it runs are merged per kind and recorded when it ends (also when it fails). A
    /// grouping begun while another's group is open joins that one. The body sees the group
    /// until its first co_await; after a wait it sees it inside a Scope opened with the
    /// context it captured first.
    static QCoro::Task<> grouping(std::function<QCoro::Task<>()> body);
    /// Whether the calling thread's activity context holds a group not yet committed.
    static bool isGrouping();

    /// Reverses an entry. GUI thread. A `tags` entry writes each item's `before` list back to
    /// its file by the tag write protocol (its `beforeBytes` exactly, when it has them), as one FileTags::editTags() change over the
    /// entry's files, so the undo is itself recorded as a new `tags` entry.
    static void undo(const ActivityEntry &entry);
    // ---- end of recording and undo ---------------------------------------------------------

Q_SIGNALS:
    void recentChanged();

private:
    ActivityLog() = default;
    void putInRecent(const ActivityEntry &entry);

    QList<ActivityEntry> m_recent;
    qint64 m_lastID = 0;
};

} // namespace wf

#pragma once

#include "activity/ActivityItem.h"
#include "activity/ActivityKind.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

/// The history of what Wrenfold did to files.
class ActivityLog
{
public:
    /// Whether a location is the Activity page ("/__wrenfold__/Activity") or lies below it.
    /// Only local file URLs count. Pure; any thread.
    static bool isActivityURL(const QUrl &url);

    // ---- recording and undo ----------------------------------------------------------------
    // TODO(stand-in): the activity database. Entries are kept in memory for this run only,
    // and logging groups are not joined.

    /// One recorded entry.
    struct Entry {
        ActivityKind kind = ActivityKind::tags;
        QList<ActivityItem> items;
        std::optional<QString> place;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    /// Records one entry of `kind` for `items`; does nothing when `items` is empty. Any
    /// thread: the entry is recorded on the GUI thread, at once when called there, else
    /// queued to it.
    static void log(ActivityKind kind, const QList<ActivityItem> &items,
                    const std::optional<QString> &place = std::nullopt);

    /// The entries recorded so far, oldest first. Any thread.
    static QList<Entry> entries();
    /// Forgets every entry.
    static void clearEntries();

    /// Runs `body` so that what it logs would become one entry per kind; a grouping begun
    /// while another runs joins it. Returns when the body has finished. GUI thread.
    // TODO(stand-in): entries logged inside are not joined yet; the body only runs, and
    // isGrouping() tells whether one is running.
    static QCoro::Task<> grouping(std::function<QCoro::Task<>()> body);
    /// Whether a grouping's body is running.
    static bool isGrouping();

    /// Reverses an entry. GUI thread. A `tags` entry writes each item's `before` list back to
    /// its file by the tag write protocol (its `beforeBytes` exactly, when it has them), as one FileTags::editTags() change over the
    /// entry's files, so the undo is itself recorded as a new `tags` entry.
    static void undo(const Entry &entry);
    // ---- end of recording and undo ---------------------------------------------------------
};

} // namespace wf

#pragma once

#include "activity/ActivityEntry.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

// The texts of an action's file list: its header, and each file's detail and outcome. GUI thread
// (translated texts).

/// What follows a file's name: a lead ("was “old.txt”", "Red → Red, Work", "to") and, for "to" and
/// "from", the folder whose icon and display name come after it.
struct ActivityFileDetail {
    QString lead;
    std::optional<QString> folder;

    /// The detail as one line: the lead, then the folder's display name.
    QString text() const;
    friend bool operator==(const ActivityFileDetail &, const ActivityFileDetail &) = default;
};

/// The trailing text of a file: cancelled, its failure, "Done", or its size.
struct ActivityFileStatus {
    enum class Tone { secondary, warning, success };
    QString symbol; ///< empty for a size
    QString text;
    Tone tone = Tone::secondary;
    friend bool operator==(const ActivityFileStatus &, const ActivityFileStatus &) = default;
};

/// The header of the list: "From <app>" for a paste or drop from another application, else
/// "From" and the one folder every item came from (when it is not the folder the action
/// happened in); none for trashes, put backs, renames, tags, locks and single items.
std::optional<ActivityFileDetail> activityFilesHeader(const ActivityEntry &entry);
/// A file's detail, first match: its old name after a rename; the change of its tags or lock;
/// its name now (`now`, after a rename of an extraction's or a single item's result); "to" its
/// own folder when it went elsewhere than the others (not into a Trash); "from" the folder of a
/// single item. None otherwise.
std::optional<ActivityFileDetail> activityFileDetail(const ActivityEntry &entry, const ActivityItem &item,
                                                     const std::optional<QUrl> &now);
/// A file's outcome, first match: "Cancelled"; its failure (the short label of the kind when
/// `outcomes` is on and every failure shares one text, told elsewhere); "Done" when `outcomes` is
/// on and something failed; its size. None otherwise.
std::optional<ActivityFileStatus> activityFileStatus(const ActivityEntry &entry, const ActivityItem &item, bool outcomes);
/// The short label of a failed file: "Not moved", "Not copied", "Not moved to the Trash" or "Failed".
QString activityFailedFileLabel(ActivityKind kind);

} // namespace wf

#pragma once

#include "inspect/AccessList.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace wf {

/// A folder's permissions handed down to everything inside it.
namespace EnclosedPermissions {

/// What one item inside gets. Pure.
struct Change {
    quint32 mode = 0;                 ///< the twelve bits to write
    QList<AccessList::Grant> grants;  ///< the folder's entries, with this item's rights
    friend bool operator==(const Change &, const Change &) = default;
};

/// The rule: a folder gets the nine bits `folderMode` and keeps its own set-group-ID and
/// sticky bits (group inheritance and protection in shared trees); a file gets them without
/// execute and without special bits. Each entry's level gives rwx or rw- (Read & Write), r-x or
/// r-- (Read only) by the item's kind.
Change changeFor(quint32 folderMode, const QList<ACLEntry> &entries, bool isDirectory, quint32 itemSpecialBits);

/// How a walk went.
struct Report {
    qsizetype reached = 0; ///< items the walk reached (links and mounted volumes not counted)
    QList<std::pair<QString, QString>> failures; ///< path and the reason, in walk order
    /// The folder itself could not be opened: nothing was changed.
    bool folderUnreadable = false;
};

/// Applies `folderMode` and `entries` to everything below `folder` (a local path), not to the
/// folder itself. It goes down with openat(O_DIRECTORY | O_NOFOLLOW) from each folder's own
/// descriptor, leaves links and their targets alone (not counted as failures), does not enter
/// a folder swapped for a link, stays on the folder's file system (a volume mounted inside is
/// left as it is, and logged) and changes each item in one step through
/// AccessList::writeModeAndGrants(). Every failure is logged. Blocks on disk: off the GUI thread.
Report apply(const QString &folder, quint32 folderMode, const QList<ACLEntry> &entries);

/// Runs before the walk opens each folder below, with the folder's path (tests swap it).
void setBeforeEnterHookForTesting(std::function<void(const QByteArray &path)> hook);

} // namespace EnclosedPermissions

} // namespace wf

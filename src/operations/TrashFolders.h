#pragma once

#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "platform/Trash.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// The home Trash ("$XDG_DATA_HOME/Trash", the folder that holds homeTrashURL()). Any thread.
platform::Trash homeTrash();

/// Picks the Trash each item goes to, remembering what it found per folder for the items of
/// one operation. An item goes to the home Trash when it lies on the same mount as the home
/// Trash, whatever the file system (a home folder on NFS keeps its Trash); otherwise to the
/// Trash at the top of its mount, never on a network file system or a read-only mount. "Same
/// mount" is the mount table's answer for the item's parent folder with its links resolved
/// (the item itself is never followed: a link is trashed as a link) against that of the home
/// Trash. Reads the disk: a pool thread, one chooser per job.
class TrashChooser
{
public:
    /// The prepared Trash (its folders made) for the item at the canonical `path`; ENOTSUP when
    /// its volume has no usable Trash, or the error of making the home Trash's folders.
    std::expected<platform::Trash, platform::PosixError> trashFor(const QString &path);
    /// Whether trashFor() would find a Trash for `path`, without making any folder: the home
    /// Trash when it is there or the folder it goes in can take it; a volume's when this user's
    /// Trash is there or the volume's top (or its shared sticky ".Trash") can take one, never
    /// on a network file system or a read-only mount. For the checks made before anyone is
    /// asked, so that a change declined leaves no Trash behind.
    bool canTrash(const QString &path);

    /// Makes trashFor() answer the fault's error for the paths it names, before anything is
    /// looked at (tests: a volume without a Trash where every test folder has one); an empty
    /// function ends it.
    static void setFaultForTesting(std::function<std::optional<platform::PosixError>(const QString &path)> fault);

private:
    /// Where `path` is trashed: the home Trash, or the volume (with its key) of its folder.
    struct Place {
        bool home = true;
        QString key;
        std::optional<MountedFileSystem> fileSystem;
    };
    Place placeOf(const QString &path);

    std::optional<QString> m_homeMount;
    bool m_homeLooked = false;
    QHash<QString, std::optional<MountedFileSystem>> m_folders;
    QHash<QString, std::expected<platform::Trash, platform::PosixError>> m_byMount;
};

/// The Trash folders the Trash page shows and watches together, as canonical file URLs:
/// homeTrashURL() first, then, for each volume of the mount table in the kernel's order (a
/// mount the mount watcher counts as a volume, network file systems left out), the
/// freedesktop Trash folders of this user at its top: "$top/.Trash/$uid/files" when
/// "$top/.Trash" is a real folder (not a symbolic link) with the sticky bit, and
/// "$top/.Trash-$uid/files"; each only where it is a folder.
///
/// Network volumes are left out: their items are deleted after asking rather than trashed,
/// and the checks here would stat a remote path on the calling thread. The checks stat a few
/// paths on local volumes; never fails.
QList<QUrl> allTrashFolderURLs();

} // namespace wf

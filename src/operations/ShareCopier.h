#pragma once

#include "operations/ChunkedCopier.h"

#include <QtCore/QString>

#include <expected>
#include <optional>

namespace wf {

/// Copies whose source or destination lies on a GVfs share, through GIO on the share's own
/// URI rather than through GVfs's FUSE folder: a file goes over in one push or pull that the
/// share's daemon does itself (one read back goes through GIO's streams, so that each stretch
/// is read back as soon as it is written while the later ones still go over), and a folder's
/// files several at a time, so small files do not wait for each other's round trips.
///
/// The same promises as ChunkedCopier: nothing is replaced, nothing partial ever shows under
/// its final name (a file is written under a hidden name, a folder built in a hidden staging
/// folder, both renamed once complete and, when asked, read back and compared), a failed or
/// cancelled copy removes what it made, and what a dead server keeps is remembered for its
/// next mount (ChunkedCopier::removePartialCopy()). Hooks are the copier's; the pause point
/// is passed before each file, since a push in flight is the daemon's and cannot be held.
///
/// Blocking calls for a worker thread, never the GUI thread.
class ShareCopier
{
public:
    /// How many files of a folder are on their way at once.
    static constexpr int kFilesInFlight = 4;

    /// A path's GIO location: the URI of the same item on the share whose FUSE folder holds it,
    /// when GIO's VFS can reach that share here; nothing for any other path (local disks, shares
    /// of kinds GIO is not asked for). Reads the mount table.
    static std::optional<QString> uriOf(const QString &path);

    /// Whether a copy from `source` into `destination` goes through GIO.
    static bool takes(const QString &source, const QString &destination);

    /// Removes a partial copy left on a share through GIO, which asks the share's daemon
    /// itself: a share's FUSE folder mounted a moment ago can say "no such file" of a file that
    /// is there. Nothing for a path on no share GIO reaches; true once it is gone, false while
    /// it may still be there.
    static std::optional<bool> removePartialOnShare(const QString &path);

    /// Copies a regular file; a link or a node goes to ChunkedCopier::copy().
    static std::expected<ChunkedCopier::Result, CopyError> copy(const QString &source, const QString &destination,
                                                                bool verify, const ChunkedCopier::Hooks &hooks);
    /// Copies a folder tree, links as links, never leaving the tree.
    static std::expected<ChunkedCopier::Result, CopyError> copyFolder(const QString &source, const QString &destination,
                                                                      bool verify, const ChunkedCopier::Hooks &hooks);
};

} // namespace wf

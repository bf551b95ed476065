#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"
#include "platform/CloudProbe.h"
#include "platform/PosixError.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

#include <sys/types.h>

namespace wf {

/// The cloud state the pane fills in after a listing.
struct CloudState {
    std::optional<bool> isCloudEvicted;
    std::optional<CloudSyncState> cloudSync;

    friend bool operator==(const CloudState &, const CloudState &) = default;
};

/// Reads the disk into FileItem records: one item from its URL, or every direct child of a
/// local folder. Only reads; never touches GUI-thread state; any thread.
///
/// A child is read with one statx of its directory entry's raw bytes (a link is described as
/// itself), plus, in an ordinary local folder, one llistxattr to see whether it may carry tags
/// (and one lgetxattr when it does) and a cloud read for each subfolder. On a network mount
/// neither types nor tags are read: the type is guessed from the name.
class FileItemReader
{
public:
    using Listing = std::expected<QList<FileItem>, platform::PosixError>;

    /// One fresh record; nothing when the item cannot be read (missing, no permission, not a
    /// local file, or a name that cannot be handed back to the kernel). Blocks on disk.
    static std::optional<FileItem> fromUrl(const QUrl &url);

    /// The direct children of a folder, in the order the kernel returns them (unsorted), on the
    /// user-initiated pool. `includeHidden` lists dot-files too; `cloudKeys` says that the caller
    /// reads cloud states itself afterwards (cloudStates()), so a cloud folder's listing leaves
    /// them out. Fails with the folder read's error (ENOENT, ENOTDIR, EACCES, … with the
    /// system's text), with EILSEQ for a path that cannot be acted on, and with ECANCELED when
    /// `token` is cancelled before the read or while the records are built (it is looked at
    /// every few hundred records, each of which costs a stat). The caller checks
    /// its own token again when the result arrives. A child that cannot be read is still listed,
    /// with its name, its directory flag from the entry and hidden when it begins with ".".
    static QFuture<Listing> listFolder(const QUrl &folder, bool includeHidden, bool cloudKeys,
                                       const platform::CancelToken &token = {});
    /// The same listing on the calling thread. Blocks on disk: never on the GUI thread.
    static Listing listFolderNow(const QUrl &folder, bool includeHidden, bool cloudKeys,
                                 const platform::CancelToken &token = {});

    /// Answers which folders fail to list, and how, for tests that need a read error the
    /// disk cannot give them (CI runs as root). Called with the folder's path on the thread
    /// that lists; an answer makes the listing fail with it. An empty function goes back to
    /// real reads. Install it while no listing runs.
    using ListingFault = std::function<std::optional<platform::PosixError>(const QString &path)>;
    static void setListingFaultForTesting(ListingFault fault);

    /// Cloud states of many items, on the utility pool, stopping between URLs once `token` is
    /// cancelled (returning what it has). A URL whose read fails gets no entry.
    static QFuture<QHash<QUrl, CloudState>> cloudStates(const QList<QUrl> &urls, const platform::CancelToken &token = {});
    static QHash<QUrl, CloudState> cloudStatesNow(const QList<QUrl> &urls, const platform::CancelToken &token = {});

    /// Tag names of many items, on the utility pool, stopping between URLs like cloudStates().
    /// Only items with at least one tag get an entry; failed reads are skipped.
    static QFuture<QHash<QUrl, QStringList>> tagNames(const QList<QUrl> &urls, const platform::CancelToken &token = {});
    static QHash<QUrl, QStringList> tagNamesNow(const QList<QUrl> &urls, const platform::CancelToken &token = {});

    /// The type from the name alone: the folder type for a directory (there are no packages);
    /// for a file, the type of its extension, or nothing without one. Pure.
    static std::optional<QString> guessedContentType(const QUrl &url, bool isDirectory);

    /// The type of an item described as itself (a link is not followed) from its name and file
    /// mode: for a regular file the type of its extension, else "application/x-executable"
    /// when anyone may run it, else nothing; for anything else its inode type ("inode/directory", "inode/symlink", "inode/fifo", …). Pure.
    static std::optional<QString> contentType(const QString &name, mode_t mode);

    /// For a synced item, whether its content is elsewhere (downloading status "not
    /// downloaded"); for any other item the fallback. Pure.
    static std::optional<bool> evictedState(std::optional<bool> isUbiquitous,
                                            std::optional<platform::CloudDownloadingStatus> downloadingStatus,
                                            std::optional<bool> fallback);

    /// conflict, then error (a download or upload error), then uploading; nothing for an item
    /// that is not synced or has nothing to report. Pure.
    static std::optional<CloudSyncState> cloudSyncState(const platform::CloudValues &values);
};

/// Whether the item is a stub whose content lives in the cloud (a link is not followed);
/// nothing when that cannot be told, which on Linux is always. Blocks on disk.
std::optional<bool> isDataless(const QUrl &url);

/// Whether the item may carry tags, from its extended attribute names alone: true when the tag
/// attribute is among them, when they do not fit the probe's 1024-byte buffer, or when no path
/// can be formed; false when there are none, none of that name, or another error. One
/// llistxattr call, not following a link.
bool hasTagAttributes(const std::optional<QString> &path);

} // namespace wf

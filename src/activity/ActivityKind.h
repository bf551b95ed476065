#pragma once

#include "model/RawValue.h"

#include <QtCore/QString>

namespace wf {

/// What an activity entry records. The raw value is the case's name, as the history stores it.
enum class ActivityKind {
    move,                ///< items moved into another folder
    copy,                ///< items copied
    trash,               ///< items moved to the Trash
    deleteForever,       ///< items deleted for good
    emptyTrash,          ///< the Trash emptied
    putBack,             ///< trashed items put back
    rename,              ///< an item renamed
    batchRename,         ///< items renamed by a pattern
    duplicate,           ///< items duplicated beside themselves
    newFolder,           ///< a folder created
    newFile,             ///< a file created (empty, or pasted from the clipboard)
    alias,               ///< a link made
    compress,            ///< items compressed into an archive
    extract,             ///< an archive extracted
    tags,                ///< an item's tags changed
    lock,                ///< an item locked or unlocked
    upload,              ///< files uploaded to a server
    download,            ///< files downloaded from a server
    serverDelete,        ///< items deleted on a server
    serverRename,        ///< an item renamed on a server
    serverMove,          ///< items moved on a server
    serverNewFolder,     ///< a folder created on a server
    cloudDownload,       ///< cloud files downloaded to this computer
    cloudRemoveDownload, ///< local copies of cloud files removed, kept in the cloud
    offload,             ///< a camera card offloaded
    deviceImport,        ///< photos and videos imported from a device
    deviceDelete,        ///< items deleted on a device
    shareLink,           ///< a share link made
    revokeLink,          ///< a share link revoked
};

template<>
inline constexpr auto rawValueTable<ActivityKind> = std::to_array<RawValueEntry<ActivityKind>>({
    {ActivityKind::move, "move"},
    {ActivityKind::copy, "copy"},
    {ActivityKind::trash, "trash"},
    {ActivityKind::deleteForever, "deleteForever"},
    {ActivityKind::emptyTrash, "emptyTrash"},
    {ActivityKind::putBack, "putBack"},
    {ActivityKind::rename, "rename"},
    {ActivityKind::batchRename, "batchRename"},
    {ActivityKind::duplicate, "duplicate"},
    {ActivityKind::newFolder, "newFolder"},
    {ActivityKind::newFile, "newFile"},
    {ActivityKind::alias, "alias"},
    {ActivityKind::compress, "compress"},
    {ActivityKind::extract, "extract"},
    {ActivityKind::tags, "tags"},
    {ActivityKind::lock, "lock"},
    {ActivityKind::upload, "upload"},
    {ActivityKind::download, "download"},
    {ActivityKind::serverDelete, "serverDelete"},
    {ActivityKind::serverRename, "serverRename"},
    {ActivityKind::serverMove, "serverMove"},
    {ActivityKind::serverNewFolder, "serverNewFolder"},
    {ActivityKind::cloudDownload, "cloudDownload"},
    {ActivityKind::cloudRemoveDownload, "cloudRemoveDownload"},
    {ActivityKind::offload, "offload"},
    {ActivityKind::deviceImport, "deviceImport"},
    {ActivityKind::deviceDelete, "deviceDelete"},
    {ActivityKind::shareLink, "shareLink"},
    {ActivityKind::revokeLink, "revokeLink"},
});

/// The symbol name shown for a kind (see platform/SymbolNames for the icon it maps to). Pure.
QString symbol(ActivityKind kind);

/// Whether a file's history goes on at its earlier path after this kind of action: move,
/// trash, putBack, rename and batchRename. Pure.
bool movesFile(ActivityKind kind);
/// Whether a file's history begins with this kind of action (it made the file where it is):
/// copies, duplicates, new folders and files, aliases, archives made or unpacked, downloads,
/// offloads and imports. Pure.
bool createsFile(ActivityKind kind);

} // namespace wf

#pragma once

#include "model/RawValue.h"

#include <QtCore/QString>

namespace wf {

/// The kind of a queued transfer, as the transfer queue shows and runs it.
enum class FileTransferKind {
    move,
    copy,
    delete_, ///< permanent deletion
    emptyTrash,
    upload,
    compress, ///< an archive being made of items
    extract,  ///< an archive being unpacked beside itself
};

template<>
inline constexpr auto rawValueTable<FileTransferKind> = std::to_array<RawValueEntry<FileTransferKind>>({
    {FileTransferKind::move, "move"},
    {FileTransferKind::copy, "copy"},
    {FileTransferKind::delete_, "delete"},
    {FileTransferKind::emptyTrash, "emptyTrash"},
    {FileTransferKind::upload, "upload"},
    {FileTransferKind::compress, "compress"},
    {FileTransferKind::extract, "extract"},
});

/// The progress verb of a kind, localized: "Moving", "Copying", "Deleting", "Emptying the
/// Trash", "Uploading", "Compressing", "Extracting".
QString verb(FileTransferKind kind);

} // namespace wf

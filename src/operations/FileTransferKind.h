#pragma once

#include "model/RawValue.h"

namespace wf {

/// The kind of a queued transfer, as the transfer queue shows and runs it.
enum class FileTransferKind {
    move,
    copy,
    delete_, ///< permanent deletion
    emptyTrash,
    upload,
};

template<>
inline constexpr auto rawValueTable<FileTransferKind> = std::to_array<RawValueEntry<FileTransferKind>>({
    {FileTransferKind::move, "move"},
    {FileTransferKind::copy, "copy"},
    {FileTransferKind::delete_, "delete"},
    {FileTransferKind::emptyTrash, "emptyTrash"},
    {FileTransferKind::upload, "upload"},
});

} // namespace wf

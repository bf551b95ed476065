#pragma once

#include "model/RawValue.h"

namespace wf {

/// What an activity entry records.
// TODO(stand-in): the other kinds come with the activity history.
enum class ActivityKind {
    tags,      ///< Finder tags of files were changed
    newFolder, ///< a folder was created
    newFile,   ///< a file was created (empty, or pasted from the clipboard)
};

template<>
inline constexpr auto rawValueTable<ActivityKind> = std::to_array<RawValueEntry<ActivityKind>>({
    {ActivityKind::tags, "tags"},
    {ActivityKind::newFolder, "newFolder"},
    {ActivityKind::newFile, "newFile"},
});

} // namespace wf

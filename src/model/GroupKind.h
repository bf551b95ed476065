#pragma once

#include "model/RawValue.h"

namespace wf {

/// The kind groups of a listing grouped by kind, in the order the groups are shown. Stored by
/// raw value (the case name).
// TODO(stand-in): the classifier GroupKind::of(item) comes with the displayed listing.
enum class GroupKind { folder, image, document, pdf, video, audio, archive, code, app, other };

template<>
inline constexpr auto rawValueTable<GroupKind> = std::to_array<RawValueEntry<GroupKind>>({
    {GroupKind::folder, "folder"},
    {GroupKind::image, "image"},
    {GroupKind::document, "document"},
    {GroupKind::pdf, "pdf"},
    {GroupKind::video, "video"},
    {GroupKind::audio, "audio"},
    {GroupKind::archive, "archive"},
    {GroupKind::code, "code"},
    {GroupKind::app, "app"},
    {GroupKind::other, "other"},
});

} // namespace wf

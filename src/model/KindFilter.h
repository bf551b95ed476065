#pragma once

#include "model/RawValue.h"

#include <QtCore/QString>

namespace wf {

struct FileItem;

/// Which kind of item a pane shows. Stored by raw value (settings, per-folder views, folder
/// rules, assistant tool arguments).
enum class KindFilter { all, folders, images, documents, code, videos, audio, archives };

template<>
inline constexpr auto rawValueTable<KindFilter> = std::to_array<RawValueEntry<KindFilter>>({
    {KindFilter::all, "all"},
    {KindFilter::folders, "folders"},
    {KindFilter::images, "images"},
    {KindFilter::documents, "documents"},
    {KindFilter::code, "code"},
    {KindFilter::videos, "videos"},
    {KindFilter::audio, "audio"},
    {KindFilter::archives, "archives"},
});

/// The localized title ("All", "Folders", …), looked up on every call.
QString title(KindFilter filter);

/// Whether the chip shows the item: `all` every item; `folders` the directories; every other
/// chip the non-directories of its kind (FileItem::kind()), `documents` being PDF and text.
/// Items of kind other appear only under `all`. Pure; any thread.
bool keeps(KindFilter filter, const FileItem &item);

} // namespace wf

#pragma once

#include "model/FileItem.h"

#include <QtCore/QString>

#include <optional>

namespace wf {

/// The gallery info panel's action rules, for tests to drive without widgets. GUI thread.
namespace GalleryActions {

enum class Primary { extract, rotate, open };
/// Extract for an archive (its last extension, lower-cased, is an archive's: "notes.gz", and a
/// zip on a server too); else Rotate where the image can be turned; else Open.
Primary primary(const FileItem &item);

/// The name to rename `item` to from the text typed in the panel's field: the text trimmed;
/// none when it is empty, equals the item's name or display name, or the item is a protected
/// standard folder or lies in mail storage.
std::optional<QString> renameTarget(const FileItem &item, const QString &typed);

} // namespace GalleryActions

} // namespace wf

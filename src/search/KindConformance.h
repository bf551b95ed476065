#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

namespace wf {

/// The kinds the query language and the filters name ("public.image", "public.folder" …)
/// answered from a file's MIME type, which Linux finds by extension (platform::ContentTypes).
/// The one table of what each kind holds: the index search and the searches that read files
/// both ask it. Any thread.
namespace KindConformance {

/// The type a kind test takes for a file with `extension` (any case): ".ts" and ".cts" are
/// source code here, whatever else the MIME database thinks (it calls ".ts" a video). Nothing
/// for an unknown extension.
std::optional<QString> typeForExtension(QStringView extension);

/// Whether a file of MIME type `type` is of the kind `identifier`. A kind this table does not
/// know holds nothing. Source code counts as text whatever its MIME family (TypeScript is
/// "application/x-typescript"), so that "text and not source code" keeps its meaning. Folders are not files: "public.folder" is answered by the caller from
/// the folder flag, and a folder is of no other kind.
bool conforms(const QString &identifier, const QString &type);

} // namespace KindConformance
} // namespace wf

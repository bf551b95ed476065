#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

namespace wf::platform {

/// Content types are MIME names from shared-mime-info (through QMimeDatabase), found by a
/// name's extension only: the app never reads content to decide a type. Any thread (the
/// MIME database guards itself).
namespace ContentTypes {

/// The folder type. There are no packages on Linux, so every directory has it.
inline constexpr QLatin1StringView folder{"inode/directory"};

/// The one path-extension rule of the app: the text after the last "." of a name; a name
/// whose only "." is its first character (".bashrc"), or that ends in ".", has none.
/// Give it a single path component (a file name). Pure.
QStringView pathExtension(QStringView name);
/// The name without its last extension and that extension's "." (the name itself when it
/// has no extension by pathExtension()). Pure.
QStringView deletingPathExtension(QStringView name);

/// The type registered for a filename extension ("png", "PNG", "tar"), the first one when
/// several claim it; nothing for an empty or unknown extension. Never the generic
/// "application/octet-stream". A few extensions the database lacks have a fixed type of
/// their own, whatever their case ("swift": "text/x-swift").
std::optional<QString> typeForFilenameExtension(QStringView extension);

/// The type registered for a file name by its extensions: a compound extension that the
/// database registers as a whole ("tar.gz", "tar.xz") is looked up before the last extension
/// alone, so "src.tar.gz" is a compressed tar and "notes.gz" a gzip file. Nothing when neither
/// is known.
std::optional<QString> typeForFileName(QStringView name);

/// Conformance, one rule per class that the app sorts and filters by.
bool isImage(const QString &type);      ///< top-level type image/
bool isMovie(const QString &type);      ///< top-level type video/
bool isAudio(const QString &type);      ///< top-level type audio/
bool isPDF(const QString &type);        ///< application/pdf
bool isPlainText(const QString &type);  ///< text/plain or a type that inherits it
bool isFolder(const QString &type);     ///< inode/directory
/// Top-level type text/, or a type that inherits text/plain (RTF, desktop entries, scripts).
bool isText(const QString &type);
/// What a person starts as a program: a desktop entry or an AppImage.
bool isApplication(const QString &type);
/// Aliases ("application/x-gzip") count as the type they stand for. Answers are cached.
/// Source code and archives have no common parent in shared-mime-info, so they are two
/// fixed sets matched on the type itself. Parents are deliberately not followed: office
/// documents inherit application/zip and are not archives.
bool isSourceCode(const QString &type);
bool isArchive(const QString &type);

/// Whether `type` is `parent`, one of its aliases, or inherits it, as shared-mime-info says;
/// false when either name is unknown (unless the two are the same text). Answers are cached.
bool conformsTo(const QString &type, const QString &parent);

} // namespace ContentTypes
} // namespace wf::platform

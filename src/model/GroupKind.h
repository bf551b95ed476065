#pragma once

#include <QtCore/QHashFunctions>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>

namespace wf {

struct FileItem;

/// The kind groups of a listing grouped by kind. The order of the cases is the order of the
/// groups on screen; the raw value is the case's position, 0 for `folder` to 9 for `other`.
enum class GroupKind { folder, image, document, pdf, video, audio, archive, code, app, other };

constexpr int rawValue(GroupKind kind) { return int(kind); }

inline size_t qHash(GroupKind kind, size_t seed = 0) { return ::qHash(rawValue(kind), seed); }

/// The group title ("Folders", "Images", …, "Applications", "Other"), looked up on every call.
QString title(GroupKind kind);

namespace GroupKinds {

/// The ten kinds in raw-value order.
constexpr std::array<GroupKind, 10> allCases{GroupKind::folder, GroupKind::image, GroupKind::document,
                                            GroupKind::pdf,    GroupKind::video, GroupKind::audio,
                                            GroupKind::archive, GroupKind::code, GroupKind::app,
                                            GroupKind::other};

/// The kind of raw value 0 … 9; nothing for any other number.
constexpr std::optional<GroupKind> fromRawValue(int raw)
{
    if (raw < 0 || raw >= int(allCases.size()))
        return std::nullopt;
    return allCases[std::size_t(raw)];
}

/// The group of an item, from its directory flag and content type only; the first rule that
/// holds wins: an application (desktop entry, AppImage) → app; a directory → folder (there are
/// no packages: every directory is a folder); no content type → other; then image, video,
/// audio, PDF, archive, source code, a document type (isDocumentType()), else other.
/// Pure, any thread; answers per content type are cached.
GroupKind of(const FileItem &item);

/// Whether a content type counts as a document: text (any text/ type or one that inherits
/// text/plain, RTF included), or one of extraDocumentTypes() or a type inheriting one of them.
/// Any thread.
bool isDocumentType(const QString &type);

/// Word-processing, spreadsheet, presentation and e-book types that are not text: legacy
/// office, Office Open XML, OpenDocument, the Pages, Numbers and Keynote formats and EPUB,
/// as MIME names. Built once, on first use, leaving out the names the MIME database on this
/// system does not know. Any thread.
const QStringList &extraDocumentTypes();

} // namespace GroupKinds

} // namespace wf

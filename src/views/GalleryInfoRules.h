#pragma once

#include "model/FileItem.h"
#include "model/TagColor.h"

#include <QtCore/QSet>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf {

/// The pure rules of the gallery's info panel: what it calls an item, where it says the item
/// comes from, the "Where" text and the colour tags. Any thread, unless said.
namespace GalleryInfoRules {

/// "Folder" for a folder, else the Kind text of its type, else "Unknown".
QString kindLabel(const FileItem &item);

struct Provenance {
    enum class Kind { local, cloud, remote };
    Kind kind = Kind::local;
    QString label;
    friend bool operator==(const Provenance &, const Provenance &) = default;
};
/// Remote ("host · SCHEME", the host bracketed for IPv6) for an item that is not a local file;
/// cloud (the provider's name, else "Cloud") inside a cloud-storage provider's folder;
/// otherwise local ("Local").
Provenance provenance(const FileItem &item);

/// `folder` with the home folder at its start written "~": only when the home is the whole
/// path or is followed by "/", so that "/home/alice" stays whole beside the home "/home/al".
QString whereText(const QString &folder, const QString &home);

/// What the Information section knows beyond the item itself; none while unknown.
struct Facts {
    std::optional<qint64> folderItems;
    std::optional<qint64> folderBytes;
    std::optional<QSize> dimensions;
    std::optional<QString> colorSpace;
    std::optional<QString> colorProfile;
    QString home; ///< the home folder, for the "Where" row
};
using Row = std::pair<QString, QString>;
/// The Information rows: Items and Size of a folder ("…" while unknown), Size of a file of
/// known size, Created and Modified ("—" when missing), Dimensions with image facts; with
/// `showMore` also Kind, Color space and Color profile when known, Last opened when known, and
/// Where. Dates in the list's format, sizes as the app writes byte counts.
QList<Row> informationRows(const FileItem &item, bool showMore, const Facts &facts);
/// The Origin rows of an item that is not a local file: Connection and Path.
QList<Row> originRows(const FileItem &item);

enum class SyncNote { none, inCloud, remoteCopy };
/// The sync strip an item gets: a cloud item not downloaded, an item not a local file, or none.
SyncNote syncNote(const FileItem &item);
QString syncText(SyncNote note);

/// The colours among `names` whose names equal a colour tag's, ignoring case.
QSet<TagColor> selectedColors(const QStringList &names);
/// `names` with the first name equal to the colour's tag name (ignoring case) removed, or
/// else with the tag name ("Green") appended.
QStringList toggled(QStringList names, TagColor color);

} // namespace GalleryInfoRules

/// The gallery's notes: "GalleryFileNotes" in the settings store, a dictionary from canonical
/// path to the text as typed. A note blank once trimmed removes its entry. A stored value that
/// is not a dictionary of strings reads as empty and is kept under "GalleryFileNotes.unreadable"
/// before the first save over it. GUI thread.
namespace GalleryNotes {

inline constexpr char kKey[] = "GalleryFileNotes";

/// The note of the file at `path` (made canonical here); empty when none.
QString note(const QString &path);
/// Stores `text` for the file at `path`, or removes its note when `text` is blank.
void setNote(const QString &path, const QString &text);

} // namespace GalleryNotes

} // namespace wf

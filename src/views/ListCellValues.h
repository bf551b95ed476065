#pragma once

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

struct FileItem;

/// Shown for a value that is missing.
inline constexpr QStringView kMissingCellValue = u"\u2014";
/// Shown for a folder whose size is being measured.
inline constexpr QStringView kPendingFolderSize = u"\u2026";

/// The permission bits the Permissions column read from disk for local files whose listing
/// carries no mode, kept for one listing: its owner empties it when the listing is replaced, so
/// each item's mode is read at most once per listing and never while a row is painted again.
/// A file under a network mount point (by the mount table's cached list) is never read: a dead
/// server would freeze the window. GUI thread.
class PermissionModes
{
public:
    /// The low nine mode bits of a local file, read on the first question; nothing when the
    /// URL is no local file, lies under a network mount point, or its status cannot be read.
    std::optional<quint32> mode(const QUrl &url);
    /// Forgets every mode read (a new listing).
    void clear() { m_modes.clear(); }

private:
    QHash<QUrl, std::optional<quint32>> m_modes;
};

/// The text of one item in the list column whose raw value is `column`; an identifier that
/// names no column is the Name column. Missing values read kMissingCellValue; sizes and dates
/// come from caches and shared formatters, never from measuring. Local modes not recorded on
/// the item are asked of `modes`. GUI thread (the folder size cache is).
QString cellText(const FileItem &item, QStringView column, PermissionModes &modes);

/// The Kind text of a content type (a MIME name): its description in the user's language,
/// unknownKindText() for "application/octet-stream" and a type without one. Computed once per
/// type for the life of the process. Any thread.
QString kindText(const QString &type);
/// The Kind of a file whose type is not known ("Unknown"): never a kind such as "Document"
/// that a kind filter chip would claim and then leave the file out of. Any thread.
QString unknownKindText();

/// Makes the next list date ask the time zone again (a test that changed it). GUI thread.
void forgetListTimeZoneOffsetsForTesting();

/// The date format of list cells for a locale: its long date without the weekday and with an
/// abbreviated month, then its short time ("d MMM yyyy HH:mm:ss" for C, "MMM d, yyyy h:mm AP"
/// for American English). Pure.
QString listDateFormat(const QLocale &locale);
/// The date part of listDateFormat(): the long date without the weekday, with an abbreviated
/// month ("MMM d, yyyy" for American English). Pure.
QString listDayFormat(const QLocale &locale);

} // namespace wf

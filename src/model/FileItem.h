#pragma once

#include "model/Boxed.h"
#include "model/ItemURL.h"
#include "model/JsonCodec.h"
#include "model/MailRecord.h"
#include "model/RawValue.h"

#include <QtCore/QDateTime>
#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The uploading, conflict or error state of a cloud item; an empty `cloudSync` means there
/// is nothing to report.
enum class CloudSyncState : quint8 {
    uploading, ///< being uploaded to its cloud
    conflict,  ///< has unresolved versions in conflict
    error,     ///< a download or an upload failed
};

template<>
inline constexpr auto rawValueTable<CloudSyncState> = std::to_array<RawValueEntry<CloudSyncState>>({
    {CloudSyncState::uploading, "uploading"},
    {CloudSyncState::conflict, "conflict"},
    {CloudSyncState::error, "error"},
});

/// One file or folder as the app shows it: what every pane, list, search result and tool
/// works on. Data only, it never touches the disk; any thread.
///
/// Identity (for lists and selection) is `url`: two records with the same URL are the same
/// item even when other fields differ. Equality and hashing cover all twenty fields, so a
/// record whose tags, size or cloud state changed is a different value; texts compare as
/// text (canonically equivalent names are equal), the URL exactly, and an empty optional
/// equals only an empty optional.
///
/// JSON keys are the field names. "url", "name", "isDirectory", "isHidden" and
/// "isSymlink" are always written and required; every other field is written only when it
/// has a value and reads as empty when missing (a missing flag stays empty, never false).
/// Lists of records are stored in this form, so the keys are a stored format.
struct FileItem {
    enum class Kind { folder, image, video, audio, pdf, code, archive, text, other };

    /// Kept as its folder and name for the records of a local listing (see ItemURL).
    ItemURL url;
    QString name; ///< last path component of `url` (never a localized display name)
    bool isDirectory = false;
    // The flags sit together so that a listing of many records packs them into two words.
    bool isHidden = false;
    bool isSymlink = false;
    std::optional<bool> hasHiddenExtension; ///< no Linux source; kept for stored records
    std::optional<bool> isLocked;           ///< the immutable attribute
    /// true: a cloud item whose content is not here; false: known to be local; empty: not a
    /// cloud item, or undetermined.
    std::optional<bool> isCloudEvicted;
    std::optional<CloudSyncState> cloudSync;
    std::optional<qint64> size; ///< logical size in bytes; empty for folders
    std::optional<QDateTime> modifiedDate;
    std::optional<QDateTime> createdDate;
    std::optional<QDateTime> dateAdded;
    Boxed<QDateTime> lastOpenedDate; ///< folder listings leave it empty
    /// MIME name of the content type. Boxed so that a listing can hand every item of one type
    /// the same shared name.
    Boxed<QString> utType;
    Boxed<QStringList> tagNames; ///< in stored order; empty when none were read
    // Boxed: only server listings fill these, and a big local folder should not pay their room.
    Boxed<qint64> posixMode;
    Boxed<QString> owner;
    Boxed<QString> group;
    MailRecord mail; ///< only for items of the Mail Attachments page; shared between copies

    /// The record for an item that is not on disk or not listed yet: a folder exactly when
    /// the URL's last component has no extension; the type guessed from that extension (the
    /// folder type for a folder); the three dates set to now; every other field empty.
    static FileItem placeholderFor(const QUrl &url);
    /// The URLs of `items`, in order.
    static QList<QUrl> urls(const QList<FileItem> &items);

    QUrl id() const { return url.toUrl(); }

    /// Folder first, then by content type: image, video, audio, PDF, code, archive, text;
    /// other when there is no type or none of these fits. Source code is code even though
    /// it is also plain text.
    Kind kind() const;

    /// Whether opening the item goes into it: a directory. Linux has no packages (bundles that
    /// open as one document), so every directory qualifies, wherever it is.
    bool isBrowsableFolder() const { return isDirectory; }

    /// `name` without its last extension when `hasHiddenExtension` is true; `name` otherwise.
    QString displayName() const;

    friend bool operator==(const FileItem &a, const FileItem &b);

    QJsonObject toJson() const;
    static Decoded<FileItem> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

size_t qHash(const FileItem &item, size_t seed = 0);

} // namespace wf

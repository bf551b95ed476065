#pragma once

#include "activity/ActivityActor.h"
#include "activity/ActivityAvailability.h"
#include "activity/ActivityChip.h"
#include "model/ActivityItem.h"
#include "activity/ActivityKind.h"
#include "activity/ActivityReceipt.h"
#include "model/RawValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <expected>
#include <optional>

namespace wf {

class ExactJsonValue;
class ExactJsonWriter;
struct DecodingError;

/// How an action ended.
enum class ActivityStatus {
    done,      ///< every item went through
    partial,   ///< some items failed, others went through
    failed,    ///< every item that was not cancelled failed
    undone,    ///< the action was later undone from the history
    cancelled, ///< nothing failed and some items were cancelled
};

template<>
inline constexpr auto rawValueTable<ActivityStatus> = std::to_array<RawValueEntry<ActivityStatus>>({
    {ActivityStatus::done, "done"},
    {ActivityStatus::partial, "partial"},
    {ActivityStatus::failed, "failed"},
    {ActivityStatus::undone, "undone"},
    {ActivityStatus::cancelled, "cancelled"},
});

/// One action of the activity history. The recorder (ActivityLog) gives it its id.
///
/// Its JSON is a stored format: the activity database keeps it, and the app and its
/// background agent both read it. Keys are the field names; an absent optional is left out,
/// and a missing key or a null reads as absent. Dates are seconds since 2001-01-01 UTC, an
/// item's `modified` seconds since 1970.
struct ActivityEntry {
    qint64 id = 0;                      ///< µs since 1970 when recorded, unique and increasing; 0 before
    QDateTime date;                     ///< when it was built
    ActivityKind kind = ActivityKind::copy;
    ActivityActor actor;
    QList<ActivityItem> items;          ///< in the order the action handled them
    ActivityStatus status = ActivityStatus::done;
    std::optional<QString> place;       ///< the folder acted on: a path, or a URL's text
    std::optional<qint64> bytes;        ///< bytes moved, copied or freed
    std::optional<qint64> undoes;       ///< the id of the entry this one undid
    std::optional<qint64> undoneBy;     ///< the id of the entry that undid this one
    std::optional<ActivityReceipt> receipt;
    std::optional<QString> reason;
    std::optional<bool> resolved;       ///< the person dismissed its problem
    std::optional<QString> sourceApp;   ///< the application the files came from

    /// How many items carry a failure text and are not marked cancelled.
    int failedItems() const;
    /// How many items are marked cancelled.
    int cancelledItems() const;
    /// The status the items imply: with f failed, c cancelled and n items, f > 0 gives failed
    /// when f = n − c, else partial; f = 0 gives cancelled when c > 0, else done. Never undone.
    ActivityStatus derivedStatus() const;
    /// The symbol lists show: "arrow.uturn.backward" for an entry that undoes another or puts
    /// items back, "arrow.triangle.branch" for a move into several folders, else its kind's.
    QString symbol() const;
    /// Whether some item's path (`to`, else `from`; items with neither left out) is a server's
    /// or a device's, not a local one.
    bool hasNonLocalItems() const;
    /// Whether "Show" can reveal its files: not once they are gone or nothing was done, not
    /// for deletions for good (here, on a server or a device) or emptying the Trash, not with
    /// a server's or a device's item among them, and only when some item has a local path.
    bool canShowFiles(std::optional<ActivityAvailability> availability) const;
    /// The chip a row shows for the entry: undone, its failures, a cancel, else what became
    /// of its files by `availability` ("Now named “b.pdf”" when `now`, where its files are now,
    /// is the same folder under another name). Pure; any thread.
    std::optional<ActivityChip> chip(std::optional<ActivityAvailability> availability, const std::optional<QUrl> &now) const;

    // The texts and values the activity rows, the inspector and the island show
    // (ActivityEntryTexts.cpp). Translated texts are for the GUI thread.

    /// The one-line title: "Moved 3 files to Desktop", "Copied “a.mov” (1.2 GB) to Backup ›
    /// Photos", "Moved 4 files back to Documents". Names are made safe and isolated.
    QString summary() const;
    /// Who acted: the rule's name, "Claude", the device's name, or "You".
    QString who() const;
    /// A move whose items went into two or more folders. Pure.
    bool movesIntoSeveralFolders() const;
    /// The one folder every item came from; none when they came from several or none. Pure.
    std::optional<QString> oneSourceFolder() const;
    /// The one folder every item went to; else the entry's place. Pure.
    std::optional<QString> oneDestinationFolder() const;
    /// Every item is a photo by its name's extension; false without items. Pure.
    bool isAllPhotos() const;
    /// The colour of its kind: teal for a move into several folders; blue for moves and new
    /// folders, uploads and downloads; green for copies; pink for renames; the theme's
    /// secondary text colour for undos, put-backs and every other kind. Any thread.
    QColor tint() const;
    /// The one folder its items' local sources lie in (not "/"); none otherwise. Pure.
    std::optional<QString> sourceFolder() const;
    /// The folder it happened in: a local place, else the one parent of its items' local
    /// destinations. Pure.
    std::optional<QString> placeFolder() const;
    /// The sum of the items' sizes; none when no item has one. Pure.
    std::optional<qint64> totalItemSize() const;
    /// The size to show beside it: its bytes, else its items' sizes; none for nothing, and
    /// none for a copy whose summary names its size already.
    std::optional<QString> sizeText() const;

    // What the Needs Attention cards and the inspector read (ActivityActions.cpp).

    /// Why it failed: the one failure text its failed items share, else "Some files couldn’t
    /// be copied or moved."; then, when some items went through, "The other %n files went
    /// through." (one space after a reason that ends a sentence, else ". "). GUI thread.
    QString attentionExplanation() const;
    /// The local sources of its failed items (cancelled ones too) that still exist. Reads the
    /// disk: never on the GUI thread. Any thread.
    QList<QUrl> failedSourceURLs() const;
    /// Where its result is now, when it was moved away since: of the first 8 done items, the
    /// first no longer at its `to` that is found by its identity. Reads the disk: never on the
    /// GUI thread. Any thread.
    std::optional<QUrl> currentLocation() const;

    /// The stored form; nothing when an item's `modified` is not a finite number, and the
    /// caller then stores nothing.
    std::optional<QByteArray> toJson() const;
    /// Reads the stored form. Any fault (a missing key, a wrong type, an unknown kind or
    /// status, an actor without exactly one case) fails this one entry, with the reason.
    static std::expected<ActivityEntry, DecodingError> fromJson(QByteArrayView json);

    void writeJson(ExactJsonWriter &writer) const;
    static std::expected<ActivityEntry, DecodingError> readJson(const ExactJsonValue &json, const QStringList &path);

    friend bool operator==(const ActivityEntry &, const ActivityEntry &) = default;
};

} // namespace wf

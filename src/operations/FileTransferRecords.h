#pragma once

#include "activity/ActivityActor.h"
#include "activity/ActivityKind.h"
#include "activity/ActivityReceipt.h"
#include "operations/FileTransferKind.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

// The values that describe work in the transfer queue. FileTransferService owns the listed
// operations and is their only writer; the island, the activity rows and the notifier read
// them. Plain values, compared field by field, never stored.

/// The state of a whole operation.
enum class FileTransferStatus { queued, running, paused, completed, failed, cancelled };

/// Completed, failed or cancelled.
constexpr bool isFinished(FileTransferStatus status)
{
    return status == FileTransferStatus::completed || status == FileTransferStatus::failed
        || status == FileTransferStatus::cancelled;
}

/// The state of one item of an operation.
enum class FileTransferItemStatus { queued, copying, verifying, completed, failed, skipped, cancelled };

/// Queued, copying or verifying: the item's work is still to come or under way.
constexpr bool isUnfinished(FileTransferItemStatus status)
{
    return status == FileTransferItemStatus::queued || status == FileTransferItemStatus::copying
        || status == FileTransferItemStatus::verifying;
}

/// One source of an operation and where it goes.
struct FileTransferItem {
    QUuid id;
    QUrl source;
    QUrl destination;
    qint64 totalBytes = 0;       ///< size of the source; 0 until measured
    qint64 bytesTransferred = 0; ///< written so far
    qint64 bytesVerified = 0;    ///< of the copy re-read and checked so far
    FileTransferItemStatus status = FileTransferItemStatus::queued;
    std::optional<QString> error; ///< why the item failed, for the person

    friend bool operator==(const FileTransferItem &, const FileTransferItem &) = default;
};

/// One point of an operation's throughput history.
struct ThroughputSample {
    QDateTime at;           ///< the sampler's tick
    qint64 bytesPerSecond = 0; ///< the smoothed rate then

    friend bool operator==(const ThroughputSample &, const ThroughputSample &) = default;
};

/// One transfer in the queue, with its items.
struct FileTransferOperation {
    QUuid id;
    FileTransferKind kind = FileTransferKind::copy;
    QUrl sourceLabelURL;    ///< the folder shown as the origin
    QUrl destinationFolder;
    QList<FileTransferItem> items; ///< one per source, in the order given
    FileTransferStatus status = FileTransferStatus::queued;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> finishedAt;
    QList<ThroughputSample> samples; ///< oldest first, at most 60
    qint64 bytesFreed = 0;  ///< deletions and emptying the Trash
    /// Another feature does the work and only reports here; listed already running, so the
    /// queue's runner never starts it.
    bool isExternal = false;
    ActivityActor actor;    ///< who started it; set when it is listed
    bool inActivity = false; ///< already written to the activity history (never twice)
    std::optional<qint64> retrying; ///< the activity entry this retries or copies elsewhere
    std::optional<ActivityKind> activityKind; ///< recorded instead of the one `kind` implies
    std::optional<ActivityReceipt> receipt;   ///< the proof of a copy
    int problems = 0; ///< parts of the work left out though it completed (entries an extraction could not make)
    std::optional<QDateTime> lastWrittenAt; ///< the sampler's last tick that found bytes written
    int attempt = 0;  ///< the try under way of the item in progress, from 0
    int attempts = 0; ///< how many tries it may have (0: no retries)

    /// How many items completed.
    int completedCount() const;
    /// The newest sample's rate; 0 without samples.
    qint64 latestBytesPerSecond() const;
    /// The mean of the newest 8 samples, weighted 1 (oldest) to 8 (newest), truncated toward
    /// zero; 0 without samples.
    qint64 averageBytesPerSecond() const;
    /// Seconds left at the average rate: none while nothing is measured or the rate is 0;
    /// 0 once more was written than measured.
    std::optional<double> estimatedSecondsRemaining() const;
    /// While running, how much of the first item being verified is checked (0…1); none
    /// otherwise.
    std::optional<double> verificationFraction() const;

    friend bool operator==(const FileTransferOperation &, const FileTransferOperation &) = default;
};

/// One name collision put to the person on the island's card.
struct TransferConflict {
    QUuid id;
    QString name;        ///< the colliding file name
    QUrl destination;    ///< the destination folder, not the item there
    std::optional<qint64> existingSize; ///< none for a folder or when unreadable
    std::optional<QDateTime> existingDate;
    bool existingIsDirectory = false;
    int remaining = 0;   ///< colliding names after this one in the same question
    bool canMerge = false; ///< both sides are folders
    /// The item coming in, when the caller named it, described as the existing one is.
    std::optional<QUrl> incoming;
    std::optional<qint64> incomingSize;
    std::optional<QDateTime> incomingDate;
    bool incomingIsDirectory = false;
    /// The incoming item is the existing one (a paste into its own folder, which can only make
    /// a copy): Replace would replace nothing, so it is not the default answer.
    bool sameItem = false;

    friend bool operator==(const TransferConflict &, const TransferConflict &) = default;
};

/// A short name for a folder: its own name, with its parent's name in front when the parent
/// is deep enough to need it, and the volume's name in front when the folder is not on the
/// root file system ("USB › Photos › 2024"). Reads the mount table, not the folder.
QString transferLocationLabel(const QUrl &folder);

} // namespace wf

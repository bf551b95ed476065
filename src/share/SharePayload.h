#pragma once

#include "archives/ArchiveError.h"
#include "platform/CancelToken.h"
#include "platform/PosixError.h"
#include "share/ShareLinkCrypto.h"
#include "share/ShareLinkError.h"
#include "share/ShareRecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace wf {

/// Why packing or sealing a link's payload failed: the file system's error (a size, the
/// scratch folder), the archive's, or the encryption's, passed on as they came.
using SharePayloadError = std::variant<platform::PosixError, ArchiveError, ShareCryptoError>;
/// Why an upload failed: the service's or the storage's answer, or reading a part from disk.
using ShareUploadError = std::variant<ShareLinkError, platform::PosixError>;

/// The one file a share link sends and what the link announces about it. Made by
/// ShareLinkService::makePayload(), then changed in place by seal() and by the upload. One per
/// send; the chosen items are never changed: only the scratch folder is written.
struct SharePayload {
    /// The bytes to send: the chosen file (links resolved) or the zip; after sealing, the
    /// encrypted file in the scratch folder.
    QUrl file;
    /// The file as first made; the transfer queue names it. Never replaced.
    QUrl displayFile;
    /// The chosen file's name, or the zip's.
    QString name;
    ShareKind kind = ShareKind::other;
    /// The MIME type of the content before sealing.
    QString contentType;
    /// How many files the link stands for.
    qint64 fileCount = 1;
    /// The size of `file`; after sealing, of the encrypted file.
    qint64 sizeBytes = 0;
    /// A JPEG preview of at most kMaxPreviewBytes; after sealing, the sealed preview.
    std::optional<QByteArray> preview;
    /// The private folder of this send, removed at its end; none while nothing was made.
    std::optional<QUrl> scratch;
    /// The receipts of a multipart upload, in upload order; none for a single upload.
    std::optional<QList<ShareUploadedPart>> uploadedParts;
    /// The sealed metadata in base64url; present marks an encrypted payload.
    std::optional<QString> sealedMeta;

    static constexpr qint64 kMaxPreviewBytes = 2097152;
    /// The encrypted file's name inside the scratch folder.
    static constexpr char kSealedFileName[] = "payload.wrenfold";

    /// Makes the scratch folder "share-<UUID>" (mode 0700) in scratchParent() and sets
    /// `scratch`. Never adopts a folder that is there already: any error, "exists" included,
    /// fails. Touches the disk.
    std::expected<void, platform::PosixError> makeScratch();
    /// Encrypts `file` with `key` into "payload.wrenfold" in the scratch folder (made when
    /// there is none) on the user-initiated pool, seals the metadata (name, type, size before
    /// sealing) and the preview, then points `file` and `sizeBytes` at the encrypted file.
    /// `token` stops the encryption between chunks (a cancelled failure).
    /// The size is what the encryption wrote, checked against the file on disk. The payload
    /// must outlive the task. GUI thread.
    QCoro::Task<std::expected<void, SharePayloadError>> seal(ShareLinkKey key, platform::CancelToken token = {});
    /// Removes the scratch folder and everything in it, ignoring failures; `scratch` keeps its
    /// value. Touches the disk.
    void removeScratch();

    /// "$XDG_CACHE_HOME/com.fenwickery.wrenfold/share", made private (0700) when missing;
    /// empty when no such folder can be trusted. Touches the disk.
    static QString scratchParent();
    /// Removes the "share-*" folders in scratchParent() last changed before `before`, left by
    /// a run that was killed; links and files of that name, and everything else, stay. Never
    /// follows a link. Blocks on the disk: run it on a pool.
    static void sweepScratch(const QDateTime &before);
    /// The size of the encrypted file for a source of `plainSize` bytes: 8 + S + 16 × N.
    static qint64 sealedSize(qint64 plainSize);
    /// Replaces the new scratch folder's UUID text (nullptr: a fresh one).
    static void setScratchNameForTesting(std::function<QString()> name);
};

} // namespace wf

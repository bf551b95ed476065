#pragma once

#include "model/ExactJson.h"
#include "platform/PosixError.h"
#include "search/FileIndex.h"
#include "search/IndexScope.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <expected>
#include <optional>

namespace wf {

/// The file the file-name index is saved in, "names.wfindex": a header ("WFLDIDX1", format
/// version 2, the length of the metadata JSON), the metadata, the twelve stored columns of
/// FileIndex (each an unsigned 64-bit element count and its little-endian elements) and a
/// checksum of everything before it. No padding anywhere.
///
/// The file is a cache of what is on the disk: a file that fails any check is simply not used,
/// and the store walks again and overwrites it. No state; any thread; every call reads or
/// writes the disk.
struct FileIndexFile {
    enum class Failure {
        unreadable,  ///< cannot be read, or shorter than 32 bytes
        wrongFormat, ///< not this format, or another version of it
        damaged,     ///< checksum, a length past the end, the metadata or the columns
    };

    /// What the file says beside the columns.
    struct Metadata {
        IndexScope scope;
        QDateTime savedAt;
        /// The last change applied, per source; the only key is "host": a counter the store
        /// raises by one for each batch of changes (there is no replayable event log here).
        QMap<QString, quint64> eventIDs;
        /// For each root: the identity of the volume that held it.
        QMap<QString, QString> volumeLogs;
        /// When the last full walk ended; distantPast() for an index never walked.
        QDateTime walkedAt;
        /// The Unicode version of the fold the names were stored in (QChar::UnicodeVersion);
        /// none in a file that does not say. Names folded by other tables disagree with words
        /// folded by this build's, so the store walks again when it differs.
        std::optional<int> fold;

        void writeJson(ExactJsonWriter &writer) const;
        static Decoded<Metadata> readJson(const ExactJsonValue &json, const QStringList &path);
        friend bool operator==(const Metadata &, const Metadata &) = default;
    };

    struct Contents {
        FileIndex index;
        Metadata metadata;
    };

    static constexpr char magic[] = "WFLDIDX1";
    static constexpr quint64 formatVersion = 2;

    /// "<cache>/SearchIndex/names.wfindex" (a path): the index is rebuilt from the disk when
    /// lost, so it lives with the caches and stays out of backups.
    static QString defaultURL();
    /// The fold version of this build.
    static int currentFoldVersion();
    /// The date of an index never walked: seconds −63114076800 since 2001 (the year 1).
    static QDateTime distantPast();

    /// Writes `index` and `metadata` to `path` in one step: the bytes go to a new private
    /// temporary file (".<UUID>.wfindex", mode 0600) in the same folder as they are checked
    /// and summed, which is synced and renamed over the old file, and the folder is synced. A
    /// crash leaves the old file or the new one. On failure the temporary file is removed, the
    /// old file stays as it was and the error is given (ENOSPC when the disk is full). Stale
    /// temporaries of ours (regular files we own, named like one) are removed first. The
    /// folder is made with mode 0700 when missing. Never holds a second copy of the index.
    static std::expected<void, platform::PosixError> write(const FileIndex &index, const Metadata &metadata,
                                                           const QString &path);
    /// Reads the file with read(2) (never mapped: another program truncating it would kill
    /// the app) and checks it in this order: size, magic, version, checksum, metadata,
    /// columns. Every count is checked against the bytes left before anything is made of it.
    /// Never changes the file.
    static std::expected<Contents, Failure> read(const QString &path);

    /// 64-bit FNV-1a over little-endian 8-byte words, then over the last 0 to 7 bytes one by
    /// one. Pure.
    static quint64 checksum(QByteArrayView bytes);
};

} // namespace wf

#pragma once

#include "platform/PosixError.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>

namespace wf {

/// What one copy to or from a server has done so far, carried from one attempt to the next:
/// the items already transferred, the downloads with a partial local file to continue, and the
/// uploads already begun on the server. One ledger per paste plan, shared by its tasks.
///
/// Any thread. Every member takes one non-recursive mutex, never held across disk or network
/// work. A partial file is handed to one task at a time (a PartialLease): two tasks of one
/// plan downloading the same server file would otherwise write their bytes into one file.
class TransferLedger
{
public:
    /// Makes the place of a new partial file for a server path (RemoteEditService::temporaryURL
    /// unless a test gives another).
    using TemporaryURLMaker = std::function<std::expected<QUrl, platform::PosixError>(const QString &serverPath)>;

    explicit TransferLedger(TemporaryURLMaker makeTemporaryURL = {});
    /// Removes every partial file still remembered, with its folder. No lease may outlive it.
    ~TransferLedger();
    TransferLedger(const TransferLedger &) = delete;
    TransferLedger &operator=(const TransferLedger &) = delete;

    /// The key of a download: the server file's URL as written.
    static QString downloadKey(const QUrl &remote);
    /// The key of an upload: "upload:" and the server path it goes to ("/" and "a.txt" give
    /// "upload:/a.txt").
    static QString uploadKey(const QString &remoteFolderPath, const QString &name);

    bool isFinished(const QString &key) const;
    /// What the server showed of a file when its finished copy began: a move deletes on the
    /// server only a file that still shows the same, so that nothing it did not copy is lost.
    struct FinishedStamp {
        std::optional<qint64> size;
        std::optional<QDateTime> date;
        friend bool operator==(const FinishedStamp &, const FinishedStamp &) = default;
    };
    void markFinished(const QString &key, std::optional<qint64> size = std::nullopt, std::optional<QDateTime> date = std::nullopt);
    /// The stamp a finished key was marked with; none for a key not finished.
    std::optional<FinishedStamp> finishedStamp(const QString &key) const;
    /// True only the first time for a key.
    bool beginUpload(const QString &key);
    /// A temporary file an upload of this action put on a server, not yet under its own name.
    struct UploadTemporary {
        QUrl folder;  ///< the server folder it is in: what its session is found by
        QString path; ///< its server path
        friend bool operator==(const UploadTemporary &, const UploadTemporary &) = default;
    };
    /// Remembers where the upload of a key keeps its bytes until it takes its name; a key
    /// marked finished forgets it.
    void noteUploadTemporary(const QString &key, const UploadTemporary &temporary);
    /// The temporary files of the uploads that did not finish, forgotten: the action has
    /// ended, and no try of it continues them.
    QList<UploadTemporary> takeUploadTemporaries();

    /// A partial file held by one task. Released when it goes, or by release().
    class PartialLease
    {
    public:
        PartialLease() = default;
        PartialLease(PartialLease &&other) noexcept;
        PartialLease &operator=(PartialLease &&other) noexcept;
        ~PartialLease() { release(); }

        QUrl url() const { return m_url; }
        bool isHeld() const { return m_ledger != nullptr; }
        /// Where a download into this partial file of `partialSize` bytes continues: see
        /// TransferLedger::resumeOffset(), with the server's date remembered when it began.
        qint64 resumeOffset(qint64 partialSize, bool supportsResume, qint64 remoteSizeNow,
                            const std::optional<QDateTime> &remoteDateNow) const;
        void release();

    private:
        friend class TransferLedger;
        TransferLedger *m_ledger = nullptr;
        QString m_key;
        QUrl m_url;
        std::optional<QDateTime> m_rememberedDate;
    };

    /// The partial file remembered for a server file, or a new one, remembered with the
    /// server's size and date as seen now. Waits (without the mutex) while another task holds
    /// it. Fails with the error of making the new file's folder, remembering nothing.
    std::expected<PartialLease, platform::PosixError> partialURL(const QUrl &remote, std::optional<qint64> remoteSize = std::nullopt,
                                                                 std::optional<QDateTime> remoteDate = std::nullopt);
    /// Forgets a server file's partial file (its download completed); the file stays.
    void forgetPartial(const QUrl &remote);
    /// Forgets the partial files of a server item and of everything below it (a folder) and
    /// answers them, for the caller to remove: the item failed for good or was cancelled, and
    /// no later attempt continues them. A partial file a task still holds is kept.
    QList<QUrl> takePartials(const QUrl &remote);
    /// Forgets every partial file no task holds and answers them, for the caller to remove:
    /// the action's run has ended, and nothing of it continues them.
    QList<QUrl> takeAllPartials();

    /// Where a download continues, in bytes: 0 unless the session can resume, the partial file
    /// is not empty and not larger than the server's file, and the server's date equals the
    /// one remembered when the partial began. Without a date from the server the size rule
    /// alone applies. A file rewritten on the server at the same or a larger size would
    /// otherwise be spliced from its old start and its new end. Pure.
    static qint64 resumeOffset(qint64 partialSize, bool supportsResume, qint64 remoteSizeNow,
                               const std::optional<QDateTime> &remoteDateNow, const std::optional<QDateTime> &remembered);

    /// The collections as they are now (tests).
    QSet<QString> finishedForTesting() const;
    QHash<QString, QUrl> partialsForTesting() const;

private:
    struct Partial {
        QUrl url;
        std::optional<qint64> remoteSize;
        std::optional<QDateTime> remoteDate;
    };

    void releaseLease(const QString &key);
    PartialLease makeLease(const QString &key, const Partial &partial);

    const TemporaryURLMaker m_makeTemporaryURL;
    mutable std::mutex m_mutex;
    std::condition_variable m_leaseReleased;
    QHash<QString, Partial> m_partials;
    QSet<QString> m_leased;
    QSet<QString> m_startedUploads;
    QHash<QString, FinishedStamp> m_finished;
    QHash<QString, UploadTemporary> m_uploadTemporaries;
};

} // namespace wf

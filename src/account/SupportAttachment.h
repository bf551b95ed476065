#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <optional>

namespace wf {

/// Why a file cannot go with a support message. Equal when kind and file name are equal.
struct SupportAttachmentError {
    enum class Kind { notAFile, unreadable, empty, tooLarge, unsupported, changed, tooMany };
    Kind kind = Kind::unreadable;
    QString fileName; ///< the picked name; empty for tooMany

    friend bool operator==(const SupportAttachmentError &, const SupportAttachmentError &) = default;
    /// The text the form shows, in the app's language.
    QString text() const;
};

/// One file a support message carries, after it passed the checks: a regular file of 1 byte
/// to 10 MB whose first bytes say it is a screenshot, a text or log file, or an archive. The
/// type is decided from the bytes, never from the name alone, since the support service takes
/// only those few types. Identified by its url.
struct SupportAttachment {
    QUrl url;            ///< the file, links in its path resolved
    QString fileName;    ///< the picked name as shown and sent, at most 255 characters
    QString contentType; ///< one of the eight types sniffContentType() names
    qint64 size = 0;     ///< bytes at the time of the check

    static constexpr qint64 kMaxSize = 10 * 1024 * 1024;
    static constexpr int kMaxCount = 10;
    static constexpr int kSniffLength = 4096;

    friend bool operator==(const SupportAttachment &, const SupportAttachment &) = default;
    QJsonObject toJson() const;
    static std::optional<SupportAttachment> fromJson(const QJsonObject &object);

    /// Checks a picked file. The file is opened without blocking (a named pipe put in its
    /// place never hangs the open) and judged by its open descriptor, never by a look at the
    /// path before the open. Reads at most 4096 bytes. Blocks on disk: off the GUI thread.
    static std::expected<SupportAttachment, SupportAttachmentError> make(const QUrl &picked);

    /// The file's bytes for the upload, read again and checked against this attachment: the
    /// size first (from the descriptor, so a file grown huge is never read), then the type.
    /// Blocks on disk: off the GUI thread.
    std::expected<QByteArray, SupportAttachmentError> contentsForUpload() const;

    /// The name of the picked file as shown and sent: its last path component, cut to 255
    /// characters (as a person counts them) with its extension kept. Pure.
    static QString displayName(const QUrl &picked);
    /// The type of a file from its first (at most 4096) bytes, given its extension and whether
    /// the sample is shorter than the file; none when the support service takes no such file.
    static std::optional<QString> sniffContentType(QByteArrayView sample, const QString &pathExtension, bool truncated);
    /// No zero byte and valid UTF-8; a truncated sample may end in a cut character. Pure.
    static bool looksLikeText(QByteArrayView sample, bool truncated);
    /// After a byte-order mark and white space, "{" or "[". Pure.
    static bool looksLikeJSON(QByteArrayView sample);

    struct Merged {
        QList<SupportAttachment> list;
        bool limited = false; ///< the limit of 10 left some of the new ones out
    };
    /// `added` merged into `list`: those already in it (by url) skipped silently, the rest
    /// appended until the list holds 10. Pure.
    static Merged adding(const QList<SupportAttachment> &added, QList<SupportAttachment> list);
};

} // namespace wf

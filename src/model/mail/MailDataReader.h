#pragma once

// Read-only access to the mail client's data: its current version folder, the attachment
// and accounts queries, the mailbox folders and attachment files on disk, and a content
// type guessed from a file's first bytes.
//
// These are another application's files: nothing here writes to them, opens them for
// writing or creates anything beside them. Every failure is a value (nothing, an empty map);
// nothing is shown or logged. Every call blocks on disk: call off the GUI thread. No shared
// state: each call opens its own connection.

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

class SQLiteReader;

namespace MailAttachmentsService {

/// One row of the attachment query; NULL columns read as 0, empty text, the 1970 date, or
/// an absent Message-ID.
struct Row {
    qint64 id = 0;          // a.ROWID
    qint64 message = 0;     // a.message: the message's row id
    QString part;           // a.attachment_id: the part within its message
    QString name;           // a.name: the attachment's file name
    QDateTime received;     // m.date_received, seconds since 1970 (UTC)
    QString address;        // ad.address: the sender's address
    QString displayName;    // ad.comment: the sender's display name
    QString subject;        // subject prefix and subject joined
    QString mailboxURL;     // mb.url: host = account identifier, path = mailbox path
    std::optional<QString> messageID; // g.message_id_header

    bool operator==(const Row &) const = default;
};

/// One account of the accounts database.
struct Account {
    std::optional<QString> name;
    std::optional<QString> email;

    bool operator==(const Account &) const = default;
};

/// Account identifier → account.
using AccountMap = QHash<QString, Account>;

/// The attachment query, exactly as run on the Envelope Index (newest received first).
extern const char kAttachmentQuery[];
/// The accounts query, exactly as run on the accounts database.
extern const char kAccountsQuery[];

/// The index inside a version folder.
inline constexpr char kEnvelopeIndexPath[] = "MailData/Envelope Index";

/// The mail client's current version folder below `root` (the mail store's root when
/// absent): the "V<n>" entry with the largest n that holds "MailData/Envelope Index".
/// Nothing when the root cannot be listed or no candidate holds an index.
std::optional<QString> currentMailFolder(const std::optional<QString> &root = std::nullopt);

/// The rows of the attachment query in query order, or nothing when the query fails at any
/// step (never the rows read before the failure).
std::optional<QList<Row>> attachmentRows(const SQLiteReader &reader);

/// The accounts of the accounts database at `database`; empty whenever anything fails,
/// never partial.
AccountMap accounts(const QString &database);

/// The "Data" folder of a mailbox: below `mailFolder`/`account`, one "<piece>.mbox" folder
/// per piece of `path`, then the first 36-character entry holding "-" and a "Data" entry.
/// Nothing when none qualifies, when a folder cannot be listed, or when the account or a
/// piece is not a name that stays inside its folder.
std::optional<QString> mailboxFolder(const QString &mailFolder, const QString &account,
                                     const QString &path);

/// The attachment's file inside a mailbox "Data" folder: the part folder's file named
/// `name`, else the part folder's first entry not beginning with ".". The database's
/// `part` and `name` are untrusted: a `part` that would leave the message's folder gives
/// nothing, and a `name` that would leave the part folder is not looked up. Nothing either
/// when the part folder or the file is a symbolic link, or when the file, every link on its
/// way resolved, lies outside the mailbox folder.
std::optional<QString> attachmentFile(const QString &mailboxFolder, qint64 message,
                                      const QString &part, const QString &name);

/// The last component of a not-downloaded attachment's URL below its row folder on the
/// Mail Attachments page: the name with every "/" shown as ":"; for a name that would still
/// not be one child of that folder ("." or ".."), the part identifier, or the row id when
/// that is no such name either. Pure.
QString pageName(const QString &name, const QString &part, qint64 id);

/// The part folder of an attachment (no checks, no disk access); see attachmentFile().
QString partFolder(const QString &mailboxFolder, qint64 message, const QString &part);

/// A content type from the first bytes of a file: "image/png", "image/jpeg", "image/gif"
/// or "application/pdf"; nothing for anything else, for fewer than 4 bytes, or when the
/// file cannot be read.
std::optional<QString> sniffedContentType(const QString &path);

} // namespace MailAttachmentsService
} // namespace wf

#pragma once

#include "model/FileItem.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The Mail Attachments page: every attachment the mail client recorded on this computer,
/// listed as files. This namespace produces that listing from the mail data reader
/// (MailDataReader.h) and answers the questions other areas ask about the page.
namespace MailAttachmentsService {

/// The feature switch and the two listing options; absent reads as false.
inline constexpr char kEnabledKey[] = "Wrenfold.settings.mailAttachments.enabled";
inline constexpr char kSignatureImagesKey[] = "Wrenfold.settings.mailAttachments.signatureImages";
inline constexpr char kInvitationsKey[] = "Wrenfold.settings.mailAttachments.invitations";

/// The page's path among the virtual pages.
inline constexpr char kPagePath[] = "/__wrenfold__/Mail Attachments";

/// What the listing includes beyond ordinary attachments.
struct Options {
    /// Also small images (under 20,480 bytes), which are mostly pictures from signatures.
    bool includeSignatureImages = false;
    /// Also calendar invitations and contact cards ("ics", "vcs", "vcf").
    bool includeInvitations = false;

    bool operator==(const Options &) const = default;
};

/// The extensions of invitations and contact cards, lower case.
const QSet<QString> &invitationExtensions();

/// A downloaded image smaller than this is taken for a signature picture.
inline constexpr qint64 kSignatureImageLimit = 20480;

/// The modification times (nanoseconds since 1970) of "Envelope Index" and
/// "Envelope Index-wal" in a version folder's "MailData", in that order; an entry is
/// absent when its file cannot be read. While the stamp stays the same, so does the index.
using IndexStamp = QList<std::optional<qint64>>;

/// The stamp of the index in `mailFolder`. Blocks on disk.
IndexStamp indexStamp(const QString &mailFolder);

/// The last listing, with the stamp and options it was read under: one object for the
/// process, guarded by a mutex. It starts empty and is replaced as a whole after each
/// successful read. Any thread.
class Cache
{
public:
    static Cache &shared();

    /// The cached items when they were read under this stamp and these options.
    std::optional<QList<FileItem>> lookup(const IndexStamp &stamp, const Options &options) const;
    void store(const IndexStamp &stamp, const Options &options, const QList<FileItem> &items);
    /// Back to the empty start (for tests; the app never clears it).
    void clear();

private:
    mutable QMutex m_mutex;
    IndexStamp m_stamp;
    std::optional<Options> m_options;
    std::optional<QList<FileItem>> m_items;
};

/// The listing of the page: the current mail folder's attachments, from the cache while
/// the index is unchanged and the options are the same, else read afresh (and cached when
/// the read succeeds). Nothing when the mail data is missing or unreadable; a failed read
/// leaves the cache as it was. Runs on the user-initiated pool; continue the future on a
/// context object and re-check your own cancellation there.
QFuture<std::optional<QList<FileItem>>> attachments(const Options &options);

/// Reads the listing on the user-initiated pool, bypassing the cache. `mailFolder`
/// defaults to the current mail folder (nothing when there is none), `accountsDatabase`
/// to the mail store's.
QFuture<std::optional<QList<FileItem>>> load(const Options &options,
                                             const std::optional<QString> &mailFolder = std::nullopt,
                                             const std::optional<QString> &accountsDatabase = std::nullopt);

/// The listing read from a version folder and an accounts database: one item per
/// attachment, newest received first, leaving out what the options do not include and
/// merging received copies of one attachment into one entry that counts them. Nothing
/// when the index cannot be opened or queried. Blocks on disk: call off the GUI thread.
std::optional<QList<FileItem>> readAttachments(const QString &mailFolder, const QString &accountsDatabase,
                                               const Options &options);

/// The item with the `timesReceived` of its mail details raised by one (unchanged when it
/// has none). Pure.
FileItem countedAgain(const FileItem &item);

/// The item with `received` as its mail details' received date, its modification date
/// and its date added: a downloaded older copy standing for the newest one. Pure.
FileItem promoted(const FileItem &item, const QDateTime &received);

/// The account and the mailbox path named by a mailbox URL such as "imap://ACCOUNT/INBOX":
/// the host exactly as written (case kept, escapes decoded) and the path with escapes
/// decoded and "/" trimmed from both ends. Nothing when the text does not parse as a URL
/// or either part is empty. Pure.
struct MailboxAddress {
    QString account;
    QString path;

    bool operator==(const MailboxAddress &) const = default;
};
std::optional<MailboxAddress> mailboxAddress(const QString &mailboxURL);

/// Whether the feature is switched on (the stored switch; false when never written).
/// Any thread.
bool isEnabled();

/// Whether the mail store's root exists on disk (true even when its contents cannot be
/// read). False where the platform has no mail store. Blocks on disk briefly.
bool mailFolderExists();

/// The page's file URL. Any thread.
QUrl pageURL();

/// The display name of a mailbox path: its last piece, with any spelling of "INBOX"
/// shown as the localized "Inbox". Pure.
QString mailboxName(const QString &path);

} // namespace MailAttachmentsService

/// Whether a URL is one of the mail client's files or an item of the Mail Attachments page:
/// a file URL strictly below the mail store's root or strictly below the page. Such items
/// are copied, never moved, renamed, trashed or deleted. Any thread.
bool isInMailStorage(const QUrl &url);

} // namespace wf

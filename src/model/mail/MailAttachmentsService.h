#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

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

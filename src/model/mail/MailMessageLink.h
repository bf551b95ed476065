#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

struct MailAttachmentInfo;

/// The "message:" link that opens the attachment's e-mail in the mail client:
/// "message://%3C", the Message-ID without spaces and tabs around it and without one "<"
/// in front and one ">" at the end, percent-encoded, then "%3E". Only ASCII letters and
/// digits and "@", ".", "-", "_" stay as they are. Nothing without a Message-ID, for one
/// that is blank, or for text that cannot be encoded.
///
/// The link is returned as its text: a host made of percent escapes is valid in a URI but
/// QUrl refuses it (and would lower-case it). Pure; any thread.
std::optional<QString> messageURL(const MailAttachmentInfo &info);

/// Opens a link from messageURL() in the mail client through `xdg-open` (an argument list, no
/// shell); false when it could not be started. GUI thread.
bool openMessageURL(const QString &link);

} // namespace wf

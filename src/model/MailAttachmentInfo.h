#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QDateTime>
#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// What the app knows about a file that arrived as an e-mail attachment; carried by the
/// `mail` field of the items of the Mail Attachments page. Data only; any thread.
///
/// Equality and hashing cover all eleven fields, texts compared as text (canonically
/// equivalent spellings are equal), dates exactly.
struct MailAttachmentInfo {
    QString senderName;    ///< display name, or the address when the message has none
    QString senderAddress; ///< empty when the mail client has none
    QString subject;       ///< with its reply or forward prefix; empty when none
    QDateTime received;
    QString accountID;
    QString accountName;
    std::optional<QString> accountEmail;
    QString mailbox;
    std::optional<QString> messageID; ///< as stored, usually with its angle brackets
    bool isDownloaded = false;        ///< the attachment's file exists on this computer
    qint64 timesReceived = 1;         ///< received copies this entry stands for (at least 1)

    friend bool operator==(const MailAttachmentInfo &a, const MailAttachmentInfo &b);

    /// Keys are the field names; "accountEmail" and "messageID" only when present.
    QJsonObject toJson() const;
    /// Every key but "accountEmail" and "messageID" is required; other keys are ignored.
    static Decoded<MailAttachmentInfo> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

size_t qHash(const MailAttachmentInfo &info, size_t seed = 0);

} // namespace wf

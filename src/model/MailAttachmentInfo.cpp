#include "MailAttachmentInfo.h"

#include "platform/TextEquality.h"

namespace wf {

using platform::textEquals;
using platform::textHash;

bool operator==(const MailAttachmentInfo &a, const MailAttachmentInfo &b)
{
    return textEquals(a.senderName, b.senderName) && textEquals(a.senderAddress, b.senderAddress)
        && textEquals(a.subject, b.subject) && a.received == b.received && textEquals(a.accountID, b.accountID)
        && textEquals(a.accountName, b.accountName) && textEquals(a.accountEmail, b.accountEmail)
        && textEquals(a.mailbox, b.mailbox) && textEquals(a.messageID, b.messageID)
        && a.isDownloaded == b.isDownloaded && a.timesReceived == b.timesReceived;
}

size_t qHash(const MailAttachmentInfo &info, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, textHash(info.senderName));
    seed = combine(seed, textHash(info.senderAddress));
    seed = combine(seed, textHash(info.subject));
    seed = combine(seed, info.received.toMSecsSinceEpoch());
    seed = combine(seed, textHash(info.accountID));
    seed = combine(seed, textHash(info.accountName));
    seed = combine(seed, textHash(info.accountEmail));
    seed = combine(seed, textHash(info.mailbox));
    seed = combine(seed, textHash(info.messageID));
    seed = combine(seed, info.isDownloaded);
    return combine(seed, info.timesReceived);
}

QJsonObject MailAttachmentInfo::toJson() const
{
    return JsonObjectWriter()
        .put("senderName", senderName)
        .put("senderAddress", senderAddress)
        .put("subject", subject)
        .put("received", received)
        .put("accountID", accountID)
        .put("accountName", accountName)
        .put("accountEmail", accountEmail)
        .put("mailbox", mailbox)
        .put("messageID", messageID)
        .put("isDownloaded", isDownloaded)
        .put("timesReceived", timesReceived)
        .object();
}

Decoded<MailAttachmentInfo> MailAttachmentInfo::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    MailAttachmentInfo info;
    in.required("senderName", info.senderName);
    in.required("senderAddress", info.senderAddress);
    in.required("subject", info.subject);
    in.required("received", info.received);
    in.required("accountID", info.accountID);
    in.required("accountName", info.accountName);
    in.optional("accountEmail", info.accountEmail);
    in.required("mailbox", info.mailbox);
    in.optional("messageID", info.messageID);
    in.required("isDownloaded", info.isDownloaded);
    in.required("timesReceived", info.timesReceived);
    return in.finish(std::move(info));
}

} // namespace wf

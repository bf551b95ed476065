#include "MailAttachmentFilter.h"

#include "model/FileItem.h"

namespace wf {

bool MailAttachmentFilter::matches(const FileItem &item) const
{
    if (!isActive())
        return true;
    if (!item.mail)
        return false;
    if (accountID && item.mail->accountID != *accountID)
        return false;
    if (senderAddress && item.mail->senderAddress.compare(*senderAddress, Qt::CaseInsensitive) != 0)
        return false;
    return true;
}

QList<FileItem> MailAttachmentFilter::filtered(const QList<FileItem> &items) const
{
    if (!isActive())
        return items;
    QList<FileItem> kept;
    for (const FileItem &item : items) {
        if (matches(item))
            kept.append(item);
    }
    return kept;
}

} // namespace wf

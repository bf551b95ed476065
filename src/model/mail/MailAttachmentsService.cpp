#include "MailAttachmentsService.h"

#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

namespace wf {

namespace MailAttachmentsService {

bool isEnabled()
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(kEnabledKey)).value_or(false);
}

bool mailFolderExists()
{
    const QString root = platform::MailStore::shared().mailRoot();
    return !root.isEmpty() && QFileInfo::exists(root);
}

QUrl pageURL()
{
    static const QUrl url = platform::fileUrl(QLatin1String(kPagePath));
    return url;
}

QString mailboxName(const QString &path)
{
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? path : pieces.last();
    if (last.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate("MailAttachmentsService", "Inbox", "Mail Attachments: the Inbox mailbox");
    return last;
}

} // namespace MailAttachmentsService

bool isInMailStorage(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = platform::canonicalPath(url.toLocalFile());
    const QString root = platform::MailStore::shared().mailRoot();
    if (!root.isEmpty() && path.startsWith(platform::canonicalPath(root) + QLatin1Char('/')))
        return true;
    return path.startsWith(QLatin1String(MailAttachmentsService::kPagePath) + QLatin1Char('/'));
}

} // namespace wf

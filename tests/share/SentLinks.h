#pragma once

// Links as the share service lists them, for the tests of the Links You Sent page and of the
// operations behind it, and the place their secrets and opened pages go.

#include "platform/SecretStore.h"
#include "platform/UrlOpener.h"
#include "share/ShareKeyStore.h"
#include "share/ShareRecords.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

namespace wf::test {

/// This run's moment in whole seconds, as the service's dates come, so that a link made twice
/// is the same link.
inline const QDateTime &sentLinksNow()
{
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
    return now;
}

/// A one-file link "<id>.pdf" at "https://wrenfold.link/s/<id>", made a day ago, expiring
/// `secondsLeft` from now.
inline ShareSummary sentLink(const QString &id, qint64 secondsLeft = 3 * 86'400, ShareStatus status = ShareStatus::ready)
{
    ShareSummary link;
    link.id = id;
    link.url = QUrl(QStringLiteral("https://wrenfold.link/s/") + id);
    link.status = status;
    link.name = id + QStringLiteral(".pdf");
    link.fileCount = 1;
    link.sizeBytes = 4096;
    link.expiresAt = sentLinksNow().addSecs(secondsLeft);
    link.createdAt = sentLinksNow().addDays(-1);
    return link;
}

/// The body of "GET /shares" listing `links`.
inline QByteArray listText(const QList<ShareSummary> &links)
{
    QJsonArray array;
    for (const ShareSummary &link : links)
        array.append(link.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

/// Secrets in memory with an empty key store, and web pages recorded instead of opened, for as
/// long as it lives.
class SentLinksDesk
{
public:
    SentLinksDesk()
    {
        platform::SecretStore::setSharedForTesting(&m_keyring);
        ShareKeyStore::shared().resetForTesting();
        platform::UrlOpener::setOpenerForTesting([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    ~SentLinksDesk()
    {
        platform::UrlOpener::setOpenerForTesting({});
        ShareKeyStore::shared().resetForTesting();
        platform::SecretStore::setSharedForTesting(nullptr);
    }
    SentLinksDesk(const SentLinksDesk &) = delete;
    SentLinksDesk &operator=(const SentLinksDesk &) = delete;

    QList<QUrl> opened;

private:
    platform::MemorySecretStore m_keyring;
};

} // namespace wf::test

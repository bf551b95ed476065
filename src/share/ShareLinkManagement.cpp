// Changing and revoking the person's links: the operations of ShareLinkService that talk to the
// share service about a link that exists, and keep the list, the key store and the history in
// step with what it answered.

#include "share/ShareLinkService.h"

#include "activity/ActivityKind.h"
#include "activity/ActivityLog.h"
#include "model/ActivityItem.h"
#include "platform/Beep.h"
#include "platform/SettledFuture.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkError.h"
#include "share/ShareLog.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace wf {

namespace {

/// A revoked link as the history keeps it: the name the service lists and its address.
ActivityItem revokedItem(const ShareSummary &link)
{
    ActivityItem item;
    item.name = link.name;
    item.from = link.url.toString(QUrl::FullyEncoded);
    return item;
}

IslandNoticeService::Notice updateNotice(IslandNoticeService::Tone tone, const QString &symbol, const QString &title,
                                         const QString &subtitle, double seconds, QPointer<BrowserState> pane)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = tone;
    notice.symbol = symbol;
    notice.title = title;
    notice.subtitle = subtitle;
    notice.autoDismiss = seconds;
    notice.state = std::move(pane);
    return notice;
}

} // namespace

QCoro::Task<bool> ShareLinkService::update(ShareSummary link, UpdateShareRequest request, QPointer<BrowserState> pane)
{
    const QPointer<ShareLinkService> self(this);
    // The notice names the link as the person saw it when they pressed Update.
    const QString name = displayName(link);
    const ShareLinkClient::Result<ShareSummary> answer = co_await m_client.update(link.id, request);
    if (!self)
        co_return answer.has_value();
    if (!answer) {
        qCCritical(lcShare).noquote() << "update:" << answer.error().logText();
        // Every failure of the client is a ShareLinkError, so the service's own text is shown;
        // a transfer that never got an answer reads "Wrenfold could not reach the server.".
        present(updateNotice(IslandNoticeService::Tone::warning, QStringLiteral("exclamationmark"),
                             tr("Could not update the link", "Island title when saving a share link's settings failed"),
                             answer.error().text(), 8, pane));
        co_return false;
    }

    QList<ShareSummary> changed = m_links;
    for (ShareSummary &listed : changed) {
        if (listed.id == link.id) {
            listed = *answer;
            break;
        }
    }
    setLinks(changed);

    ShareKeyStore &keys = ShareKeyStore::shared();
    if (request.removePassword.value_or(false)) {
        // The password is gone from the link, so it must not stay readable in the keyring; the
        // entry keeps its key and name, and a link with no entry here gets none.
        co_await platform::settled(keys.load());
        if (!self)
            co_return true;
        if (const std::optional<ShareKeyStore::Entry> entry = keys.entry(link.id); entry && entry->password)
            co_await platform::settled(keys.setPassword(std::nullopt, link.id, name));
    } else if (request.password) {
        co_await platform::settled(keys.setPassword(request.password, link.id, name));
    }
    if (!self)
        co_return true;

    present(updateNotice(IslandNoticeService::Tone::positive, QStringLiteral("checkmark"),
                         tr("Link updated", "Island title after a share link's settings were saved"), name, 5, pane));
    co_return true;
}

QCoro::Task<> ShareLinkService::revoke(ShareSummary link)
{
    const QPointer<ShareLinkService> self(this);
    const ShareLinkClient::Result<void> removed = co_await m_client.remove(link.id);
    if (!self)
        co_return;
    if (!removed) {
        qCCritical(lcShare).noquote() << "revoke:" << removed.error().logText();
        platform::beep();
        co_return;
    }
    ActivityLog::log(ActivityKind::revokeLink, {revokedItem(link)});
    // The store forgets the secrets at once; the keyring's answer is awaited at the end, so
    // that once the revocation is over the keyring no longer holds them.
    const QFuture<bool> forgotten = ShareKeyStore::shared().remove(link.id);
    QList<ShareSummary> remaining = m_links;
    remaining.removeIf([&](const ShareSummary &listed) { return listed.id == link.id; });
    setLinks(remaining);
    rebuildSidebar();
    co_await refresh();
    co_await platform::settled(forgotten);
}

QCoro::Task<> ShareLinkService::revokeAll()
{
    const QPointer<ShareLinkService> self(this);
    const QList<ShareSummary> active = activeLinks();
    QList<ActivityItem> revoked;
    QList<QFuture<bool>> forgotten;
    for (const ShareSummary &link : active) {
        const ShareLinkClient::Result<void> removed = co_await m_client.remove(link.id);
        if (!self)
            co_return;
        if (!removed)
            continue;
        revoked.append(revokedItem(link));
        // A dead link's key and password are of no use to anyone: they leave the keyring as
        // they do when one link is revoked.
        forgotten.append(ShareKeyStore::shared().remove(link.id));
    }
    if (!revoked.isEmpty())
        ActivityLog::log(ActivityKind::revokeLink, revoked);
    co_await refresh();
    for (const QFuture<bool> &each : std::as_const(forgotten))
        co_await platform::settled(each);
}

} // namespace wf

#include "share/ShareLinkService.h"

#include "model/locations/LocationNames.h"
#include "platform/DefaultsStore.h"
#include "share/ShareLog.h"

namespace wf {

ShareLinkService &ShareLinkService::shared()
{
    static ShareLinkService *service = new ShareLinkService;
    return *service;
}

void ShareLinkService::setSharingForTesting(bool sharing)
{
    if (m_sharing == sharing)
        return;
    m_sharing = sharing;
    Q_EMIT isSharingChanged(sharing);
}

void ShareLinkService::setActiveLinks(const QList<ShareSummary> &links)
{
    if (links == m_activeLinks)
        return;
    m_activeLinks = links;
    Q_EMIT activeLinksChanged();
}

bool ShareLinkService::showsInSidebar()
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(kShowInSidebarKey)).value_or(true);
}

QUrl ShareLinkService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Shared"));
    return url;
}

void ShareLinkService::setRegionBlockedForTesting(bool blocked)
{
    if (m_regionBlocked == blocked)
        return;
    m_regionBlocked = blocked;
    Q_EMIT regionBlockedChanged(blocked);
}

void ShareLinkService::offerShare(const QList<QUrl> &urls, BrowserState *pane)
{
    if (m_offerShareScript) {
        m_offerShareScript(urls, pane);
        return;
    }
    qCWarning(lcShare) << "share links are not built yet:" << urls.size() << "items";
}

} // namespace wf

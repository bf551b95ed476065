#include "share/ShareLinkService.h"

#include "model/locations/LocationNames.h"

namespace wf {

ShareLinkService &ShareLinkService::shared()
{
    static ShareLinkService *service = new ShareLinkService;
    return *service;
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

} // namespace wf

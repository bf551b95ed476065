#include "share/ShareLinkService.h"

#include "model/locations/LocationNames.h"

namespace wf {

QUrl ShareLinkService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Shared"));
    return url;
}

} // namespace wf

#include "sidebar/PinnedItemsService.h"

#include "model/locations/LocationNames.h"

namespace wf {

QUrl PinnedItemsService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Pinned"));
    return url;
}

} // namespace wf

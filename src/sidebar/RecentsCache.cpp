#include "sidebar/RecentsCache.h"

#include "model/locations/LocationNames.h"

namespace wf {

QUrl RecentsCache::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Recents"));
    return url;
}

} // namespace wf

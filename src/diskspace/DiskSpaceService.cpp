#include "diskspace/DiskSpaceService.h"

#include "model/locations/LocationNames.h"

namespace wf {

QUrl DiskSpaceService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Free Up Space"));
    return url;
}

} // namespace wf

#include "views/ListingName.h"

#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

namespace wf {

QString listingName(const QUrl &location)
{
    if (const std::optional<QString> page = virtualPageTitle(location))
        return *page;
    const QString name = platform::displayText(mountedShareName(location).value_or(location.fileName()));
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace wf

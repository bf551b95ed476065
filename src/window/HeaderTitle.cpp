#include "window/HeaderTitle.h"

#include "model/locations/LocationNames.h"

namespace wf {

QString headerTitle(const QUrl &url)
{
    return locationTitle(url);
}

} // namespace wf

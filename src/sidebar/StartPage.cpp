#include "sidebar/StartPage.h"

#include "model/locations/LocationNames.h"

namespace wf {

QUrl StartPage::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Home"));
    return url;
}

} // namespace wf

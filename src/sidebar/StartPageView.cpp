/*
 * Builds the start page's location once and returns copies of it.
 */
#include "sidebar/StartPageView.h"

#include "model/locations/LocationNames.h"

namespace wf {

QUrl StartPageView::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Home"));
    return url;
}

} // namespace wf

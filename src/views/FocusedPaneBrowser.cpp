#include "views/FocusedPaneBrowser.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"

#include <QtCore/QPointer>

namespace wf {

namespace {
QPointer<BrowserState> &slot()
{
    static QPointer<BrowserState> pane;
    return pane;
}
} // namespace

BrowserState *focusedPaneBrowser()
{
    return slot().data();
}

void setFocusedPaneBrowser(BrowserState *pane)
{
    slot() = pane;
}

bool isInFocusedPaneFolder(const QUrl &item)
{
    const BrowserState *pane = focusedPaneBrowser();
    if (!pane)
        return true;
    const QUrl folder = item.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    return platform::canonicalUrl(folder) == platform::canonicalUrl(pane->currentURL());
}

} // namespace wf

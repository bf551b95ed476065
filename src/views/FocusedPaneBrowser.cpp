#include "views/FocusedPaneBrowser.h"

#include "browser/BrowserState.h"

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

} // namespace wf

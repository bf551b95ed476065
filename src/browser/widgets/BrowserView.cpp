#include "browser/widgets/BrowserView.h"

namespace wf {

bool BrowserView::handleShortcutKey(const KeyboardShortcutBinding &binding, BrowserState &state)
{
    Q_UNUSED(binding);
    Q_UNUSED(state);
    return false;
}

} // namespace wf

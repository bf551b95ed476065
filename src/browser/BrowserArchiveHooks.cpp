#include "browser/BrowserArchiveHooks.h"

#include "archives/ArchivePaneHooks.h"
#include "browser/BrowserState.h"

namespace wf {

void installArchivePaneHooks()
{
    ArchivePaneHooks::install({
        .object = [](BrowserState *pane) -> QObject * { return pane; },
        .insertPlaceholder = [](BrowserState *pane, const QUrl &url) { pane->insertPlaceholder(url); },
        .reload =
            [](BrowserState *pane, const std::optional<QUrl> &select) {
                pane->reload();
                if (select)
                    pane->setSelection({*select});
            },
        .undoManager = [](BrowserState *pane) { return pane->keyWindowUndoManager(); },
        .navigate = [](BrowserState *pane, const QUrl &url) { pane->navigate(url, true, false); },
    });
}

} // namespace wf

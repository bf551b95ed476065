#include "window/widgets/SortMenuItems.h"

#include "browser/BrowserState.h"
#include "model/SortKey.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

namespace wf {

void SortMenuItems::fill(QMenu *menu, BrowserState *state, const QList<SortKey> &keys)
{
    QPointer<BrowserState> pane(state);
    for (const SortKey key : keys) {
        QAction *item = menu->addAction(title(key));
        item->setCheckable(true);
        item->setChecked(state && state->sortKey() == key);
        QObject::connect(item, &QAction::triggered, menu, [pane, key] {
            if (pane)
                pane->chooseSort(key);
        });
    }
}

} // namespace wf

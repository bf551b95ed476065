#include "drawer/widgets/SharePicker.h"

#include "drawer/ShelfService.h"
#include "platform/Beep.h"

#include <QtGui/QCursor>
#include <QtWidgets/QMenu>

namespace wf {

bool SharePicker::fill(QMenu *menu, const QList<QUrl> &urls)
{
    const QList<ShelfService::ShareTarget> targets = ShelfService::shareTargets(urls);
    for (const ShelfService::ShareTarget &target : targets)
        QObject::connect(menu->addAction(target.title), &QAction::triggered, menu, target.send);
    return !targets.isEmpty();
}

void SharePicker::show(const QList<QUrl> &urls)
{
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!fill(menu, urls)) {
        delete menu;
        platform::beep();
        return;
    }
    menu->popup(QCursor::pos());
}

} // namespace wf

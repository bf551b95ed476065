#include "ui/widgets/PopupPlacing.h"

#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace wf {

void placePopupUnder(QWidget *popup, const QWidget *anchor, int gap, PopupAlignment alignment)
{
    const QRect control(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QRect frame = popupFrame(control, popup->size(), gap, alignment, availableScreenArea(control, anchor->screen()));
    if (!popup->parentWidget() && !popup->isVisible()) {
        popup->winId();
        if (QWindow *parent = anchor->window()->windowHandle(); parent && popup->windowHandle())
            popup->windowHandle()->setTransientParent(parent);
    }
    popup->move(frame.topLeft());
}

} // namespace wf

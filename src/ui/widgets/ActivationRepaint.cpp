#include "ui/widgets/ActivationRepaint.h"

#include <QtCore/QEvent>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QAbstractItemView>

namespace wf {

bool activationRepaintsNothing(const QAbstractItemView &view, const QEvent &event, bool selectionMatters)
{
    if (event.type() != QEvent::WindowActivate && event.type() != QEvent::WindowDeactivate)
        return false;
    if (!selectionMatters)
        return true;
    const QItemSelectionModel *selection = view.selectionModel();
    return !selection || !selection->hasSelection();
}

} // namespace wf

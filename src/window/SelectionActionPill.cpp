#include "window/SelectionActionPill.h"

namespace wf {

std::optional<QList<SelectionPillAction>> SelectionActionPill::buildActions(BrowserState *, AppState *)
{
    return QList<SelectionPillAction>();
}

} // namespace wf

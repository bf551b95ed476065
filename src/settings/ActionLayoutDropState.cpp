#include "settings/ActionLayoutDropState.h"

namespace wf {

void ActionLayoutDropState::enterItem(const QString &id)
{
    insertBeforeID = id;
    insertAtEnd = false;
}

void ActionLayoutDropState::leaveItem(const QString &id)
{
    if (insertBeforeID == id)
        insertBeforeID.reset();
}

void ActionLayoutDropState::enterRow()
{
    barTargeted = true;
    insertAtEnd = !insertBeforeID;
}

void ActionLayoutDropState::leaveRow()
{
    barTargeted = false;
    insertAtEnd = false;
    insertBeforeID.reset();
}

void ActionLayoutDropState::droppedOnRow()
{
    insertBeforeID.reset();
    insertAtEnd = false;
}

std::optional<QString> ActionLayoutDropState::firstString(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace wf

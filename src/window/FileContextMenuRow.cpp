/*
 * Ties a menu row to the command or offer behind it, which can grey the row but never enable one
 * already greyed, and gives every row an id.
 */
#include "window/FileContextMenuRow.h"

#include "window/CommandReadiness.h"
#include "window/TabContextMenuView.h"

namespace wf {

FileContextMenuRow::Action FileContextMenuRow::Action::forCommand(Action action, CommandID command, const WindowActions *window)
{
    action.shortcut = TabContextMenuView::shortcutText(command);
    action.enabled = action.enabled && isReady(command, window);
    return action;
}

FileContextMenuRow::Action FileContextMenuRow::Action::forOffer(Action action, Offer offer)
{
    action.enabled = action.enabled && isReady(offer);
    return action;
}

QString FileContextMenuRow::id() const
{
    return std::visit([](const auto &row) -> QString {
        // Checked at compile time: content without an `id` member gets the fixed id `tags`.
        if constexpr (requires { row.id; })
            return row.id;
        else
            return QStringLiteral("tags");
    }, content);
}

} // namespace wf

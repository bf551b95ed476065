#pragma once

#include "settings/CommandID.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// One of the eight fixed groups in which the Keyboard settings list the commands. Pure.
struct KeyboardGroup {
    /// Stable: it keys the group's card and whether it is collapsed.
    QString id;
    /// The localized heading.
    QString title;
    /// In display order, which is not the declaration order.
    QList<CommandID> commands;

    /// The eight groups, every command in exactly one. Titles are translated when first built.
    static const QList<KeyboardGroup> &all();
    /// The first group holding `command`, or none.
    static std::optional<KeyboardGroup> group(CommandID containing);
    /// The line shown under a command's title, or none.
    static std::optional<QString> commandNote(CommandID command);
};

} // namespace wf

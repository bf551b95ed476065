#pragma once

#include <QtCore/QString>

#include <functional>

namespace wf {

/// One button of the floating selection pill: its identity, its symbol, its help text, its role
/// and what it runs. A plain record.
// TODO(stand-in): the pill's actions themselves come with the selection actions; only the
// record exists.
struct SelectionPillAction {
    enum class Role { normal, destructive };

    QString id;
    QString symbol; ///< the symbol name of its icon
    QString help;
    Role role = Role::normal;
    std::function<void()> run;
};

} // namespace wf

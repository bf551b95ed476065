#pragma once

#include <QtCore/QString>

#include <functional>

namespace wf {

/// One button of the floating selection pill: its identity within the pill, its symbol, its
/// help text (the button's tooltip), its role and what pressing it runs. A destructive action
/// turns red under the pointer and is set apart from the actions before it. A plain record.
struct SelectionPillAction {
    enum class Role { normal, destructive };

    QString id;
    QString symbol; ///< the symbol name of its icon
    QString help;
    Role role = Role::normal;
    std::function<void()> run;
};

} // namespace wf
